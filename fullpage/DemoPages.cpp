/*
 * Builds two page designs in memory and writes them out as page files. GadgetList binds a design
 * to one of its two language lists. Caption, Box and Cell each add one gadget to that list and
 * fill in its rectangle, colours and font. Each design function lays out the same gadgets twice,
 * into the English list and then the Chinese list, changing only the caption texts. DemoPageFiles
 * pairs each file name with its design function, and WriteDemoPageFiles builds each design and
 * writes it into a folder.
 */
#include "fullpage/DemoPages.h"

#include "platform/Files.h"

namespace {

// A list of a design being built: the gadgets are held by the design.
struct GadgetList {
    CPageFileData& design;
    // Both are references, so a GadgetList is only valid while its design lives.
    std::vector<CGadgetObj*>& list;
    template <class G>
    G* Add() {
        return design.Add<G>(list);
    }
};

// A weight of 0 is the default; the face is always Courier.
LOGFONT Font(int height, int weight = 0) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    SetFontFace(lf, L"Courier");
    return lf;
}

void Caption(GadgetList list, RECT r, const wchar_t* text, COLORREF back, COLORREF colour = 0x000000) {
    auto* g = list.Add<CGadgetStaticObj>();
    g->m_rect = r;
    // The caption text also serves as the key.
    g->m_key = text;
    g->m_caption = text;
    g->m_crBack = g->m_crFrame = back;
    g->m_crText = colour;
    g->m_font = Font(14, 400);
    g->m_bFrame = 0;
}

CGadgetSymbolObj* Box(GadgetList list, RECT r, const wchar_t* key, const wchar_t* symbol) {
    auto* g = list.Add<CGadgetSymbolObj>();
    g->m_rect = r;
    g->m_key = key;
    g->m_symbol = symbol;
    g->m_crBack = 0xFFFFFF;
    g->m_crFrame = g->m_crText = 0x0000FF;
    g->m_font = Font(15);
    // Every box gets a white back and a blue frame and text, with m_bRequestWhenEmpty set; callers
    // may change it afterwards.
    g->m_bRequestWhenEmpty = 1;
    return g;
}

void Cell(GadgetList list, RECT r, const wchar_t* source, const wchar_t* field, COLORREF back, int height = 18,
          int align = ALIGN_CENTRE, COLORREF colour = 0x000000) {
    auto* g = list.Add<CGadgetItemObj>();
    g->m_rect = r;
    g->m_key = field;
    // The source names the key of a symbol box in the same list, as every call here passes ("Fx1",
    // "Index", "Fut", "Next"); the field code is also the key.
    g->m_sourceKey = source;
    g->m_fieldCode = field;
    g->m_crBack = g->m_crFrame = back;
    g->m_crText = colour;
    g->m_align = align;
    g->m_font = Font(height);
    g->m_bFrame = 0;
}

void Header(CPageFileData& d, const wchar_t* title, const wchar_t* group, const wchar_t* submenu,
            const wchar_t* titleC, const wchar_t* groupC, const wchar_t* submenuC, const wchar_t* file) {
    d.texts[0] = title;
    d.texts[1] = group;
    d.texts[2] = submenu;
    d.texts[3] = titleC;
    d.texts[4] = groupC;
    d.texts[5] = submenuC;
    d.title = file;
    // Both languages get a 240x248 extent, matching the two 120-wide FX columns and the lowest
    // cell of the index page, which ends at 248.
    d.extentEnglish = d.extentChinese = SIZE{240, 248};
}

// One pair's column: box, name, then labelled rows.
void FxColumn(GadgetList list, int x, const wchar_t* key, const wchar_t* symbol, bool english) {
    // The column spans x to x+120, so columns at 0 and 120 fill the 240-wide page.
    Box(list, RECT{x + 4, 2, x + 116, 22}, key, symbol);
    Cell(list, RECT{x, 24, x + 120, 46}, key, L"L142", 0xFFE3C6, 16);
    const struct {
        const wchar_t* e;
        const wchar_t* c;
        const wchar_t* field;
        COLORREF back;
    } rows[] = {
        {L"Bid", L"買入", L"L129", 0xDFFFDF}, {L"Ask", L"賣出", L"L130", 0xDFFFDF}, {L"Chg", L"升跌", L"L140", 0xFFFFFF},
        {L"Open", L"開市", L"L154", 0xDEFFFF}, {L"P.Cls", L"昨收", L"L153", 0xDEFFFF}, {L"Mid", L"中間價", L"L132", 0xFFEFDE},
    };
    int y = 48;
    for (const auto& r : rows) {
        Caption(list, RECT{x, y, x + 44, y + 32}, english ? r.e : r.c, r.back);
        Cell(list, RECT{x + 44, y, x + 120, y + 32}, key, r.field, r.back, 20);
        // Rows are 32 tall and stepped by 33, leaving a 1-pixel gap. The sixth row starts at
        // 48+5·33=213 and ends at 245, inside the 248 extent.
        y += 33;
    }
}

}  // namespace

CPageFileData ForexBoardDesign() {
    CPageFileData d;
    Header(d, L"Forex Board", L"FX", L"Forex", L"外匯報價板", L"FX", L"外匯", L"FXBOARD.fpg");
    d.backEnglish = d.backChinese = 0xC0C0C0;
    for (bool english : {true, false}) {
        // The same layout goes into each language's list; english also picks the caption language.
        GadgetList list{d, english ? d.english : d.chinese};
        FxColumn(list, 0, L"Fx1", L"EURUSD", english);
        FxColumn(list, 120, L"Fx2", L"USDJPY", english);
    }
    return d;
}

CPageFileData IndexFuturesDesign() {
    CPageFileData d;
    Header(d, L"Index and Futures", L"FX", L"Forex", L"指數及期指", L"FX", L"外匯", L"HSIFUT.fpg");
    d.backEnglish = d.backChinese = 0xFFEFDE;
    for (bool english : {true, false}) {
        GadgetList list{d, english ? d.english : d.chinese};
        Box(list, RECT{2, 2, 80, 22}, L"Index", L"HSI");
        Cell(list, RECT{80, 0, 240, 24}, L"Index", L"L142", 0xFFE3C6, 16);
        Caption(list, RECT{0, 26, 50, 56}, english ? L"Last" : L"現價", 0x000000, 0xFFFFFF);
        Cell(list, RECT{50, 26, 160, 56}, L"Index", L"L133", 0x000000, 24, ALIGN_CENTRE, 0xFFFFFF);
        Cell(list, RECT{160, 26, 240, 56}, L"Index", L"L140", 0x000000, 18, ALIGN_CENTRE, 0xFFFFFF);
        Caption(list, RECT{0, 58, 50, 84}, english ? L"H/L" : L"高/低", 0xDFFFDF);
        Cell(list, RECT{50, 58, 240, 84}, L"Index", L"L146", 0xDFFFDF, 18);
        Caption(list, RECT{0, 86, 50, 112}, english ? L"T/O" : L"成交額", 0xDFFFDF);
        Cell(list, RECT{50, 86, 240, 112}, L"Index", L"L148", 0xDFFFDF, 18);

        // The futures root: this month's contract, rolled on when not found.
        CGadgetSymbolObj* fut = Box(list, RECT{2, 120, 80, 140}, L"Fut", L"HSI");
        fut->m_bMonthRoll = 1;
        fut->m_maxRolls = 3;
        Cell(list, RECT{80, 118, 240, 142}, L"Fut", L"L142", 0xFFE3C6, 16);
        Caption(list, RECT{0, 144, 50, 170}, english ? L"Last" : L"現價", 0xDFFFDF);
        Cell(list, RECT{50, 144, 140, 170}, L"Fut", L"L133", 0xDFFFDF, 20);
        Cell(list, RECT{140, 144, 240, 170}, L"Fut", L"L140", 0xDFFFDF, 18);
        Caption(list, RECT{0, 172, 50, 198}, english ? L"OI" : L"未平倉", 0xDFFFDF);
        Cell(list, RECT{50, 172, 240, 198}, L"Fut", L"L155", 0xDFFFDF, 18);

        // Next month: a hidden follower of the root.
        CGadgetSymbolObj* next = Box(list, RECT{0, 0, 0, 0}, L"Next", L"");
        next->m_followKey = L"Fut";
        next->m_bNoBox = 1;
        next->m_bMonthRoll = 1;
        // This is the only box here with m_bRequestWhenEmpty cleared.
        next->m_bRequestWhenEmpty = 0;
        Caption(list, RECT{0, 200, 50, 226}, english ? L"Next" : L"下月", 0xFFEFDE);
        Cell(list, RECT{50, 200, 140, 226}, L"Next", L"L133", 0xFFEFDE, 20);
        Cell(list, RECT{140, 200, 240, 226}, L"Next", L"L140", 0xFFEFDE, 18);
        Cell(list, RECT{0, 226, 240, 248}, L"Next", L"L142", 0xFFEFDE, 16);
    }
    return d;
}

const std::vector<CDemoPageFile>& DemoPageFiles() {
    // Built on the first call and shared afterwards.
    static const std::vector<CDemoPageFile> files = {{L"FXBOARD.fpg", &ForexBoardDesign},
                                                     {L"HSIFUT.fpg", &IndexFuturesDesign}};
    return files;
}

bool WriteDemoPageFiles(const CString& folder) {
    bool ok = true;
    for (const CDemoPageFile& f : DemoPageFiles()) {
        CString path = folder;
        // A separator is added unless the folder is empty or already ends in "/" or "\". An empty
        // folder leaves the bare file name.
        if (!path.IsEmpty() && path[path.GetLength() - 1] != L'/' && path[path.GetLength() - 1] != L'\\') path += L"/";
        path += f.fileName;
        // The write comes before "&& ok", so every file is still attempted after one fails.
        ok = WriteFileAtomic(path, WritePageFile(f.design())) && ok;
    }
    return ok;
}
