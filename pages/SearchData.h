// The symbol search tree: markets, their sectors, and the sectors'
// symbols, read from the symbol menu ("KVSymbols.Menu") and the per-market
// symbol files ("kvsymbols." and the market key). Both are 8-bit text
// (Chinese names in Big5) in lines of at most 256 bytes; "#" starts a
// comment line.
#pragma once

#include "platform/CString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr size_t kSearchLineBytes = 256;

// One node: a market, a sector or a symbol.
class CSearchData {
public:
    CString key;
    CString nameC;   // Chinese (Traditional, as read)
    CString nameE;
    CString page;    // full page of the symbol; a sector's default page
    // Children by key, kept in ordinal order (a sector's symbols are
    // listed in this order).
    std::map<std::wstring, std::unique_ptr<CSearchData>> children;
    // A market's sector keys in file order ("ALL" first once built).
    std::vector<CString> childKeys;

    CSearchData* Child(const CString& k) const;
    // The name shown in a language (the key when the name is empty).
    CString DisplayName(int language) const;
    // Search forms, made once: the English name upper-cased, and the
    // Chinese name in Simplified characters.
    const CString& UpperEnglish() const;
    const CString& SimplifiedChinese() const;

private:
    mutable CString m_upperE, m_gb;
    mutable bool m_hasUpper = false, m_hasGb = false;
};

enum class SearchType { CodeMatch = 0, NameStart = 1, NameContain = 2 };

class CSymbolTree {
public:
    // Reads the menu; markets already known keep their sectors.
    void LoadMenu(const std::string& bytes);
    // Reads a symbol file into the market with that key; false when the
    // market is not known.
    bool LoadSymbolFile(const CString& marketKey, const std::string& bytes);
    // Builds (again) the market's "ALL" sector from every other sector,
    // placing it first.
    void BuildAll(const CString& marketKey);
    // The market whose symbol file has this name (case ignored), or null.
    CSearchData* MarketOfFile(const CString& fileName) const;
    CSearchData* Market(const CString& key) const;
    const std::vector<CString>& MarketKeys() const { return m_marketKeys; }
    void Clear();

    // The symbols of a sector that match the input, in the sector's order.
    // Names are matched as they are shown: the English name upper-cased in
    // English, the Chinese name in Chinese (Simplified in language 2).
    static std::vector<const CSearchData*> Search(const CSearchData& sector, SearchType type, const CString& input,
                                                  int language);
    // "kvsymbols." and the key in lower case; empty when the result would
    // not be a plain file name of at most 50 bytes.
    static CString SymbolFileName(const CString& marketKey);

private:
    std::vector<CString> m_marketKeys;
    std::map<std::wstring, std::unique_ptr<CSearchData>> m_markets;
};
