/*
 * Draws three language buttons from bitmap resources and, on a tap, flashes the chosen one, sets
 * the application language it stands for, returns focus to the current page and hides itself. The
 * button index links ButtonAt, ButtonRect, BitmapOfButton and LanguageOfButton, with positions
 * scaled from 96-dpi values.
 */
#include "app/ButtonBarView.h"

#include "app/KVPDAApp.h"
#include "platform/ui/ScreenScale.h"
#include "pages/KvPDAPage.h"
#include "platform/ui/DC.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNCREATE(CButtonBarView, CView)

namespace {

constexpr UINT kBitmapIds[3] = {141, 142, 139};
constexpr int kButtonTop[3] = {3, 23, 43};  // top, middle, bottom (96 dpi)
constexpr int kButtonLanguage[3] = {2, 0, 1};

}  // namespace

CButtonBarView::CButtonBarView() = default;
CButtonBarView::~CButtonBarView() = default;

int CButtonBarView::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // A bitmap that fails to load keeps a null handle, and drawing and flashing then skip that
    // button.
    for (int i = 0; i < 3; ++i) m_bitmaps[i].LoadBitmap(kBitmapIds[i]);
    return 0;
}

int CButtonBarView::ButtonAt(int y) {
    // Splits at the scaled 20 and 40: a negative y gives 0, and anything from the scaled 40 down
    // gives 2.
    if (y < ScaleY(20)) return 0;
    if (y < ScaleY(40)) return 1;
    return 2;
}

// Out-of-range buttons clamp to 0 or 2, so -1 gives language 2.
int CButtonBarView::LanguageOfButton(int button) { return kButtonLanguage[button < 0 ? 0 : (button > 2 ? 2 : button)]; }

RECT CButtonBarView::ButtonRect(int button) {
    int x = ScaleX(2);
    int y = ScaleY(kButtonTop[button]);
    return RECT{x, y, x + ScaleX(28), y + ScaleY(14)};
}

CBitmap* CButtonBarView::BitmapOfButton(int button) {
    switch (button) {
    case 0: return &m_bitmaps[1];  // 142 Simplified
    case 1: return &m_bitmaps[0];  // 141 Traditional
    default: return &m_bitmaps[2]; // 139 English
    }
}

void CButtonBarView::OnDraw(CDC* dc) {
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    for (int b = 0; b < 3; ++b) {
        CBitmap* bitmap = BitmapOfButton(b);
        if (!bitmap->GetSafeHandle()) continue;
        RECT r = ButtonRect(b);
        CBitmap* old = memory.SelectObject(bitmap);
        // Stretches the 28 by 14 bitmap into the scaled rectangle, then selects the old bitmap
        // back before the memory DC goes.
        dc->StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, 0, 0, 28, 14, SRCCOPY);
        memory.SelectObject(old);
    }
}

void CButtonBarView::OnLButtonDown(UINT flags, CPoint pt) {
    CView::OnLButtonDown(flags, pt);
    int button = ButtonAt(pt.y);
    // The chosen button flashes inverted once.
    {
        CClientDC dc(this);
        CDC memory;
        CBitmap* bitmap = BitmapOfButton(button);
        if (bitmap->GetSafeHandle() && memory.CreateCompatibleDC(&dc)) {
            RECT r = ButtonRect(button);
            CBitmap* old = memory.SelectObject(bitmap);
            dc.StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &memory, 0, 0, 28, 14, SRCINVERT);
            memory.SelectObject(old);
        }
    }
    theApp.SetLanguage(LanguageOfButton(button));
    if (theApp.m_pCurrentPage && theApp.m_pCurrentPage->GetSafeHwnd()) theApp.m_pCurrentPage->SetFocus();
    ShowWindow(SW_HIDE);
}
