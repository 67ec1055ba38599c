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
// The reader refuses what the format does not allow: a file that ends
// early, an unknown class or schema, a null gadget, a reference to no
// gadget, and a gadget text (other than an item's source key) of more than
// 1,023 bytes. Header lines are read up to 4,096 bytes each. One gadget may stand in both lists (a back-reference); the data
// then holds it once.
#pragma once

#include "fullpage/Gadget.h"
#include "platform/CString.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD kMinPageFileVersion = 8;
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
    // Every gadget of the file once, in the order first read; the two lists
    // refer to them, and one gadget may stand in both lists (or twice in
    // one).
    std::vector<std::unique_ptr<CGadgetObj>> gadgets;
    std::vector<CGadgetObj*> english, chinese;

    // A new gadget of class G, held by the data and put at the end of a list.
    template <class G>
    G* Add(std::vector<CGadgetObj*>& list) {
        auto g = std::make_unique<G>();
        G* raw = g.get();
        gadgets.push_back(std::move(g));
        list.push_back(raw);
        return raw;
    }
};

enum class PageFileResult { Ok, OldVersion, Damaged };

// Reads a page file; on Damaged, error says what was wrong.
PageFileResult ReadPageFile(std::string_view bytes, CPageFileData& out, CString& error);
// Writes one (the texts of the header as Big5 lines, as the menus read them);
// a gadget met again is written as a reference to its first record.
std::string WritePageFile(const CPageFileData& data);

