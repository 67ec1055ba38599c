/*
 * Implements the out-of-line CString operations on its std::wstring, and a printf-style formatter
 * over captured CFormatArg values. Narrow input is decoded through AnsiToWide, and out-of-range
 * positions are clamped or give an empty result or -1 instead of throwing. FormatWide and
 * FormatNarrow walk the format text, and ParseSpec reads each conversion, taking '*' values from
 * the arguments. String and character conversions are padded here, while numbers go to
 * FormatNumber. FormatNumber sends "%f" through FormatFixed and FormatFixedMagnitude, so every
 * fixed-point rounding follows one rule.
 */
#include "platform/CString.h"
#include "platform/CodePage.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <cwctype>
#include <ostream>

// A null pointer gives an empty string; strlen stops the decoding at the first NUL.
CString::CString(const char* s) : m_s(s ? AnsiToWide(s, std::strlen(s)) : std::wstring()) {}
CString::CString(const char* s, int n) : m_s(s && n > 0 ? AnsiToWide(s, static_cast<std::size_t>(n)) : std::wstring()) {}

wchar_t* CString::GetBuffer(int minLength) {
    std::size_t want = minLength > 0 ? static_cast<std::size_t>(minLength) : 0;
    // The buffer only grows: a smaller minLength keeps the current text, and added characters are
    // NUL so that ReleaseBuffer(-1) finds the end.
    if (m_s.size() < want) m_s.resize(want, L'\0');
    return m_s.data();
}

wchar_t* CString::GetBufferSetLength(int length) {
    m_s.resize(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength) {
    std::size_t n;
    // A negative length scans to the first NUL: "ab\0\0" gives length 2. A given length is clamped
    // to the current size, so this can only shorten.
    if (newLength < 0) {
        n = 0;
        while (n < m_s.size() && m_s[n] != L'\0') ++n;
    } else {
        n = std::min(static_cast<std::size_t>(newLength), m_s.size());
    }
    m_s.resize(n);
}

CString CString::Left(int n) const {
    if (n <= 0) return CString();
    return CString(m_s.substr(0, static_cast<std::size_t>(n)));
}

CString CString::Right(int n) const {
    if (n <= 0) return CString();
    // n is clamped to the size, so Right(10) of "abc" is "abc".
    std::size_t k = std::min(static_cast<std::size_t>(n), m_s.size());
    return CString(m_s.substr(m_s.size() - k));
}

// The count is what remains after first, with a negative first counted as 0: "hello".Mid(-2)
// becomes Mid(-2, 5), which returns "hello".
CString CString::Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }

CString CString::Mid(int first, int n) const {
    if (first < 0) first = 0;
    if (n <= 0 || first >= GetLength()) return CString();
    // substr stops at the end, so an n that reaches past the end is cut to the remaining text.
    return CString(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}

CString CString::SpanIncluding(const wchar_t* set) const {
    // With a null set the leading run is empty, whereas SpanExcluding returns the whole string.
    if (!set) return CString();
    std::size_t n = m_s.find_first_not_of(set);
    return CString(n == std::wstring::npos ? m_s : m_s.substr(0, n));
}

CString CString::SpanExcluding(const wchar_t* set) const {
    if (!set) return *this;
    std::size_t n = m_s.find_first_of(set);
    return CString(n == std::wstring::npos ? m_s : m_s.substr(0, n));
}

// Skips delimiters from start, returns the run up to the next delimiter, and moves start just past
// that delimiter. For "a,,b" with ",": start 0 gives "a" and start 2, then "b" and start 5, then
// empty and start -1.
CString CString::Tokenize(const wchar_t* delims, int& start) const {
    if (start < 0 || start >= GetLength() || !delims) {
        start = -1;
        return CString();
    }
    std::size_t b = m_s.find_first_not_of(delims, static_cast<std::size_t>(start));
    if (b == std::wstring::npos) {
        start = -1;
        return CString();
    }
    std::size_t e = m_s.find_first_of(delims, b);
    if (e == std::wstring::npos) e = m_s.size();
    // When the token ends at the string's end, start becomes size + 1, and the range check on the
    // next call ends the walk.
    start = static_cast<int>(e + 1);
    return CString(m_s.substr(b, e - b));
}

int CString::Find(wchar_t ch, int start) const {
    // Unlike the substring Find below, start equal to the length is rejected here.
    if (start < 0 || start >= GetLength()) return -1;
    std::size_t p = m_s.find(ch, static_cast<std::size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const wchar_t* sub, int start) const {
    // start may equal the length, so an empty sub is found at the end.
    if (!sub || start < 0 || start > GetLength()) return -1;
    std::size_t p = m_s.find(sub, static_cast<std::size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const {
    std::size_t p = m_s.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const wchar_t* set) const {
    if (!set) return -1;
    std::size_t p = m_s.find_first_of(set);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper() {
    for (auto& c : m_s) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (auto& c : m_s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

// Space, and tab through carriage return (tab, line feed, vertical tab, form feed, CR),
// independent of locale.
static bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

CString& CString::TrimLeft() {
    std::size_t i = 0;
    while (i < m_s.size() && IsSpace(m_s[i])) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(wchar_t ch) {
    std::size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch) ++i;
    m_s.erase(0, i);
    return *this;
}
CString& CString::TrimLeft(const wchar_t* set) {
    if (!set) return *this;
    std::size_t i = m_s.find_first_not_of(set);
    // npos means every character is in the set, so the whole text is erased.
    m_s.erase(0, i == std::wstring::npos ? m_s.size() : i);
    return *this;
}
CString& CString::TrimRight() {
    std::size_t n = m_s.size();
    while (n > 0 && IsSpace(m_s[n - 1])) --n;
    m_s.resize(n);
    return *this;
}
CString& CString::TrimRight(wchar_t ch) {
    std::size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == ch) --n;
    m_s.resize(n);
    return *this;
}
CString& CString::TrimRight(const wchar_t* set) {
    if (!set) return *this;
    std::size_t i = m_s.find_last_not_of(set);
    // npos means every character is in the set, which empties the text; otherwise the text is kept
    // through the last character outside the set.
    m_s.resize(i == std::wstring::npos ? 0 : i + 1);
    return *this;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
    int n = 0;
    for (auto& c : m_s)
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    return n;
}

// Builds the result in a separate string, left to right, resuming after each match, so matches
// never overlap: "aaa" with "aa" replaced gives one replacement. A null newStr deletes the
// matches.
int CString::Replace(const wchar_t* oldStr, const wchar_t* newStr) {
    if (!oldStr || !*oldStr) return 0;
    std::wstring from(oldStr), to(newStr ? newStr : L"");
    int n = 0;
    std::wstring out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t p = m_s.find(from, pos);
        if (p == std::wstring::npos) break;
        out.append(m_s, pos, p - pos);
        out += to;
        pos = p + from.size();
        ++n;
    }
    // The text is swapped in only when something matched, so with no match m_s stays untouched.
    if (n) {
        out.append(m_s, pos, std::wstring::npos);
        m_s.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch) {
    std::size_t before = m_s.size();
    // Erase-remove; the count is the drop in length.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, wchar_t ch) {
    // Clamping makes a negative index prepend and a too-large one append; the new length is
    // returned.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<std::size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const wchar_t* s) {
    index = std::clamp(index, 0, GetLength());
    if (s) m_s.insert(static_cast<std::size_t>(index), s);
    return GetLength();
}

int CString::Delete(int index, int count) {
    if (index < 0) index = 0;
    // std::wstring::erase stops at the end, so a count past the end deletes through the end.
    if (count > 0 && index < GetLength()) m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

int CString::Compare(const wchar_t* s) const {
    // wcscmp's result is reduced to -1, 0 or 1, and null compares as an empty string.
    int r = std::wcscmp(m_s.c_str(), s ? s : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const wchar_t* s) const {
    const wchar_t* a = m_s.c_str();
    const wchar_t* b = s ? s : L"";
    // Compares lowercased characters pairwise. When the lowercased pair is equal and *a is NUL, *b
    // is NUL too, so both ended together.
    for (;; ++a, ++b) {
        wint_t ca = std::towlower(static_cast<wint_t>(*a));
        wint_t cb = std::towlower(static_cast<wint_t>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!*a) return 0;
    }
}

BOOL CString::LoadString(UINT id) {
    const wchar_t* s = LookupStringResource(id);
    // On a miss the current text is left unchanged.
    if (!s) return FALSE;
    m_s = s;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Fixed-point digits

namespace {
// Powers of ten 10^0 through 10^22, each exact as a double, indexed by precision.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}

int FormatFixedMagnitude(char* out, int size, double v, int precision) {
    if (!out || size <= 0) return 0;
    // A double's integer part has at most 309 digits, so with a carry digit and 60 decimals the
    // 480-character digits array is enough.
    precision = std::clamp(precision, 0, 60);
    const double a = std::fabs(v);
    if (!std::isfinite(a)) {
        // The magnitude is formatted, so infinity never gets a sign here; the length is cut to
        // what fit in out.
        int n = std::snprintf(out, static_cast<std::size_t>(size), "%f", a);
        return std::clamp(n, 0, size - 1);
    }
    // The rounded value's digits without the point, most significant first;
    // the last `precision` of them are the decimals.
    char digits[480];
    int n = 0;
    // Below 2^52 the scaled value converts to unsigned long long exactly, and floor is exact.
    if (precision <= 22 && a * kPow10[precision] < 0x1p52) {
        // a * 10^precision is exactly s + err (10^22 and below are exact
        // doubles). Below 2^52 |err| is at most 1/4, so the exact product
        // lies in [q - 1/4, q + 1) and rounds up when its fraction,
        // (s - q) + err, is at least one half; s - q - 0.5 is exact, and the
        // sign of a sum of two doubles survives its rounding.
        const double p = kPow10[precision];
        const double s = a * p;
        // fma returns the exact rounding error of the product a * p.
        const double err = std::fma(a, p, -s);
        const double q = std::floor(s);
        // Adds one when the fraction, corrected by err, is at least one half. For 2.5 at precision
        // 0: s = 2.5, err = 0, q = 2, and 0.5 - 0.5 >= 0, so k = 3.
        unsigned long long k = static_cast<unsigned long long>(q) + ((s - q) - 0.5 + err >= 0 ? 1 : 0);
        char rev[24];
        int r = 0;
        do {
            rev[r++] = static_cast<char>('0' + k % 10);
            k /= 10;
        } while (k);
        while (r <= precision) rev[r++] = '0';
        while (r) digits[n++] = rev[--r];
    } else {
        // Large values or many places: the C library writes the exact binary
        // value, and 40 places more than asked decide the rounding.
        char exact[512];
        // Digits beyond the 40 extra places do not reach the first dropped digit, which alone
        // decides the rounding below.
        std::snprintf(exact, sizeof exact, "%.*f", precision + 40, a);
        const char* dot = std::strchr(exact, '.');
        if (!dot) return 0;
        digits[n++] = '0';  // room for a carry out of the first digit
        for (const char* c = exact; c < dot; ++c) digits[n++] = *c;
        for (int i = 0; i < precision; ++i) digits[n++] = dot[1 + i];
        // A first dropped digit of '5' or more rounds up, with the carry rippling through nines:
        // "0999" becomes "1000". The reserved leading zero absorbs a carry out of the top digit.
        if (dot[1 + precision] >= '5') {
            int i = n - 1;
            for (; digits[i] == '9'; --i) digits[i] = '0';
            ++digits[i];
        }
        // Removes the reserved digit when it stayed zero and at least one integer digit remains.
        if (digits[0] == '0' && n - 1 > precision) {
            std::memmove(digits, digits + 1, static_cast<std::size_t>(n - 1));
            --n;
        }
    }
    // The point goes before digit number intDigits; at precision 0 that index equals n, so no
    // point is written.
    const int intDigits = n - precision;
    int o = 0;
    // Output stops at size - 1 characters, even in the middle of the number.
    for (int i = 0; i < n && o < size - 1; ++i) {
        if (i == intDigits && o < size - 1) out[o++] = '.';
        if (o < size - 1) out[o++] = digits[i];
    }
    out[o] = '\0';
    return o;
}

// ---------------------------------------------------------------------------
// Formatting

namespace {

// One parsed conversion: flag characters in order, width and precision with -1 meaning absent, the
// length modifier, and the conversion letter, which is 0 when the format ended early.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    enum Len { None, H, HH, L, LL, BigL } len = None;
    char conv = 0;
};

// "%f" with the flags the callers use ("-", "+", " ", "0", "#") around the
// program's one rounding.
std::string FormatFixed(double v, int precision, const std::string& flags, int width) {
    // An absent precision means 6, as with "%f".
    if (precision < 0) precision = 6;
    char buf[512];
    int len = FormatFixedMagnitude(buf, sizeof buf, v, precision);
    std::string out(buf, static_cast<std::size_t>(len));
    // '#' keeps the point at precision 0: 3.0 gives "3.".
    if (precision == 0 && flags.find('#') != std::string::npos && std::isfinite(v)) out += '.';
    // The minus is written only when a nonzero digit survives rounding: -0.001 at precision 2 and
    // -0.0 both give "0.00".
    bool neg = std::signbit(v) && out.find_first_not_of("0.") != std::string::npos;
    std::string sign = neg ? "-" : (flags.find('+') != std::string::npos ? "+" : (flags.find(' ') != std::string::npos ? " " : ""));
    std::string body = sign + out;
    // '-' pads on the right, '0' puts zeros after the sign, and otherwise spaces go on the left.
    // For -1.5 at width 7, precision 1 and flag "0", the result is "-0001.5".
    if (width > 0 && static_cast<int>(body.size()) < width) {
        std::size_t pad = static_cast<std::size_t>(width) - body.size();
        if (flags.find('-') != std::string::npos) body.append(pad, ' ');
        else if (flags.find('0') != std::string::npos) body.insert(sign.size(), pad, '0');
        else body.insert(0, pad, ' ');
    }
    return body;
}

template <typename Ch>
struct Out {
    std::basic_string<Ch> s;
};

// Each byte becomes one wide character of the same value; it is applied to FormatNumber's text.
std::wstring Widen(const std::string& a) { return std::wstring(a.begin(), a.end()); }

// Pads a piece of text to the conversion's width.
template <typename S>
void Pad(S& out, const S& body, const Spec& sp) {
    bool left = sp.flags.find('-') != std::string::npos;
    // Width is counted in characters of S, and a width of 0 or -1 adds no padding.
    std::size_t w = sp.width > 0 ? static_cast<std::size_t>(sp.width) : 0;
    if (!left && body.size() < w) out.append(w - body.size(), ' ');
    out += body;
    if (left && body.size() < w) out.append(w - body.size(), ' ');
}

std::string FormatNumber(const Spec& sp, const CFormatArg* a) {
    // Rebuilds a C format string from the spec, with the flags, width and precision passed through
    // unchanged.
    std::string f = "%" + sp.flags;
    if (sp.width >= 0) f += std::to_string(sp.width);
    if (sp.precision >= 0) f += "." + std::to_string(sp.precision);
    char buf[512];
    char conv = sp.conv;
    if (conv == 'f' || conv == 'F') {
        // Integer arguments become doubles, and a missing or non-numeric argument becomes 0.
        double d = a ? (a->kind == CFormatArg::Double ? a->d : (a->kind == CFormatArg::Int ? static_cast<double>(a->i) : static_cast<double>(a->u))) : 0.0;
        return FormatFixed(d, sp.precision, sp.flags, sp.width);
    }
    if (conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G' || conv == 'a' || conv == 'A') {
        double d = a ? (a->kind == CFormatArg::Double ? a->d : (a->kind == CFormatArg::Int ? static_cast<double>(a->i) : static_cast<double>(a->u))) : 0.0;
        f += conv;
        std::snprintf(buf, sizeof buf, f.c_str(), d);
        return buf;
    }
    if (conv == 'p') {
        const void* p = a && a->kind == CFormatArg::Ptr ? a->p : nullptr;
        f += 'p';
        std::snprintf(buf, sizeof buf, f.c_str(), p);
        return buf;
    }
    // Integers: take the argument's bits and cut them to the length asked.
    std::uint64_t bits = 0;
    if (a) {
        switch (a->kind) {
            case CFormatArg::Int: bits = static_cast<std::uint64_t>(a->i); break;
            case CFormatArg::UInt: bits = a->u; break;
            // A double is truncated toward zero through int64 before its bits are taken.
            case CFormatArg::Double: bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(a->d)); break;
            case CFormatArg::Ptr: bits = reinterpret_cast<std::uintptr_t>(a->p); break;
            default: bits = 0; break;
        }
    }
    // The value is always printed with "ll" after being cut to the length asked: with "%hhd", 300
    // becomes signed char 44 and prints "44".
    f += "ll";
    f += conv;
    bool isSigned = conv == 'd' || conv == 'i';
    switch (sp.len) {
        case Spec::HH:
            if (isSigned) std::snprintf(buf, sizeof buf, f.c_str(), static_cast<long long>(static_cast<signed char>(bits)));
            else std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long long>(static_cast<unsigned char>(bits)));
            break;
        case Spec::H:
            if (isSigned) std::snprintf(buf, sizeof buf, f.c_str(), static_cast<long long>(static_cast<short>(bits)));
            else std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long long>(static_cast<unsigned short>(bits)));
            break;
        // With no length modifier the value is cut to int width: an unsigned 4294967295 with "%d"
        // prints "-1".
        case Spec::None:
            if (isSigned) std::snprintf(buf, sizeof buf, f.c_str(), static_cast<long long>(static_cast<int>(bits)));
            else std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long long>(static_cast<unsigned int>(bits)));
            break;
        // l, ll and the other long modifiers keep all 64 bits.
        default:
            if (isSigned) std::snprintf(buf, sizeof buf, f.c_str(), static_cast<long long>(bits));
            else std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long long>(bits));
            break;
    }
    return buf;
}

// Parses one conversion after '%'; returns the position after it.
template <typename Ch>
const Ch* ParseSpec(const Ch* p, Spec& sp, const CFormatArg* args, std::size_t count, std::size_t& next) {
    // Each '*' consumes the next argument; when none is left the value is 0.
    auto takeInt = [&](int& dst) {
        if (next < count) {
            const CFormatArg& a = args[next++];
            dst = a.kind == CFormatArg::Int ? static_cast<int>(a.i) : static_cast<int>(a.u);
        } else {
            dst = 0;
        }
    };
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') sp.flags += static_cast<char>(*p++);
    if (*p == '*') {
        takeInt(sp.width);
        // A negative '*' width means left alignment at its magnitude.
        if (sp.width < 0) {
            sp.flags += '-';
            sp.width = -sp.width;
        }
        ++p;
    } else if (*p >= '0' && *p <= '9') {
        sp.width = 0;
        while (*p >= '0' && *p <= '9') sp.width = std::min(sp.width * 10 + (*p++ - '0'), 100000);
    }
    if (*p == '.') {
        ++p;
        sp.precision = 0;
        if (*p == '*') {
            takeInt(sp.precision);
            // A negative '*' precision counts as absent.
            if (sp.precision < 0) sp.precision = -1;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') sp.precision = std::min(sp.precision * 10 + (*p++ - '0'), 100000);
        }
    }
    if (*p == 'h') {
        ++p;
        sp.len = Spec::H;
        if (*p == 'h') {
            ++p;
            sp.len = Spec::HH;
        }
    } else if (*p == 'l') {
        ++p;
        sp.len = Spec::L;
        if (*p == 'l') {
            ++p;
            sp.len = Spec::LL;
        }
    } else if (*p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') {
        ++p;
        sp.len = Spec::LL;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
        p += 3;
        sp.len = Spec::LL;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
        p += 3;
        sp.len = Spec::None;
    }
    sp.conv = static_cast<char>(*p);
    // At the end of the format conv is 0 and the pointer stays on the NUL, so the caller's loop
    // ends there.
    return *p ? p + 1 : p;
}

// Text of a string argument, in wide form.
std::wstring ArgText(const CFormatArg* a) {
    // Null string pointers give "(null)". A non-null pointer of kind Ptr and every numeric kind
    // give empty text.
    if (!a) return L"";
    switch (a->kind) {
        case CFormatArg::WStr: return a->ws ? std::wstring(a->ws) : std::wstring(L"(null)");
        case CFormatArg::NStr: return a->ns ? AnsiToWide(a->ns, std::strlen(a->ns)) : std::wstring(L"(null)");
        case CFormatArg::Ptr: return a->p ? L"" : L"(null)";
        default: return L"";
    }
}

}  // namespace

std::wstring FormatWide(const wchar_t* fmt, const CFormatArg* args, std::size_t count) {
    std::wstring out;
    if (!fmt) return out;
    std::size_t next = 0;
    for (const wchar_t* p = fmt; *p;) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == L'%') {
            out += L'%';
            ++p;
            continue;
        }
        Spec sp;
        p = ParseSpec(p, sp, args, count, next);
        // Taken after ParseSpec, so a is the argument following any '*' values.
        const CFormatArg* a = next < count ? &args[next] : nullptr;
        switch (sp.conv) {
            // A format that ends after '%' or inside a conversion returns the text written so far.
            case 0: return out;
            case 's':
            case 'S': {
                // %s is wide unless 'h'; %S is narrow unless 'l'.
                std::wstring t = ArgText(a);
                // Each conversion consumes one argument slot even when the argument is missing.
                ++next;
                // A precision cuts the string to that many characters before padding.
                if (sp.precision >= 0 && t.size() > static_cast<std::size_t>(sp.precision)) t.resize(static_cast<std::size_t>(sp.precision));
                Pad(out, t, sp);
                break;
            }
            case 'c':
            case 'C': {
                std::uint64_t v = 0;
                if (a) v = a->kind == CFormatArg::Int ? static_cast<std::uint64_t>(a->i) : a->u;
                ++next;
                // Narrow characters take the low byte and decode it through the code page; wide
                // ones use the value directly.
                bool narrow = (sp.conv == 'C' && sp.len != Spec::L) || (sp.conv == 'c' && sp.len == Spec::H);
                std::wstring t;
                if (narrow) {
                    char ch = static_cast<char>(v & 0xFF);
                    t = AnsiToWide(&ch, 1);
                } else {
                    t.assign(1, static_cast<wchar_t>(v));
                }
                Pad(out, t, sp);
                break;
            }
            // "%n" consumes its argument but writes nothing.
            case 'n': ++next; break;
            default: {
                out += Widen(FormatNumber(sp, a));
                ++next;
                break;
            }
        }
    }
    return out;
}

std::string FormatNarrow(const char* fmt, const CFormatArg* args, std::size_t count) {
    std::string out;
    if (!fmt) return out;
    std::size_t next = 0;
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Spec sp;
        p = ParseSpec(p, sp, args, count, next);
        const CFormatArg* a = next < count ? &args[next] : nullptr;
        switch (sp.conv) {
            case 0: return out;
            case 's':
            case 'S': {
                std::string t;
                // Either string kind is accepted; wide text is converted with WideToAnsi, and any
                // other kind gives empty text.
                if (a && a->kind == CFormatArg::NStr) t = a->ns ? a->ns : "(null)";
                else if (a && a->kind == CFormatArg::WStr) t = a->ws ? WideToAnsi(a->ws, std::wcslen(a->ws)) : "(null)";
                ++next;
                if (sp.precision >= 0 && t.size() > static_cast<std::size_t>(sp.precision)) t.resize(static_cast<std::size_t>(sp.precision));
                Pad(out, t, sp);
                break;
            }
            case 'c':
            case 'C': {
                std::uint64_t v = 0;
                if (a) v = a->kind == CFormatArg::Int ? static_cast<std::uint64_t>(a->i) : a->u;
                ++next;
                // "%c" and "%C" alike write the low byte of the value.
                std::string t(1, static_cast<char>(v & 0xFF));
                Pad(out, t, sp);
                break;
            }
            case 'n': ++next; break;
            default:
                out += FormatNumber(sp, a);
                ++next;
                break;
        }
    }
    return out;
}

// The stream gets the UTF-8 form of the wide text.
std::ostream& operator<<(std::ostream& os, const CString& s) { return os << WideToUtf8(s.str()); }
