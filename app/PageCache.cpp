/*
 * Turns the lines of cache.conf into page entries, and page entries back into the file's text.
 * Parse reads the lines once and keeps track of which of the two known sections it is in. Each
 * line it keeps gives a name, taken between '=' and ',', and a kind, taken after the ','.
 * IsWrittenForm steps through the text in four states and accepts only the exact shape that Format
 * writes.
 */
#include "app/PageCache.h"

#include "platform/TextHelpers.h"
#include "platform/Files.h"

namespace {

// The user's language: 1 English, 2 Simplified Chinese, else Traditional.
const wchar_t* Say(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) {
    int language = GetTextLanguage();
    return language == 1 ? english : language == 2 ? simplified : traditional;
}

bool StartsWith(const CString& s, const wchar_t* prefix) {
    std::size_t n = wcslen(prefix);
    return s.str().compare(0, n, prefix) == 0;
}

// A line that starts a section other than the two of this file.
bool IsOtherSectionHeader(const CString& s) {
    // This check runs only after the two known headers have been tested, so "[CACHE]" and
    // "[OTHERS]" never reach it. The '[' must be the first character.
    return s.GetLength() > 0 && s[0] == L'[' && s.Find(L']') >= 0;
}

// The decimal number at the start of text (blanks and a sign allowed);
// false when it has no digit.
bool ParseKind(const std::wstring& text, int& kind) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    long v = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        digits = true;
        // The value stops growing once it reaches 100000, so a long run of digits cannot overflow
        // and always ends up outside the known kinds. The first non-digit ends the number, so "4x"
        // reads as 4.
        if (v < 100000) v = v * 10 + (text[i] - L'0');
        ++i;
    }
    kind = static_cast<int>(negative ? -v : v);
    return digits;
}

template <typename... Args>
CString Text(const wchar_t* fmt, const Args&... args) {
    CString s;
    s.Format(fmt, args...);
    return s;
}

}  // namespace

bool CPageCache::IsKnownKind(int kind) { return (kind >= 0 && kind <= 9) || kind == 11 || kind == 12; }

bool CPageCache::IsRestorableKind(int kind) {
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 12:
        return true;
    default:
        return false;
    }
}

void CPageCache::Parse(const std::vector<CString>& lines, std::vector<CPageCacheLine>& out,
                       std::vector<CString>* problems, std::vector<CPageCacheLine>* unknownKinds) {
    enum { None, Cache, Others } section = None;
    for (const CString& whole : lines) {
        // The line is cut before any test. A name or kind beyond character 255 is lost, and a line
        // cut inside its name has no ',' left, so it is skipped.
        CString line = whole.GetLength() > kMaxLine ? whole.Left(kMaxLine) : whole;
        if (StartsWith(line, L"[CACHE]")) {
            section = Cache;
            continue;
        }
        if (StartsWith(line, L"[OTHERS]")) {
            section = Others;
            continue;
        }
        // Reading stops for good here. Lines after another section are never read, even a later
        // "[CACHE]".
        if (IsOtherSectionHeader(line)) break;
        if (section == None) continue;
        if (section == Others && !StartsWith(line, L"current")) continue;

        const std::wstring& s = line.str();
        std::size_t eq = s.find(L'=');
        // The name runs from the first '=' to the first ','.
        std::size_t comma = s.find(L',');
        // Example: "3=Main,4" gives the name "Main" and kind 4. "3=Main", which has no comma, and
        // "a,b=c", where the comma comes first, are skipped without a report.
        if (eq == std::wstring::npos || comma == std::wstring::npos || comma < eq) continue;
        CString name(s.substr(eq + 1, comma - eq - 1));
        int kind = 0;
        // A kind with no digit, or an empty name as in "3=,4", is skipped silently. Only unknown
        // kinds and refused names add a problem text.
        if (!ParseKind(s.substr(comma + 1), kind)) continue;
        if (name.IsEmpty()) continue;
        if (!IsKnownKind(kind)) {
            if (problems) problems->push_back(Text(Say(L"cache.conf: unknown page kind %d (%s)", L"cache.conf: 未知的頁類型 %d (%s)",
                                                   L"cache.conf: 未知的页类型 %d (%s)"),
                                               kind, name));
            // Only "[CACHE]" lines are kept for writing back. An unknown kind on the current line
            // is reported and then dropped.
            if (unknownKinds && section == Cache && name.GetLength() <= kMaxName && IsSafeFileName(name)) {
                CPageCacheLine kept;
                kept.name = name;
                kept.kind = kind;
                unknownKinds->push_back(kept);
            }
            continue;
        }
        // The name becomes the stem of the page's settings file: one plain
        // file name only.
        if (name.GetLength() > kMaxName || !IsSafeFileName(name)) {
            if (problems) problems->push_back(Text(Say(L"cache.conf: page name refused (%s)", L"cache.conf: 拒絕頁名 (%s)",
                                                   L"cache.conf: 拒绝页名 (%s)"),
                                               name));
            continue;
        }
        CPageCacheLine entry;
        entry.name = name;
        entry.kind = kind;
        entry.current = section == Others;
        out.push_back(entry);
    }
}

CString CPageCache::Format(const std::vector<Entry>& entries, const CString* currentName, int currentKind) {
    CString text = L"[CACHE]\n";
    // Example: one entry (slot 0, "Main", kind 4) with current "Main" and 4 gives the lines
    // "[CACHE]", "0=Main,4", "[OTHERS]" and "current=Main,4", each ended by a line feed. With a
    // null currentName the text ends after the cache lines.
    for (const Entry& e : entries) text += Text(L"%d=%s,%d\n", e.slot, e.name, e.kind);
    if (currentName) {
        text += L"[OTHERS]\n";
        text += Text(L"current=%s,%d\n", *currentName, currentKind);
    }
    return text;
}

namespace {

// The number a "%d" writes as text, or false for any other text.
bool FormattedNumber(std::wstring_view text, int& value) {
    std::size_t i = text.size() > 0 && text[0] == L'-' ? 1 : 0;
    // Accepts only what %d prints: no sign other than '-', no leading zero and at most six digits.
    // "12" and "-7" pass; "007", "+3", "-0" and "1234567" fail.
    if (text.size() == i || text.size() - i > 6) return false;
    if (text[i] == L'0' && text.size() > i + 1) return false;
    long v = 0;
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < L'0' || text[k] > L'9') return false;
        v = v * 10 + (text[k] - L'0');
    }
    if (i == 1 && v == 0) return false;  // "-0"
    value = static_cast<int>(i ? -v : v);
    return true;
}

// "<left>=<name>,<kind>" as Format writes it: left is the slot (a number)
// or "current".
bool IsWrittenLine(std::wstring_view line, bool current) {
    const std::size_t eq = line.find(L'='), comma = line.find(L',');
    if (eq == std::wstring_view::npos || comma == std::wstring_view::npos || comma < eq) return false;
    int number = 0;
    if (current ? line.substr(0, eq) != L"current" : !FormattedNumber(line.substr(0, eq), number)) return false;
    const CString name(line.substr(eq + 1, comma - eq - 1));
    // These are the same name limits that Parse applies, so a name that passes here would be
    // reopened and not refused.
    return !name.IsEmpty() && name.GetLength() <= CPageCache::kMaxName && IsSafeFileName(name) &&
           FormattedNumber(line.substr(comma + 1), number);
}

}  // namespace

bool CPageCache::IsWrittenForm(const CString& text) {
    std::wstring_view rest(text.str());
    enum { Start, Cache, Others, Done } at = Start;
    // Empty text never enters the loop and stays at Start, so it is refused.
    while (!rest.empty()) {
        const std::size_t nl = rest.find(L'\n');
        if (nl == std::wstring_view::npos) return false;  // every line ends with a line feed
        const std::wstring_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        switch (at) {
        case Start:
            if (line != L"[CACHE]") return false;
            at = Cache;
            break;
        case Cache:
            if (line == L"[OTHERS]") at = Others;
            else if (!IsWrittenLine(line, false)) return false;
            break;
        case Others:
            if (!IsWrittenLine(line, true)) return false;
            at = Done;
            break;
        case Done: return false;
        }
    }
    // Ending in Cache means "[CACHE]" with or without page lines and no current page. Ending in
    // Others means an "[OTHERS]" with no current line, which Format never writes.
    return at == Cache || at == Done;
}
