// Test helpers for the window layer (headless). Any test of a window,
// dialog or page drives the program through these:
//
//   TestDriver::Reset();                 // manual clock, no windows, empty queue
//   ... create windows ...
//   TestDriver::Pump();                  // dispatch and paint until idle
//   TestDriver::Tap(CPoint(20, 30));     // screen pixels
//   TestDriver::TapWindow(pButton);      // the centre of a window
//   TestDriver::Advance(1000);           // clock forward, due timers fire in order
//   TestDriver::WhenModal([](CWnd* dlg) { TestDriver::TapText(L"OK"); });
//   TestDriver::AnswerMessageBox(IDYES); // the next message box returns at once
//
// Drawn texts are read through TextLog (DC.h) once a test has turned the
// record on with TestDriver::RecordDrawnTexts(); the screen through
// SaveScreen or Screen::Instance().GetSurface().
#pragma once

#include <functional>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/WinDefs.h"

class CWnd;

class TestDriver {
public:
    // Manual clock at a fixed local date, every window destroyed, queue,
    // timers, hooks and answers cleared, the drawn-text log off and empty;
    // the built-in control classes registered, as the application does.
    static void Reset();
    // Turns the drawn-text log on: a test that reads drawn texts, or taps a
    // text that is drawn rather than a window's (menu items), calls this
    // first. Nothing is recorded while it is off; Reset turns it off again
    // and empties it.
    static void RecordDrawnTexts();

    // Dispatches, fires due timers and paints until nothing is left now.
    static void Pump();
    // Moves the clock forward by ms, stopping at every due timer or gesture
    // so each fires at its time, pumping after each step.
    static void Advance(int ms);

    // ---- stylus (screen pixels) ----
    static void Down(POINT pt);
    static void Move(POINT pt);
    static void Up(POINT pt);
    static void Tap(POINT pt);
    // Two taps 100 ms apart at one point.
    static void DoubleTap(POINT pt);
    // Press, hold still for the tap-and-hold time, release.
    static void Hold(POINT pt);
    // Press at from, move in steps to to, release.
    static void Drag(POINT from, POINT to, int steps = 4);
    static void TapWindow(CWnd* wnd);
    static void TapClient(CWnd* wnd, POINT clientPt);
    // Taps the first visible window whose text is text (buttons); menu items
    // are found by their drawn text, while the log records them
    // (RecordDrawnTexts). False when none.
    static bool TapText(const CString& text);
    // Whether text was drawn on the screen since the drawn-text log was
    // last cleared (the log must be on).
    static bool TextShown(const CString& text);
    // Taps the lower arrow strip of the popup menu being tracked, a page at
    // a time, until text is drawn; how many pages that took, -1 when it
    // never showed within maxPages (or no menu is up).
    static int PageMenuTo(const CString& text, int maxPages = 40);

    // ---- keys ----
    static void Key(UINT vk);
    static void Type(const CString& text);

    // ---- finding windows ----
    static CWnd* FindById(CWnd* parent, int id);           // anywhere below parent
    static CWnd* FindByText(const CString& text);          // any visible window
    static CPoint ScreenCenter(CWnd* wnd);
    // Top-level windows currently shown, topmost last.
    static std::vector<CWnd*> TopLevelWindows();

    // ---- modal loops ----
    // The next modal loop (dialog, message box, popup menu) runs fn once it
    // is up and idle; fn gets the modal window. Queued in order.
    static void WhenModal(std::function<void(CWnd* modal)> fn);
    // The next message box returns answer without showing.
    static void AnswerMessageBox(int answer);
    // Texts of every message box shown or answered since Reset.
    static const std::vector<CString>& MessageBoxTexts();

    // ---- screen ----
    // Writes the screen to $KVPDA_BINARY_DIR/<name>.png (or the current
    // folder); returns the path.
    static CString SaveScreen(const char* name);
    static COLORREF PixelAt(int x, int y);
};
