// The language picker: a small child view of the main view with three
// picture buttons stacked top to bottom (Simplified, Traditional, English).
// The Language command shows it; a tap sets that language and hides it.
#pragma once

#include "platform/ui/Gdi.h"
#include "platform/ui/View.h"

class CButtonBarView : public CView {
    DECLARE_DYNCREATE(CButtonBarView)
public:
    CButtonBarView();
    ~CButtonBarView() override;

    void OnDraw(CDC* dc) override;

    // The button a client y (device pixels) falls on: 0 top, 1 middle,
    // 2 bottom; and the Language setting each one sets (2, 0, 1).
    static int ButtonAt(int y);
    static int LanguageOfButton(int button);
    // The button's rectangle in client pixels.
    static RECT ButtonRect(int button);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    // A second quick tap on the bar is a tap too, not a double tap to ignore.
    void OnLButtonDblClk(UINT flags, CPoint pt) override { OnLButtonDown(flags, pt); }

private:
    // In the order of the resources: 141 Traditional, 142 Simplified, 139 English.
    CBitmap m_bitmaps[3];
    CBitmap* BitmapOfButton(int button);
};
