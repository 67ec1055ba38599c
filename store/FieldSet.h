// Field numbers: base fields 33..125 are one printable field-code character
// sent by the server (63 is a whole quote record, keyed "#%09.9ld"), derived
// fields 128..255 are computed here, file fields 256 and up are sent by the
// server one number at a time.
//
// CFieldSet: the fields one symbol offers, from its security record: the
// offered base codes and the derived numbers they make possible.
#pragma once

#include "platform/CString.h"

#include <vector>

class CSecurity;
class CSecurityStore;
class CStoreContext;

// The futures month letters, January to December.
extern const wchar_t* const g_futuresMonthLetters;

constexpr int kRecordField = 63;
constexpr int kFirstDerivedField = 128;
constexpr int kLastDerivedField = 255;
constexpr int kFirstFileField = 256;

class CFieldSet {
public:
    // Looks the symbol up in the store (when there is one); without a record
    // both lists stay empty.
    CFieldSet(const CString& symbol, const CSecurityStore* store);
    // Built from a record directly (may be null).
    CFieldSet(const CString& symbol, const CSecurity* security);

    const CSecurity* GetSecurity() const { return m_security; }
    const std::vector<int>& GetBaseFields() const { return m_base; }
    const std::vector<int>& GetExtraFields() const { return m_derived; }
    bool Offers(int code) const;
    // Appends the base codes of this set from which derived field n is
    // computed, each once.
    void GetSourceFields(int n, std::vector<int>& out) const;

private:
    void Build(const CString& symbol);

    const CSecurity* m_security;
    std::vector<int> m_base;
    std::vector<int> m_derived;
    unsigned long long m_offered[2] = {0, 0};
};

// A 128-bit set of base codes.
struct CCodeMask {
    unsigned long long bits[2] = {0, 0};
    void Set(int c) { if (c >= 0 && c < 128) bits[c >> 6] |= 1ULL << (c & 63); }
    bool Has(int c) const { return c >= 0 && c < 128 && (bits[c >> 6] >> (c & 63)) & 1ULL; }
    bool Empty() const { return !bits[0] && !bits[1]; }
};

// Empties out and fills it: 128, 161, 141, 142, 189, then 175 for a futures
// month symbol, then what each offered code adds, without repeats.
void FillDerivedFields(const CString& symbol, const std::vector<int>& base, std::vector<int>& out);
// Appends, without emptying, 128, 161, 141, 142, 143, 189, [175] and the
// derived numbers that one base code adds.
void FillDerivedFieldsAll(const CString& symbol, std::vector<int>& out, int code);
// The derived numbers one base code adds (null-terminated, static).
const unsigned char* DerivedFieldsOfCode(int code);
// True when the symbol, trailing blanks removed, ends in a month letter and
// a digit.
bool IsFuturesMonthSymbol(const CString& symbol);

// The source rule of a derived field against a set of offered codes. The
// quote variant takes 133 from '3', 'L' or 'H' only, 151 from '!' only, 152
// from '@' only and gives 209 no source.
void GetSourceFieldsFor(int n, const CCodeMask& offered, std::vector<int>& out, bool quoteVariant = false);

void GetFieldName(CString& out, int field, int language, CStoreContext* ctx = nullptr);
void GetFieldLabel(CString& out, int field, int language, CStoreContext* ctx = nullptr);
void GetFieldLabelForLanguage(CString& out, int field, CStoreContext* ctx);
// The field whose label in that language equals label exactly, else 0.
int FindFieldByLabel(const CString& label, int language, CStoreContext* ctx = nullptr);
int FindFieldByLabelForLanguage(const CString& label, CStoreContext* ctx);
