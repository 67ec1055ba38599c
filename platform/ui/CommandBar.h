// The command bar: a strip of toolbar buttons along the bottom of the main
// frame. A tap on a button sends WM_COMMAND with the button's id to the
// frame (the usual command routing takes it from there).
//
// Toolbar resources are registered by the program (button ids in order,
// 0 for a separator, and the image size); LoadToolBar fails for one that
// is not. Images come from the strip res/bitmaps/<resource id>.png (one
// square image per button, separators excluded); without a strip each
// button shows its string-table text.
#pragma once

#include <vector>

#include "platform/ui/Wnd.h"

class CBitmap;

// The framework's bar style bits and the fixed-size style (kept, not acted on).
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x2000;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0800;
constexpr DWORD CBRS_SIZE_FIXED = 0x0004;

void RegisterToolbarResource(UINT id, int imageSize, std::vector<UINT> buttons);
bool FindToolbarResource(UINT id, int* imageSize, std::vector<UINT>* buttons);

class CCommandBar : public CWnd {
    DECLARE_DYNAMIC(CCommandBar)
public:
    CCommandBar();
    ~CCommandBar() override;

    BOOL Create(CWnd* parent, UINT id = AFX_IDW_TOOLBAR, DWORD barStyle = 0x2800);
    BOOL LoadToolBar(UINT resourceId);
    void SetBarStyle(DWORD style) { m_barStyle = style; }
    DWORD GetBarStyle() const { return m_barStyle; }

    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    void GetItemRect(int index, LPRECT r) const;  // client coordinates
    void EnableButton(UINT id, BOOL enable = TRUE);
    void CheckButton(UINT id, BOOL check = TRUE);
    BOOL IsButtonEnabled(UINT id) const;
    BOOL IsButtonChecked(UINT id) const;

    // Asks target's update handlers about every button and applies their
    // answers (enabled, checked); a button nobody answers for stays as it is.
    void OnUpdateCmdUI(CCmdTarget* target);

    // The bar's own height in pixels.
    int GetHeight() const;
    // The height value of the bar: the page area's bottom
    // edge in view coordinates is this less the border and caption heights
    // (SM_CYBORDER, SM_CYCAPTION).
    int GetReportedHeight() const;

    struct Button {
        UINT id;
        int image;  // index in the strip, -1 for a separator
        bool enabled = true;
        bool checked = false;
    };

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonDblClk(UINT flags, CPoint pt) override { OnLButtonDown(flags, pt); }
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnCancelMode() override;
    void OnCaptureChanged(CWnd* wnd) override;
    int HitButton(CPoint pt) const;
    void Layout();

    std::vector<Button> m_buttons;
    std::vector<CRect> m_rects;
    std::unique_ptr<CBitmap> m_strip;
    int m_imageSize = 16;
    DWORD m_barStyle = 0;
    int m_pressed = -1;
    bool m_pressedInside = false;
};

// The reported height of a command bar window (see GetReportedHeight).
int CommandBar_Height(HWND bar);
