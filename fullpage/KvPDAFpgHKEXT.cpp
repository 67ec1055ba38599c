/*
 * Builds a count page of three gadget lists, one per period, that share one layout: a symbol box,
 * a total row and twenty numbered rows. Every item in a list reads the same byte span of a record
 * text, and the span differs from list to list. A drop-down of the three period titles picks the
 * active list. Changing it moves the typed symbols across, swaps which edit boxes show and
 * restarts data while the page is visible. The drop-down is created only once LoadSettings runs
 * with a window, and each call rebuilds all three lists.
 */
#include "fullpage/KvPDAFpgHKEXT.h"

#include "pages/PageHost.h"
#include "platform/ui/ScreenScale.h"
#include "store/SecurityStore.h"

IMPLEMENT_DYNCREATE(CKvPDAFpgHKEXT, CKvPDAFullPage)

namespace {

// OnCommand matches the drop-down's notifications by window handle, not by this id.
constexpr int kPeriodBoxId = 1;

// One drop-down entry: its titles in the two Chinese scripts and the first and last byte passed to
// SetByteSpan for every item of that period's list.
struct Period {
    const wchar_t* traditional;
    const wchar_t* simplified;
    DWORD first, last;  // the byte span of the count in a record text
};
// The index order here is the drop-down order, and it matches m_today, m_fiveDay and m_twentyDay
// in LoadSettings and OnPeriodSelChange.
constexpr Period kPeriods[3] = {
    {L"當日總次數", L"当日总次数", 0, 26},
    {L"五日總次數", L"五日总次数", 27, 52},
    {L"二十日總次數", L"二十日总次数", 53, 77},
};

constexpr COLORREF kRowBack = 0xFFE3C6, kRowBack2 = 0xFFEFDE, kHeadBack = 0xDEFFFF;

}  // namespace

const wchar_t* CKvPDAFpgHKEXT::PeriodTitle(int entry, int language) {
    // An entry outside 0 to 2 falls back to entry 0.
    const Period& p = kPeriods[entry >= 0 && entry < 3 ? entry : 0];
    return language == 2 ? p.simplified : p.traditional;
}

// Symbols are saved before anything is torn down. The listener and watches are dropped before the
// three lists are deleted, so none outlives them.
CKvPDAFpgHKEXT::~CKvPDAFpgHKEXT() {
    SaveSymbols();
    if (IsOnline()) {
        if (CSecurityStore* s = PageHost::Get()->GetSecurityStore()) s->CancelListener(m_pListener.get());
        UnwatchAll();
    }
    DeleteGadgets(m_today);
    DeleteGadgets(m_fiveDay);
    DeleteGadgets(m_twentyDay);
    if (m_period.GetSafeHwnd()) m_period.DestroyWindow();
}

void CKvPDAFpgHKEXT::BuildCountList(CGadgetList* list, DWORD spanFirst, DWORD spanLast) {
    CreateSymbolGadget(list, RECT{0, 0, 40, 20}, L"Symbol", L"", L"5", 0xFFFFFF, 0x0000FF, 0x0000FF, 15, 0, L"Courier",
                       0, 0, 1, 0, 0, 0, 0, L"H*.", L"H5.", L"");
    // The total row is keyed "0" and reads field "+0"; like every row, it keeps only the period's
    // byte span.
    CreateItemGadget(list, RECT{0, 20, 320, 40}, L"0", L"0", L"", kRowBack, kRowBack, 0x000000, 20, 0, L"Courier", 0,
                     L"Symbol", L"+0", ALIGN_LEFT, 0, 0)
        ->SetByteSpan(spanFirst, spanLast);
    const struct {
        RECT r;
        const wchar_t* text;
    } heads[4] = {{{0, 40, 50, 60}, L"代號"}, {{50, 40, 110, 60}, L"名稱"}, {{110, 40, 150, 60}, L"入"},
                  {{150, 40, 190, 60}, L"出"}};
    for (const auto& h : heads)
        CreateStaticGadget(list, h.r, h.text, h.text, h.text, kHeadBack, kHeadBack, 0x000000, 20, 0, L"Courier", 0);
    // Row i sits at y = 40 + 20·i, so row 1 spans 60–80 and row 20 spans 440–460, the bottom of
    // the 460-unit extent set in LoadSettings.
    for (int i = 1; i <= 20; ++i) {
        CString key, code;
        key.Format(L"%d", i);
        code.Format(L"+%d", i);
        // Rows 1–5 and 11–15 take kRowBack, and rows 6–10 and 16–20 take kRowBack2, giving bands
        // of five.
        const COLORREF back = (i <= 5 || (i >= 11 && i <= 15)) ? kRowBack : kRowBack2;
        CreateItemGadget(list, RECT{0, 40 + 20 * i, 320, 60 + 20 * i}, key, key, L"", back, kRowBack, 0x000000, 20, 0,
                         L"Courier", 0, L"Symbol", code, ALIGN_LEFT, 0, 0)
            ->SetByteSpan(spanFirst, spanLast);
    }
}

void CKvPDAFpgHKEXT::FillTitles() {
    // Appends without clearing, so callers start from a new box or delete the old titles first.
    if (!m_period.GetSafeHwnd()) return;
    const int language = Language();
    for (int i = 0; i < 3; ++i) m_period.AddString(PeriodTitle(i, language));
}

// The name passed in is not used. A later call leaves the drop-down's selection as it stands while
// m_today becomes active again.
int CKvPDAFpgHKEXT::LoadSettings(CString) {
    m_pageName = L"HKEXT.fpg";
    m_crBack = m_crBackEnglish = m_crBackChinese = 0xFFEFDE;
    if (GetSafeHwnd() && !m_period.GetSafeHwnd()) {
        RECT r{ScaleX(40), ScaleY(0), ScaleX(220), ScaleY(120)};
        m_period.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, r, this, kPeriodBoxId);
        FillTitles();
        m_period.SetCurSel(0);
    }
    // Old gadgets are deleted before the rebuild, so a repeated call does not stack a second
    // layout.
    DeleteGadgets(m_today);
    DeleteGadgets(m_fiveDay);
    DeleteGadgets(m_twentyDay);
    BuildCountList(&m_today, kPeriods[0].first, kPeriods[0].last);
    BuildCountList(&m_fiveDay, kPeriods[1].first, kPeriods[1].last);
    BuildCountList(&m_twentyDay, kPeriods[2].first, kPeriods[2].last);
    // Only the shown list's box is visible.
    ShowSymbolEdits(&m_fiveDay, false);
    ShowSymbolEdits(&m_twentyDay, false);
    m_extent = m_extentEnglish = m_extentChinese = CSize(ScaleX(225), ScaleY(460));
    m_pActive = &m_today;
    ApplyScrollSizes();
    // LoadSymbols needs an active list, so it runs after m_pActive is set.
    LoadSymbols();
    return 1;
}

// A selection other than 0 to 2 leaves the active list unchanged, and the copy then goes from that
// list to itself.
void CKvPDAFpgHKEXT::OnPeriodSelChange() {
    if (m_bVisible) StopData();
    ShowSymbolEdits(m_pActive, false);
    CGadgetList* old = m_pActive;
    const int sel = m_period.GetSafeHwnd() ? m_period.GetCurSel() : -1;
    if (sel == 0) m_pActive = &m_today;
    else if (sel == 1) m_pActive = &m_fiveDay;
    else if (sel == 2) m_pActive = &m_twentyDay;
    CopyGadgetSymbols(old, m_pActive);
    ShowSymbolEdits(m_pActive, true);
    if (m_bVisible) StartData();
    if (GetSafeHwnd()) Invalidate();
}

BOOL CKvPDAFpgHKEXT::OnCommand(WPARAM wp, LPARAM lp) {
    if (m_period.GetSafeHwnd() && lp == reinterpret_cast<LPARAM>(m_period.GetSafeHwnd()) &&
        HIWORD(wp) == CBN_SELCHANGE) {
        OnPeriodSelChange();
        return TRUE;
    }
    return CKvPDAFullPage::OnCommand(wp, lp);
}

// Data is stopped and restarted only for a page that is both visible and online.
void CKvPDAFpgHKEXT::UpdateCommandBar() {
    const bool online = IsOnline();
    if (m_bVisible && online) StopData();
    if (m_period.GetSafeHwnd()) {
        const int sel = m_period.GetCurSel();
        // Removes the three titles FillTitles added by always deleting index 0 as the rest move
        // up.
        for (int i = 0; i < 3; ++i) m_period.DeleteString(0);
        FillTitles();
        m_period.SetCurSel(sel);
    }
    if (m_bVisible) {
        if (online) StartData();
        if (GetSafeHwnd()) Invalidate();
    }
}

void CKvPDAFpgHKEXT::OnLButtonDblClk(UINT, CPoint) { OpenChartsOfSymbols(false); }
