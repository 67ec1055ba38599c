// The rank page's files: the rank menu ("Main.rk" and its siblings) lists
// the sheets; each sheet file has an English and a Chinese half that name
// the server symbols carrying the sheet's data and, cell by cell, which
// value of which symbol fills it and how the cell cuts its text. Every name
// and count in these files comes from the server: names are checked before
// they become paths and counts are held to what a page can show.
#pragma once

#include "platform/CString.h"

#include <memory>
#include <string>
#include <vector>

// Limits on what a sheet may ask for.
inline constexpr int kRankMaxColumns = 64;
inline constexpr int kRankMaxRows = 200;
inline constexpr int kRankMaxSymbols = 200;
inline constexpr int kRankMaxEntries = 100;
inline constexpr int kRankLineChars = 250;

struct RankSymbol {
    CString key;
    CString code;
};

struct RankItem {
    int row = 0, column = 0;
    CString key;
    bool relative = false;
    int number = 0;
    int first = 0, last = 0;
    CString separators;
    int field = 0;
};

struct RankSheet {
    int numCol = 0, numRow = 0;
    std::vector<CString> titles;
    std::vector<RankSymbol> symbols;
    std::vector<RankItem> items;
    std::vector<int> widths;
    // The widths the page's settings file held for this half, -1 where it
    // held none: what the page writes back for the half it has just read.
    std::vector<int> fileWidths;
};

struct RankMenuEntry {
    CString ename, cname, file, mask, symcol, page;
    // 0 English, 1 Chinese; null until loaded.
    std::unique_ptr<RankSheet> sheets[2];
};

// The rank menu file a rank page name reads ("" for any other name).
CString RankMenuFileOf(const CString& pageName);
// Whether a sheet file name from a menu may be used: a plain file name (no
// path), not a name the page's own settings use as a section.
bool IsAcceptableRankFile(const CString& name);

// Reads a rank menu's text: [GENERAL] NUMRANK and [RANK0].. up to the first
// section without FILE. Entries whose FILE is not acceptable are dropped.
std::vector<std::unique_ptr<RankMenuEntry>> ParseRankMenu(const CString& text);
// Reads one half (chinese: the "_C" sections) of a sheet file's text; false
// (sheet untouched) when the half has no TITLE.
bool ParseRankSheetHalf(const CString& text, bool chinese, RankSheet& sheet);
// An ITEM value: nine comma-separated fields; false when one is missing.
bool ParseRankItem(const CString& value, RankItem& item);
// The page settings' widths of one half: keys E0.. (C0..) in the section
// named by the sheet file, one a column, as the file holds them
// (fileWidths) and as the grid takes them (widths: 30, 40 and then 60 where
// the file holds none). False when a width there is not one the grid holds
// (kvgrid::ParseColumnWidth): that column takes its default.
bool ReadRankWidths(const CString& settingsText, const CString& file, bool chinese, RankSheet& sheet);
// The settings text with the sheet file's section holding the widths of
// both halves, one line a column, 0 (a column dragged to nothing) included
// and negative widths left out: the first section of that name is replaced
// where it stands (appended when there is none) and any later one goes;
// every other line is kept as it was, each ended by "\n".
CString ReplaceRankWidths(const CString& settingsText, const CString& file, const std::vector<int>& english,
                          const std::vector<int>& chinese);
// What the page writes back for a sheet it has just read: the text with
// the sheet's section rewritten from the halves' fileWidths (a half not
// loaded keeps no line), or the text as it is when it has no such section
// (nothing of the sheet was read).
CString RankWidthsRewrite(const CString& settingsText, const CString& file, const RankSheet* english,
                          const RankSheet* chinese);
// Builds a symbol from a cell's text by a mask: "#" one character, "*" the
// rest, "@" the digits there, "^" skips one; other characters are copied.
// The result is upper-cased.
CString ApplySymbolMask(const CString& mask, const CString& text);
// A code padded or cut to 10 characters and upper-cased.
CString PadRankCode(const CString& code);
