/*
 * Builds the symbol search tree from the menu bytes and the per-market symbol files, then answers
 * searches over one sector. LoadMenu must run first: it creates the markets and their sectors, and
 * LoadSymbolFile only fills sectors of a market the menu made. BuildAll then merges a market's
 * sectors into a copied "ALL" sector. Each file is decoded as a whole, as UTF-8 when all its bytes
 * read as UTF-8 and otherwise as 8-bit server text; entries split at the first "=" and their names
 * at commas.
 */
#include "pages/SearchData.h"

#include "pages/ChainCommon.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"

#include <algorithm>

namespace {

// The lines of an 8-bit list file, each cut to 256 bytes (the rest of an
// overlong line is dropped, never read as a line of its own), trimmed;
// empty and "#" lines left out.
std::vector<std::string> ListLines(const std::string& bytes) {
    std::vector<std::string> out;
    // Only the first 255 bytes of a line are kept (kSearchLineBytes less one), then spaces and
    // tabs are cut from both ends, so an indented "#" line is still a comment.
    ForEachTextLine(std::string_view(bytes), [&](std::string_view line, bool) {
        std::string l(line.substr(0, kSearchLineBytes - 1));
        size_t a = l.find_first_not_of(" \t");
        if (a == std::string::npos) return;
        size_t b = l.find_last_not_of(" \t");
        l = l.substr(a, b - a + 1);
        if (l.empty() || l[0] == '#') return;
        out.push_back(std::move(l));
    });
    return out;
}

bool IsUtf8File(const std::string& bytes) { return IsUtf8(bytes.data(), bytes.size()); }

CString Decode(const std::string& s, bool utf8) {
    if (utf8) {
        std::wstring w;
        Utf8ToWide(s.data(), s.size(), w);
        return CString(w.c_str());
    }
    return ServerTextToCString(s.data(), s.size());
}

// "[name]" anywhere on the line: the name; false when none.
bool SectionName(const std::string& line, std::string& name) {
    // The first "[" and the next "]" are taken wherever they stand, so "x[HK]y" names "HK" and
    // "[]" an empty name; any line holding both is handled as a header, never as an entry.
    size_t open = line.find('[');
    if (open == std::string::npos) return false;
    size_t close = line.find(']', open + 1);
    if (close == std::string::npos) return false;
    name = line.substr(open + 1, close - open - 1);
    return true;
}

CString TrimmedUpper(CString s) {
    s.Trim();
    s.MakeUpper();
    return s;
}

}  // namespace

CSearchData* CSearchData::Child(const CString& k) const {
    auto it = children.find(k.str());
    return it == children.end() ? nullptr : it->second.get();
}

CString CSearchData::DisplayName(int language) const {
    // Language 1 shows the English name, 2 the Chinese name converted to Simplified, any other the
    // Chinese name as read; a name blank after trimming gives the key.
    CString n = language == 1 ? nameE : (language == 2 ? ConvertBig5ToGb(nameC) : nameC);
    n.Trim();
    return n.IsEmpty() ? key : n;
}

const CString& CSearchData::UpperEnglish() const {
    // Made on the first call and kept: a later change of nameE (or of nameC below) is not
    // reflected in the cached form.
    if (!m_hasUpper) {
        m_upperE = nameE;
        m_upperE.MakeUpper();
        m_hasUpper = true;
    }
    return m_upperE;
}

const CString& CSearchData::SimplifiedChinese() const {
    if (!m_hasGb) {
        m_gb = ConvertBig5ToGb(nameC);
        m_hasGb = true;
    }
    return m_gb;
}

void CSymbolTree::Clear() {
    m_marketKeys.clear();
    m_markets.clear();
}

CSearchData* CSymbolTree::Market(const CString& key) const {
    auto it = m_markets.find(key.str());
    return it == m_markets.end() ? nullptr : it->second.get();
}

void CSymbolTree::LoadMenu(const std::string& bytes) {
    bool utf8 = IsUtf8File(bytes);
    // None skips entries: lines before any header, and sections naming a market [main] has not yet
    // defined, so a market's section must follow its [main] entry.
    enum { None, Main, Sectors } mode = None;
    CSearchData* market = nullptr;
    for (const std::string& line : ListLines(bytes)) {
        std::string section;
        if (SectionName(line, section)) {
            CString name = Decode(section, utf8);
            if (name.CompareNoCase(L"main") == 0) {
                mode = Main;
            } else {
                market = Market(name);
                mode = market ? Sectors : None;
            }
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || mode == None) continue;
        CString key = Decode(line.substr(0, eq), utf8);
        key.Trim();
        CString value = Decode(line.substr(eq + 1), utf8);
        if (key.IsEmpty()) continue;
        if (mode == Main) {
            // The first entry of a key wins; a market met again, in this file or an earlier call,
            // is skipped, which is how known markets keep their sectors.
            if (Market(key)) continue;
            auto m = std::make_unique<CSearchData>();
            m->key = key;
            // The value splits at its first comma: "Hong Kong,香港" gives nameE "Hong Kong" and
            // nameC "香港"; without a comma both names get the whole untrimmed value.
            int comma = value.Find(L',');
            m->nameE = comma < 0 ? value : value.Left(comma);
            m->nameC = comma < 0 ? value : value.Mid(comma + 1);
            m_marketKeys.push_back(key);
            m_markets[key.str()] = std::move(m);
        } else if (market) {
            if (market->Child(key)) continue;
            auto s = std::make_unique<CSearchData>();
            s->key = key;
            // A sector value is "English,Chinese,page": without a comma nameC stays empty, so
            // DisplayName shows the key in Chinese; the page after the second comma is trimmed,
            // upper-cased and becomes the default of the sector's symbols.
            int c1 = value.Find(L',');
            s->nameE = c1 < 0 ? value : value.Left(c1);
            if (c1 >= 0) {
                int c2 = value.Find(L',', c1 + 1);
                s->nameC = c2 < 0 ? value.Mid(c1 + 1) : value.Mid(c1 + 1, c2 - c1 - 1);
                if (c2 >= 0) s->page = TrimmedUpper(value.Mid(c2 + 1));
            }
            market->childKeys.push_back(key);
            market->children[key.str()] = std::move(s);
        }
    }
}

bool CSymbolTree::LoadSymbolFile(const CString& marketKey, const std::string& bytes) {
    CSearchData* market = Market(marketKey);
    if (!market) return false;
    bool utf8 = IsUtf8File(bytes);
    CSearchData* sector = nullptr;
    for (const std::string& line : ListLines(bytes)) {
        std::string section;
        if (SectionName(line, section)) {
            CString name = Decode(section, utf8);
            // Headers must equal a sector key exactly; an unknown name or "ALL" leaves sector
            // null, so its entries are skipped, since "ALL" is made only by BuildAll.
            sector = name == L"ALL" ? nullptr : market->Child(name);
            continue;
        }
        if (!sector) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        CString code = Decode(line.substr(0, eq), utf8);
        code.Trim();
        if (code.IsEmpty() || sector->Child(code)) continue;
        CString value = Decode(line.substr(eq + 1), utf8);
        value.TrimLeft();
        auto s = std::make_unique<CSearchData>();
        s->key = code;
        int c1 = value.Find(L',');
        if (c1 < 0) {
            s->nameE = s->nameC = value;
        } else {
            s->nameE = value.Left(c1);
            int c2 = value.Find(L',', c1 + 1);
            s->nameC = c2 < 0 ? value.Mid(c1 + 1) : value.Mid(c1 + 1, c2 - c1 - 1);
            if (c2 >= 0) {
                CString page = value.Mid(c2 + 1);
                page.TrimLeft();
                page.TrimRight();
                if (!page.IsEmpty()) s->page = page;
            }
        }
        // A symbol without a page of its own takes the sector's; its own page is trimmed but not
        // upper-cased.
        if (s->page.IsEmpty()) s->page = sector->page;
        sector->children[code.str()] = std::move(s);
    }
    return true;
}

void CSymbolTree::BuildAll(const CString& marketKey) {
    CSearchData* market = Market(marketKey);
    if (!market) return;
    auto all = std::make_unique<CSearchData>();
    all->key = L"ALL";
    all->nameE = L"All";
    all->nameC = L"所有";
    // Sectors are walked in menu order, so a code listed in two sectors is copied from the first;
    // the copies own their nodes and caches.
    for (const CString& k : market->childKeys) {
        if (k == L"ALL") continue;
        CSearchData* sector = market->Child(k);
        if (!sector) continue;
        for (auto& [code, sym] : sector->children) {
            if (all->children.count(code)) continue;
            auto copy = std::make_unique<CSearchData>();
            copy->key = sym->key;
            copy->nameE = sym->nameE;
            copy->nameC = sym->nameC;
            copy->page = sym->page;
            all->children[code] = std::move(copy);
        }
    }
    // Assigning over an existing "ALL" destroys the old node and its symbols, so pointers from an
    // earlier Search of it no longer hold.
    market->children[L"ALL"] = std::move(all);
    auto& keys = market->childKeys;
    keys.erase(std::remove(keys.begin(), keys.end(), CString(L"ALL")), keys.end());
    keys.insert(keys.begin(), CString(L"ALL"));
}

CSearchData* CSymbolTree::MarketOfFile(const CString& fileName) const {
    for (const CString& k : m_marketKeys) {
        // The first market in menu order whose rebuilt file name equals fileName ignoring case
        // wins.
        CString f = L"kvsymbols." + k;
        if (f.CompareNoCase(fileName) == 0) return Market(k);
    }
    return nullptr;
}

CString CSymbolTree::SymbolFileName(const CString& marketKey) {
    CString name = L"kvsymbols." + marketKey;
    name.MakeLower();
    // The limit counts bytes of the Big5 form, not characters: "kvsymbols.hk" is 12 bytes, and
    // multi-byte characters of a key count for more.
    std::string narrow = WideToMultiByte(CP_BIG5, name.GetString(), static_cast<size_t>(name.GetLength()));
    if (narrow.size() > 50 || !IsSafeFileName(name)) return CString();
    return name;
}

std::vector<const CSearchData*> CSymbolTree::Search(const CSearchData& sector, SearchType type, const CString& input,
                                                    int language) {
    std::vector<const CSearchData*> out;
    CString want = input;
    want.MakeUpper();
    const std::wstring& w = want.str();
    for (auto& [code, sym] : sector.children) {
        bool match = true;
        if (!w.empty()) {
            if (type == SearchType::CodeMatch) {
                CString c = sym->key;
                c.MakeUpper();
                // compare(0, n, w) looks at most at the first n characters, so a key shorter than
                // the input never matches: input "00" matches "0005" but not "0".
                match = c.str().compare(0, w.size(), w) == 0;
            } else {
                const std::wstring& name = language == 1   ? sym->UpperEnglish().str()
                                           : language == 2 ? sym->SimplifiedChinese().str()
                                                           : sym->nameC.str();
                match = type == SearchType::NameStart ? name.compare(0, w.size(), w) == 0
                                                      : name.find(w) != std::wstring::npos;
            }
        }
        // Results come in the ordinal order of the codes and point into the tree, lasting only
        // until the sector is rebuilt or the tree cleared.
        if (match) out.push_back(sym.get());
    }
    return out;
}
