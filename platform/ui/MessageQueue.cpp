// The message queue and timers: sending, posting, the pump, modal loops
// and their hooks, and the reset tests start from.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/Time.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowManagerState.h"
#include "platform/ui/Wnd.h"

using namespace wm::detail;


// ---------------------------------------------------------------------------
// messages

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Dispatch(wm::Lookup(h), msg, wp, lp); }

// Posting to a handle that names no window fails. A null handle queues a thread message, except
// WM_QUIT, which only sets the quit flag.
BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (h && !wm::Lookup(h)) return FALSE;
    if (!h && msg == WM_QUIT) {
        PostQuitMessage(static_cast<int>(wp));
        return TRUE;
    }
    // Stamped with the current tick count and a zero point.
    MSG m{h, msg, wp, lp, GetTickCount(), POINT{0, 0}};
    S().queue.push_back(m);
    return TRUE;
}

// Sets state only; GetMessage and PeekMessage report WM_QUIT once nothing is queued.
void PostQuitMessage(int exitCode) {
    S().quit = true;
    S().quitCode = exitCode;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return proc ? proc(h, msg, wp, lp) : 0;
}

namespace {

// Takes the next ready message: posted ones first, then a due timer.
bool NextMessage(MSG* out, bool remove) {
    State& s = S();
    if (!s.queue.empty()) {
        *out = s.queue.front();
        if (remove) s.queue.pop_front();
        return true;
    }
    // Timers are scanned in the order they were set; the first due one wins, so each call yields
    // at most one timer message.
    std::int64_t now = Now();
    for (Timer& t : s.timers) {
        if (t.due > now) continue;
        *out = MSG{t.h, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), POINT{0, 0}};
        // Peeking leaves due unchanged, so the same timer shows again on the next call. Removing
        // re-arms it one interval ahead, at least 1 ms: interval 0 taken at now=500 becomes due at
        // 501.
        if (remove) t.due = now + std::max<UINT>(t.interval, 1);
        return true;
    }
    return false;
}

// Turns a press held past kHoldMs into a GN_CONTEXTMENU notification. It fires once per press
// because holdArmed is cleared first.
void CheckGestures() {
    State& s = S();
    if (!s.holdArmed) return;
    if (Now() - s.downTime < wm::kHoldMs) return;
    s.holdArmed = false;
    WndRec* r = wm::Lookup(s.pressed);
    if (!r) return;
    HWND target = r->h;
    // A child's notification goes to its parent; a top-level window gets its own.
    HWND parent = (r->style & WS_CHILD) && r->parent ? r->parent->h : nullptr;
    NMRGINFO info{};
    info.hdr.hwndFrom = target;
    info.hdr.idFrom = r->id;
    info.hdr.code = GN_CONTEXTMENU;
    info.ptAction = s.downPt;
    if (parent)
        SendMessage(parent, WM_NOTIFY, r->id, reinterpret_cast<LPARAM>(&info));
    else
        SendMessage(target, WM_NOTIFY, r->id, reinterpret_cast<LPARAM>(&info));
}

// Offers the message to the target and then to each ancestor up through child windows. The walk
// stops at the first top-level window, at a record with no window object, or at the desktop.
bool WalkPreTranslate(MSG* m) {
    for (WndRec* r = wm::Lookup(m->hwnd); r && r != S().desktop; r = r->parent) {
        if (!r->wnd) break;
        if (r->wnd->PreTranslateMessage(m)) return true;
        // If a handler destroyed the target, the message counts as handled, so it is never
        // dispatched to a dead window.
        if (!wm::Lookup(m->hwnd)) return true;
        if (!(r->style & WS_CHILD)) break;
    }
    return false;
}

}  // namespace

// The filter arguments are ignored. With PM_NOREMOVE, a due timer is returned without being
// re-armed. WM_QUIT is reported only when nothing is queued and no timer is due.
BOOL PeekMessage(LPMSG msg, HWND, UINT, UINT, UINT remove) {
    MSG m;
    if (!NextMessage(&m, remove == PM_REMOVE)) {
        if (S().quit && S().queue.empty()) {
            if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(S().quitCode), 0, GetTickCount(), POINT{0, 0}};
            return TRUE;
        }
        return FALSE;
    }
    if (msg) *msg = m;
    return TRUE;
}

// Loops polling input, painting and waiting until a message arrives. It returns FALSE for quit,
// and also when the manual clock has nothing that could ever fire.
BOOL GetMessage(LPMSG msg, HWND, UINT, UINT) {
    State& s = S();
    for (;;) {
        MSG m;
        if (NextMessage(&m, true)) {
            if (msg) *msg = m;
            return TRUE;
        }
        wm::PollInput();
        CheckGestures();
        // Input polling may have posted messages; these are taken before painting.
        if (!s.queue.empty()) continue;
        wm::PaintAll();
        wm::Present();
        if (s.quit) {
            if (msg) *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), POINT{0, 0}};
            return FALSE;
        }
        std::int64_t wait = wm::NextDueIn();
        if (ProgramClock::IsManual()) {
            if (wait < 0) return FALSE;  // nothing can ever arrive
            // Under the manual clock, time jumps straight to the next due timer or hold, at least
            // 1 ms, instead of sleeping.
            ProgramClock::Advance(std::max<std::int64_t>(wait, 1));
        } else {
            // Real time sleeps between 1 and 10 ms, and the full 10 when nothing is scheduled.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<std::int64_t>(wait < 0 ? 10 : wait, 1, 10)));
        }
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* m) {
    if (!m) return 0;
    State& s = S();
    // Records the message time for GetMessageTime before dispatch.
    s.msgTime = m->time;
    // A timer with a callback calls it directly instead of the window; if its window has gone, the
    // tick is dropped.
    if (m->message == WM_TIMER && m->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(m->lParam);
        if (!m->hwnd || wm::Lookup(m->hwnd)) proc(m->hwnd, WM_TIMER, m->wParam, GetTickCount());
        return 0;
    }
    // Thread messages without a window are consumed with no effect.
    if (!m->hwnd) return 0;
    return Dispatch(wm::Lookup(m->hwnd), m->message, m->wParam, m->lParam);
}

namespace wm {

// One round: poll input, drain queued and due messages, then repaint if any window is dirty. The
// return value tells whether anything happened, and RunModalLoop uses it to decide whether to
// wait.
bool PumpOnce() {
    State& s = S();
    bool did = PollInput();
    CheckGestures();
    // Messages queued now, and what they queue in turn, up to a bound so a
    // message that re-posts itself cannot starve the rest.
    for (int n = 0; n < 10000; ++n) {
        MSG m;
        if (!NextMessage(&m, true)) break;
        did = true;
        if (m.hwnd && !Lookup(m.hwnd)) continue;  // its window is gone
        // A message taken by a PreTranslateMessage is not dispatched.
        if (!WalkPreTranslate(&m)) DispatchMessage(&m);
        CheckGestures();
    }
    bool dirty = FirstDirty(s.desktop) != nullptr;
    if (dirty) {
        PaintAll();
        Present();
        did = true;
    }
    return did;
}

// Stops early once quit is pending or a round does nothing, so maxRounds is only an upper bound.
void PumpUntilIdle(int maxRounds) {
    for (int i = 0; i < maxRounds; ++i) {
        if (QuitRequested()) return;
        if (!PumpOnce()) return;
    }
}

// Quit is reported only after posted messages are drained.
bool QuitRequested() { return S().quit && S().queue.empty(); }
int QuitCode() { return S().quitCode; }
void ClearQuit() {
    S().quit = false;
    S().quitCode = 0;
}

// Milliseconds until the earliest timer or pending hold; 0 if one is already due, -1 when nothing
// is scheduled.
std::int64_t NextDueIn() {
    State& s = S();
    std::int64_t now = Now();
    std::int64_t best = -1;
    for (const Timer& t : s.timers) {
        std::int64_t d = std::max<std::int64_t>(0, t.due - now);
        if (best < 0 || d < best) best = d;
    }
    if (s.holdArmed) {
        std::int64_t d = std::max<std::int64_t>(0, s.downTime + kHoldMs - now);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

}  // namespace wm

// ---------------------------------------------------------------------------
// timers

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    State& s = S();
    if (h && !wm::Lookup(h)) return 0;
    // Windowless timers ignore the caller's id and get a fresh one, so they never replace one
    // another.
    if (!h) id = ++s.nextTimerId;
    // An elapse of 0 is treated as 1 ms for the first firing.
    std::int64_t due = Now() + std::max<UINT>(elapse, 1);
    // Setting an existing window and id pair restarts that timer with the new interval and
    // callback rather than adding a second one.
    for (Timer& t : s.timers)
        if (t.h == h && t.id == id) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            // An id of 0 still returns 1, so the call reads as non-zero.
            return id ? id : 1;
        }
    s.timers.push_back(Timer{h, id, elapse, due, proc});
    return id ? id : 1;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
    State& s = S();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.h == h && t.id == id; });
    // FALSE when no timer matches both the window and the id.
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    return TRUE;
}
DWORD GetMessageTime() { return S().msgTime; }
// Packs the stored point into the low and high words, each truncated to 16 bits.
DWORD GetMessagePos() { return MAKELONG(static_cast<WORD>(S().msgPt.x), static_cast<WORD>(S().msgPt.y)); }
void MessageBeep(UINT) {}

namespace wm {


// ---------------------------------------------------------------------------
// modal hooks, reset

void PushModalHook(ModalHook hook) { S().hooks.push_back(std::move(hook)); }

// Hooks run first in, first out, one per idle pass, so a test can queue one action for each modal
// window in the order they open.
bool RunModalHook(HWND modalWindow) {
    State& s = S();
    if (s.hooks.empty()) return false;
    // The hook is removed before it runs, so a hook that opens another modal loop sees the next
    // hook.
    ModalHook hook = std::move(s.hooks.front());
    s.hooks.erase(s.hooks.begin());
    hook(modalWindow);
    return true;
}

void ClearModalHooks() { S().hooks.clear(); }

namespace {
// -1 means no deadline.
std::int64_t g_deadline = -1;
}

void SetRunDeadline(std::int64_t monotonicMs) { g_deadline = monotonicMs; }
std::int64_t RunDeadline() { return g_deadline; }
bool RunDeadlinePassed() { return g_deadline >= 0 && Now() >= g_deadline; }

// Returns true once done reports completion. Returns false when the loop is cut short by quit, by
// the modal window vanishing or by the deadline passing.
bool RunModalLoop(HWND modal, const std::function<bool()>& done) {
    ModalScope scope;
    State& s = S();
    for (int guard = 0;; ++guard) {
        if (done()) return true;
        if (QuitRequested() || !Lookup(modal) || RunDeadlinePassed()) return false;
        bool did = PumpOnce();
        // Checked again after pumping, so a message that completed the loop ends it without
        // waiting.
        if (done()) return true;
        if (did) continue;
        // Hooks run only when a pump round did nothing, so they act on a settled window.
        if (RunModalHook(modal)) continue;
        if (ProgramClock::IsManual()) {
            // A test that left nothing to answer this loop: end it rather
            // than spin the clock for ever.
            if (s.hooks.empty()) return false;
            std::int64_t wait = NextDueIn();
            ProgramClock::Advance(wait < 0 ? 1 : std::max<std::int64_t>(wait, 1));
            continue;
        }
        std::int64_t wait = NextDueIn();
        // Waits for input for at most 50 ms, less if a timer or hold is due sooner: a timer due in
        // 20 ms gives a 20 ms wait.
        int ms = static_cast<int>(std::clamp<std::int64_t>(wait < 0 ? 50 : wait, 1, 50));
        InputEvent ev;
        // A real event is fed in; without one, a headless backend sleeps the slice instead.
        if (Backend::Get().WaitEvent(ev, ms))
            FeedEvent(ev);
        else if (Backend::Get().IsHeadless())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// Returns the window system to an empty screen. It destroys every top-level window, clears the
// queue, timers, quit, focus and gesture state and the hooks, and repaints the desktop grey.
void ResetForTest() {
    State& s = S();
    std::vector<HWND> tops;
    for (WndRec* c : s.desktop->children) tops.push_back(c->h);
    // Handles are copied first because destroying a window changes the desktop's child list; they
    // are destroyed last to first.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) ::DestroyWindow(*it);
    s.queue.clear();
    s.timers.clear();
    s.quit = false;
    s.quitCode = 0;
    s.focus = s.capture = s.active = s.pressed = nullptr;
    s.holdArmed = false;
    s.lastTapWnd = nullptr;
    // Set far in the past, so no earlier tap is recent after a reset.
    s.lastTapTime = -1000000;
    s.lastWasDouble = false;
    s.sbWnd = nullptr;
    s.hooks.clear();
    g_deadline = -1;
    CSize sz(Screen::Instance().Width(), Screen::Instance().Height());
    // The desktop takes the screen's current size.
    s.desktop->rect = CRect(0, 0, sz.cx, sz.cy);
    Screen::Instance().GetSurface().Fill(CRect(0, 0, sz.cx, sz.cy), Surface::FromColorRef(RGB(80, 80, 80)));
    Screen::Instance().GetSurface().Touch();
    CollectGarbage();
}

}  // namespace wm
