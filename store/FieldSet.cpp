/*
 * Builds and answers questions about the fields of a symbol. It holds a table from each base code
 * to the derived numbers that code makes possible, and the rule for which offered codes feed one
 * derived number. It also gives display names for field numbers. CFieldSet takes a security
 * record's codes, keeps them in order and as a 128-bit set, and fills its derived list through
 * FillDerivedFields. GetSourceFields runs GetSourceFieldsFor on that bit set with the real-time
 * rules. Names for 128..209 come from a fixed table and other numbers from the store context's
 * monitor items, and FindFieldByLabel searches both.
 */
#include "store/FieldSet.h"

#include "store/Security.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"

#include <algorithm>
#include <array>

const wchar_t* const g_futuresMonthLetters = L"FGHJKMNQUVXZ";

namespace {

// What each base code adds, by the code.
struct CodeAdds {
    char code;
    unsigned char adds[16];
};

// The longest row holds 14 numbers, so every row's remaining bytes are zero and each list ends in
// a 0 terminator. The order in a row is the order FillDerivedFields adds the numbers.
const CodeAdds kCodeAdds[] = {
    {'!', {151}},
    {'"', {155, 160}},
    {'$', {138}},
    {'(', {151, 158, 164, 165, 166}},
    {')', {152, 159, 164, 165, 166}},
    {'0', {139, 140, 153}},
    {'1', {129, 131, 132, 133, 134, 135, 136, 137, 170, 171, 172, 173, 174, 162}},
    {'2', {130, 131, 163}},
    {'3', {133, 134, 135, 136, 137, 170, 171, 172, 173, 174, 162, 163}},
    {'4', {144, 146}},
    {'5', {145, 146}},
    {'6', {147}},
    {'7', {190}},
    {'9', {129, 130, 131, 132, 134, 135, 136, 137, 170, 171, 172, 173, 174}},
    {'<', {156, 166, 167, 168}},
    {'=', {209}},
    {'>', {157, 166, 167, 168}},
    {'@', {152}},
    {'A', {156, 164}},
    {'B', {156, 165}},
    {'C', {157, 164}},
    {'D', {157, 165}},
    {'E', {148}},
    {'H', {133, 134, 135, 136, 137, 170, 171, 172, 173, 174}},
    {'I', {155, 160}},
    {'J', {187}},
    {'K', {188}},
    {'L', {133, 134, 135, 136, 137, 170, 171, 172, 173, 174}},
    {'M', {132}},
    {'N', {147, 148}},
    {'O', {154}},
    {'P', {139, 140, 153, 154}},
    {'S', {169}},
    {'U', {156, 157}},
    {'V', {147, 155}},
    {'X', {160, 155}},
    {'Y', {139}},
    {'Z', {140}},
    {'[', {158, 167, 168}},
    {']', {159, 167, 168}},
    {'^', {184}},
    {'_', {185}},
    {'`', {186}},
    {'q', {176}},
    {'r', {177, 178, 179}},
    {'s', {180, 181, 182}},
    {'t', {183}},
    {'u', {207}},
    {'z', {208}},
    {'{', {156}},
    {'|', {149, 150}},
    {'}', {157}},
};

// There is one row per code character 0..127, all zero at first, so a code without an entry yields
// an empty list.
struct CodeTable {
    std::array<std::array<unsigned char, 16>, 128> adds{};
    CodeTable()
    {
        for (const CodeAdds& c : kCodeAdds)
            std::copy(std::begin(c.adds), std::end(c.adds), adds[static_cast<unsigned char>(c.code)].begin());
        // Depth codes 'a'..'p' each add one number in step: 'a' gives 191, 'c' gives 193 and 'p'
        // gives 206. Byte 1 stays 0 as the terminator.
        for (int c = 'a'; c <= 'p'; ++c) adds[c][0] = static_cast<unsigned char>(191 + (c - 'a'));
    }
};

const CodeTable& Codes()
{
    // Built once, on the first call, under C++ function-local static initialization.
    static const CodeTable t;
    return t;
}

void AddOnce(std::vector<int>& out, int n)
{
    // The linear search keeps first-seen order and drops repeats.
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
}

struct FieldNames {
    const wchar_t* name;
    const wchar_t* label;
    const wchar_t* cname;
    const wchar_t* clabel;
};

// Derived numbers 128..209.
const FieldNames kNames[82] = {
    {L"GMT", L"Time of Trade (GMT)", L"GMT", L"GMT"},
    {L"Bid", L"Bid Price", L"買入", L"買入"},
    {L"Ask", L"Ask Price", L"賣出", L"賣出"},
    {L"Bid/Ask", L"Bid/Ask Prices", L"買入／賣出", L"買入／賣出"},
    {L"Mid", L"Mid Price", L"中間價", L"中間價"},
    {L"Last", L"Last Trade", L"現價", L"現價"},
    {L"Last 1", L"1st Last Trade", L"前成１", L"前成１"},
    {L"Last 2", L"2nd Last Trade", L"前成２", L"前成２"},
    {L"Last 3", L"3rd Last Trade", L"前成３", L"前成３"},
    {L"Last 4", L"4th Last Trade", L"前成４", L"前成４"},
    {L"P.Trade", L"Previous Trade", L"前成交價", L"前成交價"},
    {L"+/- %", L"Percentage Change", L"+/- %", L"+/- %"},
    {L"+/- $", L"Relative Change", L"+/- $", L"+/- $"},
    {L"Market", L"Market", L"市場", L"市場"},
    {L"Name", L"Item Name", L"名稱", L"名稱"},
    {L"Description", L"Item Description", L"代號", L"代號"},
    {L"High", L"High Price", L"最高", L"最高"},
    {L"Low", L"Low Price", L"最低", L"最低"},
    {L"High/Low", L"High/Low Prices", L"最高／最低", L"最高／最低"},
    {L"Cum Volume", L"Cum Volume", L"總成交量", L"總成交量"},
    {L"Turnover", L"Turnover", L"成交額", L"成交額"},
    {L"B.Size", L"Bid Size", L"買入數量", L"買入數量"},
    {L"A.Size", L"Ask Size", L"賣出數量", L"賣出數量"},
    {L"B.Vol", L"Bid Volume", L"買入量", L"買入量"},
    {L"A.Vol", L"Ask Volume", L"賣出量", L"賣出量"},
    {L"P.Close", L"Previous Close", L"收市價", L"收市價"},
    {L"O.Price", L"Opening Price", L"開市", L"開市"},
    {L"O.Interest", L"Open Interest", L"未平倉", L"未平倉"},
    {L"Buy Queue", L"Buy Queue", L"買入人數", L"買入人數"},
    {L"Sell Queue", L"Sell Queue", L"賣出人數", L"賣出人數"},
    {L"Buy Queue Vol", L"Buy Queue Volume", L"買排量", L"買排量"},
    {L"Sell Queue Vol", L"Sell Queue Volume", L"賣排量", L"賣排量"},
    {L"Settle", L"Settlement Price", L"結算價", L"結算價"},
    {L"Time", L"Time of Trade (Local)", L"時間", L"時間"},
    {L"L.High", L"Limit High", L"高限", L"最高限價"},
    {L"L.Low", L"Limit Low", L"低限", L"最低限價"},
    {L"1st Price B/S Q", L"1st Price Buy Sell Queue", L"第一價買賣隊", L"第一價買賣隊"},
    {L"2nd Price B/S Q", L"2nd Price Buy Sell Queue", L"第二價買賣隊", L"第二價買賣隊"},
    {L"3rd Price B/S Q", L"3rd Price Buy Sell Queue", L"第三價買賣隊", L"第三價買賣隊"},
    {L"4th Price B/S Q", L"4th Price Buy Sell Queue", L"第四價買賣隊", L"第四價買賣隊"},
    {L"5th Price B/S Q", L"5th Price Buy Sell Queue", L"第五價買賣隊", L"第五價買賣隊"},
    {L"Strike", L"Strick Price", L"行使價", L"行使價"},
    {L"Last 5", L"5th Last Trade", L"前成５", L"前成５"},
    {L"Last 6", L"6th Last Trade", L"前成６", L"前成６"},
    {L"Last 7", L"7th Last Trade", L"前成７", L"前成７"},
    {L"Last 8", L"8th Last Trade", L"前成８", L"前成８"},
    {L"Last 9", L"9th Last Trade", L"前成９", L"前成９"},
    {L"Month", L"Future Month", L"期貨月", L"期貨月"},
    {L"Sh.Capital", L"Issued Share Capital", L"發行股本", L"發行股本"},
    {L"EPS", L"Earning Per Share (EPS)", L"每股盈利", L"每股盈利"},
    {L"DPS", L"Dividend Per Share (DPS)", L"每股派息", L"每股派息"},
    {L"EPS/DPS", L"EPS/DPS", L"每股盈利/派息", L"每股盈利/派息"},
    {L"P.E Ratio", L"Price Earning Ratio", L"市盈率", L"市盈率"},
    {L"Yield %", L"Dividend Yield %", L"周息率", L"周息率"},
    {L"PE Ratio/Yield %", L"PE Ratio/Yield %", L"市盈/周息率", L"市盈/周息率"},
    {L"52W H/L", L"High/Low in 52 weeks", L"52周最高／最低", L"52周最高／最低"},
    {L"COP", L"Calculated Open Price", L"推算開市價", L"推算開市價"},
    {L"AO Bid", L"Auction Order Bid", L"買盤價", L"買盤價"},
    {L"AO Ask", L"Auction Order Ask", L"賣盤價", L"賣盤價"},
    {L"AO Bid Vol", L"Auction Order Bid Vol", L"買盤票量", L"買盤票量"},
    {L"AO Ask Vol", L"Auction Order Ask Vol", L"賣盤票量", L"賣盤票量"},
    {L"Product Type", L"Product Type", L"產品類型", L"產品類型"},
    {L"Traded Vol", L"Traded Volume", L"成交量", L"成交量"},
    {L"Bid 2", L"Bid 2", L"買入二", L"買入二"},
    {L"Ask 2", L"Ask 2", L"賣出二", L"賣出二"},
    {L"Bid 3", L"Bid 3", L"買入三", L"買入三"},
    {L"Ask 3", L"Ask 3", L"賣出三", L"賣出三"},
    {L"Bid 4", L"Bid 4", L"買入四", L"買入四"},
    {L"Ask 4", L"Ask 4", L"賣出四", L"賣出四"},
    {L"Bid 5", L"Bid 5", L"買入五", L"買入五"},
    {L"Ask 5", L"Ask 5", L"賣出五", L"賣出五"},
    {L"Bid Vol 2", L"Bid Volume 2", L"買入量二", L"買入量一"},
    {L"Ask Vol 2", L"Ask Volume 2", L"賣出量二", L"賣出量一"},
    {L"Bid Vol 3", L"Bid Volume 3", L"買入量三", L"買入量二"},
    {L"Ask Vol 3", L"Ask Volume 3", L"賣出量三", L"賣出量二"},
    {L"Bid Vol 4", L"Bid Volume 4", L"買入量四", L"買入量三"},
    {L"Ask Vol 4", L"Ask Volume 4", L"賣出量四", L"賣出量三"},
    {L"Bid Vol 5", L"Bid Volume 5", L"買入量五", L"買入量四"},
    {L"Ask Vol 5", L"Ask Volume 5", L"賣出量五", L"賣出量四"},
    {L"Total Mk Vol", L"Total Market Volume", L"全場成交量", L"全場成交量"},
    {L"Total Mk O.I", L"Total Market Open Interest", L"全場未平倉", L"全場未平倉"},
    {L"Link Stock", L"Link Stock", L"聯繫", L"聯繫"},
};

// Writes a name or a label for the field, or leaves out empty when none is known. Language 0 takes
// the Chinese texts as they stand. Language 2 passes them through the context's Big5-to-GB
// conversion, or leaves them unconverted without a context. Any other value takes the English
// texts.
void NameOf(CString& out, int field, int language, CStoreContext* ctx, bool label)
{
    out.Empty();
    if (field >= 128 && field <= 209) {
        const FieldNames& r = kNames[field - 128];
        if (language == 0) out = label ? r.clabel : r.cname;
        else if (language == 2) out = ctx ? ctx->ConvertBig5ToGb(CString(label ? r.clabel : r.cname))
                                          : CString(label ? r.clabel : r.cname);
        else out = label ? r.label : r.name;
        return;
    }
    // Derived numbers past 209 have no name. Any other number, such as a base code or a file
    // field, is looked up in the context's monitor items.
    if (field >= 210 && field <= 255) return;
    if (!ctx) return;
    CString t;
    if (language == 0 || language == 2) {
        // Monitor item texts 0 and 1 are the Chinese name and label, and 2 and 3 are the English
        // ones. A failed lookup leaves out empty.
        if (ctx->GetMonitorItemText(field, label ? 1 : 0, t)) out = language == 2 ? ctx->ConvertBig5ToGb(t) : t;
    } else if (ctx->GetMonitorItemText(field, label ? 3 : 2, t)) {
        out = t;
    }
}

} // namespace

const unsigned char* DerivedFieldsOfCode(int code)
{
    // Codes outside 0..127 get this list holding only a terminator, so a caller's loop ends at
    // once.
    static const unsigned char none[1] = {0};
    if (code < 0 || code >= 128) return none;
    return Codes().adds[static_cast<std::size_t>(code)].data();
}

bool IsFuturesMonthSymbol(const CString& symbol)
{
    const std::wstring& s = symbol.str();
    std::size_t n = s.size();
    while (n > 0 && iswspace(s[n - 1])) --n;
    if (n < 2) return false;
    wchar_t letter = s[n - 2], digit = s[n - 1];
    // The letter != 0 test is needed because wcschr also finds the terminating null of the letter
    // string, which would let a null letter match.
    return digit >= L'0' && digit <= L'9' && letter != 0 && std::wcschr(g_futuresMonthLetters, letter) != nullptr;
}

void FillDerivedFields(const CString& symbol, const std::vector<int>& base, std::vector<int>& out)
{
    out.clear();
    // Every symbol gets these five numbers whatever it offers. No table row contains them or 175,
    // so pushing them without AddOnce cannot repeat them.
    for (int n : {128, 161, 141, 142, 189}) out.push_back(n);
    if (IsFuturesMonthSymbol(symbol)) out.push_back(175);
    // A number enabled by several codes, such as 131 from '1', '2' and '9', appears only once, at
    // its first position.
    for (int code : base)
        for (const unsigned char* p = DerivedFieldsOfCode(code); *p; ++p) AddOnce(out, *p);
}

void FillDerivedFieldsAll(const CString& symbol, std::vector<int>& out, int code)
{
    // Unlike FillDerivedFields, this also lists 143, does not clear out and does not drop repeats.
    for (int n : {128, 161, 141, 142, 143, 189}) out.push_back(n);
    if (IsFuturesMonthSymbol(symbol)) out.push_back(175);
    for (const unsigned char* p = DerivedFieldsOfCode(code); *p; ++p) out.push_back(*p);
}

void GetSourceFieldsFor(int n, const CCodeMask& s, std::vector<int>& out, bool quote)
{
    auto add = [&](int c) { AddOnce(out, c); };
    // The first offered code of a chain; false when none is.
    auto first = [&](std::initializer_list<int> chain) {
        for (int c : chain)
            if (s.Has(c)) { add(c); return true; }
        return false;
    };
    // Adds every offered code of the list, not just the first.
    auto ifOffered = [&](std::initializer_list<int> codes) {
        for (int c : codes)
            if (s.Has(c)) add(c);
    };
    // '1' with '2': the bid is required; the ask then comes along whether
    // or not the set offers it.
    auto bidWithAsk = [&]() {
        if (s.Has('1')) { add('1'); add('2'); }
    };
    // Each case gives the order of preference for one derived number. For 133 with 'L' and '1'
    // offered but not '3', both variants yield 'L'. With only '1' offered, the real-time rules
    // yield '1' and the quote rules yield nothing.
    switch (n) {
    case 129: first({'1', '9'}); break;
    case 130: first({'2', '9'}); break;
    case 131: if (s.Has('9')) add('9'); else bidWithAsk(); break;
    case 132: if (s.Has('M')) add('M'); else if (s.Has('9')) add('9'); else bidWithAsk(); break;
    case 133: if (quote) first({'3', 'L', 'H'}); else first({'3', 'L', 'H', '1'}); break;
    case 134: case 135: case 136: case 137:
    case 170: case 171: case 172: case 173: case 174: first({'3', 'H', 'L', '1', '9'}); break;
    case 138: first({'$'}); break;
    // A direct percent or net-change code is the only source. Otherwise the sources are a
    // reference price from '0' or 'P', plus '3' or else bid and ask. With '0' and '1' offered, 139
    // yields '0', '1', '2'.
    case 139: case 140:
        if (s.Has(n == 139 ? 'Y' : 'Z')) { add(n == 139 ? 'Y' : 'Z'); break; }
        first({'0', 'P'});
        if (s.Has('3')) add('3'); else bidWithAsk();
        break;
    case 144: first({'4'}); break;
    case 145: first({'5'}); break;
    case 146: ifOffered({'4', '5'}); break;
    case 147: first({'6', 'N', 'V'}); break;
    case 148: first({'N', 'E'}); break;
    case 149: case 150: first({'|'}); break;
    case 151: if (quote) first({'!'}); else first({'!', '('}); break;
    case 152: if (quote) first({'@'}); else first({'@', ')'}); break;
    case 153: first({'P', '0'}); break;
    case 154: first({'P', 'O'}); break;
    case 155: first({'V', 'X', 'I'}); break;
    // '{' on its own replaces 'A', 'B' and 'U'. '<' is added in both cases.
    case 156: if (!first({'{'})) ifOffered({'A', 'B', 'U'}); ifOffered({'<'}); break;
    case 157: if (!first({'}'})) ifOffered({'C', 'D', 'U'}); ifOffered({'>'}); break;
    case 158: ifOffered({'(', '['}); break;
    case 159: ifOffered({')', ']'}); break;
    case 160: ifOffered({'"', 'X'}); break;
    case 162: first({'3', '1'}); break;
    case 163: first({'3', '2'}); break;
    case 164: ifOffered({'(', ')', 'A', 'C'}); break;
    case 165: ifOffered({'(', ')', 'B', 'D'}); break;
    case 166: ifOffered({'(', ')', '<', '>'}); break;
    case 167: case 168: ifOffered({'<', '>', '[', ']'}); break;
    case 169: first({'S'}); break;
    case 176: first({'q'}); break;
    case 177: case 178: case 179: first({'r'}); break;
    case 180: case 181: case 182: first({'s'}); break;
    case 183: first({'t'}); break;
    case 184: first({'^'}); break;
    case 185: first({'_'}); break;
    case 186: first({'`'}); break;
    case 187: first({'J'}); break;
    case 188: first({'K'}); break;
    case 190: first({'7', ';'}); break;
    case 207: first({'u'}); break;
    case 208: first({'z'}); break;
    case 209: if (!quote) first({'='}); break;
    // Depth numbers map back to their letter, so 195 maps to 'e'. Numbers without a case here,
    // such as 128 or 141, get no source.
    default:
        if (n >= 191 && n <= 206) first({'a' + (n - 191)});
        break;
    }
}

// A null store leaves m_security null, and Build then leaves every list empty.
CFieldSet::CFieldSet(const CString& symbol, const CSecurityStore* store)
    : m_security(store ? store->Find(symbol) : nullptr)
{
    Build(symbol);
}

CFieldSet::CFieldSet(const CString& symbol, const CSecurity* security) : m_security(security)
{
    Build(symbol);
}

void CFieldSet::Build(const CString& symbol)
{
    if (!m_security) return;
    // m_base keeps every code in record order, even codes outside 0..127, but only codes 0..127
    // enter the bit set.
    for (int c : m_security->GetFieldCodes()) {
        m_base.push_back(c);
        if (c >= 0 && c < 128) m_offered[c >> 6] |= 1ULL << (c & 63);
    }
    FillDerivedFields(symbol, m_base, m_derived);
}

bool CFieldSet::Offers(int code) const
{
    // The word is code>>6 and the bit is code&63. So '1' (49) is bit 49 of word 0, and 'z' (122)
    // is bit 58 of word 1.
    return code >= 0 && code < 128 && (m_offered[code >> 6] >> (code & 63)) & 1ULL;
}

void CFieldSet::GetSourceFields(int n, std::vector<int>& out) const
{
    // The bits are copied into a CCodeMask for the shared rule. The quote flag keeps its default
    // of false, so these are the real-time rules.
    CCodeMask m;
    m.bits[0] = m_offered[0];
    m.bits[1] = m_offered[1];
    GetSourceFieldsFor(n, m, out);
}

void GetFieldName(CString& out, int field, int language, CStoreContext* ctx) { NameOf(out, field, language, ctx, false); }
void GetFieldLabel(CString& out, int field, int language, CStoreContext* ctx) { NameOf(out, field, language, ctx, true); }
void GetFieldLabelForLanguage(CString& out, int field, CStoreContext* ctx)
{
    // Without a context, language 1 is used, which NameOf treats as English.
    GetFieldLabel(out, field, ctx ? ctx->GetLanguage() : 1, ctx);
}

int FindFieldByLabel(const CString& label, int language, CStoreContext* ctx)
{
    CString t;
    // The fixed table is searched first, so a built-in label wins over a monitor item with the
    // same text.
    for (int n = 128; n <= 209; ++n) {
        GetFieldLabel(t, n, language, ctx);
        if (t.str() == label.str()) return n;
    }
    if (!ctx) return 0;
    // Walks monitor items by index until the context returns a negative number. It skips 128..255
    // because the first loop already covered 128..209, and 210..255 have no name.
    for (int k = 0;; ++k) {
        int n = ctx->GetMonitorItemNumber(k);
        if (n < 0) break;
        if (n >= 128 && n <= 255) continue;
        GetFieldLabel(t, n, language, ctx);
        if (!t.IsEmpty() && t.str() == label.str()) return n;
    }
    return 0;
}

int FindFieldByLabelForLanguage(const CString& label, CStoreContext* ctx)
{
    return FindFieldByLabel(label, ctx ? ctx->GetLanguage() : 1, ctx);
}
