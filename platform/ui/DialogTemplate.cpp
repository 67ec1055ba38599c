/*
 * Keeps registered dialog templates in a map keyed by template id, and turns dialog units into
 * pixels from base units scaled by the screen's dots per inch. RelayoutDialogFromTemplate looks a
 * template up and resizes a top-level dialog to it, centred on the screen. It then moves each
 * control whose id the template names to that control's template rectangle.
 */
#include "platform/ui/DialogTemplate.h"

#include <algorithm>
#include <map>

#include "platform/ui/WindowManager.h"

namespace {
std::map<UINT, DialogTemplate>& Templates() {
    static std::map<UINT, DialogTemplate> t;
    return t;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate& tmpl) { Templates()[tmpl.id] = tmpl; }

const DialogTemplate* FindDialogTemplate(UINT id) {
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

CSize GetDialogBaseUnits() {
    int dpi = wm::ScreenDpi();
    // Rounds to the nearest pixel: at 96 dpi this gives 6 x 13; at 144 dpi it gives (864+48)/96 =
    // 9 and (1872+48)/96 = 20.
    return CSize((6 * dpi + 48) / 96, (13 * dpi + 48) / 96);
}

CRect DialogUnitsToPixels(int x, int y, int cx, int cy) {
    CSize b = GetDialogBaseUnits();
    // Quarter units for x and eighth units for y, rounded half away from zero: with a base of 6, x
    // = 10 gives (60+2)/4 = 15 pixels.
    auto mx = [&](int v) { return (v * b.cx + (v >= 0 ? 2 : -2)) / 4; };
    auto my = [&](int v) { return (v * b.cy + (v >= 0 ? 4 : -4)) / 8; };
    int l = mx(x), t = my(y);
    return CRect(l, t, l + std::max(0, mx(cx)), t + std::max(0, my(cy)));
}

BOOL MapDialogRect(HWND, LPRECT r) {
    if (!r) return FALSE;
    CRect p = DialogUnitsToPixels(r->left, r->top, r->right - r->left, r->bottom - r->top);
    *r = p;
    return TRUE;
}

int RelayoutDialogFromTemplate(HWND dlg, UINT templateId) {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (!t || !IsWindow(dlg)) return 0;
    int moved = 0;
    // The dialog takes the template's size, centred on the screen.
    if (WndRec* r = wm::Lookup(dlg); r && !(r->style & WS_CHILD)) {
        CRect size = DialogUnitsToPixels(t->x, t->y, t->cx, t->cy);
        CRect ins = wm::NonClientInsets(r);
        CSize scr = wm::ScreenSize();
        int w = std::min<int>(size.Width() + ins.left + ins.right, scr.cx);
        int h = std::min<int>(size.Height() + ins.top + ins.bottom, scr.cy);
        if (w != r->rect.Width() || h != r->rect.Height() || r->rect.left != (scr.cx - w) / 2 ||
            r->rect.top != (scr.cy - h) / 2)
            MoveWindow(dlg, (scr.cx - w) / 2, (scr.cy - h) / 2, w, h, TRUE);
        // MoveWindow runs the dialog's handlers, which can destroy it, so the window is checked
        // again before its controls are touched.
        if (!IsWindow(dlg)) return 0;
    }
    for (const DialogItem& it : t->items) {
        if (it.id == -1 || it.id == 0xFFFF) continue;
        HWND c = GetDlgItem(dlg, it.id);
        if (!c) continue;
        CRect r = DialogUnitsToPixels(it.x, it.y, it.cx, it.cy);
        MoveWindow(c, r.left, r.top, r.Width(), r.Height(), TRUE);
        ++moved;
    }
    return moved;
}
