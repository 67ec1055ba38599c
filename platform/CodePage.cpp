#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
UINT g_acp = CP_BIG5;

const char* IconvName(UINT cp) {
    if (cp == CP_ACP) cp = g_acp;
    switch (cp) {
        case CP_GB2312: return "GBK";
        case CP_UTF8: return "UTF-8";
        default: return "CP950";
    }
}
}  // namespace

UINT GetACP() { return g_acp; }
void SetACP(UINT codePage) { g_acp = (codePage == CP_GB2312) ? CP_GB2312 : CP_BIG5; }
UINT CodePageForLanguage(int language) { return language == 2 ? CP_GB2312 : CP_BIG5; }

std::wstring MultiByteToWide(UINT codePage, const char* s, std::size_t n) {
    std::wstring out;
    if (!s || n == 0) return out;
    iconv_t cd = iconv_open("WCHAR_T", IconvName(codePage));
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (std::size_t i = 0; i < n; ++i) out += static_cast<unsigned char>(s[i]) < 0x80 ? static_cast<wchar_t>(s[i]) : L'\xFFFD';
        return out;
    }
    char* in = const_cast<char*>(s);
    std::size_t inLeft = n;
    std::vector<wchar_t> buf(n + 4);
    while (inLeft > 0) {
        char* outp = reinterpret_cast<char*>(buf.data());
        std::size_t outLeft = buf.size() * sizeof(wchar_t);
        std::size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
        out.append(buf.data(), (buf.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // Invalid or truncated sequence: one replacement per bad byte.
            out += L'\xFFFD';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string WideToMultiByte(UINT codePage, const wchar_t* s, std::size_t n) {
    std::string out;
    if (!s || n == 0) return out;
    iconv_t cd = iconv_open(IconvName(codePage), "WCHAR_T");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (std::size_t i = 0; i < n; ++i) out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
        return out;
    }
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
    std::size_t inLeft = n * sizeof(wchar_t);
    std::vector<char> buf(n * 4 + 8);
    while (inLeft > 0) {
        char* outp = buf.data();
        std::size_t outLeft = buf.size();
        std::size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
        out.append(buf.data(), buf.size() - outLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // A character with no form in the code page becomes '?'.
            out += '?';
            in += sizeof(wchar_t);
            inLeft -= inLeft >= sizeof(wchar_t) ? sizeof(wchar_t) : inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}
