// The main loop (the frame's 80 ms tick, the per-second and per-minute
// work) and the connection control: connect, logon success, disconnect,
// the lost-connection watch and automatic reconnection.
#include "app/KVPDAApp.h"

#include "app/KVPDAView.h"
#include "chart/ChartDataManager.h"
#include "net/LogonSession.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "pages/KvPDAPage.h"
#include "pages/NewsStory.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/WindowManager.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"

#include <vector>

namespace {

// Marks a tick on the stack for as long as it runs.
struct TickDepth {
    explicit TickDepth(int& d) : depth(d) { ++depth; }
    ~TickDepth() { --depth; }
    int& depth;
};

std::vector<CKvPDAPage*> PagesOf(const CList<CPageEntry*, CPageEntry*>& list) {
    std::vector<CKvPDAPage*> pages;
    pages.reserve(static_cast<std::size_t>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos;) pages.push_back(list.GetNext(pos)->m_pPage);
    return pages;
}

}  // namespace

void CKVPDAApp::OnTick() {
    // Nothing before start-up has finished, and nothing inside a modal loop
    // that this very tick opened (a message box, a story dialog): the outer
    // tick is still inside the session or a store, which must not be
    // polled again or deleted under it.
    if (!m_bStarted || m_nTickDepth > 0) return;
    TickDepth depth(m_nTickDepth);

    // A disconnect asked for while a call on the session was running.
    if (m_bDisconnectPending && !m_stack.IsBusy()) {
        m_bDisconnectPending = false;
        Disconnect();
    }

    // 1.
    m_stack.Flush();

    // 2. A logon in progress: only the logon machine runs.
    if (m_pLogon) {
        int state = m_pLogon->Poll();
        if (state == CLogonSession::STATE_READY && m_pLogon) {
            delete m_pLogon;
            m_pLogon = nullptr;
            InvalidateStatusIcon();
        }
        return;
    }

    // 3.1 The session: waiting downloads and every complete reply.
    m_stack.Poll();

    // 3.2 The stores and the connection watch.
    if (m_bConnected) {
        if (m_pSecurityStore) m_pSecurityStore->Resubscribe();
        if (m_pRealTimeStore) m_pRealTimeStore->OnTick();
        if (m_pChartData) m_pChartData->OnTick();
        CSession* session = GetSession();
        bool lost = !m_stack.IsConnected() || (session && session->IsWatchExpired());
        if (lost) OnConnectionLost();
    }

    // 3.3 Every open page's per-tick operation.
    for (CKvPDAPage* page : PagesOf(m_pageList))
        if (FindPageEntry(page)) page->OnPoll();

    // 3.4 The status text scrolls in from the right.
    if (!m_statusText.IsEmpty()) m_statusText.Delete(0, m_statusText.GetLength() > 100 ? 2 : 1);
}

void CKVPDAApp::OnConnectionLost() {
    // Reported once per connection; the connected flag stays up until the
    // teardown, so every page still releases its data as while connected
    // and starts it again after the next logon.
    if (m_bLossReported) return;
    m_bLossReported = true;
    SetStatusText(m_settings.m_nLanguage == 1 ? CString(L"The Connection lost") : CString(L"連線中斷"));
    if (m_settings.m_nBrokenAlert)
        ShowMessage(Lang(L"The Connection lost", L"連線中斷", L"连线中断"));
    if (m_bAutoReconnect == 1) {
        Disconnect();
        OnStart();
    } else {
        if (CSession* session = GetSession()) session->StopWatch();
        Disconnect();
    }
}

void CKVPDAApp::OnSecondTick() {
    if (!m_bStarted) return;
    // 1.
    if (m_pMainView && m_pMainView->GetSafeHwnd()) m_pMainView->InvalidateRect(nullptr, FALSE);

    RECT area;
    GetPageRect(area);
    if (m_pCurrentPage) {
        // 3. The screen turned: every page moves and lays itself out again.
        int cx = GetSystemMetrics(SM_CXSCREEN);
        int cy = GetSystemMetrics(SM_CYSCREEN);
        int landscape = cx > cy ? 1 : 0;
        if (m_pCurrentPage->GetLandscape() != landscape) {
            std::vector<CKvPDAPage*> pages;
            pages.push_back(m_pCurrentPage);
            for (CKvPDAPage* p : PagesOf(m_pageList))
                if (p != m_pCurrentPage) pages.push_back(p);
            for (CKvPDAPage* p : pages) {
                if (p->GetSafeHwnd()) p->MoveWindow(&area, TRUE);
                p->SetLandscape(landscape);
                p->OnLayoutChanged(area.left, area.top, area.right, area.bottom);
            }
        }
        // 4. The view changed size: the current page follows.
        if (m_pMainView && m_pMainView->GetSafeHwnd()) {
            RECT client;
            m_pMainView->GetClientRect(&client);
            if (!EqualRect(&client, &m_lastViewRect)) {
                m_lastViewRect = client;
                if (m_pCurrentPage->GetSafeHwnd()) m_pCurrentPage->MoveWindow(&area, TRUE);
            }
        }
    }
    // 5.
    for (CKvPDAPage* page : PagesOf(m_pageList))
        if (FindPageEntry(page)) page->OnSecondTick();
    // A settings file that somebody else changed, or that is not its page's
    // own, is kept by a copy once the user changed the page, while the
    // status line can still say where.
    CSettingsFileGuard::PollAll();
    // 6.
    RotateTicker();
}

void CKVPDAApp::OnMinuteTick() {
    if (!m_bStarted) return;
    if (m_pChartData) m_pChartData->OnMinuteTick();
    for (CKvPDAPage* page : PagesOf(m_pageList))
        if (FindPageEntry(page)) page->OnMinuteTick();
}

void CKVPDAApp::OnStart() {
    // 1. Connected: this is the Disconnect command.
    if (m_bConnected) {
        if (CSession* session = GetSession()) session->StopWatch();
        Disconnect();
        return;
    }
    // 2.
    if (m_settings.m_strPassword.IsEmpty()) return;
    // 3.
    m_bAutoReconnect = 1;
    m_bLossReported = false;
    SetStatusText(L"Start");
    if (m_pLogon) {
        if (COXLSockPort* port = GetSockPort()) port->Close();
        delete m_pLogon;
        m_pLogon = nullptr;
    }
    m_pLogon = new CLogonSession(1, this);
    m_pLogon->ChangeState(CLogonSession::STATE_INITIALISING);
    InvalidateStatusIcon();
}

void CKVPDAApp::OnLogonSuccess() {
    // 1.
    m_bConnected = 1;
    m_bLossReported = false;
    InvalidateStatusIcon();
    // 2.
    SetConnectMenuText();
    // 3. The alert page, then the current page (once, when it is the same).
    if (m_pAlertPage) m_pAlertPage->RestartData();
    if (m_pCurrentPage && m_pCurrentPage != m_pAlertPage) m_pCurrentPage->RestartData();
    // 4. A fresh ticker (the old one stops first, dropping its watchers).
    DestroyTicker();
    CreateTicker();
}

void CKVPDAApp::Disconnect() {
    // A call on the session is running (a reply's handler opened a dialog
    // whose loop let a command through): the objects it is inside must not
    // go; the next outermost tick does the disconnect.
    if (m_stack.IsBusy()) {
        m_bDisconnectPending = true;
        if (CSession* session = GetSession()) session->RequestStop();
        return;
    }
    // 1.
    InvalidateStatusIcon();
    // 2. Pages release their data while the stores still exist and the
    // application still counts as connected.
    for (CKvPDAPage* page : PagesOf(m_pageList))
        if (page->GetSafeHwnd()) page->ReleaseData();
    // 3. Open downloads close with the session (below).
    // 4. A story of this session does not stay open after it.
    NewsStory::CloseAll();
    DestroyTicker();
    // 5. Stores, then session, codec, framer and port.
    DeleteStores();
    m_stack.Teardown();
    // 6.
    m_bConnected = 0;
    // 7.
    SetConnectMenuText();
}

void CKVPDAApp::InvalidateStatusIcon() {
    if (!m_pMainView || !m_pMainView->GetSafeHwnd()) return;
    RECT client;
    m_pMainView->GetClientRect(&client);
    // The icon square is 20 logical pixels, scaled like everything drawn.
    RECT icon{client.right - ScaleX(20), client.bottom - ScaleY(20), client.right, client.bottom};
    m_pMainView->InvalidateRect(&icon, TRUE);
}

LONGLONG CKVPDAApp::AddClockOffset(LONGLONG t) const {
    if (m_clockA == m_clockB) return t;
    return t + (m_clockB - m_clockA);
}

LONGLONG CKVPDAApp::SubtractClockOffset(LONGLONG t) const {
    if (m_clockA == m_clockB) return t;
    return t - (m_clockB - m_clockA);
}

bool CKVPDAApp::IsConnectionWatchOn() const {
    CSession* session = GetSession();
    return session && session->IsWatchActive();
}
