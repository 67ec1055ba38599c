/*
 * Keeps a process-wide table of toolbar descriptions keyed by resource id, and a bottom-docked bar
 * window built from one of them. LoadToolBar copies an entry into m_buttons, tries to load its
 * bitmap strip and resizes the bar from its bottom edge. Painting, hit testing and GetItemRect
 * first call Layout, which rebuilds m_rects so that m_rects[i] matches m_buttons[i]. A press is
 * tracked in m_pressed and m_pressedInside under mouse capture, and a release inside the same
 * button sends WM_COMMAND to the parent.
 */
#include "platform/ui/CommandBar.h"

#include <algorithm>
#include <map>

#include "platform/StringTable.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"

IMPLEMENT_DYNAMIC(CCommandBar, CWnd)

namespace {
struct ToolbarRes {
    int imageSize;
    std::vector<UINT> buttons;
};
// A function-local static is built on first use, so registration from another static initializer
// cannot run before the map exists.
std::map<UINT, ToolbarRes>& Toolbars() {
    static std::map<UINT, ToolbarRes> t;
    return t;
}
}  // namespace

void RegisterToolbarResource(UINT id, int imageSize, std::vector<UINT> buttons) {
    Toolbars()[id] = ToolbarRes{imageSize, std::move(buttons)};
}

// Either out pointer may be null; on a miss neither one is written.
bool FindToolbarResource(UINT id, int* imageSize, std::vector<UINT>* buttons) {
    auto it = Toolbars().find(id);
    if (it == Toolbars().end()) return false;
    if (imageSize) *imageSize = it->second.imageSize;
    if (buttons) *buttons = it->second.buttons;
    return true;
}

CCommandBar::CCommandBar() = default;
CCommandBar::~CCommandBar() = default;

// The bar spans the parent's full client width along its bottom edge. GetHeight depends only on
// m_imageSize, so before LoadToolBar it uses the default 16: max(Px(26), 16 + Px(8)).
BOOL CCommandBar::Create(CWnd* parent, UINT id, DWORD barStyle) {
    if (!parent || !parent->m_hWnd) return FALSE;
    m_barStyle = barStyle;
    CRect c;
    parent->GetClientRect(&c);
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, c.bottom - GetHeight(), c.Width(), c.bottom),
                      parent, id))
        return FALSE;
    return TRUE;
}

int CCommandBar::OnCreate(LPCREATESTRUCT cs) { return CWnd::OnCreate(cs); }

BOOL CCommandBar::LoadToolBar(UINT resourceId) {
    int size = 16;
    std::vector<UINT> ids;
    if (!FindToolbarResource(resourceId, &size, &ids)) return FALSE;
    m_imageSize = size;
    m_buttons.clear();
    int image = 0;
    // Separators get image -1 and use up no strip slot, so ids {10, 0, 11} give images 0, -1 and
    // 1.
    for (UINT id : ids) m_buttons.push_back(Button{id, id ? image++ : -1});
    auto strip = std::make_unique<CBitmap>();
    // res/bitmaps/toolbar<id>.png first: a bitmap resource may share the id.
    CString stripName;
    stripName.Format(L"toolbar%u", resourceId);
    // When neither load succeeds, any earlier strip is dropped and the bar falls back to text
    // buttons.
    if (strip->LoadBitmap(stripName.GetString()) || strip->LoadBitmap(resourceId))
        m_strip = std::move(strip);
    else
        m_strip.reset();
    // The bar's height follows the images.
    if (m_hWnd) {
        // The window rect is converted to the parent's client coordinates for MoveWindow, and the
        // bottom edge stays put: with bottom 300 and height h, the new top is 300 - h.
        CRect wr;
        GetWindowRect(&wr);
        if (CWnd* p = GetParent()) {
            p->ScreenToClient(&wr);
            MoveWindow(wr.left, wr.bottom - GetHeight(), wr.Width(), GetHeight());
        }
        Layout();
        Invalidate();
    }
    // A frame parent re-places its other children around the new height; the dynamic_cast skips
    // any other kind of parent.
    if (auto* frame = dynamic_cast<CFrameWnd*>(GetParent())) frame->RecalcLayout();
    return TRUE;
}

int CCommandBar::GetHeight() const { return std::max(ui::Px(26), m_imageSize + ui::Px(8)); }

// Without a parent, the top edge stays in screen coordinates.
int CCommandBar::GetReportedHeight() const {
    CRect wr;
    GetWindowRect(&wr);
    CWnd* p = GetParent();
    if (p) p->ScreenToClient(&wr);
    return wr.top + GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION);
}

int CommandBar_Height(HWND bar) {
    auto* cb = dynamic_cast<CCommandBar*>(CWnd::FromHandle(bar));
    return cb ? cb->GetReportedHeight() : 0;
}

// Builds one rect per button in m_buttons order, starting at x = 1 with a one-pixel inset at top
// and bottom; separators are Px(6) wide. In text mode the client width less 2 is shared by the
// buttons that have an id: width 242 with 3 such buttons gives max(m_imageSize + 2*Px(4), 80)
// each.
void CCommandBar::Layout() {
    m_rects.clear();
    CRect c;
    GetClientRect(&c);
    int pad = ui::Px(4);
    int w = m_imageSize + 2 * pad;
    if (!m_strip) {
        // Text buttons share the width.
        int n = 0;
        for (const Button& b : m_buttons) n += b.id ? 1 : 0;
        // The n > 0 test keeps a bar that holds only separators from dividing by zero.
        if (n > 0) w = std::max(w, (c.Width() - 2) / n);
    }
    int x = 1;
    for (const Button& b : m_buttons) {
        int bw = b.id ? w : ui::Px(6);
        m_rects.emplace_back(x, 1, x + bw, c.bottom - 1);
        x += bw;
    }
}

UINT CCommandBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<std::size_t>(index)].id : 0;
}

// Returns the first match, so id 0 finds the first separator; returns -1 when the id is absent.
int CCommandBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_buttons[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
}

void CCommandBar::GetItemRect(int index, LPRECT r) const {
    if (!r) return;
    // Layout writes m_rects, hence the const_cast; running it here keeps the rect current even
    // before the first paint.
    const_cast<CCommandBar*>(this)->Layout();
    *r = index >= 0 && index < static_cast<int>(m_rects.size()) ? m_rects[static_cast<std::size_t>(index)] : CRect();
}

void CCommandBar::OnUpdateCmdUI(CCmdTarget* target) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (!m_buttons[i].id) continue;
        // The CCmdUI starts from the button's current state, so a handler that sets only enabled
        // or only checked leaves the other one unchanged.
        CCmdUI ui;
        ui.m_nID = m_buttons[i].id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_bEnabled = m_buttons[i].enabled;
        ui.m_nCheck = m_buttons[i].checked ? 1 : 0;
        // The size is checked again after DoUpdate because a handler may rebuild m_buttons, for
        // instance through LoadToolBar.
        if (!ui.DoUpdate(target) || i >= m_buttons.size()) continue;
        bool enabled = ui.m_bEnabled != FALSE, checked = ui.m_nCheck != 0;
        if (enabled != m_buttons[i].enabled || checked != m_buttons[i].checked) {
            m_buttons[i].enabled = enabled;
            m_buttons[i].checked = checked;
            Invalidate(FALSE);
        }
    }
}

void CCommandBar::EnableButton(UINT id, BOOL enable) {
    // Unknown ids are ignored; when an id is repeated, only the first button with it changes.
    int i = CommandToIndex(id);
    if (i < 0) return;
    m_buttons[static_cast<std::size_t>(i)].enabled = enable != FALSE;
    Invalidate(FALSE);
}

void CCommandBar::CheckButton(UINT id, BOOL check) {
    int i = CommandToIndex(id);
    if (i < 0) return;
    m_buttons[static_cast<std::size_t>(i)].checked = check != FALSE;
    Invalidate(FALSE);
}

BOOL CCommandBar::IsButtonEnabled(UINT id) const {
    int i = CommandToIndex(id);
    return i >= 0 && m_buttons[static_cast<std::size_t>(i)].enabled;
}

BOOL CCommandBar::IsButtonChecked(UINT id) const {
    int i = CommandToIndex(id);
    return i >= 0 && m_buttons[static_cast<std::size_t>(i)].checked;
}

int CCommandBar::HitButton(CPoint pt) const {
    for (int i = 0; i < static_cast<int>(m_rects.size()); ++i)
        if (m_buttons[static_cast<std::size_t>(i)].id && m_rects[static_cast<std::size_t>(i)].PtInRect(pt)) return i;
    return -1;
}

void CCommandBar::OnPaint() {
    CPaintDC dc(this);
    Layout();
    CRect c;
    GetClientRect(&c);
    dc.FillSolidRect(&c, ui::kFace);
    dc.FillSolidRect(0, 0, c.Width(), 1, ui::kShadow);
    // The strip is selected into a memory DC once, and each button is blitted from column image *
    // m_imageSize: image 2 at size 16 reads from x = 32.
    CDC mem;
    CBitmap* old = nullptr;
    if (m_strip) {
        mem.CreateCompatibleDC(&dc);
        old = mem.SelectObject(m_strip.get());
    }
    CFont* oldFont = dc.SelectObject(CFont::FromHandle(ui::DefaultFont()));
    dc.SetBkMode(TRANSPARENT);
    for (std::size_t i = 0; i < m_buttons.size() && i < m_rects.size(); ++i) {
        const Button& b = m_buttons[i];
        CRect r = m_rects[i];
        if (!b.id) {
            dc.FillSolidRect(r.CenterPoint().x, r.top + ui::Px(3), 1, r.Height() - ui::Px(6), ui::kShadow);
            continue;
        }
        // A button looks pressed while the pointer is held inside it or while it is checked;
        // pressed content shifts one pixel right and down.
        bool down = (static_cast<int>(i) == m_pressed && m_pressedInside) || b.checked;
        if (down) {
            dc.FillSolidRect(&r, ui::kFacePressed);
            ui::Frame(dc, r, ui::kShadow);
        }
        int off = down ? 1 : 0;
        if (m_strip) {
            int x = r.left + (r.Width() - m_imageSize) / 2 + off;
            int y = r.top + (r.Height() - m_imageSize) / 2 + off;
            dc.BitBlt(x, y, m_imageSize, m_imageSize, &mem, b.image * m_imageSize, 0, SRCCOPY);
        } else {
            const wchar_t* t = LookupStringResource(b.id);
            dc.SetTextColor(b.enabled ? ui::kText : ui::kGrayText);
            CRect tr = r;
            tr.OffsetRect(off, off);
            if (t) {
                dc.DrawText(t, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            } else {
                // A button without text: three bars, the usual menu sign.
                CPoint m = tr.CenterPoint();
                int w = ui::Px(10);
                for (int k = -1; k <= 1; ++k) dc.FillSolidRect(m.x - w / 2, m.y + k * ui::Px(4) - 1, w, ui::Px(2), ui::kText);
            }
        }
    }
    dc.SelectObject(oldFont);
    if (m_strip) mem.SelectObject(old);
}

void CCommandBar::OnLButtonDown(UINT, CPoint pt) {
    // Layout runs first so the hit test uses the current client size. Separators and disabled
    // buttons start no press, and capture keeps the mouse-up arriving even outside the bar.
    Layout();
    int i = HitButton(pt);
    if (i < 0 || !m_buttons[static_cast<std::size_t>(i)].enabled) return;
    m_pressed = i;
    m_pressedInside = true;
    SetCapture();
    Invalidate(FALSE);
}

void CCommandBar::OnMouseMove(UINT, CPoint pt) {
    if (m_pressed < 0) return;
    bool in = m_rects[static_cast<std::size_t>(m_pressed)].PtInRect(pt);
    if (in != m_pressedInside) {
        m_pressedInside = in;
        Invalidate(FALSE);
    }
}

void CCommandBar::OnLButtonUp(UINT, CPoint pt) {
    if (m_pressed < 0) return;
    int i = m_pressed;
    bool in = m_rects[static_cast<std::size_t>(i)].PtInRect(pt);
    // The press is cleared before capture is released, so the OnCaptureChanged that this triggers
    // finds m_pressed at -1 and does nothing. The command goes out only for a release inside the
    // original button, with notification code 0 and the bar's handle.
    m_pressed = -1;
    m_pressedInside = false;
    if (GetCapture() == this) ReleaseCapture();
    Invalidate(FALSE);
    if (in) {
        UINT id = m_buttons[static_cast<std::size_t>(i)].id;
        if (CWnd* p = GetParent()) p->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CCommandBar::OnCancelMode() {
    m_pressed = -1;
    m_pressedInside = false;
    CWnd::OnCancelMode();
    Invalidate(FALSE);
}

void CCommandBar::OnCaptureChanged(CWnd* wnd) {
    // Losing capture to another window cancels the press without sending a command; a capture
    // change to this window itself is ignored.
    if (wnd != this && m_pressed >= 0) {
        m_pressed = -1;
        m_pressedInside = false;
        Invalidate(FALSE);
    }
}
