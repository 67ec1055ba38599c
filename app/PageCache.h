// The page cache file "cache.conf": which pages were open, in navigation
// order, and which one was current. Reading is pure (lines in, entries
// out) so that a damaged file can be tried line by line; every line that
// cannot be used is reported and skipped, never acted on.
#pragma once

#include "platform/CString.h"

#include <cstddef>
#include <vector>

struct CPageCacheLine {
    CString name;
    int kind = 0;
    bool current = false;  // the "current" line of the section "OTHERS"
};

class CPageCache {
public:
    // Longest page name taken from the file.
    static constexpr int kMaxName = 49;
    // Longest line read; the rest of a longer line is dropped.
    static constexpr int kMaxLine = 255;
    // Largest file read: fifteen pages and the current line, with room to
    // spare. A larger file is refused and left as it is.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024;

    // Reads the lines of the file. Cache lines and the current line come
    // out in file order; problems get one text per refused line (unknown
    // kind, unsafe or over-long name). Cache lines of a kind this program
    // does not know (with a safe name) go to unknownKinds when given, so
    // that they can be written back as they were.
    static void Parse(const std::vector<CString>& lines, std::vector<CPageCacheLine>& out,
                      std::vector<CString>* problems = nullptr, std::vector<CPageCacheLine>* unknownKinds = nullptr);

    // Whether the page manager reopens pages of this kind at start-up.
    static bool IsRestorableKind(int kind);
    // Whether the kind is one of the page kinds at all (0..9, 11, 12).
    static bool IsKnownKind(int kind);

    // The file's text: "[CACHE]", one "%d=%s,%d" line per open page, and
    // when a page is current "[OTHERS]" and "current=%s,%d".
    struct Entry {
        int slot;
        CString name;
        int kind;
    };
    static CString Format(const std::vector<Entry>& entries, const CString* currentName, int currentKind);
    // Whether text is exactly what Format writes for some entries, each
    // with a name the page manager reopens by: anything else (a comment, a
    // line of another form, a line end of another kind, a refused name)
    // would be lost by the rewrite at exit. Cost linear in the text.
    static bool IsWrittenForm(const CString& text);
};
