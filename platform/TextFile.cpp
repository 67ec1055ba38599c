/*
 * Implements the line, section and key helpers declared beside ForEachTextLine, and the two
 * whole-file readers built on them. ReadIniValue decodes the file to wide text and asks
 * FindIniValue, while ReadSectionLines8 walks the raw bytes with ForEachSectionLine8 and collects
 * lines under a byte budget.
 */
#include "platform/TextFile.h"

#include "platform/Files.h"

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    ForEachTextLine(bytes, [&](std::string_view line, bool) { lines.emplace_back(line); });
    return lines;
}

std::vector<CString> SplitLines(std::wstring_view text) {
    std::vector<CString> lines;
    ForEachTextLine(text, [&](std::wstring_view line, bool) { lines.emplace_back(CString(line)); });
    return lines;
}

// Text after the closing bracket is allowed, so "[Main] x" is a header of Main, but "[Mainx]" is
// not.
bool IsIniSectionHeader(std::wstring_view line, std::wstring_view section) {
    return line.size() >= section.size() + 2 && line[0] == L'[' && line.substr(1, section.size()) == section &&
           line[section.size() + 1] == L']';
}

bool IsIniSectionStart(std::wstring_view line) { return !line.empty() && line[0] == L'[' && line.find(L']') != std::wstring_view::npos; }

// Nothing is trimmed: in "key = v" the key is "key " and the value " v", and "=v" gives an empty
// key.
bool IniEntryKey(std::wstring_view line, std::wstring_view& key) {
    std::size_t eq = line.find(L'=');
    if (eq == std::wstring_view::npos) return false;
    key = line.substr(0, eq);
    return true;
}

bool FindIniValue(std::wstring_view text, std::wstring_view section, std::wstring_view key, std::wstring_view& value,
                  bool* hasEnd) {
    // in is never reset, so only the first header of the section is searched. The walk stops at
    // the next section start, so a repeated header further on is never reached.
    bool in = false, found = false;
    ForEachTextLine(text, [&](std::wstring_view line, bool end) -> bool {
        if (!in) {
            in = IsIniSectionHeader(line, section);
            return true;
        }
        if (IsIniSectionStart(line)) return false;
        std::wstring_view k;
        // Lines without "=" and entries of other keys are passed over; the first matching entry
        // wins.
        if (!IniEntryKey(line, k) || k != key) return true;
        value = line.substr(k.size() + 1);
        if (hasEnd) *hasEnd = end;
        found = true;
        return false;
    });
    return found;
}

bool ReadIniValue(const CString& path, std::wstring_view section, std::wstring_view key, CString& value, int maxChars,
                  std::size_t maxBytes) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes, maxBytes)) return false;
    const CString text = DecodeTextBytes(bytes);
    std::wstring_view v;
    if (!FindIniValue(text.str(), section, key, v)) return false;
    // maxChars cuts the value, e.g. "abcdef" with 3 gives "abc"; a negative maxChars leaves it
    // whole.
    if (maxChars >= 0 && v.size() > static_cast<std::size_t>(maxChars)) v = v.substr(0, static_cast<std::size_t>(maxChars));
    value = CString(v);
    return true;
}

bool ReadSectionLines8(const CString& path, std::string_view section, std::vector<std::string>& lines,
                       std::size_t maxLineBytes, std::size_t maxBytes) {
    // Cleared first, so a failed read leaves no lines.
    lines.clear();
    std::string bytes;
    if (!ReadFileBytes(path, bytes, maxBytes)) return false;
    std::size_t total = 0;
    return ForEachSectionLine8(bytes, section, [&](std::string_view line) -> bool {
        // Each line counts its length plus one. With a budget of 10, "abcd" and "efgh" fill it
        // exactly, and any further line stops the walk, which still reports the section as found.
        if (total + line.size() + 1 > maxLineBytes) return false;
        total += line.size() + 1;
        lines.emplace_back(line);
        return true;
    });
}
