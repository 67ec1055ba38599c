/*
 * Converts UTF-8 text into Big5 or GB2312 bytes through iconv, asking for transliteration, and
 * collects the output 256 bytes at a time into a growing string. When iconv stops on a character
 * it cannot convert, a '?' is written, that input character is skipped, and conversion resumes. If
 * the converter cannot be opened, the input is returned unchanged.
 */
#include "server/TextCodes.h"

#include <iconv.h>

#include <cerrno>

namespace {
std::string Convert(const char* to, const char* from, const std::string& text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Whatever iconv wrote before stopping is kept, including a full buffer, after which the
        // loop simply calls again with the remaining input.
        out.append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1) && inLeft > 0 && (errno == EILSEQ || errno == EINVAL)) {
            // Skip one character that does not convert (a lead byte and its
            // continuation or trail byte).
            out.push_back('?');
            bool utf8 = std::string(from) == "UTF-8";
            unsigned char lead = static_cast<unsigned char>(*in);
            ++in; --inLeft;
            if (utf8) {
                // UTF-8 continuation bytes have the top bits 10, so this skips the rest of a
                // multi-byte character after its lead byte.
                while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) { ++in; --inLeft; }
            } else if (lead >= 0x80 && inLeft > 0) {
                ++in; --inLeft;
            }
        }
    }
    iconv_close(cd);
    return out;
}
}

std::string ToBig5(const std::string& utf8) { return Convert("BIG5//TRANSLIT", "UTF-8", utf8); }


std::string ToGb2312(const std::string& utf8) { return Convert("GB2312//TRANSLIT", "UTF-8", utf8); }
