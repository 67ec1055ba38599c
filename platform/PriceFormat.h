// Number reading and price formatting for the derived fields and the rest of
// the program (the application's text helpers wrap these). Every result goes
// into a bounded buffer; exact halves round away from zero.
#pragma once

#include <string_view>

// A small text with a fixed room; appends past the room are cut.
class CFieldText {
public:
    static constexpr int kRoom = 256;
    void Clear() { m_n = 0; }
    void Add(std::wstring_view s)
    {
        for (wchar_t c : s) {
            if (m_n >= kRoom) return;
            m_s[m_n++] = c;
        }
    }
    void Add(wchar_t c) { if (m_n < kRoom) m_s[m_n++] = c; }
    void AddAscii(const char* s, int n)
    {
        for (int i = 0; i < n && m_n < kRoom; ++i) m_s[m_n++] = static_cast<unsigned char>(s[i]);
    }
    std::wstring_view View() const { return std::wstring_view(m_s, static_cast<std::size_t>(m_n)); }
    int Length() const { return m_n; }
    wchar_t* Data() { return m_s; }
    void SetLength(int n) { m_n = n < 0 ? 0 : (n > kRoom ? kRoom : n); }

private:
    wchar_t m_s[kRoom];
    int m_n = 0;
};

class CPriceFormat {
public:
    // Leading blanks, a sign, digits with "," skipped, "." and decimals, then
    // "K" (x 1000) or "M" (x 1,000,000). No digits: 0.
    static double ParseDecimal(std::wstring_view text);
    // The number alone: what ParseDecimal reads before its "K" or "M";
    // *end (when given) is the index after it.
    static double ParseNumber(std::wstring_view text, std::size_t* end = nullptr);
    // Characters after the "." once trailing blanks are removed (at most 10).
    static int DecimalsOf(std::wstring_view text);
    // "%*.*lf" of v into out (8-bit), optionally with a "+" sign for
    // positives and "," before every third integer digit; returns the length.
    // Never writes more than size - 1 characters; decimals held to 0..20.
    static constexpr int kMaxDecimals = 20;
    static int Fixed(char* out, int size, double v, int decimals, int width = 0, bool plus = false, bool commas = false);

    static void FormatMidPrice(std::wstring_view a, std::wstring_view b, CFieldText& out);
    static void FormatNetChange(std::wstring_view a, std::wstring_view b, CFieldText& out);
    static void FormatPercentChange(std::wstring_view a, std::wstring_view b, CFieldText& out);
};
