/*
 * Reads the rank files' INI-style text: the menu into entries, each sheet half into titles,
 * symbols and cell items. It also reads and writes the per-column widths that the page settings
 * keep in a section named after the sheet file. Every count read from a file is clamped to the
 * kRank limits before a loop uses it. ParseRankSheetHalf replaces the whole sheet, so
 * ReadRankWidths must run after it. RankWidthsRewrite writes widths only into a section that
 * already exists.
 */
#include "pages/RankSheet.h"

#include "pages/GridMetrics.h"
#include "pages/SettingsText.h"

#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

// A missing key and an empty value both give "". A positive maxChars cuts the value: a
// 60-character value with 49 keeps its first 49.
CString Value(const CString& text, const wchar_t* section, const CString& key, int maxChars) {
    std::wstring_view v;
    if (!FindIniValue(text.str(), section, key.str(), v)) return CString();
    std::wstring s(v);
    if (maxChars > 0 && static_cast<int>(s.size()) > maxChars) s.resize(static_cast<size_t>(maxChars));
    return CString(s.c_str());
}

// def applies only when the key is absent. A key that is present always goes through WideToInt.
int IntValue(const CString& text, const wchar_t* section, const wchar_t* key, int def) {
    std::wstring_view v;
    if (!FindIniValue(text.str(), section, key, v)) return def;
    return WideToInt(std::wstring(v).c_str());
}

// Example: Clamp(250, 0, 200) gives 200 and Clamp(-3, 0, 200) gives 0.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

CString RankMenuFileOf(const CString& pageName) {
    if (pageName == L"Rank1") return L"Main.rk";
    if (pageName == L"Rank2") return L"MainSGX.rk";
    if (pageName == L"Rank3") return L"MainMy.rk";
    if (pageName == L"Rank4") return L"MainWt.rk";
    return CString();
}

bool IsAcceptableRankFile(const CString& name) {
    // The name becomes a section header "[name]" in the settings text (see ReplaceRankWidths), so
    // brackets and "=" are refused. "GENERAL" is refused in any case.
    if (!IsSafeFileName(name) || name.GetLength() > 49) return false;
    if (name.Find(L'[') >= 0 || name.Find(L']') >= 0 || name.Find(L'=') >= 0) return false;
    return name.CompareNoCase(L"GENERAL") != 0;
}

std::vector<std::unique_ptr<RankMenuEntry>> ParseRankMenu(const CString& text) {
    std::vector<std::unique_ptr<RankMenuEntry>> out;
    // A missing NUMRANK gives 0, so no entries are read.
    int count = Clamp(IntValue(text, L"GENERAL", L"NUMRANK", 0), 0, kRankMaxEntries);
    for (int i = 0; i < count; ++i) {
        CString section;
        section.Format(L"RANK%d", i);
        CString file = Value(text, section, L"FILE", 49);
        // A missing FILE ends the whole menu, while an unacceptable one skips only its entry. With
        // RANK0 good, RANK1 unacceptable and RANK2 good, two entries come back; with RANK1 lacking
        // FILE, only one.
        if (file.IsEmpty()) break;
        if (!IsAcceptableRankFile(file)) continue;
        auto e = std::make_unique<RankMenuEntry>();
        e->file = file;
        e->cname = Value(text, section, L"CNAME", 49);
        e->ename = Value(text, section, L"ENAME", 49);
        e->mask = Value(text, section, L"MASK", 49);
        e->symcol = Value(text, section, L"SYMCOL", 49);
        e->page = Value(text, section, L"PAGE", 49);
        out.push_back(std::move(e));
    }
    return out;
}

// Only the first eight commas split the fields; the rest of the text, commas included, is the
// ninth. "1,2,K,Relative,0,1,5,NULL,7" gives row 1, column 2, key "K", relative, number 0, first
// 1, last 5, no separators and field 7.
bool ParseRankItem(const CString& value, RankItem& item) {
    std::vector<CString> f;
    int start = 0;
    for (int k = 0; k < 8; ++k) {
        int comma = value.Find(L',', start);
        if (comma < 0) return false;
        f.push_back(value.Mid(start, comma - start));
        start = comma + 1;
    }
    CString last = value.Mid(start);
    CString digits = last;
    digits.Trim();
    // On these early returns item is untouched. A negative row or column returns false only after
    // item has been filled.
    if (digits.IsEmpty()) return false;
    f.push_back(last);
    item.row = WideToInt(f[0]);
    item.column = WideToInt(f[1]);
    item.key = f[2];
    item.key.Trim();
    // Fields 3 and 7 are compared untrimmed and case-sensitively, so " Relative" is not relative.
    item.relative = f[3] == L"Relative";
    item.number = WideToInt(f[4]);
    item.first = WideToInt(f[5]);
    item.last = WideToInt(f[6]);
    item.separators = f[7] == L"NULL" ? CString() : f[7];
    item.field = WideToInt(f[8]);
    return item.row >= 0 && item.column >= 0;
}

// Everything is built in the local s and moved into sheet only at the end, so an early false
// leaves sheet as it was.
bool ParseRankSheetHalf(const CString& text, bool chinese, RankSheet& sheet) {
    const wchar_t* general = chinese ? L"GENERAL_C" : L"GENERAL_E";
    const wchar_t* symbols = chinese ? L"SYMBOL_C" : L"SYMBOL_E";
    CString title = Value(text, general, L"TITLE", kRankLineChars);
    if (title.IsEmpty()) return false;
    RankSheet s;
    int start = 0;
    // Every comma splits the title. "A,,B" gives three titles with an empty middle one, and a
    // title without commas gives one.
    for (;;) {
        int comma = title.Find(L',', start);
        if (comma < 0) {
            s.titles.push_back(title.Mid(start));
            break;
        }
        s.titles.push_back(title.Mid(start, comma - start));
        start = comma + 1;
    }
    // Missing counts give 0, and 0 rows or columns make the item limit 0, so no items are kept.
    s.numCol = Clamp(IntValue(text, general, L"NUMCOL", 0), 0, kRankMaxColumns);
    s.numRow = Clamp(IntValue(text, general, L"NUMROW", 0), 0, kRankMaxRows);
    int numSym = Clamp(IntValue(text, general, L"NUMSYM", 0), 0, kRankMaxSymbols);
    for (int i = 0; i < numSym; ++i) {
        CString key;
        key.Format(L"SYM%d", i);
        CString v = Value(text, symbols, key, kRankLineChars);
        // A missing SYMn is skipped without ending the loop. "A , B" gives key "A" and code "B";
        // with no comma the code is empty.
        if (v.IsEmpty()) continue;
        int comma = v.Find(L',');
        RankSymbol sym;
        sym.key = comma < 0 ? v : v.Left(comma);
        sym.code = comma < 0 ? CString() : v.Mid(comma + 1);
        sym.key.Trim();
        sym.code.Trim();
        s.symbols.push_back(sym);
    }
    // The items: lines after the half's ITEM header up to the next section,
    // taken in key order (ITEM0, ITEM1, ...); a line without the key expected
    // next is passed over.
    const wchar_t* header = chinese ? L"[ITEM_C]" : L"[ITEM_E]";
    // With both counts clamped, the limit is at most 200 × 64 = 12800.
    size_t limit = static_cast<size_t>(s.numRow) * static_cast<size_t>(s.numCol);
    bool in = false;
    int expected = 0;
    ForEachTextLine(std::wstring_view(text.str()), [&](std::wstring_view raw, bool) -> bool {
        std::wstring line(raw.substr(0, kRankLineChars));
        if (!in) {
            // The header may stand anywhere in the line, and nothing is kept before it.
            if (line.find(header) != std::wstring::npos) in = true;
            return true;
        }
        // A line holding both brackets is taken as the next section, where the item lines end.
        if (line.find(L'[') != std::wstring::npos && line.find(L']') != std::wstring::npos) return false;
        // Once the limit is reached, later item lines are passed over.
        if (s.items.size() >= limit) return true;
        wchar_t key[32];
        std::swprintf(key, 32, L"ITEM%d", expected);
        size_t at = line.find(key);
        if (at == std::wstring::npos) return true;
        // "ITEM1" is also found in "ITEM10": the key must end there.
        size_t end = at + std::wcslen(key);
        if (end < line.size() && line[end] >= L'0' && line[end] <= L'9') return true;
        // The expected key advances once matched, even when the line has no "=" or its item fails,
        // so a bad ITEM3 does not block ITEM4. Out-of-order lines are lost: ITEM0, ITEM2, ITEM1
        // keeps ITEM0 and ITEM1 only.
        ++expected;
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) return true;
        RankItem item;
        if (ParseRankItem(CString(line.substr(eq + 1).c_str()), item)) s.items.push_back(item);
        return true;
    });
    // The new sheet carries no widths, so any read before are dropped.
    sheet = std::move(s);
    return true;
}

// There is one width more than numCol: numCol 3 gives indexes 0 to 3.
bool ReadRankWidths(const CString& settingsText, const CString& file, bool chinese, RankSheet& sheet) {
    const int columns = std::max(sheet.numCol, 0) + 1;
    sheet.fileWidths.assign(static_cast<std::size_t>(columns), -1);
    // One walk of the sheet's section, the first of its name; the first line
    // of a key counts, as a lookup by key finds it.
    const std::wstring_view prefix = chinese ? L"C" : L"E";
    bool in = false, seen = false, kept = true;
    std::vector<bool> read(static_cast<std::size_t>(columns), false);
    ForEachTextLine(std::wstring_view(settingsText.str()), [&](std::wstring_view line, bool) -> bool {
        // The seen flag keeps a later section with the same name from being entered again.
        if (!in) {
            in = !seen && IsIniSectionHeader(line, file.str());
            seen = seen || in;
            return true;
        }
        // Any other section header ends the sheet's section.
        if (IsIniSectionStart(line)) {
            in = false;
            return true;
        }
        std::wstring_view key;
        // Lines that are not keys, are shorter than two characters, have the other half's prefix,
        // fail NumberedNameKept or have anything but digits after the prefix are passed over.
        // "E3=80" passes as column 3; "E3a=80" does not.
        if (!IniEntryKey(line, key) || key.size() < 2 || key.substr(0, 1) != prefix ||
            !NumberedNameKept(key, prefix, columns) || key.find_first_not_of(L"0123456789", 1) != std::wstring_view::npos)
            return true;
        const auto i = static_cast<std::size_t>(std::wcstol(std::wstring(key.substr(1)).c_str(), nullptr, 10));
        // Only the first line of a key counts; later duplicates are ignored.
        if (read[i]) return true;
        read[i] = true;
        // An unreadable width goes back to -1 and makes the result false, so that column takes its
        // default below.
        if (!kvgrid::ParseColumnWidth(line.substr(key.size() + 1), sheet.fileWidths[i])) sheet.fileWidths[i] = -1, kept = false;
        return true;
    });
    sheet.widths = sheet.fileWidths;
    for (int i = 0; i < columns; ++i) {
        int& width = sheet.widths[static_cast<std::size_t>(i)];
        // Example: numCol 3 with nothing in the file gives widths {30, 40, 60, 60}.
        if (width < 0) width = i == 0 ? 30 : i == 1 ? 40 : 60;
    }
    return kept;
}

CString ReplaceRankWidths(const CString& settingsText, const CString& file, const std::vector<int>& english,
                          const std::vector<int>& chinese) {
    // The new section holds the header, then the E lines, then the C lines, for each index whose
    // width is 0 or more.
    const std::wstring header = L"[" + file.str() + L"]";
    std::wstring section = header + L"\n";
    CString l;
    for (size_t i = 0; i < english.size(); ++i)
        if (english[i] >= 0) {
            l.Format(L"E%d=%d\n", static_cast<int>(i), english[i]);
            section += l.str();
        }
    for (size_t i = 0; i < chinese.size(); ++i)
        if (chinese[i] >= 0) {
            l.Format(L"C%d=%d\n", static_cast<int>(i), chinese[i]);
            section += l.str();
        }
    std::wstring out;
    bool skipping = false, placed = false;
    ForEachTextLine(std::wstring_view(settingsText.str()), [&](std::wstring_view line, bool) {
        // While skipping, old lines are dropped up to the next section start, which is then
        // handled as usual. A later section with the same name is therefore skipped too, without a
        // second copy.
        if (skipping) {
            if (!IsIniSectionStart(line)) return;
            skipping = false;
        }
        if (IsIniSectionHeader(line, file.str())) {
            skipping = true;
            if (!placed) out += section;
            placed = true;
            return;
        }
        out += line;
        out += L'\n';
    });
    // Without an existing section, the new one goes at the end. Every output line ends with "\n",
    // whatever the input used.
    if (!placed) out += section;
    return CString(std::move(out));
}

CString RankWidthsRewrite(const CString& settingsText, const CString& file, const RankSheet* english,
                          const RankSheet* chinese) {
    // The walk stops at the first header of the sheet's section, so present is true only when one
    // exists.
    bool present = false;
    ForEachTextLine(std::wstring_view(settingsText.str()), [&](std::wstring_view line, bool) -> bool {
        present = IsIniSectionHeader(line, file.str());
        return !present;
    });
    // Without a section, nothing is added, so a sheet never read gets no width lines.
    if (!present) return settingsText;
    // A null half passes an empty vector and so writes no lines.
    return ReplaceRankWidths(settingsText, file, english ? english->fileWidths : std::vector<int>(),
                             chinese ? chinese->fileWidths : std::vector<int>());
}

// A cursor walks the text as the mask is read. "##-*" on "ab12x" gives "ab-12x", and "^@" on
// "x123y" gives "123". A "#" past the text's end stops the whole mask, so "#-#" on "a" gives "A-".
CString ApplySymbolMask(const CString& mask, const CString& text) {
    CString out;
    int cursor = 0, n = text.GetLength();
    for (int i = 0; i < mask.GetLength(); ++i) {
        wchar_t m = mask[i];
        if (m == L'#') {
            if (cursor >= n) break;
            out += text[cursor++];
        } else if (m == L'*') {
            out += text.Mid(cursor);
            cursor = n;
        } else if (m == L'@') {
            while (cursor < n && text[cursor] >= L'0' && text[cursor] <= L'9') out += text[cursor++];
        } else if (m == L'^') {
            if (cursor < n) ++cursor;
        } else {
            out += m;
        }
    }
    out.MakeUpper();
    return out;
}

// Example: "ab" gives "AB" followed by eight spaces, and a 12-character code keeps its first 10.
CString PadRankCode(const CString& code) {
    CString c = code.Left(10);
    while (c.GetLength() < 10) c += L' ';
    c.MakeUpper();
    return c;
}
