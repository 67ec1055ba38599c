// The text side of the file layer: one line splitter and one settings-file
// section reader, for wide text and for 8-bit bytes, shared by the settings
// functions, the stores' readers and the connection.
//
// Settings files hold "[section]" lines and "key=value" lines. A section
// starts at its header line; it ends at the next line that starts with "["
// and holds a "]" (8-bit files: any line holding both "[" and "]"). Keys
// compare exactly, with regard to case, over their whole length.
//
// Reading goes through ReadFileBytes with a size cap, so a file larger than
// the cap is a clean failure rather than a partial read.
#pragma once

#include "platform/CString.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// ---------------------------------------------------------------------------
// Lines
// Calls f(line, hasEnd) for every line of text: LF, CR LF and a lone CR each
// end a line and are not part of it; a final line without its end is a line
// too (hasEnd false). Empty text has no lines. f may return void, or bool
// (false stops the walk).
template <typename Char, typename F>
void ForEachTextLine(std::basic_string_view<Char> text, F&& f) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && text[j] != Char('\n') && text[j] != Char('\r')) ++j;
        const bool hasEnd = j < n;
        std::basic_string_view<Char> line = text.substr(i, j - i);
        if (hasEnd && text[j] == Char('\r') && j + 1 < n && text[j + 1] == Char('\n')) ++j;
        i = j + 1;
        if constexpr (std::is_same_v<decltype(f(line, hasEnd)), bool>) {
            if (!f(line, hasEnd)) return;
        } else {
            f(line, hasEnd);
        }
    }
}
std::vector<std::string> SplitLines(std::string_view bytes);
std::vector<CString> SplitLines(std::wstring_view text);

// ---------------------------------------------------------------------------
// Sections and keys, wide text
// True when line is the header of section ("[section]" at its start).
bool IsIniSectionHeader(std::wstring_view line, std::wstring_view section);
// True when line starts a section ("[" first, a "]" somewhere).
bool IsIniSectionStart(std::wstring_view line);
// The key of an entry line (the text before the first "="); false when the
// line holds no "=".
bool IniEntryKey(std::wstring_view line, std::wstring_view& key);
// The value of key in section; hasEnd tells whether its line had a line end.
// False when the section or the key is missing.
bool FindIniValue(std::wstring_view text, std::wstring_view section, std::wstring_view key, std::wstring_view& value,
                  bool* hasEnd = nullptr);

// ---------------------------------------------------------------------------
// Sections, 8-bit
// Calls f(line) for every line of the section: a line holding "[section]"
// anywhere starts it, a line holding both "[" and "]" ends it, lines that
// start with "#" are comments (skipped everywhere). f may return bool (false
// stops). Returns whether the section was found.
template <typename F>
bool ForEachSectionLine8(std::string_view bytes, std::string_view section, F&& f) {
    std::string header;
    header.reserve(section.size() + 2);
    header += '[';
    header += section;
    header += ']';
    bool in = false, found = false;
    ForEachTextLine(bytes, [&](std::string_view line, bool) -> bool {
        if (!line.empty() && line[0] == '#') return true;
        if (!in) {
            if (line.find(header) != std::string_view::npos) in = found = true;
            return true;
        }
        if (line.find('[') != std::string_view::npos && line.find(']') != std::string_view::npos) return false;
        if constexpr (std::is_same_v<decltype(f(line)), bool>) {
            return f(line);
        } else {
            f(line);
            return true;
        }
    });
    return found;
}

// ---------------------------------------------------------------------------
// Files
// The default cap of a settings or list file read whole.
constexpr std::size_t kMaxTextFileBytes = 4u << 20;
// The value of key in section of a wide-text settings file (UTF-16LE with
// its mark, UTF-8, else the ANSI code page), at most maxChars characters
// (negative: no limit). False when the file cannot be read whole within the
// cap, or the section or key is missing.
bool ReadIniValue(const CString& path, std::wstring_view section, std::wstring_view key, CString& value,
                  int maxChars = -1, std::size_t maxBytes = kMaxTextFileBytes);
// The lines of an 8-bit section of a file, in order, at most maxBytes of text
// counting one byte per line end (a line that does not fit ends the list).
// False when the file cannot be read or holds no such section.
bool ReadSectionLines8(const CString& path, std::string_view section, std::vector<std::string>& lines,
                       std::size_t maxLineBytes, std::size_t maxBytes = kMaxTextFileBytes);
