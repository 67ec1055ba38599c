/*
 * Builds the market-depth page's gadget lists and runs its contract drop-down. BuildDepthList
 * fills one language list from the row table of an orientation, then adds five depth rows laid out
 * in code. LoadSettings creates the drop-down once, rebuilds both lists and selects the first
 * contract. PutSelectedContract writes the drop-down's contract into the page's first symbol
 * gadget. On a contract choice or a language switch, data is stopped before that write and started
 * after it, so the restart follows the box. Values of the change field recolour the "Relative"
 * cell before the base page handles them.
 */
#include "fullpage/KvPDAFpgMarketD.h"

#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"

IMPLEMENT_DYNCREATE(CKvPDAFpgMarketD, CKvPDAFullPage)

namespace {

// The field number whose values recolour the "Relative" cell; it is the "L140" field of both row
// tables.
constexpr int kRelativeField = 140;
constexpr int kContractBoxId = 1;

// One drop-down entry: its text in English, traditional and simplified Chinese, and the symbol
// written into the hidden symbol gadget.
struct Contract {
    const wchar_t* english;
    const wchar_t* traditional;
    const wchar_t* simplified;
    const wchar_t* symbol;
};
// The array order is the drop-down order, so a combo box selection index picks its row directly.
constexpr Contract kContracts[4] = {
    {L"HSI Futures Spot Month", L"恆生期指即月", L"恒生期指即月", L".HSINF1"},
    {L"HSI Futures Next Month", L"恆生期指下月", L"恒生期指下月", L".HSINF2"},
    {L"CEI Futures Spot Month", L"國企期指即月", L"国企期指即月", L".HHI"},
    {L"CEI Futures Next Month", L"國企期指下月", L"国企期指下月", L".HHIC2"},
};

// One gadget of rows 1 to 17: 's' static, 'i' value cell; a Chinese
// rectangle of all zeros means the same as the English one.
struct DepthRow {
    char kind;
    RECT english, chinese;
    const wchar_t* captionEnglish;
    const wchar_t* captionChinese;
    COLORREF back;
    int font;
    const wchar_t* fieldEnglish;
    const wchar_t* fieldChinese;
    int align, weight;
    const wchar_t* initial;  // value cells: their first text
};

// kBand backs the trading figures and odd-numbered depth rows, kBand2 the queue header and
// even-numbered depth rows; kLastBack is used only by the "Last" cell.
constexpr COLORREF kBand = 0xFFE3C6, kBand2 = 0xFFCF94, kLastBack = 0xDEFFFF;

// Seventeen gadgets from the top down; for example the English "Vol" value cell is {200, 20, 220,
// 42}, while the Chinese one widens to {200, 20, 230, 42} and the following "Open" caption shifts
// right to match.
constexpr DepthRow kLandscape[17] = {
    {'i', {240, 0, 320, 20}, {}, L"w", L"w", kBand, 20, L"L118", L"L119", 2, 0, L"w"},
    {'s', {0, 20, 40, 42}, {}, L"L.Trade", L"成交價", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {40, 20, 120, 42}, {}, L"Last", L"Last", kLastBack, 23, L"L133", L"L133", 1, 0, L""},
    {'i', {120, 20, 180, 42}, {}, L"Relative", L"Relative", kBand, 20, L"L140", L"L140", 2, 700, L""},
    {'s', {180, 20, 200, 42}, {}, L"Vol", L"量", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {200, 20, 220, 42}, {200, 20, 230, 42}, L"Volume", L"Volume", kBand, 20, L"L190", L"L190", 2, 0, L""},
    {'s', {220, 20, 250, 42}, {230, 20, 260, 42}, L"Open", L"開市", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {250, 20, 320, 42}, {260, 20, 320, 42}, L"Open", L"Open", kBand, 20, L"L154", L"L154", 2, 0, L""},
    {'s', {0, 42, 20, 60}, {0, 42, 35, 60}, L"H/L", L"高低", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {20, 42, 140, 60}, {35, 42, 130, 60}, L"HL", L"HL", kBand, 20, L"L146", L"L146", 2, 700, L""},
    {'s', {140, 42, 160, 60}, {130, 42, 165, 60}, L"OI", L"未平倉", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {160, 42, 220, 60}, {165, 42, 225, 60}, L"OI", L"OI", kBand, 20, L"L155", L"L155", 2, 0, L""},
    {'s', {220, 42, 260, 60}, {225, 42, 260, 60}, L"Tol.Vol", L"總量", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {260, 42, 320, 60}, {}, L"Tol.Vol", L"Tol.Vol", kBand, 20, L"L147", L"L147", 2, 0, L""},
    {'s', {0, 60, 320, 78}, {}, L"", L"", kBand2, 17, nullptr, nullptr, 0, 0, nullptr},
    {'s', {40, 60, 160, 78}, {}, L"Bid Queue", L"買入隊", kBand2, 17, nullptr, nullptr, 0, 0, nullptr},
    {'s', {200, 60, 320, 78}, {}, L"Ask Queue", L"賣出隊", kBand2, 17, nullptr, nullptr, 0, 0, nullptr},
};

// The portrait table puts the L118/L119 cell at the right end of the third row instead of the top
// right corner.
constexpr DepthRow kPortrait[17] = {
    {'s', {0, 20, 40, 48}, {}, L"L.Trade", L"成交價", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {40, 20, 120, 48}, {}, L"Last", L"Last", kLastBack, 23, L"L133", L"L133", 1, 0, L""},
    {'i', {120, 20, 190, 48}, {}, L"Relative", L"Relative", kBand, 20, L"L140", L"L140", 2, 700, L""},
    {'s', {190, 20, 210, 48}, {}, L"Vol", L"量", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {210, 20, 248, 48}, {}, L"Volume", L"Volume", kBand, 20, L"L190", L"L190", 2, 0, L""},
    {'s', {0, 48, 40, 73}, {}, L"Open", L"開市", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {40, 48, 100, 73}, {}, L"Open", L"Open", kBand, 20, L"L154", L"L154", 2, 0, L""},
    {'s', {100, 48, 130, 73}, {}, L"H/L", L"高/低", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {130, 48, 248, 73}, {}, L"HL", L"HL", kBand, 20, L"L146", L"L146", 2, 700, L""},
    {'s', {0, 73, 20, 98}, {0, 73, 30, 98}, L"OI", L"未平", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {20, 73, 80, 98}, {30, 73, 100, 98}, L"OI", L"OI", kBand, 20, L"L155", L"L155", 2, 0, L""},
    {'s', {80, 73, 125, 98}, {100, 73, 130, 98}, L"Cum Vol", L"總量", kBand, 14, nullptr, nullptr, 0, 0, nullptr},
    {'i', {125, 73, 188, 98}, {130, 73, 188, 98}, L"Tol.Vol", L"Tol.Vol", kBand, 20, L"L147", L"L147", 2, 0, L""},
    {'i', {188, 73, 248, 98}, {}, L"水", L"水", kBand, 20, L"L118", L"L119", 2, 0, L"水"},
    {'s', {0, 98, 240, 123}, {}, L"", L"", kBand2, 17, nullptr, nullptr, 0, 0, nullptr},
    {'s', {20, 98, 120, 123}, {}, L"Bid Queue", L"買入隊", kBand2, 17, nullptr, nullptr, 0, 0, nullptr},
    {'s', {140, 98, 240, 123}, {}, L"Ask Queue", L"賣出隊", kBand2, 17, nullptr, nullptr, 0, 0, nullptr},
};

// Marks a row with no Chinese rectangle of its own.
bool IsEmptyRect(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The field of one depth cell: level 1 has its own numbers, levels 2 to 5
// follow 187 + 2n (bid), 188 + 2n (ask), 195 + 2n, 196 + 2n (volumes).
CString DepthField(int level, int column) {
    // Columns are bid, bid volume, ask, ask volume; for example level 3 ask gives 188 + 6 =
    // "L194", and level 1 ask volume gives "L152".
    static const int first[4] = {129, 151, 130, 152};
    static const int base[4] = {187, 195, 188, 196};
    CString f;
    f.Format(L"L%d", level == 1 ? first[column] : base[column] + 2 * level);
    return f;
}

// Fills one language list: the symbol gadget first, then the table rows, then the five depth rows;
// the caller empties the list beforehand.
void BuildDepthList(CKvPDAFpgMarketD* page, CGadgetList* list, bool landscape, bool english) {
    // A zero-size rectangle keeps the symbol gadget out of view; its starting symbol is the first
    // contract's, the same one ContractSymbol(0) gives.
    page->CreateSymbolGadget(list, RECT{0, 0, 0, 0}, L"Symbol", L"", L".HSINF1", 0xFFFFFF, 0x0000FF, 0x0000FF, 15, 0,
                             L"Courier", 0, 0, 1, 1, 0, 0, 0, L"*", L".HSINF1", L"");
    for (const DepthRow& row : landscape ? kLandscape : kPortrait) {
        // Chinese lists take the Chinese rectangle only when the table gives one; otherwise both
        // languages share the English one.
        const RECT r = !english && !IsEmptyRect(row.chinese) ? row.chinese : row.english;
        const wchar_t* caption = english ? row.captionEnglish : row.captionChinese;
        if (row.kind == 's') {
            page->CreateStaticGadget(list, r, caption, caption, caption, row.back, row.back, 0x000000, row.font, 0,
                                     L"Courier", 0);
        } else {
            page->CreateItemGadget(list, r, caption, caption, row.initial, row.back, row.back, 0x000000, row.font, 0,
                                   L"Courier", 0, L"Symbol", english ? row.fieldEnglish : row.fieldChinese,
                                   row.align, 0, row.weight);
        }
    }
    // Seven x edges per orientation bound six cells: bid, "Vol" label, bid volume, ask, "Vol"
    // label, ask volume.
    const int cols[2][7] = {{0, 80, 110, 160, 240, 270, 320}, {0, 60, 90, 120, 180, 210, 240}};
    const int* x = cols[landscape ? 0 : 1];
    const wchar_t* vol = english ? L"Vol" : L"量";
    for (int n = 1; n <= 5; ++n) {
        // Example: in landscape row 5 spans 150 to 168, and in portrait row 5 spans 223 to 248, so
        // the last row ends at the page area's height.
        const int top = landscape ? 78 + 18 * (n - 1) : 123 + 25 * (n - 1);
        const int bottom = top + (landscape ? 18 : 25);
        // Odd rows get kBand and even rows kBand2, giving alternating bands.
        const COLORREF back = n % 2 ? kBand : kBand2;
        CString key;
        // The key is the stem plus the row number, e.g. "bid3" or "avol5"; column picks the field
        // through DepthField.
        auto item = [&](int c, const wchar_t* stem, int column, int align) {
            key.Format(L"%s%d", stem, n);
            page->CreateItemGadget(list, RECT{x[c], top, x[c + 1], bottom}, key, key, L"", back, back, 0x000000, 23, 0,
                                   L"Courier", 0, L"Symbol", DepthField(n, column), align, 0, 0);
        };
        auto label = [&](int c) {
            page->CreateStaticGadget(list, RECT{x[c], top, x[c + 1], bottom}, vol, vol, L"", back, back, 0x000000, 17,
                                     0, L"Courier", 0);
        };
        item(0, L"bid", 0, 1);
        label(1);
        item(2, L"bvol", 1, 2);
        item(3, L"ask", 2, 1);
        label(4);
        item(5, L"avol", 3, 2);
    }
}

}  // namespace

// The drop-down is a child window created in LoadSettings, so it is destroyed only if it was
// created.
CKvPDAFpgMarketD::~CKvPDAFpgMarketD() {
    if (m_contracts.GetSafeHwnd()) m_contracts.DestroyWindow();
}

const wchar_t* CKvPDAFpgMarketD::ContractSymbol(int entry) {
    // Any index outside 0..3, including the -1 of an empty combo box selection, falls back to the
    // first contract.
    return entry >= 0 && entry < 4 ? kContracts[entry].symbol : kContracts[0].symbol;
}

const wchar_t* CKvPDAFpgMarketD::ContractText(int entry, int language) {
    const Contract& c = kContracts[entry >= 0 && entry < 4 ? entry : 0];
    // Language 1 is English, 0 traditional Chinese, and any other value simplified Chinese.
    return language == 1 ? c.english : language == 0 ? c.traditional : c.simplified;
}

long CKvPDAFpgMarketD::RelativeColour(const CString& value) {
    return ChangeSignColour(value, 0x000000, 0x008000, 0x0000FF);
}

void CKvPDAFpgMarketD::BuildLandscapeLayout(int, int) {
    BuildDepthList(this, &m_english, true, true);
    BuildDepthList(this, &m_chinese, true, false);
}

void CKvPDAFpgMarketD::BuildPortraitLayout(int, int) {
    BuildDepthList(this, &m_english, false, true);
    BuildDepthList(this, &m_chinese, false, false);
}

void CKvPDAFpgMarketD::BuildLayout(bool landscape) {
    // All three extents come from the orientation; the width and height passed to the build
    // methods go unused.
    m_extent = m_extentEnglish = m_extentChinese = OrientationExtent(landscape);
    if (landscape)
        BuildLandscapeLayout(320, 168);
    else
        BuildPortraitLayout(240, 248);
    m_flags = m_flagsEnglish = m_flagsChinese = 0;
    // Picks the English or Chinese list as active after both are built.
    ChooseActiveByLanguage();
}

void CKvPDAFpgMarketD::FillContracts() {
    if (!m_contracts.GetSafeHwnd()) return;
    const int language = Language();
    for (int i = 0; i < 4; ++i) m_contracts.AddString(ContractText(i, language));
}

int CKvPDAFpgMarketD::LoadSettings(CString) {
    m_crBack = m_crBackEnglish = m_crBackChinese = 0xFFEFDE;
    m_pageName = L"MarketD.fpg";
    m_fileValues[0] = m_fileValues[1] = 0;
    // The box needs the page's window as parent, and the check on its own window stops a second
    // LoadSettings from creating it again.
    if (GetSafeHwnd() && !m_contracts.GetSafeHwnd()) {
        RECT r{0, 0, ScaleX(240), ScaleY(120)};
        m_contracts.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, r, this, kContractBoxId);
        FillContracts();
        m_contracts.SetCurSel(0);
    }
    // Both lists are emptied before building, otherwise a repeated LoadSettings would add a second
    // set of gadgets.
    DeleteGadgets(m_english);
    DeleteGadgets(m_chinese);
    BuildLayout(IsLandscapeArea());
    m_fileValues[2] = m_fileValues[3] = 1;
    ApplyScrollSizes();
    return 1;
}

void CKvPDAFpgMarketD::PutSelectedContract() {
    CGadgetSymbolObj* g = FirstSymbolGadget();
    if (!g) return;
    // Without a drop-down window the first contract is used.
    const int sel = m_contracts.GetSafeHwnd() ? m_contracts.GetCurSel() : 0;
    const CString symbol = ContractSymbol(sel);
    g->SetText(symbol);
    g->m_symbol = symbol;
}

void CKvPDAFpgMarketD::OnContractSelChange() {
    StopData();
    PutSelectedContract();
    StartData();
}

BOOL CKvPDAFpgMarketD::OnCommand(WPARAM wp, LPARAM lp) {
    // Only a selection change from the drop-down is handled here; every other command goes to the
    // base page.
    if (m_contracts.GetSafeHwnd() && lp == reinterpret_cast<LPARAM>(m_contracts.GetSafeHwnd()) &&
        HIWORD(wp) == CBN_SELCHANGE) {
        OnContractSelChange();
        return TRUE;
    }
    return CKvPDAFullPage::OnCommand(wp, lp);
}

void CKvPDAFpgMarketD::UpdateCommandBar() {
    const bool online = IsOnline();
    // Data is stopped only when the page is visible and online, and restarted below under the same
    // conditions.
    if (m_bVisible && online) StopData();
    if (m_contracts.GetSafeHwnd()) {
        const int sel = m_contracts.GetCurSel();
        // The box always holds exactly four entries, so deleting index 0 four times empties it
        // before refilling in the new language, and the old selection index is restored.
        for (int i = 0; i < 4; ++i) m_contracts.DeleteString(0);
        FillContracts();
        m_contracts.SetCurSel(sel);
    }
    // The old active list's symbol edits are hidden before the language picks a new active list,
    // then shown on the new one after it receives the selected contract.
    ShowSymbolEdits(m_pActive, false);
    ChooseActiveByLanguage();
    PutSelectedContract();
    ShowSymbolEdits(m_pActive, true);
    if (m_bVisible) {
        if (online) StartData();
        if (GetSafeHwnd()) Invalidate();
    }
}

void CKvPDAFpgMarketD::OnLayoutChanged(int, int, int, int) {
    const bool landscape = GetLandscape() != 0;
    // Rebuilds both lists for the orientation GetLandscape reports.
    RebuildKeepingSymbols(this, [this, landscape] { BuildLayout(landscape); });
}

int CKvPDAFpgMarketD::OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                                 const CString& given) {
    CString value = given;
    // A colour of -1 leaves the cell as it is; otherwise every "Relative" gadget of the active
    // list gets it before the base page handles the value.
    if (field == kRelativeField && m_pActive) {
        const long colour = RelativeColour(value);
        if (colour >= 0)
            for (CGadgetObj* g : *m_pActive)
                if (g->m_key == L"Relative") g->m_crText = static_cast<COLORREF>(colour);
    }
    return CKvPDAFullPage::OnFieldValue(row, column, symbol, field, change, value);
}
