/*
 * Runs the application. The constructor makes the object the one global app. AfxWinMain runs
 * InitApplication, InitInstance, Run and ExitInstance in that order and closes all documents at
 * the end. Run pumps the window layer, calls OnIdle when nothing was done and then waits until the
 * next due time, the run deadline or an input event. It stops on a quit request, a passed
 * deadline, or a manual clock with nothing left to do. The profile calls pass straight to the
 * global registry functions.
 */
#include "platform/ui/WinApp.h"

#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/Backend.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return nullptr; }
HINSTANCE AfxGetResourceHandle() { return nullptr; }

CWinApp::CWinApp(LPCTSTR appName) {
    m_strAppName = appName ? appName : L"KVPDA";
    // m_pszAppName points into m_strAppName's buffer, so it stays valid only while that string is
    // unchanged.
    m_pszAppName = m_strAppName.GetString();
    // The most recently constructed app replaces any earlier one as the global.
    g_app = this;
}

CWinApp::~CWinApp() {
    CloseAllDocuments(TRUE);
    m_templates.clear();
    if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return wm::QuitCode(); }

BOOL CWinApp::OnIdle(LONG count) {
    // The first idle call lets the main window bring its bars up to date.
    if (count == 0 && m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

void CWinApp::AddDocTemplate(CDocTemplate* tmpl) {
    if (tmpl) m_templates.emplace_back(tmpl);
}

// The command line is not read, so every start asks for a new document.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) { info.m_nShellCommand = CCommandLineInfo::FileNew; }

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    if (info.m_nShellCommand == CCommandLineInfo::FileNothing) return TRUE;
    OnFileNew();
    return m_pMainWnd != nullptr;
}

void CWinApp::OnFileNew() {
    if (CDocTemplate* t = GetFirstDocTemplate()) t->OpenDocumentFile(nullptr);
}

void CWinApp::CloseAllDocuments(BOOL endSession) {
    for (auto& t : m_templates) t->CloseAllDocuments(endSession);
}

void CWinApp::SetRegistryKey(LPCTSTR key) { SetProfileAppKey(key); }
CString CWinApp::GetProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR d) { return ::GetProfileString(s, e, d); }
UINT CWinApp::GetProfileInt(LPCTSTR s, LPCTSTR e, int d) { return ::GetProfileInt(s, e, d); }
BOOL CWinApp::WriteProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR v) { return ::WriteProfileString(s, e, v); }
BOOL CWinApp::WriteProfileInt(LPCTSTR s, LPCTSTR e, int v) { return ::WriteProfileInt(s, e, v); }

int CWinApp::GetModalDepth() { return wm::ModalDepth(); }
int CWinApp::GetDispatchDepth() { return wm::DispatchDepth(); }

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* info) {
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, info);
}

namespace {

// Sets the run's deadline from KVPDA_RUN_SECONDS, counted from now, unless
// one is set already.
void StartRunDeadline() {
    // A deadline already set wins. AfxWinMain calls this first, so the call from Run then leaves
    // that deadline in place.
    if (wm::RunDeadline() >= 0) return;
    const char* runEnv = std::getenv("KVPDA_RUN_SECONDS");
    if (!runEnv || !*runEnv) return;
    char* end = nullptr;
    double secs = std::strtod(runEnv, &end);
    // Rejects text that does not parse, negative values, NaN (which fails secs >= 0) and values
    // above 1e9. Example: "2.5" gives a deadline 2500 ms from now.
    if (end == runEnv || !(secs >= 0) || secs > 1e9) return;
    wm::SetRunDeadline(ProgramClock::MonotonicMs() + static_cast<std::int64_t>(secs * 1000.0));
}

}  // namespace

int CWinApp::Run() {
    StartRunDeadline();
    const std::int64_t deadline = wm::RunDeadline();
    bool headless = Backend::Get().IsHeadless();
    LONG idleCount = 0;
    for (;;) {
        // A deadline that passed before the loop (a box held start-up) ends
        // it after one pass.
        bool did = wm::PumpOnce();
        if (wm::QuitRequested()) break;
        if (wm::RunDeadlinePassed()) break;
        if (did) {
            idleCount = 0;
            continue;
        }
        // TRUE from OnIdle asks for another idle call before any wait.
        if (OnIdle(idleCount++)) continue;
        std::int64_t wait = wm::NextDueIn();
        if (deadline >= 0) {
            std::int64_t left = deadline - ProgramClock::MonotonicMs();
            // The wait is the sooner of the next due time and the time left to the deadline.
            // Example: a timer due in 200 with 80 ms left gives 80.
            wait = wait < 0 ? left : std::min(wait, left);
        }
        if (ProgramClock::IsManual()) {
            // With a manual clock, the clock jumps straight to the next due time, at least 1 ms so
            // it always moves.
            if (wait < 0) break;  // nothing will ever happen
            ProgramClock::Advance(std::max<std::int64_t>(wait, 1));
        } else if (headless) {
            InputEvent ev;
            // The wait is clamped to 1..50 ms, and 50 is used when nothing is due. Example: 0
            // gives 1, and 500 gives 50.
            int ms = static_cast<int>(std::clamp<std::int64_t>(wait < 0 ? 50 : wait, 1, 50));
            if (Backend::Get().WaitEvent(ev, ms)) wm::FeedEvent(ev);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else {
            InputEvent ev;
            int ms = static_cast<int>(std::clamp<std::int64_t>(wait < 0 ? 50 : wait, 1, 50));
            if (Backend::Get().WaitEvent(ev, ms)) wm::FeedEvent(ev);
        }
    }
    // A final paint and present, so a screenshot taken next shows the last state.
    wm::PaintAll();
    wm::Present();
    if (const char* shot = std::getenv("KVPDA_SCREENSHOT"); shot && *shot) SaveScreenPng(shot);
    return wm::QuitCode();
}

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->m_argc = argc;
    app->m_argv = argv;
    // The run's time counts from here, so a box that start-up raises ends
    // with it too.
    StartRunDeadline();
    int code = 0;
    if (!app->InitApplication() || !app->InitInstance()) {
        code = app->ExitInstance();
        // A failed start never returns 0, even when ExitInstance does.
        if (code == 0) code = 1;
    } else {
        app->Run();
        code = app->ExitInstance();
    }
    app->CloseAllDocuments(TRUE);
    return code;
}
