/*
 * Converts between wide text and 8-bit text in Big5, GBK or UTF-8, with the ANSI code page held in
 * one process-wide atomic that SetACP limits to 936 or 950. MultiByteToWide and WideToMultiByte
 * pass pure ASCII straight through and otherwise run iconv through per-thread cached converters,
 * resetting them before each use and after each bad input unit, so no shift state carries between
 * calls. Big5ToWide uses no converter per call: it indexes a table of every Big5 pair, built once
 * on first use. UTF-8 is encoded and decoded by hand, and the three decoders share one strict
 * sequence check.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// Holds the ANSI code page for all threads; it starts as Big5, and SetACP only ever stores 950 or
// 936.
std::atomic<UINT> g_acp{CP_BIG5};

// Resolves CP_ACP through g_acp first; any code page other than 936 and 65001, including unknown
// ones, is read as CP950.
const char* IconvName(UINT cp) {
    if (cp == CP_ACP) cp = g_acp.load();
    switch (cp) {
        case CP_GB2312: return "GBK";
        case CP_UTF8: return "UTF-8";
        default: return "CP950";
    }
}

// Opening a converter costs far more than a short conversion, and narrow
// text is converted everywhere: keep one of each kind per thread.
class IconvCache {
public:
    ~IconvCache() {
        for (iconv_t& cd : m_cd)
            if (cd != Invalid()) iconv_close(cd);
    }
    iconv_t Get(bool toWide, UINT codePage) {
        const char* name = IconvName(codePage);
        // The slot comes from the first letter of the name IconvName returned: G for GBK, U for
        // UTF-8, anything else for CP950. Converters to wide text take slots 0 to 2, and those
        // from wide text take slots 3 to 5.
        int slot = name[0] == 'G' ? 0 : (name[0] == 'U' ? 1 : 2);
        iconv_t& cd = m_cd[(toWide ? 0 : 3) + slot];
        // Opens lazily; a failed open leaves the slot Invalid, and it is tried again on the next
        // call.
        if (cd == Invalid()) cd = toWide ? iconv_open("WCHAR_T", name) : iconv_open(name, "WCHAR_T");
        // A cached descriptor is reused across calls, so any shift state left by the previous
        // conversion on this thread must be dropped first.
        if (cd != Invalid()) iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state
        return cd;
    }
    // iconv_open reports failure as (iconv_t)-1, so that value marks an empty or failed slot.
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    iconv_t m_cd[6] = {Invalid(), Invalid(), Invalid(), Invalid(), Invalid(), Invalid()};
};

iconv_t Converter(bool toWide, UINT codePage) {
    // thread_local because an iconv descriptor carries conversion state and must not be shared
    // between threads; each thread's descriptors close when that thread ends.
    thread_local IconvCache cache;
    return cache.Get(toWide, codePage);
}
}  // namespace

UINT GetACP() { return g_acp.load(); }
// Any value other than 936 becomes Big5, so GetACP returns only 950 or 936.
void SetACP(UINT codePage) { g_acp = (codePage == CP_GB2312) ? CP_GB2312 : CP_BIG5; }
// Language 2 gives GBK; every other value, including unknown ones, gives Big5.
UINT CodePageForLanguage(int language) { return language == 2 ? CP_GB2312 : CP_BIG5; }

std::wstring MultiByteToWide(UINT codePage, const char* s, std::size_t n) {
    std::wstring out;
    // Null or empty input gives an empty string without touching iconv.
    if (!s || n == 0) return out;
    // Plain ASCII reads the same in every code page here.
    std::size_t k = 0;
    while (k < n && static_cast<unsigned char>(s[k]) < 0x80) ++k;
    if (k == n) return std::wstring(s, s + n);
    iconv_t cd = Converter(true, codePage);
    // Without a converter, ASCII bytes pass through and each other byte becomes one U+FFFD, so
    // "a\xA4\xA4" gives a, U+FFFD, U+FFFD.
    if (cd == IconvCache::Invalid()) {
        for (std::size_t i = 0; i < n; ++i) out += static_cast<unsigned char>(s[i]) < 0x80 ? static_cast<wchar_t>(s[i]) : L'\xFFFD';
        return out;
    }
    char* in = const_cast<char*>(s);
    std::size_t inLeft = n;
    // In Big5, GBK and UTF-8 every character takes at least one byte, so n + 4 wide characters
    // normally hold the whole output; if not, E2BIG sends the loop round again with the same
    // buffer.
    std::vector<wchar_t> buf(n + 4);
    while (inLeft > 0) {
        char* outp = reinterpret_cast<char*>(buf.data());
        std::size_t outLeft = buf.size() * sizeof(wchar_t);
        std::size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
        // Output produced before any error is appended first, because iconv has already advanced
        // both pointers up to where it stopped.
        out.append(buf.data(), (buf.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer filled up; what it held is already appended, and the next round refills
            // it from its start.
            if (errno == E2BIG) continue;
            // Invalid or truncated sequence: one replacement per bad byte.
            out += L'\xFFFD';
            ++in;
            --inLeft;
            // Resets after skipping the byte so the following bytes decode from the initial state.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

namespace {
// Lead bytes run from 0x81 to 0xFE, 126 values; trail bytes run from 0x40 to 0x7E and from 0xA1 to
// 0xFE, 63 + 94 = 157 values.
bool IsBig5Lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsBig5Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }
// Packs a valid pair into 0 .. 126 * 157 - 1: lead 0xA4 with trail 0xA1 gives 35 * 157 + 63 =
// 5558, and lead 0xFE with trail 0xFE gives the last slot, 19781.
int Big5PairSlot(unsigned char lead, unsigned char trail) {
    return (lead - 0x81) * 157 + (trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63);
}

// Every Big5 pair decoded once; a pair iconv refuses, or one it gives a
// private-use character (no glyph, no counterpart), is U+FFFD.
const std::vector<wchar_t>& Big5Pairs() {
    // Built on the first call, and a function-local static is initialised once even when several
    // threads arrive together; if CP950 cannot be opened, every slot stays U+FFFD.
    static const std::vector<wchar_t> pairs = [] {
        std::vector<wchar_t> v(126 * 157, L'\xFFFD');
        iconv_t cd = iconv_open("WCHAR_T", "CP950");
        if (cd == reinterpret_cast<iconv_t>(-1)) return v;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                // Skips 0x7F to 0xA0, which are not trail bytes.
                if (!IsBig5Trail(static_cast<unsigned char>(trail))) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                wchar_t out[2] = {0, 0};
                char* inp = in;
                char* outp = reinterpret_cast<char*>(out);
                std::size_t inLeft = 2, outLeft = sizeof out;
                // Reset for each pair so a refused pair cannot affect the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
                // Keeps only pairs that consumed both bytes and produced exactly one wide
                // character, leaving one of the two output slots unused.
                if (r == static_cast<std::size_t>(-1) || inLeft != 0 || outLeft != sizeof(wchar_t)) continue;
                if (out[0] >= 0xE000 && out[0] <= 0xF8FF) continue;
                v[static_cast<std::size_t>(Big5PairSlot(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))] = out[0];
            }
        }
        iconv_close(cd);
        return v;
    }();
    return pairs;
}
}  // namespace

std::wstring Big5ToWide(const char* s, std::size_t n) {
    std::wstring out;
    if (!s || n == 0) return out;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            out += static_cast<wchar_t>(c);
            ++i;
        } else if (IsBig5Lead(c) && i + 1 < n && IsBig5Trail(b[i + 1])) {
            // An unmapped or private-use pair still consumes both bytes and yields the table's
            // U+FFFD.
            out += Big5Pairs()[static_cast<std::size_t>(Big5PairSlot(c, b[i + 1]))];
            i += 2;
        } else {
            out += L'\xFFFD';
            ++i;
        }
    }
    return out;
}

std::string WideToMultiByte(UINT codePage, const wchar_t* s, std::size_t n) {
    std::string out;
    if (!s || n == 0) return out;
    std::size_t k = 0;
    while (k < n && s[k] >= 0 && s[k] < 0x80) ++k;
    // Pure ASCII narrows character by character, without a converter.
    if (k == n) {
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(s[i]);
        return out;
    }
    iconv_t cd = Converter(false, codePage);
    // Without a converter, ASCII passes through and every other character becomes '?'.
    if (cd == IconvCache::Invalid()) {
        for (std::size_t i = 0; i < n; ++i) out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
        return out;
    }
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
    std::size_t inLeft = n * sizeof(wchar_t);
    // Each character needs at most four bytes in these encodings, so one pass usually suffices;
    // otherwise E2BIG loops.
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
            // Resets so the next character converts from the initial state.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// Encodes each character as one to four bytes according to its range: U+4E2D, in 0x800..0xFFFF,
// becomes E4 B8 AD. Surrogate values and values past U+10FFFF are written as U+FFFD, which is EF
// BF BD. A null s appends nothing.
void AppendUtf8(std::string& out, const wchar_t* s, std::size_t n) {
    if (!s) return;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = static_cast<std::uint32_t>(s[i]);
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::string WideToUtf8(const wchar_t* s, std::size_t n) {
    std::string out;
    if (!s) return out;
    // n is a lower bound on the output size, since every character takes at least one byte.
    out.reserve(n);
    AppendUtf8(out, s, n);
    return out;
}

namespace {
// Decodes one sequence at s[i]; returns its length, 0 when invalid.
std::size_t DecodeUtf8At(const unsigned char* s, std::size_t n, std::size_t i, std::uint32_t& cp) {
    // The lead byte sets the length and its payload bits: 110xxxxx means two bytes, 1110xxxx three
    // and 11110xxx four. A continuation byte, or 0xF8 and above, used as a lead is invalid.
    unsigned char b = s[i];
    if (b < 0x80) { cp = b; return 1; }
    std::size_t len;
    std::uint32_t min;
    if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the input is invalid rather than read past n.
    if (i + len > n) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Rejects overlong forms, such as C0 80, which decodes to 0 but needs at least 0x80, as well
    // as code points past U+10FFFF or in the surrogate range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}
}  // namespace

bool Utf8ToWide(const char* s, std::size_t n, std::wstring& out) {
    out.clear();
    // Null input counts as valid and leaves out empty; any invalid sequence later discards
    // everything decoded so far.
    if (!s) return true;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        std::uint32_t cp;
        std::size_t len = DecodeUtf8At(u, n, i, cp);
        if (len == 0) { out.clear(); return false; }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return true;
}

bool IsUtf8(const char* s, std::size_t n) {
    // Walks the bytes the same way as Utf8ToWide but builds no output; null and empty input count
    // as UTF-8.
    if (!s) return true;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    for (std::size_t i = 0; i < n;) {
        std::uint32_t cp;
        std::size_t len = DecodeUtf8At(u, n, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::wstring Utf8ToWideLossy(const char* s, std::size_t n) {
    std::wstring out;
    if (!s) return out;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    for (std::size_t i = 0; i < n;) {
        std::uint32_t cp;
        std::size_t len = DecodeUtf8At(u, n, i, cp);
        // Replaces only the first byte of a bad sequence and retries at the next byte, so E4 B8 41
        // gives U+FFFD, U+FFFD, then 'A'.
        if (len == 0) { out += L'\xFFFD'; ++i; continue; }
        out += static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}
