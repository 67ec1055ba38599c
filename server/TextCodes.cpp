#include "server/TextCodes.h"

#include <iconv.h>

std::string ToBig5(const std::string& utf8)
{
    iconv_t cd = iconv_open("BIG5//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
    std::string out;
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1) && inLeft > 0 && oLeft > 8) {
            // Skip one UTF-8 character that does not convert.
            out.push_back('?');
            ++in; --inLeft;
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) { ++in; --inLeft; }
        }
    }
    iconv_close(cd);
    return out;
}
