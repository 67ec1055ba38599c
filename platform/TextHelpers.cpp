/*
 * Gives the rest of the program settings-file access, integer and price text, code-page
 * conversion, the status line and the logon platform text, on top of the file, text-file,
 * code-page and price-format layers. Reads decode a whole file and search it with FindIniValue or
 * ForEachSectionLine8, and writes rebuild the text with PutIniEntry and replace the file. The two
 * conversion maps, their loaded flags and the language setting live in one Tables record guarded
 * by its mutex. LoadConversionTables must run before either converter changes any text. Status
 * texts go to a registered sink or, without one, build up in a fallback text.
 */
#include "platform/TextHelpers.h"

#include "platform/BinaryResources.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/SystemInfo.h"
#include "platform/TextFile.h"
#include "platform/PriceFormat.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// ---------------------------------------------------------------------------
// Conversion tables, turned at load into character maps: each cell's source
// code decoded with the source code page, its target code with the target's.
struct Tables {
    // Guards every field below, and is held for the whole walk of a conversion.
    std::mutex mutex;
    // Whether each map was built from a resource of the expected size; the converters test these
    // flags, not the maps.
    bool big5ToGb = false;
    bool gbToBig5 = false;
    std::unordered_map<wchar_t, wchar_t> toGb;
    std::unordered_map<wchar_t, wchar_t> toBig5;
    // When set, GetTextLanguage asks this instead of using language.
    std::function<int()> languageSource;
    int language = 1;
};

Tables& TheTables() {
    static Tables& t = *new Tables;  // never destroyed: the settings record leaves it at exit
    return t;
}

// Decodes one two-byte code and fails unless the code page gives exactly one character other than
// U+FFFD, so unmapped or partial codes add no pair.
bool DecodePair(UINT cp, int lead, int trail, wchar_t& out) {
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::wstring w = MultiByteToWide(cp, bytes, 2);
    if (w.size() != 1 || w[0] == L'\xFFFD') return false;
    out = w[0];
    return true;
}

// A table cell holding a blank byte in either position has no mapping.
bool IsBlankCell(const BYTE* cell) { return cell[0] == 0x20 || cell[1] == 0x20; }

// ---------------------------------------------------------------------------
std::mutex& StatusMutex() {
    // Allocated and never destroyed, like the tables, so status calls still work during exit.
    static std::mutex& m = *new std::mutex;
    return m;
}
std::function<void(const CString&)>& StatusSink() {
    static auto& sink = *new std::function<void(const CString&)>;
    return sink;
}
CString& FallbackStatus() {
    static CString& s = *new CString;
    return s;
}

// A price text as the price formats take it (null reads as empty).
std::wstring_view PriceText(LPCTSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }

// Copies the field's view into a wide string for the CString.
CString FieldTextToCString(const CFieldText& t) { return CString(std::wstring(t.View())); }
}  // namespace

// ---------------------------------------------------------------------------
int GetIniString(LPCTSTR section, LPCTSTR key, wchar_t* buffer, int count, LPCTSTR path) {
    // Null arguments, an unreadable or oversized file, or a missing section or key all return 0
    // without touching buffer.
    if (!section || !key || !path) return 0;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kMaxTextFileBytes)) return 0;
    const CString text = DecodeTextBytes(bytes);
    std::wstring_view value;
    bool hasEnd = false;
    if (!FindIniValue(text.str(), section, key, value, &hasEnd)) return 0;
    if (buffer && count > 0) {
        // Copies at most count - 1 characters: value "abc" on a line with its end and count 3
        // leaves "ab" and returns 4.
        std::size_t n = value.size() < static_cast<std::size_t>(count - 1) ? value.size() : static_cast<std::size_t>(count - 1);
        std::wmemcpy(buffer, value.data(), n);
        buffer[n] = L'\0';
    }
    return static_cast<int>(value.size()) + (hasEnd ? 1 : 0);
}

int GetIniInt(LPCTSTR section, LPCTSTR key, int defaultValue, LPCTSTR path) {
    wchar_t buf[256];
    buf[0] = L'\0';
    // A found empty value on a line with its end returns 1 and yields 0; only a miss, or an empty
    // value on a last line without an end, gives defaultValue.
    if (GetIniString(section, key, buf, 256, path) > 0) return WideToInt(buf);
    return defaultValue;
}

std::wstring PutIniEntry(std::wstring_view text, std::wstring_view section, std::wstring_view key,
                         std::wstring_view value) {
    std::wstring newLine(key);
    newLine += L'=';
    newLine += value;
    std::wstring out;
    out.reserve(text.size() + newLine.size() + section.size() + 4);
    bool inSection = false, found = false;
    // Every kept line is written with "\n", so CR LF and lone CR ends become LF and a missing
    // final end is added.
    ForEachTextLine(text, [&](std::wstring_view line, bool) {
        if (inSection) {
            std::wstring_view k;
            // A new section start ends the target section before the key test, so a key of the
            // same name in another section is kept.
            if (IsIniSectionStart(line))
                inSection = false;
            else if (IniEntryKey(line, k) && k == key)
                return;  // the old entry
        }
        out += line;
        out += L'\n';
        // The new entry goes right after each header of the section, a repeated one included, and
        // inSection then drops the old entries until the next section start.
        if (!inSection && IsIniSectionHeader(line, section)) {
            out += newLine;
            out += L'\n';
            inSection = true;
            found = true;
        }
    });
    // Empty text, or text without the section, gets the section and the entry appended at the end.
    if (!found) {
        out += L'[';
        out += section;
        out += L"]\n";
        out += newLine;
        out += L'\n';
    }
    return out;
}

int WriteIniString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR path) {
    if (!section || !key || !value || !path) return 0;
    std::string bytes;
    FileRead read = ReadFileBytesChecked(path, bytes, kMaxTextFileBytes);
    // A missing file counts as empty text, so a new file is made holding just the section and the
    // entry.
    if (read != FileRead::Ok && read != FileRead::Missing) return 0;  // never replace what we could not read
    const CString text = DecodeTextBytes(bytes);
    // Decoded text holding a NUL is refused.
    if (text.str().find(L'\0') != std::wstring::npos) return 0;   // not a text file
    return WriteTextFile(path, CString(PutIniEntry(text.str(), section, key, value))) ? 1 : 0;
}

int GetIniSection8(const char* section, char* buffer, int size, LPCTSTR path) {
    // Failure is -1 here rather than 0, because 0 is a valid total for a section that is found but
    // yields no lines.
    if (!section || !path) return -1;
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return -1;
    // The buffer starts as an empty list even when nothing fits.
    if (buffer && size > 0) buffer[0] = '\0';
    int total = 0;
    const bool found = ForEachSectionLine8(bytes, section, [&](std::string_view line) {
        std::size_t nul = line.find('\0');
        // A NUL inside a line ends the line there.
        if (nul != std::string_view::npos) line = line.substr(0, nul);
        // An empty entry would end the zero-separated list early.
        if (line.empty()) return;
        int len = static_cast<int>(line.size());
        // Room is needed for the line, its zero and the final zero. With size 10, "abcd" fits (0 +
        // 4 + 2), a following "efgh" (5 + 4 + 2 = 11) is skipped, and a later shorter line may
        // still fit.
        if (!buffer || size <= 0 || total + len + 2 > size) return;  // does not fit
        std::memcpy(buffer + total, line.data(), line.size());
        buffer[total + len] = '\0';
        total += len + 1;
        buffer[total] = '\0';
    });
    // With a null buffer the section is still found, and 0 is returned.
    return found ? total : -1;
}

// ---------------------------------------------------------------------------
long WideToLong(LPCTSTR text) {
    if (!text) return 0;
    const wchar_t* p = text;
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r')) ++p;
    bool neg = false;
    if (*p == L'-' || *p == L'+') neg = *p++ == L'-';
    long long v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + (*p - L'0');
        // Clamping inside the loop keeps v from overflowing however many digits follow.
        if (v > 2147483648LL) v = 2147483648LL;  // clamps as strtol did
    }
    if (neg) v = -v;
    // After the sign, "-3000000000" gives -2147483648 and "3000000000" gives 2147483647.
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<long>(v);
}

int WideToInt(LPCTSTR text) { return static_cast<int>(WideToLong(text)); }

// The numbers and price formats are the store's, which the derived fields
// use on every update: one rounding for the whole program.
double ParseDecimal(LPCTSTR text) { return CPriceFormat::ParseDecimal(PriceText(text)); }

CString FormatFixed(double v, int decimals, bool plus, bool commas) {
    char buf[512];
    // Each of the n bytes written is widened to one wide character.
    int n = CPriceFormat::Fixed(buf, sizeof buf, v, decimals, 0, plus, commas);
    return CString(std::wstring(buf, buf + n));
}

CString FormatMidPrice(LPCTSTR a, LPCTSTR b) {
    CFieldText t;
    CPriceFormat::FormatMidPrice(PriceText(a), PriceText(b), t);
    return FieldTextToCString(t);
}

CString FormatNetChange(LPCTSTR a, LPCTSTR b) {
    CFieldText t;
    CPriceFormat::FormatNetChange(PriceText(a), PriceText(b), t);
    return FieldTextToCString(t);
}

CString FormatPercentChange(LPCTSTR a, LPCTSTR b) {
    CFieldText t;
    CPriceFormat::FormatPercentChange(PriceText(a), PriceText(b), t);
    return FieldTextToCString(t);
}

// ---------------------------------------------------------------------------
CString MultiByteToCString(const char* text) {
    // Null or empty input gives an empty text without calling the code page.
    if (!text || !*text) return CString();
    return CString(AnsiToWide(text, std::strlen(text)));
}

CString MultiByteToCString(const char* text, std::size_t length) {
    if (!text || length == 0) return CString();
    const void* nul = std::memchr(text, '\0', length);
    // The text stops at the first NUL within length bytes.
    if (nul) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    return CString(AnsiToWide(text, length));
}

CString ServerTextToCString(const char* text, std::size_t length, char letter) {
    if (!text || length == 0) return CString();
    const void* nul = std::memchr(text, '\0', length);
    if (nul) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    // Only 'S' selects GB2312; any other letter decodes as Big5.
    return CString(letter == 'S' ? MultiByteToWide(CP_GB2312, text, length) : Big5ToWide(text, length));
}

int Big5CellIndex(int lead, int trail) {
    // Lead bytes run 0xA1..0xFE, and each lead has 157 cells: 63 trails 0x40..0x7E, then 94 trails
    // 0xA1..0xFE, at two bytes per cell. Lead 0xA1 with trail 0x40 gives 0; with trail 0xA1 it
    // gives (25277 + 161 - 25375) * 2 = 126.
    if (lead <= 0xA0 || lead > 0xFE) return -1;
    if (trail >= 0x40 && trail <= 0x7E) return (lead * 157 + trail - 25341) * 2;
    if (trail >= 0xA1 && trail <= 0xFE) return (lead * 157 + trail - 25375) * 2;
    return -1;
}

int GbCellIndex(int lead, int trail) {
    // A full 94 by 94 grid from lead 0xA1, two bytes per cell: lead 0xA1 with trail 0xA1 gives
    // (15134 + 161 - 15295) * 2 = 0.
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) return -1;
    return (lead * 94 + trail - 15295) * 2;
}

bool LoadConversionTables() {
    Tables& t = TheTables();
    std::size_t n133 = 0, n134 = 0;
    const BYTE* t133 = FindBinaryResource(133, n133);
    const BYTE* t134 = FindBinaryResource(134, n134);
    std::unordered_map<wchar_t, wchar_t> toGb, toBig5;
    // The sizes match the full grids, 94 leads of 157 cells and 87 leads of 94 cells, at two bytes
    // each; any other size leaves that table unloaded.
    bool ok133 = t133 && n133 == 29516;
    bool ok134 = t134 && n134 == 16356;
    if (ok133) {
        for (int lead = 0xA1; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                int idx = Big5CellIndex(lead, trail);
                // Bounds are checked again per cell; blank or undecodable cells are skipped, so
                // those characters keep their own form.
                if (idx < 0 || idx + 1 >= static_cast<int>(n133) || IsBlankCell(t133 + idx)) continue;
                wchar_t from, to;
                // Each cell holds its target code trail byte first, so the byte at idx + 1 is
                // passed as the lead.
                if (!DecodePair(CP_BIG5, lead, trail, from) || !DecodePair(CP_GB2312, t133[idx + 1], t133[idx], to)) continue;
                // emplace keeps the first mapping when two codes decode to the same character.
                toGb.emplace(from, to);
            }
        }
    }
    if (ok134) {
        for (int lead = 0xA1; lead <= 0xF7; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                int idx = GbCellIndex(lead, trail);
                if (idx < 0 || idx + 1 >= static_cast<int>(n134) || IsBlankCell(t134 + idx)) continue;
                wchar_t from, to;
                if (!DecodePair(CP_GB2312, lead, trail, from) || !DecodePair(CP_BIG5, t134[idx + 1], t134[idx], to)) continue;
                toBig5.emplace(from, to);
            }
        }
        // The fixed pairs of the converter (U+3016, U+3017 are handled
        // in the walk because they become two characters).
        toBig5[L'香'] = L'香';
    }
    // The maps are built without the lock and swapped in under it, so converters see either the
    // old or the new tables; a failed table leaves its map empty and its flag false.
    std::lock_guard<std::mutex> lock(t.mutex);
    t.big5ToGb = ok133;
    t.gbToBig5 = ok134;
    t.toGb.swap(toGb);
    t.toBig5.swap(toBig5);
    // True only when both tables loaded; either one alone is still in use.
    return ok133 && ok134;
}

void UnloadConversionTables() {
    Tables& t = TheTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.big5ToGb = t.gbToBig5 = false;
    t.toGb.clear();
    t.toBig5.clear();
}

bool IsBig5ToGbLoaded() {
    std::lock_guard<std::mutex> lock(TheTables().mutex);
    return TheTables().big5ToGb;
}

bool IsGbToBig5Loaded() {
    std::lock_guard<std::mutex> lock(TheTables().mutex);
    return TheTables().gbToBig5;
}

void SetTextLanguageSource(std::function<int()> source) {
    std::lock_guard<std::mutex> lock(TheTables().mutex);
    TheTables().languageSource = std::move(source);
}

void SetTextLanguage(int language) {
    std::lock_guard<std::mutex> lock(TheTables().mutex);
    TheTables().language = language;
}

int GetTextLanguage() {
    std::function<int()> source;
    {
        std::lock_guard<std::mutex> lock(TheTables().mutex);
        // Without a source, the stored language is used.
        if (!TheTables().languageSource) return TheTables().language;
        source = TheTables().languageSource;
    }
    // The source is called after the lock is released, so it may use these functions itself
    // without deadlocking on the mutex.
    return source();
}

CString ConvertBig5ToGb(const CString& text) {
    // GetTextLanguage takes the lock itself, so it is asked before the lock is taken here.
    if (text.IsEmpty() || GetTextLanguage() != 2) return text;
    Tables& t = TheTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.big5ToGb) return text;
    std::wstring out(text.str());
    // Replacement is character for character, so the length never changes.
    for (wchar_t& c : out) {
        auto it = t.toGb.find(c);
        if (it != t.toGb.end()) c = it->second;
    }
    return CString(std::move(out));
}

CString ConvertGbToBig5(const CString& text) {
    Tables& t = TheTables();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Unlike ConvertBig5ToGb, this does not consult the language setting.
    if (!t.gbToBig5 || text.IsEmpty()) return text;
    std::wstring out;
    // Eight spare slots for brackets that grow into two characters.
    out.reserve(static_cast<std::size_t>(text.GetLength()) + 8);
    for (wchar_t c : text.str()) {
        if (c == L'\x3016') {
            out += L" [";
        } else if (c == L'\x3017') {
            out += L"] ";
        } else {
            auto it = t.toBig5.find(c);
            out += it != t.toBig5.end() ? it->second : c;
        }
    }
    return CString(std::move(out));
}

// ---------------------------------------------------------------------------
void ApplyStatusText(CString& statusText, const CString& text) {
    // Example: an empty status followed by "A" gives ten blanks and "A"; a following "B" adds two
    // blanks and "B".
    if (text.IsEmpty()) {
        statusText.Empty();
    } else if (!statusText.IsEmpty()) {
        statusText += L"  ";
        statusText += text;
    } else {
        statusText = CString(L' ', 10) + text;
    }
}

void SetStatusTextSink(std::function<void(const CString&)> sink) {
    std::lock_guard<std::mutex> lock(StatusMutex());
    StatusSink() = std::move(sink);
}

void SetStatusText(const CString& text) {
    std::function<void(const CString&)> sink;
    {
        std::lock_guard<std::mutex> lock(StatusMutex());
        // Without a sink, the text is applied to the fallback under the same lock.
        if (!StatusSink()) {
            ApplyStatusText(FallbackStatus(), text);
            return;
        }
        sink = StatusSink();
    }
    // The sink runs outside the lock, so it may set a new sink or status text without deadlock.
    sink(text);
}

CString GetFallbackStatusText() {
    std::lock_guard<std::mutex> lock(StatusMutex());
    // Returned by value, so the copy is made while the lock is held.
    return FallbackStatus();
}

// ---------------------------------------------------------------------------
const char* PlatformLanguageLetter(WORD id) {
    // Only the listed ids have a letter; any other id gives "U".
    switch (id) {
        case 0x0404: case 0x0C04: case 0x1004: return "C";
        case 0x0804: return "J";
        case 0x0409: case 0x0809: case 0x0C09: case 0x1009: case 0x1409: case 0x1809:
        case 0x1C09: case 0x2009: case 0x2409: case 0x2809: case 0x2C09: return "E";
        default: return "U";
    }
}

void GetPlatformText(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    DeviceSystemVersion v = GetDeviceSystemVersion();
    std::string kind = std::string(PlatformLanguageLetter(GetSystemDefaultLangID())) + v.kind;
    // Memory is counted in whole millions, rounded down: 8,000,000,000 bytes gives 8000.
    unsigned long long mb = GetTotalPhysicalMemory() / 1000000ULL;
    // snprintf cuts the text to size - 1 characters and always terminates it, since size is at
    // least 1 here.
    std::snprintf(buffer, size, "%sv%u.%u %lluM", kind.c_str(), static_cast<unsigned>(v.major),
                  static_cast<unsigned>(v.minor), mb);
}
