/*
 * ButtonProc runs every window of the "BUTTON" class, keeping each button's state in a ButtonState
 * that State creates on first use in the window record's extra slot. A stylus press sets tracking
 * and pushed and captures the stylus. Moves keep pushed equal to whether the stylus is inside. The
 * release calls Click only while still pushed, and so does the space key. Click first changes the
 * check of the automatic kinds (an automatic radio button also clears its group), then sends
 * BN_CLICKED to the parent. Paint draws by the type in the low four style bits.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is always added, so a button created here always has a parent to receive its
    // notifications.
    return CWnd::Create(L"BUTTON", caption, style | WS_CHILD, rect, parent, id);
}

namespace {

// The low two bits of check hold the check state (0, 1 or 2); BST_PUSHED (4) in it comes only from
// BM_SETSTATE. pushed is the separate stylus state, and a push button draws pressed when either
// one is set.
struct ButtonState : WndExtra {
    UINT check = BST_UNCHECKED;
    bool pushed = false;    // drawn pressed
    bool tracking = false;  // stylus went down on it
    bool focus = false;
};

// The state is made on first use, so every message path after a successful Lookup can use the
// result without a null check. It assumes extra holds a ButtonState or nothing.
ButtonState* State(WndRec* r) {
    if (!r) return nullptr;
    if (!r->extra) r->extra = std::make_unique<ButtonState>();
    return static_cast<ButtonState*>(r->extra.get());
}

// For example a style of WS_CHILD | BS_AUTOCHECKBOX gives 3; every flag above bit 3 is ignored.
DWORD Type(const WndRec* r) { return r->style & BS_TYPEMASK; }
bool IsCheck(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// Each '&' is dropped and the character after it kept, so "&OK" gives "OK" and "A&&B" gives "A&B".
// A trailing '&' has no following character, so it stays.
CString Label(const std::wstring& text) {
    // "&" marks a mnemonic; there is nothing to underline here.
    CString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// The control id goes in the low word and the notification code in the high word, with the
// button's handle as lParam. A window without a parent notifies no one.
void Notify(WndRec* r, UINT code) {
    HWND parent = ::GetParent(r->h);
    if (parent) ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->id, code), reinterpret_cast<LPARAM>(r->h));
}

void Paint(WndRec* r) {
    CWnd* w = r->wnd;
    CPaintDC dc(w);
    CRect c;
    ::GetClientRect(r->h, &c);
    ButtonState* st = State(r);
    bool enabled = !(r->style & WS_DISABLED);
    DWORD t = Type(r);
    HFONT font = r->font ? r->font : ui::DefaultFont();
    // A default push button without a font of its own is drawn in bold, marking it as the one
    // Enter presses.
    if (t == BS_DEFPUSHBUTTON && !r->font) font = ui::BoldFont();
    CFont* old = dc.SelectObject(CFont::FromHandle(font));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(enabled ? ui::kText : ui::kGrayText);
    CString label = Label(r->text);
    // BS_CENTER (0x300) is BS_LEFT | BS_RIGHT together, so it must be tested first. With neither
    // bit set the text is centred.
    UINT halign = (r->style & BS_CENTER) == BS_CENTER ? DT_CENTER
                  : (r->style & BS_RIGHT)             ? DT_RIGHT
                  : (r->style & BS_LEFT)              ? DT_LEFT
                                                      : DT_CENTER;
    UINT wrap = (r->style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW) {
        // The button draws pressed while the stylus holds it, or after BM_SETSTATE set BST_PUSHED.
        bool down = st->pushed || (st->check & BST_PUSHED);
        dc.FillSolidRect(&c, down ? ui::kFacePressed : ui::kFace);
        ui::Frame(dc, c, ui::kFrame);
        if (t == BS_DEFPUSHBUTTON) {
            CRect in = c;
            in.DeflateRect(1, 1);
            ui::Frame(dc, in, ui::kFrame);
        }
        // The margins give way first to a one-line label that fits the
        // button without them (a two-character label in a small button).
        int margin = ui::Px(2);
        // For example, a 20-pixel button with a 16-pixel label gets (20 - 16) / 2 = 2, capped at
        // Px(2). A 24-pixel label gives a negative value, which clamps to 0.
        if (wrap == DT_SINGLELINE) margin = std::clamp((c.Width() - dc.GetTextExtent(label).cx) / 2, 0, margin);
        CRect tr = c;
        tr.DeflateRect(margin, 0);
        // The pressed label moves one pixel right and down.
        if (down) tr.OffsetRect(1, 1);
        dc.DrawText(label, &tr, halign | DT_VCENTER | wrap | DT_NOPREFIX);
    } else if (IsCheck(t) || IsRadio(t)) {
        dc.FillSolidRect(&c, ui::kWindow);
        // The box is Px(13) square, but never taller than the client area and never less than 1
        // pixel.
        int box = std::min<int>(ui::Px(13), std::max<int>(c.Height(), 1));
        bool leftText = (r->style & BS_LEFTTEXT) != 0;
        // The box goes on the right edge with BS_LEFTTEXT, else on the left, and is centred
        // vertically. The zero right and bottom are set on the next lines.
        CRect b(leftText ? c.right - box : c.left, c.top + (c.Height() - box) / 2, 0, 0);
        b.right = b.left + box;
        b.bottom = b.top + box;
        dc.FillSolidRect(&b, st->pushed ? ui::kFace : ui::kWindow);
        if (IsRadio(t)) {
            // A round-cornered box reads as a radio button in this plain style.
            CPen pen(PS_SOLID, 1, enabled ? ui::kFrame : ui::kGrayText);
            CPen* op = dc.SelectObject(&pen);
            // The null brush makes the outline ellipse hollow. The old brush is put back in both
            // branches before the old pen.
            CBrush* ob = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
            dc.Ellipse(b.left, b.top, b.right, b.bottom);
            if (st->check & BST_CHECKED) {
                CBrush dot(enabled ? ui::kText : ui::kGrayText);
                dc.SelectObject(&dot);
                CRect d = b;
                // Each side is inset by box / 4 + 1, so a 13-pixel box leaves a 5-pixel dot.
                d.DeflateRect(box / 4 + 1, box / 4 + 1);
                dc.Ellipse(d.left, d.top, d.right, d.bottom);
                dc.SelectObject(ob);
            } else {
                dc.SelectObject(ob);
            }
            dc.SelectObject(op);
        } else {
            ui::Frame(dc, b, enabled ? ui::kFrame : ui::kGrayText);
            // The "& 3" drops BST_PUSHED, so a highlighted check box still shows its check.
            if ((st->check & 3) == BST_CHECKED) {
                CRect m = b;
                m.DeflateRect(2, 2);
                ui::CheckMark(dc, m, enabled ? ui::kText : ui::kGrayText);
            } else if ((st->check & 3) == BST_INDETERMINATE) {
                CRect m = b;
                m.DeflateRect(3, 3);
                dc.FillSolidRect(&m, ui::kShadow);
            }
        }
        CRect tr = c;
        if (leftText)
            tr.right = b.left - ui::Px(3);
        else
            tr.left = b.right + ui::Px(3);
        // Check and radio labels default to left rather than centred; only an explicit BS_CENTER
        // centres them, and BS_RIGHT still right-aligns.
        if (halign == DT_CENTER && !(r->style & BS_CENTER)) halign = DT_LEFT;
        dc.DrawText(label, &tr, halign | DT_VCENTER | wrap | DT_NOPREFIX);
    } else if (t == BS_GROUPBOX) {
        // No erase: a group box lies around other controls.
        CSize ext = dc.GetTextExtent(label);
        // The frame starts half a text line down so the caption sits across its top edge. The
        // caption's background is filled to hide the line under it.
        int top = c.top + ext.cy / 2;
        CRect f(c.left, top, c.right, c.bottom);
        ui::Frame(dc, f, ui::kShadow);
        if (!label.IsEmpty()) {
            CRect tr(c.left + ui::Px(6), c.top, c.left + ui::Px(6) + ext.cx + ui::Px(4), c.top + ext.cy);
            dc.FillSolidRect(&tr, ui::kWindow);
            tr.left += ui::Px(2);
            dc.DrawText(label, &tr, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    // The focus rectangle is drawn only on push and owner-draw buttons, 3 pixels inside the edge,
    // and is skipped when that leaves nothing.
    if (st->focus && t != BS_GROUPBOX && !IsCheck(t) && !IsRadio(t)) {
        CRect f = c;
        f.DeflateRect(3, 3);
        if (!f.IsRectEmpty()) dc.DrawFocusRect(&f);
    }
    dc.SelectObject(old);
}

// Plain check boxes, radio buttons and 3-state buttons keep their check here; they only notify,
// and the parent sets the check.
void Click(WndRec* r) {
    HWND h = r->h;
    DWORD t = Type(r);
    ButtonState* st = State(r);
    if (t == BS_AUTOCHECKBOX) {
        st->check = (st->check & 3) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (t == BS_AUTO3STATE) {
        // An automatic 3-state button cycles unchecked, checked, indeterminate: 0 → 1 → 2 → 0.
        st->check = ((st->check & 3) + 1) % 3;
    } else if (t == BS_AUTORADIOBUTTON) {
        // Uncheck the other automatic radio buttons of the group.
        if (WndRec* p = r->parent) {
            // The group runs from the nearest earlier sibling with WS_GROUP (or the first child)
            // up to the next sibling with WS_GROUP. Only automatic radio buttons of the same class
            // in it are cleared.
            auto& sib = p->children;
            auto it = std::find(sib.begin(), sib.end(), r);
            auto groupStart = it;
            while (groupStart != sib.begin() && !((*groupStart)->style & WS_GROUP)) --groupStart;
            for (auto g = groupStart; g != sib.end(); ++g) {
                if (g != groupStart && ((*g)->style & WS_GROUP)) break;
                if (*g != r && (*g)->cls == r->cls && Type(*g) == BS_AUTORADIOBUTTON) {
                    ButtonState* o = State(*g);
                    if (o->check & 3) {
                        o->check = BST_UNCHECKED;
                        ::InvalidateRect((*g)->h, nullptr, TRUE);
                    }
                }
            }
        }
        // The clicked radio button ends checked even if it already was.
        st->check = BST_CHECKED;
    }
    ::InvalidateRect(h, nullptr, TRUE);
    // The notification is sent last, so a parent that reads the check gets the new value.
    Notify(r, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(h);
    // A handle that is not a live window gets 0 and no default handling.
    if (!r) return 0;
    ButtonState* st = State(r);
    DWORD t = Type(r);
    switch (msg) {
    case WM_PAINT: Paint(r); return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT (a group box stays see-through)
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (t == BS_GROUPBOX) return 0;
        // BN_DBLCLK is sent only with BS_NOTIFY, and the double tap still starts a normal press.
        if (msg == WM_LBUTTONDBLCLK && (r->style & BS_NOTIFY)) Notify(r, BN_DBLCLK);
        st->tracking = true;
        st->pushed = true;
        ::SetCapture(h);
        // Focus changes can run other handlers, so SetFocus is called only while the button still
        // exists.
        if (::GetFocus() != h && wm::Lookup(h)) ::SetFocus(h);
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (st->tracking) {
            CRect c;
            ::GetClientRect(h, &c);
            // pushed follows the stylus in and out of the client area, and the button is redrawn
            // only when that changes.
            bool in = c.PtInRect(CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
            if (in != st->pushed) {
                st->pushed = in;
                ::InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->tracking) {
            // The inside state is read before it is cleared. Click runs only if the release was
            // inside and the window survived releasing the capture.
            bool in = st->pushed;
            st->tracking = false;
            st->pushed = false;
            if (::GetCapture() == h) ::ReleaseCapture();
            ::InvalidateRect(h, nullptr, TRUE);
            if (in && wm::Lookup(h)) Click(r);
        }
        return 0;
    // Losing the capture ends a press without a click. WM_CANCELMODE also gives the capture up
    // itself.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        if (st->tracking) {
            st->tracking = false;
            st->pushed = false;
            ::InvalidateRect(h, nullptr, TRUE);
        }
        if (msg == WM_CANCELMODE && ::GetCapture() == h) ::ReleaseCapture();
        return 0;
    case WM_CHAR:
        // The space key clicks any button except a group box.
        if (wp == L' ' && t != BS_GROUPBOX) Click(r);
        return 0;
    case WM_SETFOCUS:
        st->focus = true;
        ::InvalidateRect(h, nullptr, TRUE);
        if (r->style & BS_NOTIFY) Notify(r, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        st->focus = false;
        ::InvalidateRect(h, nullptr, TRUE);
        if (r->style & BS_NOTIFY) Notify(r, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE: ::InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_GETDLGCODE:
        if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (t == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    // Push buttons and group boxes always report unchecked.
    case BM_GETCHECK: return (IsCheck(t) || IsRadio(t)) ? (st->check & 3) : 0;
    case BM_SETCHECK:
        if (IsCheck(t) || IsRadio(t)) {
            // Only the low two bits of wp are taken and BST_PUSHED is kept, so for example wp 5
            // sets checked.
            st->check = (st->check & ~3u) | (static_cast<UINT>(wp) & 3);
            ::InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    // The check state is combined with the pressed bit from either source and the focus bit.
    case BM_GETSTATE: return (st->check & 3) | ((st->pushed || (st->check & BST_PUSHED)) ? BST_PUSHED : 0) | (st->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if (wp)
            st->check |= BST_PUSHED;
        else
            st->check &= ~BST_PUSHED;
        ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits (the type and BS_ flags) are replaced, so the window style bits
        // stay. The button is redrawn only when lp is non-zero.
        r->style = (r->style & ~0xFFFFu) | (static_cast<DWORD>(wp) & 0xFFFF);
        if (lp) ::InvalidateRect(h, nullptr, TRUE);
        return 0;
    case BM_CLICK: Click(r); return 0;
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

// CButton is the wrapper made for windows of this class created without one.
void RegisterButtonClass() {
    WndClassInfo info;
    info.proc = ButtonProc;
    info.makeWrapper = [] { return new CButton; };
    RegisterWindowClass(L"BUTTON", info);
}
