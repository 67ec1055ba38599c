// Wide string with the framework interface the program is written against. Insides are a
// std::wstring; copies are cheap enough for this program's sizes.
//
// Format follows the framework's wide rules, not glibc's: "%s" and "%c" take
// wide arguments, "%S", "%hs", "%hc" and "%C" narrow ones, "%ls"/"%lc" wide.
// Arguments are captured by a variadic template, so a CString may be passed
// to "%s" directly and a wrong type is converted, never undefined behaviour.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of Format, captured with its type.
struct CFormatArg {
    enum Kind { Int, UInt, Double, WStr, NStr, Ptr };
    Kind kind;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const wchar_t* ws;
        const char* ns;
        const void* p;
    };
    CFormatArg(bool v) : kind(Int), i(v) {}
    CFormatArg(char v) : kind(Int), i(v) {}
    CFormatArg(signed char v) : kind(Int), i(v) {}
    CFormatArg(unsigned char v) : kind(UInt), u(v) {}
    CFormatArg(wchar_t v) : kind(UInt), u(static_cast<std::uint32_t>(v)) {}
    CFormatArg(short v) : kind(Int), i(v) {}
    CFormatArg(unsigned short v) : kind(UInt), u(v) {}
    CFormatArg(int v) : kind(Int), i(v) {}
    CFormatArg(unsigned int v) : kind(UInt), u(v) {}
    CFormatArg(long v) : kind(Int), i(v) {}
    CFormatArg(unsigned long v) : kind(UInt), u(v) {}
    CFormatArg(long long v) : kind(Int), i(v) {}
    CFormatArg(unsigned long long v) : kind(UInt), u(v) {}
    CFormatArg(float v) : kind(Double), d(v) {}
    CFormatArg(double v) : kind(Double), d(v) {}
    CFormatArg(long double v) : kind(Double), d(static_cast<double>(v)) {}
    CFormatArg(const wchar_t* v) : kind(WStr), ws(v) {}
    CFormatArg(wchar_t* v) : kind(WStr), ws(v) {}
    CFormatArg(const char* v) : kind(NStr), ns(v) {}
    CFormatArg(char* v) : kind(NStr), ns(v) {}
    CFormatArg(const std::wstring& v) : kind(WStr), ws(v.c_str()) {}
    CFormatArg(const std::string& v) : kind(NStr), ns(v.c_str()) {}
    CFormatArg(std::nullptr_t) : kind(Ptr), p(nullptr) {}
    template <typename T, typename = std::enable_if_t<std::is_enum_v<T>>>
    CFormatArg(T v) : kind(Int), i(static_cast<std::int64_t>(v)) {}
    template <typename T>
    CFormatArg(T* v) : kind(Ptr), p(v) {}
    template <typename T>
    CFormatArg(const T* v) : kind(Ptr), p(v) {}
};

class CString;
CFormatArg MakeFormatArg(const CString& s);

// Formats with the framework's wide rules (see above). Never writes past
// anything; a missing argument formats as 0 or an empty string.
std::wstring FormatWide(const wchar_t* fmt, const CFormatArg* args, std::size_t count);
// The same rules for 8-bit text ("%s" narrow there, as in the C library).
std::string FormatNarrow(const char* fmt, const CFormatArg* args, std::size_t count);

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const wchar_t* s) : m_s(s ? s : L"") {}
    CString(const wchar_t* s, int n) : m_s(s ? std::wstring(s, n > 0 ? static_cast<std::size_t>(n) : 0) : std::wstring()) {}
    CString(wchar_t ch, int repeat = 1) : m_s(repeat > 0 ? static_cast<std::size_t>(repeat) : 0, ch) {}
    // Narrow text is decoded through the current ANSI code page.
    CString(const char* s);
    CString(const char* s, int n);
    CString(const std::wstring& s) : m_s(s) {}
    CString(std::wstring&& s) : m_s(std::move(s)) {}
    CString(std::wstring_view s) : m_s(s) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const wchar_t* s) { m_s = s ? s : L""; return *this; }
    CString& operator=(wchar_t ch) { m_s.assign(1, ch); return *this; }
    CString& operator=(const char* s) { return *this = CString(s); }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    wchar_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[static_cast<std::size_t>(i)] : L'\0'; }
    void SetAt(int i, wchar_t ch) { if (i >= 0 && i < GetLength()) m_s[static_cast<std::size_t>(i)] = ch; }
    wchar_t operator[](int i) const { return GetAt(i); }
    operator const wchar_t*() const { return m_s.c_str(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    std::wstring& str() { return m_s; }

    // A writable buffer of at least minLength characters (plus the NUL);
    // ReleaseBuffer(-1) takes the length up to the first NUL.
    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    CString SpanIncluding(const wchar_t* set) const;
    CString SpanExcluding(const wchar_t* set) const;
    CString Tokenize(const wchar_t* delims, int& start) const;

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& TrimLeft();
    CString& TrimLeft(wchar_t ch);
    CString& TrimLeft(const wchar_t* set);
    CString& TrimRight();
    CString& TrimRight(wchar_t ch);
    CString& TrimRight(const wchar_t* set);
    CString& Trim() { TrimRight(); return TrimLeft(); }
    CString& Trim(wchar_t ch) { TrimRight(ch); return TrimLeft(ch); }
    CString& Trim(const wchar_t* set) { TrimRight(set); return TrimLeft(set); }

    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldStr, const wchar_t* newStr);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* s);
    int Delete(int index, int count = 1);

    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;
    int Collate(const wchar_t* s) const { return Compare(s); }

    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const wchar_t* s) { if (s) m_s += s; return *this; }
    CString& operator+=(wchar_t ch) { m_s += ch; return *this; }
    CString& operator+=(const char* s) { return *this += CString(s); }

    template <typename... Args>
    void Format(const wchar_t* fmt, const Args&... args) {
        m_s = FormatImpl(fmt, args...);
    }
    template <typename... Args>
    void AppendFormat(const wchar_t* fmt, const Args&... args) {
        m_s += FormatImpl(fmt, args...);
    }

    // Loads a text of the program's string table; false when there is none.
    BOOL LoadString(UINT id);

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
    friend CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
    friend CString operator+(wchar_t a, const CString& b) { CString r(a); r += b; return r; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_s == (b ? b : L""); }
    friend bool operator==(const wchar_t* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    friend bool operator>(const CString& a, const CString& b) { return b.m_s < a.m_s; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b.m_s < a.m_s); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a.m_s < b.m_s); }

private:
    template <typename... Args>
    static std::wstring FormatImpl(const wchar_t* fmt, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return FormatWide(fmt, nullptr, 0);
        } else {
            const CFormatArg a[] = {ToArg(args)...};
            return FormatWide(fmt, a, sizeof...(Args));
        }
    }
    template <typename T>
    static CFormatArg ToArg(const T& v) {
        if constexpr (std::is_same_v<T, CString>) return CFormatArg(v.GetString());
        else return CFormatArg(v);
    }

    std::wstring m_s;
};

inline CFormatArg MakeFormatArg(const CString& s) { return CFormatArg(s.GetString()); }

// snprintf-like 8-bit formatting with the same argument capture; the result
// is cut to fit `size` bytes including the NUL. Returns the length written.
template <typename... Args>
int FormatTo(char* buf, std::size_t size, const char* fmt, const Args&... args) {
    std::string s;
    if constexpr (sizeof...(Args) == 0) {
        s = FormatNarrow(fmt, nullptr, 0);
    } else {
        const CFormatArg a[] = {CFormatArg(args)...};
        s = FormatNarrow(fmt, a, sizeof...(Args));
    }
    if (size == 0) return 0;
    std::size_t n = s.size() < size - 1 ? s.size() : size - 1;
    s.copy(buf, n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

template <typename... Args>
std::string FormatString(const char* fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatNarrow(fmt, nullptr, 0);
    } else {
        const CFormatArg a[] = {CFormatArg(args)...};
        return FormatNarrow(fmt, a, sizeof...(Args));
    }
}

// |v| as "%.*f" writes it, except that a value exactly halfway in binary
// rounds away from zero (glibc rounds it to
// even): 0.125 gives "0.13", while 2.675, 2.67499999... in binary, gives
// "2.67". Writes at most size - 1 characters and a terminating zero; returns
// the length. precision is held to 0..60. Infinity and NaN come out as the C
// library writes them. The one rounding of the program: "%f" and the price
// formats both use it, and it allocates nothing.
int FormatFixedMagnitude(char* out, int size, double v, int precision);

// Writes the text as UTF-8 (test failure messages show the characters).
std::ostream& operator<<(std::ostream& os, const CString& s);

// Hash for use in standard containers.
template <>
struct std::hash<CString> {
    std::size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};
