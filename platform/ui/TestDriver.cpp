/*
 * Drives the headless window layer from tests. Every stylus and key helper hands one event to wm
 * and then pumps until idle, so a test sees the result as soon as the call returns. Advance moves
 * the manual clock in steps that stop at each due time, so timers and gestures fire in order. The
 * finders walk the live window tree under the desktop, and the text helpers also read the
 * drawn-text log. The msgbox_test queues are state shared with the message box, and Reset empties
 * them along with the clock, windows and log.
 */
#include "platform/ui/TestDriver.h"

#include <cstdlib>
#include <deque>
#include <string>

#include "platform/Time.h"
#include "platform/ui/BuiltinClasses.h"
#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/Wnd.h"

// Shared with the message box: answers given ahead, texts shown.
namespace msgbox_test {
// A function-local static: it is built on the first call and shared by every caller after that.
std::deque<int>& Answers() {
    static std::deque<int> a;
    return a;
}
std::vector<CString>& Texts() {
    static std::vector<CString> t;
    return t;
}
}  // namespace msgbox_test

void TestDriver::Reset() {
    // The classes the application registers at start: a test builds its
    // windows from the same controls.
    RegisterBuiltInControlClasses();
    // With a manual clock fixed at one local time, due times and the clock a test reads repeat
    // from run to run.
    ProgramClock::UseManual(ProgramClock::FromLocal(2026, 3, 2, 9, 30, 0));
    wm::ResetForTest();
    msgbox_test::Answers().clear();
    msgbox_test::Texts().clear();
    // The log is turned off and then emptied, so nothing from an earlier test reaches TextShown or
    // TapText.
    TextLog::Enable(false);
    TextLog::Clear();
}

void TestDriver::RecordDrawnTexts() { TextLog::Enable(true); }

void TestDriver::Pump() { wm::PumpUntilIdle(); }

void TestDriver::Advance(int ms) {
    std::int64_t left = ms;
    Pump();
    // The guard caps the loop at a million steps.
    for (int guard = 0; guard < 1000000 && left > 0; ++guard) {
        std::int64_t next = wm::NextDueIn();
        // A step runs to the next due time, or through the whole remainder when nothing is due
        // (next < 0) or the next due time lies beyond it. A due-now timer (next 0) still costs 1
        // ms, so the clock always moves. Example: ms 250 with one timer due in 100 gives steps of
        // 100 and then 150.
        std::int64_t step = (next < 0 || next > left) ? left : std::max<std::int64_t>(next, 1);
        ProgramClock::Advance(step);
        left -= step;
        Pump();
    }
}

void TestDriver::Down(POINT pt) {
    wm::StylusDown(pt);
    Pump();
}
void TestDriver::Move(POINT pt) {
    wm::StylusMove(pt);
    Pump();
}
void TestDriver::Up(POINT pt) {
    wm::StylusUp(pt);
    Pump();
}
void TestDriver::Tap(POINT pt) {
    Down(pt);
    Up(pt);
}
void TestDriver::DoubleTap(POINT pt) {
    Tap(pt);
    // The two taps are 100 ms of clock apart, with any timers that fall due in between fired.
    Advance(100);
    Tap(pt);
}
void TestDriver::Hold(POINT pt) {
    Down(pt);
    // The hold lasts 20 ms longer than kHoldMs, so the hold timer falls due inside the Advance and
    // fires before the release.
    Advance(wm::kHoldMs + 20);
    Up(pt);
}
void TestDriver::Drag(POINT from, POINT to, int steps) {
    Down(from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Integer interpolation, and the last step (i == steps) lands exactly on to. Example: from
        // x 0 to 10 in 4 steps gives 2, 5, 7, 10.
        POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        Move(p);
    }
    Up(to);
}

CPoint TestDriver::ScreenCenter(CWnd* wnd) {
    // A missing window gives a point left of and above the screen.
    if (!wnd || !wnd->m_hWnd) return CPoint(-1, -1);
    CRect r;
    wnd->GetWindowRect(&r);
    CRect vis = wm::VisibleWindowClip(wm::Lookup(wnd->m_hWnd));
    // The visible clip is used when it is not empty, so the tap lands on the part of the window
    // that is shown. Otherwise the whole window rect is used.
    if (!vis.IsRectEmpty()) r = vis;
    return r.CenterPoint();
}

void TestDriver::TapWindow(CWnd* wnd) { Tap(ScreenCenter(wnd)); }

void TestDriver::TapClient(CWnd* wnd, POINT clientPt) {
    if (!wnd) return;
    POINT p = clientPt;
    wnd->ClientToScreen(&p);
    Tap(p);
}

namespace {
// Depth first, a parent before its children. A dead record is skipped together with its whole
// subtree.
void Collect(WndRec* r, std::vector<WndRec*>& out) {
    for (WndRec* c : r->children) {
        if (!c->alive) continue;
        out.push_back(c);
        Collect(c, out);
    }
}
}  // namespace

CWnd* TestDriver::FindById(CWnd* parent, int id) {
    WndRec* root = parent ? wm::Lookup(parent->m_hWnd) : wm::Desktop();
    if (!root) return nullptr;
    std::vector<WndRec*> all;
    Collect(root, all);
    for (WndRec* r : all)
        if ((r->style & WS_CHILD) && static_cast<int>(r->id) == id) return r->wnd;
    return nullptr;
}

CWnd* TestDriver::FindByText(const CString& text) {
    std::vector<WndRec*> all;
    Collect(wm::Desktop(), all);
    // Topmost first: the later in drawing order, the higher.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        WndRec* r = *it;
        if (!IsWindowVisible(r->h)) continue;
        if (CString(r->text.c_str()) == text) return r->wnd;
    }
    return nullptr;
}

bool TestDriver::TextShown(const CString& text) {
    for (const auto& e : TextLog::Entries())
        if (e.onScreen && e.text == text) return true;
    return false;
}

int TestDriver::PageMenuTo(const CString& text, int maxPages) {
    HWND menu = GetTrackedMenuWindow();
    CRect wr;
    // The menu's rect is read once, before any paging.
    if (!menu || !::GetWindowRect(menu, &wr)) return -1;
    for (int pages = 0; pages <= maxPages; ++pages) {
        if (TextShown(text)) return pages;
        TextLog::Clear();
        // Each tap goes 3 pixels above the menu's bottom edge, at its centre x. The log was
        // cleared first, so the next TextShown sees only what the new page drew.
        Tap(CPoint(wr.CenterPoint().x, wr.bottom - 3));
        Pump();
    }
    return -1;
}

bool TestDriver::TapText(const CString& text) {
    if (CWnd* w = FindByText(text)) {
        TapWindow(w);
        return true;
    }
    const auto& entries = TextLog::Entries();
    // Newest entries come first. An entry is skipped when no window covers its centre.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->onScreen || it->text != text) continue;
        CPoint c = it->rect.CenterPoint();
        if (!WindowFromPoint(c)) continue;
        Tap(c);
        return true;
    }
    return false;
}

void TestDriver::Key(UINT vk) {
    wchar_t ch = 0;
    // Only these four keys carry a character. Every other key sends 0.
    switch (vk) {
    case VK_RETURN: ch = L'\r'; break;
    case VK_BACK: ch = 8; break;
    case VK_ESCAPE: ch = 27; break;
    case VK_TAB: ch = L'\t'; break;
    }
    wm::KeyDown(vk, ch);
    wm::KeyUp(vk);
    Pump();
}

void TestDriver::Type(const CString& text) {
    // Each character goes to wm::Char with no key down or up, and there is a single pump at the
    // end.
    for (int i = 0; i < text.GetLength(); ++i) wm::Char(text[i]);
    Pump();
}

std::vector<CWnd*> TestDriver::TopLevelWindows() {
    std::vector<CWnd*> out;
    // Only direct children of the desktop are listed, in their child order, when they are alive
    // and have WS_VISIBLE in their own style.
    for (WndRec* r : wm::Desktop()->children)
        if (r->alive && (r->style & WS_VISIBLE)) out.push_back(r->wnd);
    return out;
}

void TestDriver::WhenModal(std::function<void(CWnd* modal)> fn) {
    // Wraps fn so that it receives the CWnd for the modal window's HWND.
    wm::PushModalHook([fn = std::move(fn)](HWND h) { fn(CWnd::FromHandle(h)); });
}

void TestDriver::AnswerMessageBox(int answer) { msgbox_test::Answers().push_back(answer); }

const std::vector<CString>& TestDriver::MessageBoxTexts() { return msgbox_test::Texts(); }

CString TestDriver::SaveScreen(const char* name) {
    // Paints first so that pending invalidations reach the surface before it is written.
    wm::PaintAll();
    std::string dir = ".";
    // A non-empty KVPDA_BINARY_DIR replaces the current folder.
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
    std::string path = dir + "/" + name + ".png";
    SaveScreenPng(path.c_str());
    return CString(path.c_str());
}

COLORREF TestDriver::PixelAt(int x, int y) {
    // Converts the surface's 0x00RRGGBB pixel to a COLORREF. An out-of-range point reads 0, which
    // is black.
    return Surface::ToColorRef(Screen::Instance().GetSurface().GetPixel(x, y));
}
