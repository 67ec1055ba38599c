/*
 * Converts between price texts and numbers for computed quote columns. ParseDecimal reads a
 * loosely formatted decimal, DecimalsOf counts its fraction digits, and Fixed prints a double as
 * fixed-point ASCII with rounding, sign, commas and padding. The three Format methods parse two
 * prices, a and b, and treat a parsed zero as no price. They write the result through Fixed into a
 * cleared CFieldText, taking the number of decimals from a, or two for the percentage.
 */
#include "store/PriceFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Skips leading spaces, takes one sign, reads digits while ignoring commas, adds a fraction after
// one '.', and multiplies by a trailing K or M; the first other character ends the parse. Example:
// " -1,234.5K" gives -1234500. Text without digits gives 0, which the Format methods treat as no
// price.
double CPriceFormat::ParseDecimal(std::wstring_view t)
{
    std::size_t i = 0, n = t.size();
    while (i < n && t[i] == L' ') ++i;
    double sign = 1;
    if (i < n && t[i] == L'-') { sign = -1; ++i; }
    else if (i < n && t[i] == L'+') ++i;
    double v = 0;
    for (; i < n; ++i) {
        if (t[i] == L',') continue;
        if (t[i] < L'0' || t[i] > L'9') break;
        v = v * 10 + (t[i] - L'0');
    }
    if (i < n && t[i] == L'.') {
        double scale = 0.1;
        for (++i; i < n && t[i] >= L'0' && t[i] <= L'9'; ++i, scale *= 0.1) v += (t[i] - L'0') * scale;
    }
    if (i < n && t[i] == L'K') v *= 1000;
    else if (i < n && t[i] == L'M') v *= 1000000;
    return sign * v;
}

// Counts every character after the first '.' once trailing spaces and tabs are cut, capped at 10:
// "12.50 " gives 2 and "12" gives 0.
int CPriceFormat::DecimalsOf(std::wstring_view t)
{
    std::size_t n = t.size();
    while (n > 0 && (t[n - 1] == L' ' || t[n - 1] == L'\t')) --n;
    std::size_t dot = t.substr(0, n).find(L'.');
    if (dot == std::wstring_view::npos) return 0;
    std::size_t d = n - dot - 1;
    return d > 10 ? 10 : static_cast<int>(d);
}

// Returns the number of characters written; out always ends in a terminator and holds at most
// size-1 characters, so a wide pad or long value is cut short. Example: 1234.5 with 2 decimals,
// commas and width 10 gives two spaces, then "1,234.50".
int CPriceFormat::Fixed(char* out, int size, double v, int decimals, int width, bool plus, bool commas)
{
    if (size <= 0) return 0;
    if (decimals < 0) decimals = 0;
    if (decimals > 10) decimals = 10;
    char digits[400];
    int len = 0;
    bool neg = std::signbit(v) && v != 0;
    double a = std::fabs(v);
    double scaled = a * std::pow(10.0, decimals);
    if (std::isfinite(scaled) && scaled < 9.0e18) {
        // Round half away from zero on the decimal value, as the device did.
        unsigned long long q = static_cast<unsigned long long>(std::floor(scaled + 0.5));
        if (q == 0) neg = false;
        char rev[32];
        int r = 0;
        do { rev[r++] = static_cast<char>('0' + q % 10); q /= 10; } while (q);
        while (r <= decimals) rev[r++] = '0';
        int intDigits = r - decimals;
        for (int k = 0; k < intDigits; ++k) {
            if (commas && k > 0 && (intDigits - k) % 3 == 0) digits[len++] = ',';
            digits[len++] = rev[r - 1 - k];
        }
        if (decimals) {
            digits[len++] = '.';
            for (int k = decimals - 1; k >= 0; --k) digits[len++] = rev[k];
        }
    } else {
        len = std::snprintf(digits, sizeof digits, "%.*f", decimals, a);
        if (len < 0) len = 0;
        if (len >= static_cast<int>(sizeof digits)) len = sizeof digits - 1;
    }
    char sign = neg ? '-' : (plus ? '+' : 0);
    int total = len + (sign ? 1 : 0);
    int pad = width > total ? width - total : 0;
    int o = 0;
    auto put = [&](char c) { if (o < size - 1) out[o++] = c; };
    for (int k = 0; k < pad; ++k) put(' ');
    if (sign) put(sign);
    for (int k = 0; k < len; ++k) put(digits[k]);
    out[o] = 0;
    return o;
}

void CPriceFormat::FormatMidPrice(std::wstring_view a, std::wstring_view b, CFieldText& out)
{
    out.Clear();
    double x = ParseDecimal(a), y = ParseDecimal(b);
    if (x == 0) { out.Add(b); return; }
    if (y == 0) { out.Add(a); return; }
    double m = (x + y) * 0.5;
    char buf[450];
    int n = Fixed(buf, sizeof buf, m, DecimalsOf(a), 0, false, m >= 1000);
    out.AddAscii(buf, n);
}

void CPriceFormat::FormatNetChange(std::wstring_view a, std::wstring_view b, CFieldText& out)
{
    out.Clear();
    double x = ParseDecimal(a), y = ParseDecimal(b);
    if (x == 0 || y == 0) return;
    char buf[450];
    int n = Fixed(buf, sizeof buf, y - x, DecimalsOf(a), 0, true);
    out.AddAscii(buf, n);
}

void CPriceFormat::FormatPercentChange(std::wstring_view a, std::wstring_view b, CFieldText& out)
{
    out.Clear();
    double x = ParseDecimal(a), y = ParseDecimal(b);
    if (x == 0 || y == 0) return;
    char buf[450];
    int n = Fixed(buf, sizeof buf, (y - x) / x * 100, 2, 0, true);
    out.AddAscii(buf, n);
}
