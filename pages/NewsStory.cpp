/*
 * Opens the story dialog for a text from the message queue, not from the caller. Show keeps only
 * the newest text and caption, then posts WM_SHOW_STORY to a hidden popup window that is created
 * on first need. That window's handler runs RunWaiting, which shows one modal dialog at a time and
 * keeps going while a text waits. The file also holds the headline list's double-click handler.
 */
#include "pages/NewsStory.h"

#include "pages/NewsBodyDlg.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/Wnd.h"

#include <optional>

namespace {

// A private message in the WM_APP range, so it cannot clash with system or control messages.
constexpr UINT WM_SHOW_STORY = WM_APP + 0x51;

// A hidden window that takes the posted request; it goes when the window
// layer destroys every window (tests) and is made again on the next text.
class CStoryPoster : public CWnd {
public:
    BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    void PostNcDestroy() override;
};

CStoryPoster* g_poster = nullptr;
// Points at a dialog on RunWaiting's stack, and only while its DoModal runs.
CNewsBodyDlg* g_open = nullptr;
std::optional<CString> g_waiting;
CString g_waitingCaption;

void RunWaiting() {
    // The open dialog takes the waiting text when it closes.
    if (g_open) return;
    // The waiting text is cleared before DoModal, so a Show during the dialog sets it again and
    // the loop shows that text once this dialog returns.
    while (g_waiting) {
        CNewsBodyDlg dlg(nullptr, *g_waiting);
        dlg.SetCaption(g_waitingCaption);
        g_waiting.reset();
        g_open = &dlg;
        dlg.DoModal();
        g_open = nullptr;
    }
}

BOOL CStoryPoster::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_SHOW_STORY) {
        RunWaiting();
        if (result) *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wp, lp, result);
}

void CStoryPoster::PostNcDestroy() {
    // A newer poster may already be registered; only this window's own pointer is cleared before
    // it deletes itself.
    if (g_poster == this) g_poster = nullptr;
    delete this;
}

CStoryPoster* Poster() {
    // A poster whose window is gone is replaced rather than reused.
    if (g_poster && ::IsWindow(g_poster->GetSafeHwnd())) return g_poster;
    auto* p = new CStoryPoster;
    // An invisible, zero-sized top-level window. If it cannot be made, Show posts nothing and the
    // text only waits.
    if (!p->CreateEx(0, nullptr, L"", WS_POPUP, 0, 0, 0, 0, nullptr, 0)) {
        delete p;
        return nullptr;
    }
    g_poster = p;
    return p;
}

}  // namespace

namespace NewsStory {

void Show(const CString& text, const CString& caption) {
    g_waiting = text;
    g_waitingCaption = caption;
    if (g_open) return;
    if (CStoryPoster* p = Poster()) p->PostMessage(WM_SHOW_STORY);
}

void CloseAll() {
    g_waiting.reset();
    // Ending the dialog with no text waiting ends RunWaiting's loop.
    if (g_open && g_open->GetSafeHwnd()) g_open->EndDialog(IDCANCEL);
}

bool IsOpen() { return g_open != nullptr; }
bool IsWaiting() { return g_waiting.has_value(); }

}  // namespace NewsStory

void CStoryListCtrl::OnLButtonDblClk(UINT flags, CPoint pt) {
    int row = HitTest(pt);
    // The owner gets the row before the base handler runs; a tap off every row gives no callback.
    if (row >= 0 && m_openStory) m_openStory(row);
    CListCtrl::OnLButtonDblClk(flags, pt);
}
