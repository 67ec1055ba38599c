/*
 * Reads prices written as text and writes the derived mid, net-change and percent-change fields
 * from two of them. ParseNumber scans blanks, a sign, digits with commas skipped and a fraction.
 * ParseDecimal applies a trailing K or M to that number. DecimalsOf takes the precision from the
 * first price's text, and Fixed renders a double through FormatFixedMagnitude, adding the sign,
 * commas and left padding inside the caller's buffer. Each Format method clears its CFieldText
 * first, so net and percent change stay empty when either price reads as zero.
 */
#include "platform/PriceFormat.h"

#include "platform/CString.h"

#include <algorithm>

double CPriceFormat::ParseDecimal(std::wstring_view t)
{
    std::size_t i = 0;
    double v = ParseNumber(t, &i);
    // The multiplier is read from the character right after the number: "1.5K" reads 1.5 with i on
    // the K, giving 1500. Any other character there is ignored.
    if (i < t.size() && t[i] == L'K') v *= 1000;
    else if (i < t.size() && t[i] == L'M') v *= 1000000;
    return v;
}

double CPriceFormat::ParseNumber(std::wstring_view t, std::size_t* end)
{
    std::size_t i = 0, n = t.size();
    while (i < n && t[i] == L' ') ++i;
    double sign = 1;
    if (i < n && t[i] == L'-') { sign = -1; ++i; }
    else if (i < n && t[i] == L'+') ++i;
    double v = 0;
    for (; i < n; ++i) {
        // For " -1,234.5" the blank is skipped, the sign is -1, the comma is passed over and the
        // digits give 1234. The fraction then adds 0.5, for -1234.5.
        if (t[i] == L',') continue;
        if (t[i] < L'0' || t[i] > L'9') break;
        v = v * 10 + (t[i] - L'0');
    }
    if (i < n && t[i] == L'.') {
        // Decimals gathered as a whole number and divided once: "72.625" reads
        // as the tie 72.625 it is, not 72.62499999999999 as digit * 0.1^k
        // summed gives, which would turn how its mid price rounds.
        double frac = 0, scale = 1;
        for (++i; i < n && t[i] >= L'0' && t[i] <= L'9'; ++i) {
            // Fraction digits past the 18th are consumed but not added, so scale stays an exact
            // power of ten (1e18 at most).
            if (scale < 1e18) {
                frac = frac * 10 + (t[i] - L'0');
                scale *= 10;
            }
        }
        v += frac / scale;
    }
    if (end) *end = i;
    return sign * v;
}

int CPriceFormat::DecimalsOf(std::wstring_view t)
{
    std::size_t n = t.size();
    while (n > 0 && (t[n - 1] == L' ' || t[n - 1] == L'\t')) --n;
    std::size_t dot = t.substr(0, n).find(L'.');
    if (dot == std::wstring_view::npos) return 0;
    // For "72.625 " the trailing blank is cut, giving n = 6, dot = 2 and 6 - 2 - 1 = 3 decimals.
    std::size_t d = n - dot - 1;
    return d > 10 ? 10 : static_cast<int>(d);
}

int CPriceFormat::Fixed(char* out, int size, double v, int decimals, int width, bool plus, bool commas)
{
    if (size <= 0) return 0;
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char digits[400];  // 309 integer digits of the largest double, ".", the decimals
    const int len = FormatFixedMagnitude(digits, sizeof digits, v, decimals);
    int intDigits = 0;
    while (intDigits < len && digits[intDigits] >= '0' && digits[intDigits] <= '9') ++intDigits;
    // Commas go in only when the text starts with a digit. For 1234567.5, intDigits is 7, giving
    // (7 - 1) / 3 = 2 separators, placed before k = 1 and k = 4: "1,234,567.5".
    const int separators = commas && digits[0] >= '0' && digits[0] <= '9' ? (intDigits - 1) / 3 : 0;
    // "-" for every value below zero, also one that rounds to 0 ("-0.00"), as
    // the C library writes it.
    const char sign = v < 0 ? '-' : (plus ? '+' : 0);
    const int total = len + separators + (sign ? 1 : 0);
    // The padding is blanks before the sign: width 8 with "-1.50" (total 5) gives three blanks.
    const int pad = width > total ? width - total : 0;
    int o = 0;
    // put drops characters past size - 1, so the terminator written at out[o] always fits, even
    // when the text is cut.
    auto put = [&](char c) { if (o < size - 1) out[o++] = c; };
    for (int k = 0; k < pad; ++k) put(' ');
    if (sign) put(sign);
    for (int k = 0; k < len; ++k) {
        if (separators && k > 0 && k < intDigits && (intDigits - k) % 3 == 0) put(',');
        put(digits[k]);
    }
    out[o] = 0;
    return o;
}

void CPriceFormat::FormatMidPrice(std::wstring_view a, std::wstring_view b, CFieldText& out)
{
    out.Clear();
    double x = ParseDecimal(a), y = ParseDecimal(b);
    // A side that reads as zero (including text with no digits) makes the other side's text the
    // result as it stands, unformatted.
    if (x == 0) { out.Add(b); return; }
    if (y == 0) { out.Add(a); return; }
    double m = (x + y) * 0.5;
    char buf[450];
    // The decimals come from a, not b. Commas are added only from 1000 up. For "72.50" and
    // "72.75", m is 72.625, written with 2 decimals.
    int n = Fixed(buf, sizeof buf, m, DecimalsOf(a), 0, false, m >= 1000);
    out.AddAscii(buf, n);
}

void CPriceFormat::FormatNetChange(std::wstring_view a, std::wstring_view b, CFieldText& out)
{
    out.Clear();
    double x = ParseDecimal(a), y = ParseDecimal(b);
    if (x == 0 || y == 0) return;
    char buf[450];
    // The result is signed even when positive: "10.50" then "11.25" gives "+0.75", with a's two
    // decimals.
    int n = Fixed(buf, sizeof buf, y - x, DecimalsOf(a), 0, true);
    out.AddAscii(buf, n);
}

void CPriceFormat::FormatPercentChange(std::wstring_view a, std::wstring_view b, CFieldText& out)
{
    out.Clear();
    double x = ParseDecimal(a), y = ParseDecimal(b);
    if (x == 0 || y == 0) return;
    char buf[450];
    // x is nonzero here, so the division is defined: 200 then 210 gives (10 / 200) * 100 =
    // "+5.00".
    int n = Fixed(buf, sizeof buf, (y - x) / x * 100, 2, 0, true);
    out.AddAscii(buf, n);
}
