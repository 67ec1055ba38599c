/*
 * Builds the quote page's English and Chinese gadget lists from tables and adjusts incoming field
 * values. kRows gives each of the 27 gadgets its kind, key, captions, colours and field, while
 * kLandscape and kPortrait give the rectangle, font and alignment of the same index. LoadSettings
 * sets the page texts and background, rebuilds both lists for the current orientation and then
 * loads symbols; the destructor saves them. OnFieldValue trims every value, recolours and redraws
 * the "Last" and "Chg" cells on change values, and shortens volume and turnover to K or M before
 * the base page takes them.
 */
#include "fullpage/KvPDAFpgQuote.h"

#include "platform/TextHelpers.h"

IMPLEMENT_DYNCREATE(CKvPDAFpgQuote, CKvPDAFullPage)

namespace {

// These numbers are the fields "L140", "L147" and "L148" of the row table.
constexpr int kChangeField = 140;
constexpr int kVolumeField = 147;
constexpr int kTurnoverField = 148;

// One gadget of the layout: kind 's' static, 'y' symbol box, 'i' value cell.
struct QuoteRow {
    char kind;
    const wchar_t* key;
    const wchar_t* english;
    const wchar_t* chinese;
    COLORREF back, text;
    const wchar_t* field;
};

// Rows in list order; the rectangles, fonts and alignments per orientation
// follow in the two tables below.
constexpr QuoteRow kRows[27] = {
    {'s', L"", L"", L"", 0xFFBFBF, 0x000000, nullptr},
    {'y', L"Quote", L"", L"", 0xFFFFFF, 0x0000FF, nullptr},
    {'i', L"", L"", L"", 0xFFBFBF, 0x000000, L"L142"},
    {'s', L"", L"L", L"現", 0x000000, 0xFFFFFF, nullptr},
    {'i', L"Last", L"Last", L"Last", 0x000000, 0xFFFFFF, L"L133"},
    {'s', L"", L"Chg", L"升跌", 0x000000, 0xFFFFFF, nullptr},
    {'i', L"Chg", L"Chg", L"Chg", 0x000000, 0xFFFFFF, L"L140"},
    {'s', L"", L"Bid", L"買入", 0x008000, 0xFFFFFF, nullptr},
    {'i', L"", L"", L"", 0x008000, 0xFFFFFF, L"L129"},
    {'s', L"", L"Ask", L"賣出", 0x000080, 0xFFFFFF, nullptr},
    {'i', L"", L"", L"", 0x000080, 0xFFFFFF, L"L130"},
    {'s', L"", L"B.Vol", L"買量", 0xDFFFDF, 0x000000, nullptr},
    {'i', L"", L"", L"", 0xDFFFDF, 0x000000, L"L151"},
    {'s', L"", L"A.Vol", L"賣量", 0xDFFFDF, 0x000000, nullptr},
    {'i', L"", L"", L"", 0xDFFFDF, 0x000000, L"L152"},
    {'s', L"", L"High", L"最高", 0x80FF80, 0x000000, nullptr},
    {'i', L"", L"", L"", 0x80FF80, 0x000000, L"L144"},
    {'s', L"", L"Low", L"最低", 0x80FF80, 0x000000, nullptr},
    {'i', L"", L"", L"", 0x80FF80, 0x000000, L"L145"},
    {'s', L"", L"Open", L"開市", 0xDFFFDF, 0x000000, nullptr},
    {'i', L"", L"", L"", 0xDFFFDF, 0x000000, L"L154"},
    {'s', L"", L"P.Cls", L"昨收", 0xDFFFDF, 0x000000, nullptr},
    {'i', L"", L"", L"", 0xDFFFDF, 0x000000, L"L153"},
    {'s', L"", L"Vol", L"數量", 0x80FF80, 0x000000, nullptr},
    {'i', L"", L"", L"", 0x80FF80, 0x000000, L"L147"},
    {'s', L"", L"Turn", L"金額", 0x80FF80, 0x000000, nullptr},
    {'i', L"", L"", L"", 0x80FF80, 0x000000, L"L148"},
};

// Where a row of kRows sits in one orientation; the index must match kRows.
struct Place {
    RECT r;
    int font;
    int align;
};

// In both orientations the symbol box, row 1, lies over the static of row 0, starting 3 below its
// top.
constexpr Place kLandscape[27] = {
    {{0, 0, 60, 23}, 16, 0},      {{0, 3, 60, 23}, 17, 0},      {{60, 0, 320, 23}, 19, 1},
    {{0, 23, 20, 48}, 16, 0},     {{20, 23, 200, 48}, 26, 1},   {{200, 23, 240, 48}, 16, 0},
    {{240, 23, 320, 48}, 20, 1},  {{0, 48, 40, 72}, 19, 0},     {{40, 48, 160, 72}, 23, 1},
    {{160, 48, 200, 72}, 19, 0},  {{200, 48, 320, 72}, 23, 1},  {{0, 72, 40, 96}, 19, 0},
    {{40, 72, 160, 96}, 23, 1},   {{160, 72, 200, 96}, 19, 0},  {{200, 72, 320, 96}, 23, 1},
    {{0, 96, 40, 120}, 19, 0},    {{40, 96, 160, 120}, 23, 1},  {{160, 96, 200, 120}, 19, 0},
    {{200, 96, 320, 120}, 23, 1}, {{0, 120, 40, 144}, 19, 0},   {{40, 120, 160, 144}, 23, 1},
    {{160, 120, 200, 144}, 19, 0}, {{200, 120, 320, 144}, 23, 1}, {{0, 144, 40, 168}, 19, 0},
    {{40, 144, 160, 168}, 23, 1}, {{160, 144, 200, 168}, 19, 0}, {{200, 144, 320, 168}, 23, 1},
};

constexpr Place kPortrait[27] = {
    {{0, 0, 60, 25}, 14, 0},       {{0, 3, 60, 25}, 17, 0},       {{60, 0, 240, 25}, 21, 1},
    {{0, 25, 15, 73}, 14, 0},      {{15, 25, 145, 73}, 26, 1},    {{145, 25, 175, 73}, 14, 0},
    {{175, 25, 240, 73}, 18, 2},   {{0, 73, 30, 108}, 19, 0},     {{30, 73, 120, 108}, 23, 1},
    {{120, 73, 150, 108}, 19, 0},  {{150, 73, 240, 108}, 23, 1},  {{0, 108, 40, 143}, 19, 0},
    {{40, 108, 120, 143}, 23, 1},  {{120, 108, 160, 143}, 19, 0}, {{160, 108, 240, 143}, 23, 1},
    {{0, 143, 40, 178}, 19, 0},    {{40, 143, 120, 178}, 23, 1},  {{120, 143, 160, 178}, 19, 0},
    {{160, 143, 240, 178}, 23, 1}, {{0, 178, 40, 213}, 19, 0},    {{40, 178, 120, 213}, 23, 1},
    {{120, 178, 160, 213}, 19, 0}, {{160, 178, 240, 213}, 23, 1}, {{0, 213, 40, 248}, 19, 0},
    {{40, 213, 120, 248}, 23, 1},  {{120, 213, 160, 248}, 19, 0}, {{160, 213, 240, 248}, 23, 1},
};

// Called once per language list; places must point to one of the two 27-entry tables.
void BuildQuoteRows(CKvPDAFullPage* page, CGadgetList* list, const Place* places, bool english) {
    for (int i = 0; i < 27; ++i) {
        const QuoteRow& row = kRows[i];
        const Place& p = places[i];
        // In portrait the value cells carry no caption.
        const wchar_t* caption = english ? row.english : row.chinese;
        // The test compares pointers, so only the kPortrait table itself triggers it.
        if (row.kind == 'i' && places == kPortrait) caption = L"";
        switch (row.kind) {
        case 's':
            page->CreateStaticGadget(list, p.r, row.key, caption, L"", row.back, row.back, row.text, p.font, 0,
                                     L"Courier", 0);
            break;
        case 'y':
            // The symbol gadget's key is "Quote", the same name every value cell passes below.
            page->CreateSymbolGadget(list, p.r, row.key, L"", L"", row.back, 0x0000FF, row.text, p.font, 0,
                                     L"Courier", 1, 0, 1, 0, 0, 0, 0, L"*", L"", L"");
            break;
        default:
            page->CreateItemGadget(list, p.r, row.key, caption, L"", row.back, row.back, row.text, p.font, 0,
                                   L"Courier", 0, L"Quote", row.field, p.align, 0, 0);
            break;
        }
    }
}

}  // namespace

// Symbols are saved whenever the page is destroyed.
CKvPDAFpgQuote::~CKvPDAFpgQuote() { SaveSymbols(); }

void CKvPDAFpgQuote::BuildLandscapeLayout(int, int) {
    BuildQuoteRows(this, &m_english, kLandscape, true);
    BuildQuoteRows(this, &m_chinese, kLandscape, false);
}

void CKvPDAFpgQuote::BuildPortraitLayout(int, int) {
    BuildQuoteRows(this, &m_english, kPortrait, true);
    BuildQuoteRows(this, &m_chinese, kPortrait, false);
}

void CKvPDAFpgQuote::BuildLayout(bool landscape) {
    // The extents are the design sizes as they stand, not scaled with the
    // screen's dots per inch (the gadgets are).
    m_extent = m_extentEnglish = m_extentChinese = landscape ? CSize(320, 168) : CSize(240, 248);
    if (landscape)
        BuildLandscapeLayout(320, 168);
    else
        BuildPortraitLayout(240, 248);
    ChooseActiveByLanguage();
}

int CKvPDAFpgQuote::LoadSettings(CString) {
    // Six page texts, with Chinese ones in the fourth and sixth places.
    const wchar_t* texts[6] = {L"Quote", L"Quote", L"Quote", L"報價頁", L"Quote", L"報價"};
    for (int i = 0; i < 6; ++i) m_pageTexts[i] = texts[i];
    m_crBack = m_crBackEnglish = m_crBackChinese = 0xC0C0C0;
    m_pageName = L"Quote.fpg";
    // Both lists are emptied first so a repeated LoadSettings does not duplicate gadgets.
    DeleteGadgets(m_english);
    DeleteGadgets(m_chinese);
    BuildLayout(IsLandscapeArea());
    // Symbols are loaded after the lists exist, so the new symbol gadget can receive them.
    LoadSymbols();
    ApplyScrollSizes();
    return 1;
}

void CKvPDAFpgQuote::OnLayoutChanged(int, int, int, int) {
    const bool landscape = GetLandscape() != 0;
    RebuildKeepingSymbols(this, [this, landscape] { BuildLayout(landscape); });
}

CString CKvPDAFpgQuote::ShortenVolume(const CString& value) {
    // Commas are removed only for parsing: "1,234,567" gives 1234567, shown as "1.23M"; "12,500"
    // gives "12.50K"; "999" is returned as it came, commas included.
    CString plain = value;
    plain.Remove(L',');
    const double v = ParseDecimal(plain);
    CString out;
    if (v >= 1000000.0)
        out = FormatFixed(v * 0.000001, 2) + L"M";
    else if (v >= 1000.0)
        out = FormatFixed(v * 0.001, 2) + L"K";
    else
        out = value;
    return out;
}

long CKvPDAFpgQuote::ChangeColour(const CString& value) {
    return ChangeSignColour(value, 0xFFFFFF, 0x00FF00, 0x0000FF);
}

int CKvPDAFpgQuote::OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                                 const CString& given) {
    CString value = given;
    // Trimmed before the colour test and before the base page sees the value.
    value.Trim();
    if (field == kChangeField) {
        const long colour = ChangeColour(value);
        if (m_pActive)
            for (CGadgetObj* g : *m_pActive) {
                // Only value cells keyed "Last" or "Chg" are touched; they are redrawn whenever
                // the window exists, even when the colour is -1 and stays unchanged.
                if (g->GetKind() != GADGET_ITEM || (g->m_key != L"Last" && g->m_key != L"Chg")) continue;
                if (colour >= 0) g->m_crText = static_cast<COLORREF>(colour);
                if (GetSafeHwnd()) DrawGadget(g);
            }
    } else if (field == kVolumeField || field == kTurnoverField) {
        // Volume and turnover reach the base page already shortened, e.g. "1.23M".
        value = ShortenVolume(value);
    }
    return CKvPDAFullPage::OnFieldValue(row, column, symbol, field, change, value);
}
