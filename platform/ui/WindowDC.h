// Device contexts bound to a window on the screen:
//   CPaintDC  - inside OnPaint: erases if asked, clips to the visible client
//               area and validates it when done;
//   CClientDC - drawing on the client area at any time;
//   CWindowDC - the whole window, non-client parts included.
// All of them clip to what is visible of the window, so nothing a window
// draws lands outside it.
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/Wnd.h"

struct PAINTSTRUCT {
    CDC* hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Binds dc to the client area of h (false for a dead window).
bool BindClientDC(CDC& dc, HWND h);
bool BindWindowDC(CDC& dc, HWND h);

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override = default;
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override = default;
    HWND m_hWnd = nullptr;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    HWND m_hWnd = nullptr;
    PAINTSTRUCT m_ps{};
};

CDC* BeginPaint(HWND h, PAINTSTRUCT* ps);
BOOL EndPaint(HWND h, const PAINTSTRUCT* ps);
CDC* GetDC(HWND h);       // nullptr: the whole screen
CDC* GetWindowDC(HWND h);
int ReleaseDC(HWND h, CDC* dc);
