/*
 * Implements the STATIC window class: its procedure paints text, filled rectangles, frames or a
 * stretched image according to the type bits of the style, and forwards clicks to the parent when
 * SS_NOTIFY is set. Per-window image state hangs off the window record's extra slot and is made on
 * first use by State. For icon and bitmap types, the window text is parsed as a resource number at
 * creation and on each text change. STM_SETIMAGE and STM_SETICON instead install a handle the
 * control does not own. RegisterStaticClass ties the procedure and the CStatic wrapper to the
 * class name.
 */
#include "platform/ui/Static.h"

#include <cwchar>

#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // WS_CHILD is always added, so a static is always a child window.
    return CWnd::Create(L"STATIC", text, style | WS_CHILD, rect, parent, id);
}

namespace {

// owned keeps a bitmap loaded from the text alive. image is the handle that gets painted, and it
// may belong to owned or to a caller.
struct StaticState : WndExtra {
    std::unique_ptr<CBitmap> owned;  // loaded from the window text
    HBITMAP image = nullptr;
};

// On first call this creates the state in the extra slot; later calls cast that slot back.
StaticState* State(WndRec* r) {
    if (!r->extra) r->extra = std::make_unique<StaticState>();
    return static_cast<StaticState*>(r->extra.get());
}

// "#128" or "128": the resource id of an icon or bitmap.
void LoadFromText(WndRec* r) {
    // The old image is dropped first, so text that names no valid id leaves no image. "128" and
    // "#128" both give 128, while "12a", "0" and an empty string give nothing.
    StaticState* st = State(r);
    st->owned.reset();
    st->image = nullptr;
    std::wstring t = r->text;
    if (!t.empty() && t[0] == L'#') t.erase(0, 1);
    wchar_t* end = nullptr;
    long id = std::wcstol(t.c_str(), &end, 10);
    if (t.empty() || !end || *end || id <= 0) return;
    auto bmp = std::make_unique<CBitmap>();
    // A PNG named by the number is tried first, and the bitmap resource with that id is the
    // fallback.
    CString iconPath = FindResourceFile(CString(L"res/icons/") + CString(t.c_str()) + CString(L".png"));
    bool ok = false;
    if (!iconPath.IsEmpty()) {
        std::string narrow;
        for (int i = 0; i < iconPath.GetLength(); ++i) narrow += static_cast<char>(iconPath[i]);
        ok = bmp->LoadFromPng(narrow.c_str());
    }
    if (!ok) ok = bmp->LoadBitmap(static_cast<UINT>(id));
    if (ok) {
        // The handle stays valid because owned keeps the bitmap alive until the next reload or
        // STM_SETIMAGE.
        st->image = static_cast<HBITMAP>(*bmp);
        st->owned = std::move(bmp);
    }
}

void Paint(WndRec* r) {
    CPaintDC dc(r->wnd);
    CRect c;
    ::GetClientRect(r->h, &c);
    // The low five bits hold one type value, so they are compared whole rather than tested as
    // flags.
    DWORD type = r->style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT: dc.FillSolidRect(&c, ui::kText); return;
    case SS_GRAYRECT: dc.FillSolidRect(&c, ui::kShadow); return;
    case SS_WHITERECT: dc.FillSolidRect(&c, ui::kWindow); return;
    case SS_BLACKFRAME: ui::Frame(dc, c, ui::kText); return;
    case SS_GRAYFRAME: ui::Frame(dc, c, ui::kShadow); return;
    case SS_ICON:
    case SS_BITMAP: {
        StaticState* st = State(r);
        if (!st->image) {
            // No image resource: a plain framed square keeps the layout visible.
            CRect b = c;
            ui::Frame(dc, b, ui::kShadow);
            return;
        }
        CBitmap* bmp = CBitmap::FromHandle(st->image);
        // The size comes from GetBitmap when that succeeds and otherwise from GetBitmapDimension.
        CSize sz = bmp ? bmp->GetBitmapDimension() : CSize();
        BITMAP bm{};
        if (bmp && bmp->GetBitmap(&bm)) sz = CSize(bm.bmWidth, bm.bmHeight);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        // The previous bitmap is put back before mem is destroyed.
        CBitmap* old = mem.SelectObject(bmp);
        // Icons scale to the control (a 32-pixel design icon at 192 dpi).
        dc.StretchBlt(0, 0, c.Width(), c.Height(), &mem, 0, 0, sz.cx, sz.cy, SRCCOPY);
        mem.SelectObject(old);
        return;
    }
    default: break;
    }
    // Types not handled above fall through to text: SS_LEFT, SS_CENTER, SS_RIGHT,
    // SS_LEFTNOWORDWRAP and any other value.
    bool enabled = !(r->style & WS_DISABLED);
    CFont* old = dc.SelectObject(CFont::FromHandle(r->font ? r->font : ui::DefaultFont()));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(enabled ? ui::kText : ui::kGrayText);
    // DT_NOPREFIX is always set, so '&' is drawn literally.
    UINT fmt = DT_NOPREFIX;
    if (type == SS_CENTER)
        fmt |= DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFTNOWORDWRAP)
        fmt |= DT_LEFT | DT_SINGLELINE;
    else
        fmt |= DT_LEFT | DT_WORDBREAK;
    // SS_CENTERIMAGE turns the text into one vertically centred line with no wrapping, keeping the
    // horizontal alignment.
    if (r->style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
    CRect tr = c;
    // With a sunken frame, the text is inset 2 pixels horizontally and 1 pixel vertically.
    if (r->style & SS_SUNKEN) {
        ui::Frame(dc, c, ui::kShadow);
        tr.DeflateRect(2, 1);
    }
    dc.DrawText(CString(r->text.c_str()), &tr, fmt);
    dc.SelectObject(old);
}

}  // namespace

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    WndRec* r = wm::Lookup(h);
    // A handle with no window record gets 0 for every message.
    if (!r) return 0;
    DWORD type = r->style & SS_TYPEMASK;
    switch (msg) {
    case WM_CREATE:
        if (type == SS_ICON || type == SS_BITMAP) LoadFromText(r);
        return 0;
    case WM_PAINT: Paint(r); return 0;
    case WM_SETTEXT: {
        LRESULT res = ::DefWindowProc(h, msg, wp, lp);
        // The image is reloaded after the default text handling, and that handling's result is
        // returned.
        if (type == SS_ICON || type == SS_BITMAP) LoadFromText(r);
        return res;
    }
    case STM_SETIMAGE:
    case STM_SETICON: {
        StaticState* st = State(r);
        HBITMAP old = st->image;
        st->owned.reset();
        // STM_SETICON takes the handle from wParam and STM_SETIMAGE from lParam. Any bitmap loaded
        // from the text is released, the new handle is not owned, and the previous handle is
        // returned.
        st->image = reinterpret_cast<HBITMAP>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
        ::InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(State(r)->image);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Without SS_NOTIFY, clicks are swallowed and the parent hears nothing.
        if (r->style & SS_NOTIFY) {
            HWND parent = ::GetParent(h);
            ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->id, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK),
                          reinterpret_cast<LPARAM>(h));
        }
        return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Repaints so the text colour follows the enabled state.
    case WM_ENABLE: ::InvalidateRect(h, nullptr, TRUE); return 0;
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

void RegisterStaticClass() {
    WndClassInfo info;
    info.proc = StaticProc;
    // This makes a CStatic wrapper for each window of this class.
    info.makeWrapper = [] { return new CStatic; };
    RegisterWindowClass(L"STATIC", info);
}
