/*
 * Gives every page operation an empty body, returning 0 where a value is returned. Also supplies
 * the standard show and hide bodies and sends a grid's width-drag notification on to
 * OnColumnWidthDragged.
 */
#include "pages/KvPDAPage.h"

#include "pages/KVGrid.h"
#include "pages/PageHost.h"

IMPLEMENT_DYNCREATE(CKvPDAPage, CScrollView)

CKvPDAPage::CKvPDAPage() = default;
CKvPDAPage::~CKvPDAPage() = default;

int CKvPDAPage::IsAppConnected() {
    PageHost* host = PageHost::Get();
    // 0 when there is no host.
    return host ? host->IsConnected() : 0;
}

void CKvPDAPage::OnInitialUpdate() {
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(100, 100));
}

void CKvPDAPage::OnDraw(CDC*) {}

BOOL CKvPDAPage::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    // The width-drag notification is handled here with a result of 0 and never reaches
    // CScrollView.
    if (hdr && hdr->code == GN_WIDTHDRAGGED) {
        OnColumnWidthDragged();
        if (result) *result = 0;
        return TRUE;
    }
    return CScrollView::OnNotify(wp, lp, result);
}

int CKvPDAPage::OnSymbolReply(int, int) { return 0; }
int CKvPDAPage::OnFieldUpdate(int, int, CString, WORD, int, CString) { return 0; }
int CKvPDAPage::OnSeriesData(int, int, int, void*) { return 0; }
void CKvPDAPage::StartData() {}
void CKvPDAPage::StopData() {}
void CKvPDAPage::OnPoll() {}
void CKvPDAPage::OnSecondTick() {}
void CKvPDAPage::OnMinuteTick() {}
void CKvPDAPage::RestartData() {}
void CKvPDAPage::ReleaseData() {}
void CKvPDAPage::ShowPage() {}
void CKvPDAPage::HidePage() {}
void CKvPDAPage::UpdateCommandBar() {}
int CKvPDAPage::LoadSettings(CString) { return 0; }
void CKvPDAPage::SetSymbol(CString) {}
void CKvPDAPage::OnLayoutChanged(int, int, int, int) {}

void CKvPDAPage::StandardShowPage() {
    ShowWindowOnly();
    // The visible flag is set even offline; data start only when connected.
    if (IsAppConnected()) StartData();
}

void CKvPDAPage::StandardHidePage() {
    HideWindowOnly();
    if (IsAppConnected()) StopData();
}

void CKvPDAPage::ShowWindowOnly() {
    if (GetSafeHwnd()) ShowWindow(SW_SHOWNORMAL);
    m_bVisible = 1;
}

void CKvPDAPage::HideWindowOnly() {
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    m_bVisible = 0;
}
