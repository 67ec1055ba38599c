/*
 * Implements the chart page's three helper windows, each passing one user action to its owner page
 * through a stored pointer. The detail window paints by handing its client rectangle to the page.
 * The history list reports a double-click pick, then hides. The symbol edit raises the input panel
 * on a tap; on Enter it selects its text, tells the page and lowers the panel.
 */
#include "chart/ChartControls.h"

#include "chart/KvPDAChartPage.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNCREATE(CChartDetailWnd, CWnd)

CChartDetailWnd::~CChartDetailWnd() {
    // Cleared before the window is destroyed, so no message handled during destruction reaches the
    // page.
    m_pPage = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

void CChartDetailWnd::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    if (m_pPage) m_pPage->DrawDetail(&dc, r);
}

CChartHistoryList::~CChartHistoryList() {
    m_pPage = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

void CChartHistoryList::OnLButtonDblClk(UINT flags, CPoint pt) {
    CListBox::OnLButtonDblClk(flags, pt);
    if (m_pPage) m_pPage->OnHistoryPick();
    ShowWindow(SW_HIDE);
}

CChartSymbolEdit::~CChartSymbolEdit() {
    m_pPage = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CChartSymbolEdit::CreateFor(CKvPDAChartPage* page, DWORD style, const RECT& rect, UINT id) {
    m_pPage = page;
    return Create(style, rect, page, id);
}

void CChartSymbolEdit::OnLButtonDown(UINT flags, CPoint pt) {
    SHSipPreference(GetSafeHwnd(), SIP_UP);
    CEdit::OnLButtonDown(flags, pt);
}

void CChartSymbolEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    CEdit::OnChar(ch, repeat, flags);
    // 13 is the Enter character; any other key only edits the text.
    if (ch != 13 || !m_pPage) return;
    SetSel(0, -1);
    m_pPage->OnSymbolEnter();
    SHSipPreference(GetSafeHwnd(), SIP_DOWN);
}
