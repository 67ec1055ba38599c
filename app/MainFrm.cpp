#include "app/MainFrm.h"

#include "app/KVPDAApp.h"
#include "platform/ui/ScreenScale.h"
#include "platform/Time.h"
#include "platform/ui/CommandBar.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

std::int64_t NowSeconds() { return CTime::GetCurrentTime().GetTime(); }
std::int64_t LocalMinuteIndex() {
    std::int64_t ms = ProgramClock::NowLocalMs();
    return ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
}

}  // namespace

CMainFrame::CMainFrame() {
    m_nextSecond = NowSeconds() + 1;
    m_lastMinuteIndex = LocalMinuteIndex();
    m_lastMinute = static_cast<int>(((m_lastMinuteIndex % 60) + 60) % 60);
    m_lastSecondMono = m_lastMinuteMono = ProgramClock::MonotonicMs();
}

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    // 1.
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    // 2.
    int dpi = GetScreenCaps(LOGPIXELSX);
    theApp.m_logPixelsX = dpi;
    // 3. The command bar along the bottom with the page buttons.
    m_pCommandBar = std::make_unique<CCommandBar>();
    if (!m_pCommandBar->Create(this, AFX_IDW_TOOLBAR, 0x2800) || !m_pCommandBar->LoadToolBar(ToolbarResourceFor(dpi))) {
        m_pCommandBar.reset();
        return -1;
    }
    m_pCommandBar->SetBarStyle(m_pCommandBar->GetBarStyle() | CBRS_SIZE_FIXED);
    RecalcLayout();
    // 4. The first tick runs the per-second work at once.
    m_nextSecond = NowSeconds();
    // 5.
    SetTimer(1, 80);
    return 0;
}

void CMainFrame::OnTimer(UINT_PTR id) {
    if (id != 1) {
        CFrameWnd::OnTimer(id);
        return;
    }
    // 1.
    theApp.OnTick();

    // 2. Once a second. A clock set back would leave m_nextSecond in the
    // future for as long as it went back: the monotonic side keeps the
    // beat then.
    std::int64_t now = NowSeconds();
    std::int64_t mono = ProgramClock::MonotonicMs();
    bool secondDue = now >= m_nextSecond || (now + 1 < m_nextSecond && mono - m_lastSecondMono >= 1000);
    if (secondDue) {
        m_lastSecondMono = mono;
        theApp.OnSecondTick();
        m_nextSecond = now + 1;
    }

    // 3. Once a local-time minute: when it is later than the last one
    // handled (minutes since 1970, so skipped minutes and the hour's wrap
    // both count). After the clock went back the work waits for the minute
    // to pass the last one handled, but never longer than one minute of
    // elapsed time.
    std::int64_t index = LocalMinuteIndex();
    bool minuteDue = m_lastMinute < 0 || index > m_lastMinuteIndex ||
                     (index < m_lastMinuteIndex && mono - m_lastMinuteMono >= 60000);
    if (minuteDue) {
        m_lastMinuteIndex = index;
        m_lastMinute = static_cast<int>(((index % 60) + 60) % 60);
        m_lastMinuteMono = mono;
        theApp.OnMinuteTick();
    }
    // 4.
    CFrameWnd::OnTimer(id);
}

BOOL CMainFrame::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    if (id >= 1000 && id <= 1300) {
        OnPageCommand(id);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wp, lp);
}

void CMainFrame::OnPageCommand(UINT id) {
    if (id >= 1000 && id < theApp.m_nextMenuId) theApp.OpenPageByMenuId(id);
}
