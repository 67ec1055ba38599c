// The page file of a full page ("*.fpg" in the data folder): a design for
// both languages (backgrounds, extents, two gadget lists) in the binary
// archive format, read and written by one pair of functions over a buffer.
//
// Layout, little-endian: a word; the file version (32-bit, 8 or more);
// one text line (the marker "!@#$%*Fullpage"); six text lines (English
// title, group and submenu label, then the same three in Chinese); two
// words; the Chinese and the English background colour; the page title (an
// archive string); two values; the Chinese and the English extent (width,
// height); two values; the Chinese and the English layout flags; a value
// and two words; the English gadget list; the Chinese gadget list.
//
// The reader refuses what no page of ours could be: a file that ends early,
// an unknown class or schema, a gadget that appears twice or is referred
// back to, coordinates far off any screen, more than kMaxPageGadgets
// gadgets in a list, and symbol gadgets whose follow keys go round in a
// circle.
#pragma once

#include "fullpage/Gadget.h"
#include "platform/CString.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD kMinPageFileVersion = 8;
constexpr std::size_t kMaxPageGadgets = 1000;
constexpr LONG kMaxPageExtent = 20000;
extern const wchar_t* const kPageFileMarker;  // "!@#$%*Fullpage"

struct CPageFileData {
    WORD word1 = 0;
    DWORD version = kMinPageFileVersion;
    CString marker = kPageFileMarker;
    CString texts[6];  // English title, group, submenu; the same in Chinese
    WORD word5 = 0, word6 = 0;
    COLORREF backChinese = 0xFFFFFF, backEnglish = 0xFFFFFF;
    CString title;
    LONG value10 = 0, value11 = 0;
    SIZE extentChinese{240, 248}, extentEnglish{240, 248};
    LONG value14 = 0, value15 = 0;
    LONG flagsChinese = 0, flagsEnglish = 0;
    LONG value18 = 0;
    WORD word19 = 0, word20 = 0;
    std::vector<std::unique_ptr<CGadgetObj>> english, chinese;
};

enum class PageFileResult { Ok, OldVersion, Damaged };

// Reads a page file; on Damaged, error says what was wrong.
PageFileResult ReadPageFile(std::string_view bytes, CPageFileData& out, CString& error);
// Writes one (the texts of the header as Big5 lines, as the menus read them).
std::string WritePageFile(const CPageFileData& data);

// True when some symbol gadget's follow keys lead back to itself.
bool HasFollowCycle(const std::vector<std::unique_ptr<CGadgetObj>>& list);
