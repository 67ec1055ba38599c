/*
 * Builds security records from server text, either the fixed-width "DQRF" reply text or a wire
 * body the session already parsed, and keeps their field-code lists. Small helpers cut 8-bit
 * fields, stopping at a NUL or the end of the text, and read signed decimals. SetFieldCodeText
 * parses a code list according to the type letter, so m_type must be set before it is called. It
 * then rebuilds the code index, which keeps IndexOfCode constant-time.
 */
#include "store/Security.h"

#include "net/WireRecord.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "store/StoreContext.h"

#include <cstring>

namespace {

// 8-bit field [from, from + width) of text, cut at the end of the text.
CString Field8(const char* text, std::size_t length, std::size_t from, std::size_t width, bool trim)
{
    // A field that starts past the end is empty, and one that runs past the end is cut: from 70
    // with width 10 in a 74-byte text gives 4 bytes, fewer if a NUL comes first.
    if (from >= length) return CString();
    std::size_t n = std::min(width, length - from);
    const char* p = text + from;
    std::size_t z = 0;
    while (z < n && p[z] != '\0') ++z;
    n = z;
    if (trim)
        while (n > 0 && p[n - 1] == ' ') --n;
    return ServerTextToCString(p, n);
}

// Skips leading blanks, takes an optional sign, then reads digits up to the first other byte. For
// example, "  -42x" gives -42, and all blanks give 0. Any further digits are dropped once the
// value passes the cap.
long ParseNumber(const char* p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    bool neg = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) neg = p[i++] == '-';
    long v = 0;
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        if (v > 100000000000L) break;
        v = v * 10 + (p[i] - '0');
    }
    return neg ? -v : v;
}

// Field codes are the printable bytes '!' through '}', so a blank, a control byte or '~' never
// counts as a code.
bool IsCode(int c) { return c >= '!' && c <= '}'; }

} // namespace

CSecurity::CSecurity(const CString& code, int available, int reason)
    : m_code(code), m_available(available), m_reason(reason)
{
    std::memset(m_codeIndex, -1, sizeof m_codeIndex);
}

CString CSecurity::GetName(CStoreContext* ctx) const { return GetName(ctx ? ctx->GetLanguage() : 1); }

CString CSecurity::GetTypeName() const
{
    switch (m_type) {
    case L'B': return L"Bond";
    case L'C': return L"Commodity";
    case L'F': return L"Fund";
    case L'I': return L"Index";
    case L'O': return L"Option";
    case L'S': return L"Stock";
    case L'W': return L"Warrant";
    case L'X': return L"Forex";
    default: return L"Unknow";
    }
}

void CSecurity::SetFields(const CString& series, long recordBase, const CString& english, const CString& chinese,
                          unsigned short market, const CString& marketText, wchar_t type, wchar_t flag,
                          const CString& pageName, const CString& description)
{
    m_seriesCode = series;
    m_recordBase = recordBase;
    m_englishName = english;
    m_chineseName = chinese;
    m_market = market;
    m_marketText = marketText;
    m_type = type;
    m_flag = flag;
    m_pageName = pageName;
    m_description = description;
}

void CSecurity::SetFieldCodeText(const char* text, std::size_t length)
{
    m_fieldCodes.clear();
    m_fieldPositions.clear();
    m_codeGroupCount = 0;
    if (length > 101) length = 101;
    if (m_type == L'O') {
        // Only complete, well-formed groups count; the announced count is
        // not trusted beyond what the text holds.
        if (length >= 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9') {
            // Worked case: "02A05B17" announces 2 groups and gives codes A and B at positions 5
            // and 17. A group cut short, or one with a non-code or non-digit byte, stops the loop.
            int announced = (text[0] - '0') * 10 + (text[1] - '0');
            int groups = 0;
            for (std::size_t i = 2; groups < announced && i + 3 <= length; i += 3) {
                int c = static_cast<unsigned char>(text[i]);
                char d1 = text[i + 1], d2 = text[i + 2];
                if (!IsCode(c) || d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') break;
                m_fieldCodes.push_back(c);
                m_fieldPositions.push_back((d1 - '0') * 10 + (d2 - '0'));
                ++groups;
            }
            // The count stored is twice the number of complete groups, so the example above stores
            // 4.
            m_codeGroupCount = 2 * groups;
        }
    } else {
        // For every other type, each printable byte is a code and anything else is skipped.
        for (std::size_t i = 0; i < length; ++i) {
            int c = static_cast<unsigned char>(text[i]);
            if (IsCode(c)) m_fieldCodes.push_back(c);
        }
    }
    IndexCodes();
}

void CSecurity::IndexCodes()
{
    std::memset(m_codeIndex, -1, sizeof m_codeIndex);
    // A signed char only holds positions up to 126. When a code repeats, its first position wins.
    for (std::size_t i = 0; i < m_fieldCodes.size() && i < 127; ++i) {
        int c = m_fieldCodes[i];
        if (c >= 0 && c < 128 && m_codeIndex[c] < 0) m_codeIndex[c] = static_cast<signed char>(i);
    }
}

CSecurity* CSecurity::FromReplyText(const char* text, std::size_t length)
{
    // Class (4), code (10), series (10), record base (10), names (20 + 20).
    if (!text || length < 74 || std::memcmp(text, "DQRF", 4) != 0) return nullptr;
    CSecurity* s = new CSecurity(Field8(text, length, 4, 10, true), 1, 0);
    s->m_seriesCode = Field8(text, length, 14, 10, true);
    s->m_recordBase = ParseNumber(text + 24, 10);
    s->m_englishName = Field8(text, length, 34, 20, true);
    s->m_chineseName = Field8(text, length, 54, 20, true);
    // The code list runs from byte 74 to the first blank or NUL, and is at most 101 bytes long.
    std::size_t p = 74, end = p;
    while (end < length && end - p < 101 && text[end] != ' ' && text[end] != '\0') ++end;
    std::size_t codesEnd = end;
    // The blank that ends the list, then the market number (3), market text
    // (10), type letter, flag.
    p = end < length && text[end] == ' ' ? end + 1 : end;
    if (p + 3 <= length) s->m_market = static_cast<unsigned short>(ParseNumber(text + p, 3));
    s->m_marketText = Field8(text, length, p + 3, 10, true);
    // The type and flag are the two bytes after the 10-byte market text. A byte beyond the text
    // gives 0.
    std::size_t q = p + 13;
    s->m_type = q < length ? static_cast<wchar_t>(static_cast<unsigned char>(text[q])) : 0;
    s->m_flag = q + 1 < length ? static_cast<wchar_t>(static_cast<unsigned char>(text[q + 1])) : 0;
    // This comes after m_type is set, because options parse their list differently.
    s->SetFieldCodeText(text + 74, codesEnd - 74);
    // Page name and description, each up to '*' and at most 50 characters.
    std::size_t r = q + 2;
    // Each call consumes the text through its '*', so the description begins after the page name.
    // A field with no '*' runs to the end of the text and is capped at 50 bytes.
    auto starred = [&](CString& out) {
        if (r >= length) return;
        std::size_t e = r;
        while (e < length && text[e] != '*' && text[e] != '\0') ++e;
        out = Field8(text, length, r, std::min<std::size_t>(e - r, 50), true);
        r = e < length && text[e] == '*' ? e + 1 : e;
    };
    starred(s->m_pageName);
    starred(s->m_description);
    return s;
}

// Each fixed array is read up to its first NUL or its full size, so an unterminated array stays in
// bounds. Names and texts lose trailing blanks; the code and series are taken as they stand.
CSecurity* CSecurity::FromWire(const WireDQRF& b)
{
    auto text = [](const char* p, std::size_t room, bool trim) {
        std::size_t n = 0;
        while (n < room && p[n]) ++n;
        if (trim)
            while (n > 0 && p[n - 1] == ' ') --n;
        return ServerTextToCString(p, n);
    };
    CSecurity* s = new CSecurity(text(b.code, sizeof b.code, false), 1, 0);
    s->m_seriesCode = text(b.series, sizeof b.series, false);
    s->m_recordBase = b.recordBase;
    s->m_englishName = text(b.englishName, sizeof b.englishName, true);
    s->m_chineseName = text(b.chineseName, sizeof b.chineseName, true);
    s->m_market = b.market;
    s->m_marketText = text(b.marketText, sizeof b.marketText, true);
    s->m_type = static_cast<wchar_t>(static_cast<unsigned char>(b.type));
    s->m_flag = static_cast<wchar_t>(static_cast<unsigned char>(b.flag));
    s->m_pageName = text(b.pageName, sizeof b.pageName, true);
    s->m_description = text(b.description, sizeof b.description, true);
    std::size_t n = 0;
    while (n < sizeof b.fieldCodes && b.fieldCodes[n]) ++n;
    s->SetFieldCodeText(b.fieldCodes, n);
    return s;
}
