/*
 * Keeps menus in a process-wide table that maps generated HMENU values to item lists, and
 * implements the Win32-style menu functions over that table. TrackPopupMenu runs a modal loop
 * around one popup window per open menu level. The tracker it places in g_tracker is shared by
 * MenuProc, Choose and the layout helpers until the loop ends. Items are painted and hit-tested
 * with the same height sums, and a window cut to the screen height scrolls through its items.
 * CMenu wraps a handle, and CMenuCmdUI feeds command-UI updates back into items by position.
 */
#include "platform/ui/Menu.h"

#include <cstdlib>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CmdTarget.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/Wnd.h"

namespace {

// flags keeps the item's MF_ bits without MF_BYPOSITION; a popup item has its submenu in sub and
// id -1, and a separator keeps no text.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::wstring text;
    HMENU sub = nullptr;
};

// wrapper is created on demand by CMenu::FromHandle and is owned here, so each handle has at most
// one such CMenu.
struct MenuData {
    std::vector<MenuItem> items;
    std::unique_ptr<CMenu> wrapper;  // handed out by FromHandle
};

// The handles are counter values, not addresses: each NewMenu adds 0x10 before use, so the first
// handle is 0x50010 and the next 0x50020, and nullptr is never a key.
struct MenuTable {
    std::map<HMENU, std::unique_ptr<MenuData>> menus;
    std::uintptr_t next = 0x50000;
};

// Allocated once and never freed, so the table stays usable from destructors that run during
// static destruction.
MenuTable& Table() {
    static auto* t = new MenuTable;
    return *t;
}

// Null for a handle never created or already destroyed; every public entry point checks this
// before touching items.
MenuData* Find(HMENU h) {
    auto it = Table().menus.find(h);
    return it == Table().menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu() {
    auto& t = Table();
    HMENU h = reinterpret_cast<HMENU>(t.next += 0x10);
    t.menus[h] = std::make_unique<MenuData>();
    return h;
}

// The index of an item by position or by command (searching submenus).
bool Locate(HMENU menu, UINT item, UINT flags, MenuData*& owner, std::size_t& index) {
    MenuData* m = Find(menu);
    if (!m) return false;
    // By position only the given menu is searched, never its submenus.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        owner = m;
        index = item;
        return true;
    }
    // By command, this menu's own items come first; popups and separators are skipped because
    // their id is -1 or meaningless, so a duplicate id resolves to the shallower item.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        if (!(m->items[i].flags & MF_POPUP) && !(m->items[i].flags & MF_SEPARATOR) && m->items[i].id == item) {
            owner = m;
            index = i;
            return true;
        }
    }
    // Then each submenu is searched depth first, so owner may be a submenu and callers edit that
    // submenu's vector.
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].sub && Locate(m->items[i].sub, item, flags, owner, index)) return true;
    return false;
}

// MF_BYPOSITION only selects how an item is looked up, so it is stripped before the flags are
// stored as item state.
MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuItem it;
    it.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(idOrPopup);
        it.id = static_cast<UINT_PTR>(-1);
    } else {
        it.id = idOrPopup;
    }
    // A null text leaves the label empty, and a separator never keeps one.
    if (!(flags & MF_SEPARATOR) && text) it.text = text;
    return it;
}

}  // namespace

// Menu bars and popups share one representation; both calls make an empty item list.
HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

// The entry is moved out and erased before recursing, so the handle is already invalid while its
// submenus are destroyed.
BOOL DestroyMenu(HMENU menu) {
    auto& t = Table();
    auto it = t.menus.find(menu);
    if (it == t.menus.end()) return FALSE;
    std::unique_ptr<MenuData> data = std::move(it->second);
    t.menus.erase(it);
    for (const MenuItem& m : data->items)
        if (m.sub) DestroyMenu(m.sub);
    // The wrapper is released together with data at return; clearing its handle first keeps its
    // destructor from destroying the menu a second time.
    if (data->wrapper) data->wrapper->m_hMenu = nullptr;
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return Find(menu) != nullptr; }

// A popup item must name a live submenu handle; otherwise nothing is added.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuData* m = Find(menu);
    if (!m) return FALSE;
    if ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(idOrPopup))) return FALSE;
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuData* m = Find(menu);
    if (!m) return FALSE;
    if ((flags & MF_POPUP) && !Find(reinterpret_cast<HMENU>(idOrPopup))) return FALSE;
    // Default position is the end, which is also where an unknown command id puts the item.
    std::size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        at = std::min<std::size_t>(position, m->items.size());  // (UINT)-1 appends
    } else {
        MenuData* owner = nullptr;
        std::size_t idx = 0;
        // By command the item goes before the matched one, inside whichever menu owns it, possibly
        // a submenu.
        if (Locate(menu, position, MF_BYCOMMAND, owner, idx)) {
            m = owner;
            at = idx;
        }
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, idOrPopup, text));
    return TRUE;
}

// The whole item is rebuilt from the new arguments, so state bits not given in flags, such as a
// check, are lost.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    if (!Locate(menu, position, flags & MF_BYPOSITION, owner, idx)) return FALSE;
    MenuItem& it = owner->items[idx];
    HMENU oldSub = it.sub;
    it = MakeItem(flags, idOrPopup, text);
    // The old submenu is destroyed unless the same handle is attached again; replacing popup A
    // with popup B destroys A.
    if (oldSub && oldSub != it.sub) DestroyMenu(oldSub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    // Only the lookup bit of flags is passed on; the submenu of a removed popup stays in the
    // table, so the caller's handle still works.
    if (!Locate(menu, position, flags & MF_BYPOSITION, owner, idx)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(idx));
    return TRUE;
}

// Unlike RemoveMenu, a removed popup's submenu and everything below it are destroyed.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    if (!Locate(menu, position, flags & MF_BYPOSITION, owner, idx)) return FALSE;
    HMENU sub = owner->items[idx].sub;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(idx));
    if (sub) DestroyMenu(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    MenuData* m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// -1 for a bad position or a popup, 0 for a separator, otherwise the command id.
UINT GetMenuItemID(HMENU menu, int position) {
    MenuData* m = Find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
    if (it.flags & MF_SEPARATOR) return 0;
    return static_cast<UINT>(it.id);
}

// Null for a bad position and for any item that is not a popup.
HMENU GetSubMenu(HMENU menu, int position) {
    MenuData* m = Find(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return nullptr;
    return m->items[static_cast<std::size_t>(position)].sub;
}

// Only the MF_CHECKED bit of flags is applied; the previous check bit is returned, or -1 when the
// item is not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    if (!Locate(menu, item, flags & MF_BYPOSITION, owner, idx)) return static_cast<DWORD>(-1);
    MenuItem& it = owner->items[idx];
    DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

// Only MF_GRAYED and MF_DISABLED are taken from flags, so passing neither enables the item;
// returns the previous pair of bits, or -1.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    if (!Locate(menu, item, flags & MF_BYPOSITION, owner, idx)) return static_cast<UINT>(-1);
    MenuItem& it = owner->items[idx];
    UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    if (!Locate(menu, item, flags & MF_BYPOSITION, owner, idx)) return static_cast<UINT>(-1);
    const MenuItem& it = owner->items[idx];
    // For a popup the submenu's item count goes above the low byte of flags: 3 items give 0x300
    // combined with the low byte.
    if (it.sub) return (static_cast<UINT>(GetMenuItemCount(it.sub)) << 8) | (it.flags & 0xFF);
    return it.flags;
}

// Returns 0 for an unknown item, the same as for an empty label.
int GetMenuString(HMENU menu, UINT item, LPTSTR buf, int max, UINT flags) {
    MenuData* owner = nullptr;
    std::size_t idx = 0;
    if (!Locate(menu, item, flags & MF_BYPOSITION, owner, idx)) return 0;
    const std::wstring& t = owner->items[idx].text;
    // A null buffer or non-positive max only reports the full length, for sizing a buffer.
    if (!buf || max <= 0) return static_cast<int>(t.size());
    // At most max-1 characters are copied and the buffer is always terminated: "Open" with max 3
    // yields "Op" and returns 2.
    int n = std::min<int>(max - 1, static_cast<int>(t.size()));
    std::copy(t.begin(), t.begin() + n, buf);
    buf[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------
// tracking

namespace {

// OpenLevel creates popup windows by this class name, and RegisterMenuClass registers it with
// MenuProc.
const wchar_t* const kMenuClass = L"#32768";

// One open popup window per menu depth, levels[0] being the root; hot is the highlighted item or
// -1.
struct Level {
    HMENU menu;
    HWND wnd;
    int hot = -1;
    int first = 0;  // the first item shown, when the menu is taller than its window
};

// Lives on TrackPopupMenu's stack; done ends the modal loop and result is the chosen command, 0
// for none.
struct Tracker {
    HWND owner = nullptr;
    std::vector<Level> levels;
    bool done = false;
    UINT result = 0;
    // Because downLevel starts at -2, a button release that arrives before any press in this
    // tracking chooses nothing.
    int downLevel = -2;  // no press inside this tracking yet
    int downItem = -1;
    POINT downPt{0, 0};
};

// Non-null only while a popup is tracked; TrackPopupMenu refuses to start a second one.
Tracker* g_tracker = nullptr;

// Every layout helper sums these heights, so painting, hit testing and scrolling agree on where
// each item lies.
int ItemHeight(const MenuItem& it) { return (it.flags & MF_SEPARATOR) ? ui::Px(7) : ui::Px(21); }

// Stops at a tab and drops each '&' before the character it marks: "&Open\tCtrl+O" gives "Open",
// "&&" gives "&".
CString Label(const std::wstring& text) {
    CString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\t') break;
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Text is measured on a screen-bound DC in the same default font PaintMenu uses; width is at least
// Px(60), and height starts at 2 for the frame.
CSize MeasureMenu(HMENU menu) {
    MenuData* m = Find(menu);
    CDC dc;
    dc.BindScreen(CPoint(0, 0), CRect(0, 0, 0, 0));
    CFont* old = dc.SelectObject(CFont::FromHandle(ui::DefaultFont()));
    int w = ui::Px(60), h = 2;
    if (m)
        for (const MenuItem& it : m->items) {
            h += ItemHeight(it);
            if (!(it.flags & MF_SEPARATOR)) w = std::max<int>(w, dc.GetTextExtent(Label(it.text)).cx);
        }
    dc.SelectObject(old);
    // check column, text, submenu arrow, frame
    return CSize(w + ui::Px(18) + ui::Px(16) + 2, h);
}

// A menu taller than the screen shows a window of its items with an arrow
// strip at the top and one at the bottom; a tap on a strip pages the items
// that way, and the keys scroll the item they move to into view.
int ArrowStrip() { return ui::Px(16); }

// May be less than the measured height, because OpenLevel caps the window to the screen.
int ClientHeight(const Level& lv) {
    CRect c;
    ::GetClientRect(lv.wnd, &c);
    return c.Height();
}

// Sums the same heights as MeasureMenu, so this is true only when the window was cut to the
// screen.
bool Scrolls(const Level& lv) {
    MenuData* m = Find(lv.menu);
    int h = 2;
    if (m)
        for (const MenuItem& it : m->items) h += ItemHeight(it);
    return h > ClientHeight(lv);
}

// The band of the window that items are drawn in: [top, bottom).
std::pair<int, int> ItemBand(const Level& lv) {
    // One pixel of frame at each edge; a scrolling menu also gives an arrow strip at top and
    // bottom.
    int h = ClientHeight(lv);
    if (!Scrolls(lv)) return {1, h - 1};
    return {1 + ArrowStrip(), h - 1 - ArrowStrip()};
}

// -1 on the upper arrow strip, 1 on the lower one, 0 elsewhere.
int ArrowAt(const Level& lv, int y) {
    if (!Scrolls(lv)) return 0;
    // y is in client coordinates of the level's window.
    auto [top, bottom] = ItemBand(lv);
    if (y < top) return -1;
    if (y >= bottom) return 1;
    return 0;
}

// An item's place in the window; empty when it is scrolled out of view
// (wholly or in part).
CRect ItemRect(const Level& lv, int index, int width) {
    // Items above first are scrolled out of view.
    MenuData* m = Find(lv.menu);
    if (!m || index < lv.first) return CRect();
    auto [top, bottom] = ItemBand(lv);
    for (int i = lv.first; i < static_cast<int>(m->items.size()); ++i) {
        int h = ItemHeight(m->items[static_cast<std::size_t>(i)]);
        // The first item that does not fit whole ends the walk, so a partly visible item gets an
        // empty rectangle and is neither painted nor hit.
        if (top + h > bottom) return CRect();
        if (i == index) return CRect(1, top, width - 1, top + h);
        top += h;
    }
    return CRect();
}

// Walks the items exactly as ItemRect does, so a hit always matches what is painted; -1 on the
// arrow strips and below the last whole item.
int ItemAt(const Level& lv, int y) {
    MenuData* m = Find(lv.menu);
    if (!m || ArrowAt(lv, y) != 0) return -1;
    auto [top, bottom] = ItemBand(lv);
    for (std::size_t i = static_cast<std::size_t>(lv.first); i < m->items.size(); ++i) {
        int h = ItemHeight(m->items[i]);
        if (top + h > bottom) return -1;
        if (y >= top && y < top + h) return static_cast<int>(i);
        top += h;
    }
    return -1;
}

// How many items fit in the band from item `from` on (at least 1).
int ItemsFitting(const Level& lv, int from) {
    MenuData* m = Find(lv.menu);
    if (!m) return 1;
    auto [top, bottom] = ItemBand(lv);
    int n = 0;
    for (std::size_t i = static_cast<std::size_t>(from); i < m->items.size(); ++i) {
        top += ItemHeight(m->items[i]);
        if (top > bottom) break;
        ++n;
    }
    // At least 1, so paging moves even when one item is taller than the band.
    return std::max(1, n);
}

// The highest first item that still fills the band down to the last item.
int LastFirst(const Level& lv) {
    MenuData* m = Find(lv.menu);
    if (!m || m->items.empty()) return 0;
    auto [top, bottom] = ItemBand(lv);
    // Walks back from the end while the items still fit: a 100-pixel band with ten 21-pixel items
    // fits four (84), leaving 16, so first ends at 6.
    int room = bottom - top, first = static_cast<int>(m->items.size());
    while (first > 0 && room >= ItemHeight(m->items[static_cast<std::size_t>(first - 1)])) {
        room -= ItemHeight(m->items[static_cast<std::size_t>(first - 1)]);
        --first;
    }
    // When not even the last item fits, first would equal the item count; this keeps it a valid
    // index.
    return std::min(first, static_cast<int>(m->items.size()) - 1);
}

// Moves first by one page of the items now fitting: with first 0, a page of 4 and LastFirst 6,
// paging down gives 4, then 8 clamped to 6.
void ScrollPage(Level& lv, int dir) {
    if (!Scrolls(lv)) return;
    int page = ItemsFitting(lv, lv.first);
    lv.first = std::clamp(lv.first + dir * page, 0, LastFirst(lv));
    ::InvalidateRect(lv.wnd, nullptr, FALSE);
}

// An item above the view becomes first; one below advances first a step at a time until it fits or
// the end is reached. The caller repaints.
void ScrollIntoView(Level& lv, int index) {
    if (!Scrolls(lv) || index < 0) return;
    if (index < lv.first) lv.first = index;
    while (lv.first < index && lv.first < LastFirst(lv) && index >= lv.first + ItemsFitting(lv, lv.first)) ++lv.first;
}

// Separators and grayed or disabled items can never be highlighted or chosen.
bool Selectable(const MenuItem& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

void PaintMenu(HWND h) {
    // The level is found by its window, so a paint for a window no longer in levels draws nothing.
    if (!g_tracker) return;
    auto lv = std::find_if(g_tracker->levels.begin(), g_tracker->levels.end(), [h](const Level& l) { return l.wnd == h; });
    if (lv == g_tracker->levels.end()) return;
    MenuData* m = Find(lv->menu);
    CPaintDC dc(CWnd::FromHandle(h));
    CRect c;
    ::GetClientRect(h, &c);
    dc.FillSolidRect(&c, ui::kWindow);
    ui::Frame(dc, c, ui::kFrame);
    // Background and frame are drawn even when the menu has been destroyed during tracking.
    if (!m) return;
    CFont* old = dc.SelectObject(CFont::FromHandle(ui::DefaultFont()));
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < static_cast<int>(m->items.size()); ++i) {
        const MenuItem& it = m->items[static_cast<std::size_t>(i)];
        CRect r = ItemRect(*lv, i, c.Width());
        if (r.IsRectEmpty()) continue;
        if (it.flags & MF_SEPARATOR) {
            dc.FillSolidRect(r.left + ui::Px(4), r.CenterPoint().y, r.Width() - ui::Px(8), 1, ui::kShadow);
            continue;
        }
        // A separator or disabled item under the stylus may be hot but is never drawn highlighted.
        bool hot = i == lv->hot && Selectable(it);
        if (hot) dc.FillSolidRect(&r, ui::kHighlight);
        COLORREF fg = !Selectable(it) ? ui::kGrayText : hot ? ui::kHighlightText : ui::kText;
        dc.SetTextColor(fg);
        // The check mark sits in the left Px(18) column, which the text rectangle below leaves
        // free.
        if (it.flags & MF_CHECKED) {
            CRect cm(r.left + ui::Px(3), r.top + ui::Px(5), r.left + ui::Px(14), r.bottom - ui::Px(5));
            ui::CheckMark(dc, cm, fg);
        }
        CRect tr(r.left + ui::Px(18), r.top, r.right - ui::Px(14), r.bottom);
        dc.DrawText(Label(it.text), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (it.sub) ui::Arrow(dc, CRect(r.right - ui::Px(14), r.top, r.right - ui::Px(2), r.bottom), 3, fg);
    }
    if (Scrolls(*lv)) {
        auto [top, bottom] = ItemBand(*lv);
        // Each arrow is gray when no further scrolling is possible that way.
        const bool up = lv->first > 0, down = lv->first < LastFirst(*lv);
        CRect upper(1, 1, c.right - 1, top), lower(1, bottom, c.right - 1, c.bottom - 1);
        dc.FillSolidRect(&upper, ui::kTrack);
        dc.FillSolidRect(&lower, ui::kTrack);
        ui::Arrow(dc, upper, 0, up ? ui::kText : ui::kGrayText);
        ui::Arrow(dc, lower, 1, down ? ui::kText : ui::kGrayText);
    }
    dc.SelectObject(old);
}

// Each level is popped before its window is destroyed, so levels never holds a destroyed window;
// from 0 closes every level.
void CloseLevelsFrom(std::size_t from) {
    if (!g_tracker) return;
    while (g_tracker->levels.size() > from) {
        HWND w = g_tracker->levels.back().wnd;
        g_tracker->levels.pop_back();
        ::DestroyWindow(w);
    }
}

// Needs g_tracker set, because the new level is pushed onto it; avoid is the parent window for a
// submenu and empty for the root.
HWND OpenLevel(HMENU menu, CPoint at, UINT flags, const CRect& avoid) {
    CSize sz = MeasureMenu(menu);
    CSize scr = wm::ScreenSize();
    int x = at.x, y = at.y;
    if (flags & TPM_RIGHTALIGN)
        x -= sz.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= sz.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= sz.cy;
    else if (flags & TPM_VCENTERALIGN)
        y -= sz.cy / 2;
    // A submenu that would overrun the right edge opens to the left of its parent window instead.
    if (!avoid.IsRectEmpty() && x + sz.cx > scr.cx) x = avoid.left - sz.cx;  // a submenu flips left
    x = std::clamp<int>(x, 0, std::max<int>(0, scr.cx - sz.cx));
    // A menu that overruns the bottom opens above its anchor: 300 tall at y 400 on a 480 screen
    // moves to 100; a bottom-aligned one goes to the top.
    if (y + sz.cy > scr.cy) y = std::max<int>(0, (flags & TPM_BOTTOMALIGN) ? 0 : y - sz.cy);
    y = std::clamp<int>(y, 0, std::max<int>(0, scr.cy - sz.cy));
    // The height is capped to the screen, which is what makes Scrolls true for a menu taller than
    // the screen.
    HWND h = ::CreateWindowEx(WS_EX_TOPMOST, kMenuClass, L"", WS_POPUP | WS_VISIBLE, x, y, sz.cx,
                              std::min<int>(sz.cy, scr.cy), nullptr, nullptr, nullptr, nullptr);
    g_tracker->levels.push_back(Level{menu, h, -1});
    return h;
}

// Ignores a bad level or index and any unselectable item, so Return with no highlight does
// nothing.
void Choose(std::size_t level, int index) {
    if (!g_tracker || level >= g_tracker->levels.size()) return;
    Level& lv = g_tracker->levels[level];
    MenuData* m = Find(lv.menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const MenuItem& it = m->items[static_cast<std::size_t>(index)];
    if (!Selectable(it)) return;
    if (it.sub) {
        // Opening a submenu first closes any deeper level, so only one branch is open at a time.
        CloseLevelsFrom(level + 1);
        Level& cur = g_tracker->levels[level];
        cur.hot = index;
        ::InvalidateRect(cur.wnd, nullptr, FALSE);
        CRect wr;
        ::GetWindowRect(cur.wnd, &wr);
        CRect ir = ItemRect(cur, index, wr.Width());
        HMENU sub = it.sub;
        // The owner gets WM_INITMENUPOPUP with the submenu and its index before the submenu is
        // measured, so it can fill or change the items.
        if (g_tracker->owner && IsWindow(g_tracker->owner))
            ::SendMessage(g_tracker->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), index);
        // The owner's handler runs arbitrary code, so the tracker and the submenu are checked
        // again before opening.
        if (!g_tracker || !Find(sub)) return;
        // The submenu opens at the parent's right edge, overlapping it by 2 pixels, level with the
        // item.
        OpenLevel(sub, CPoint(wr.right - 2, wr.top + ir.top), 0, wr);
        return;
    }
    // A plain command ends tracking; the modal loop in TrackPopupMenu sees done.
    g_tracker->result = static_cast<UINT>(it.id);
    g_tracker->done = true;
}

// Which level and item a screen point is on (-1 level: outside every popup).
std::pair<int, int> HitMenus(POINT sp) {
    if (!g_tracker) return {-1, -1};
    // The deepest level is tried first, so a submenu overlapping its parent wins the hit.
    for (int l = static_cast<int>(g_tracker->levels.size()) - 1; l >= 0; --l) {
        const Level& lv = g_tracker->levels[static_cast<std::size_t>(l)];
        CRect wr;
        if (!::GetWindowRect(lv.wnd, &wr) || !wr.PtInRect(sp)) continue;
        return {l, ItemAt(lv, sp.y - wr.top)};
    }
    return {-1, -1};
}

// Acts only on the deepest level and wraps around: with 5 items, going down from item 4 lands on
// 0, and unselectable items are skipped.
void MoveHot(int delta) {
    Level& lv = g_tracker->levels.back();
    MenuData* m = Find(lv.menu);
    if (!m || m->items.empty()) return;
    int n = static_cast<int>(m->items.size());
    int i = lv.hot;
    // Bounded by the item count, so a menu with no selectable item ends on the last one tried
    // instead of looping forever.
    for (int step = 0; step < n; ++step) {
        i = (i + delta + n) % n;
        if (i < 0) i = 0;
        if (Selectable(m->items[static_cast<std::size_t>(i)])) break;
    }
    lv.hot = i;
    ScrollIntoView(lv, i);
    ::InvalidateRect(lv.wnd, nullptr, FALSE);
}

LRESULT MenuProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: PaintMenu(h); return 0;
    // WM_PAINT fills the whole client area, so erasing separately would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
        if (!g_tracker) return 0;
        // With capture, mouse messages may come through any level's window, so the point is made
        // screen-relative and hit against all levels.
        POINT sp{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ::ClientToScreen(h, &sp);
        auto [level, item] = HitMenus(sp);
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            g_tracker->downLevel = level;
            g_tracker->downItem = item;
            g_tracker->downPt = sp;
            // A press outside every popup ends tracking with no command.
            if (level < 0) {
                g_tracker->done = true;  // a tap outside closes the menu
                g_tracker->result = 0;
                return 0;
            }
            Level& lv = g_tracker->levels[static_cast<std::size_t>(level)];
            CRect wr;
            ::GetWindowRect(lv.wnd, &wr);
            // A press on an arrow strip closes deeper levels and pages this one instead of
            // selecting.
            if (int dir = ArrowAt(lv, sp.y - wr.top)) {
                CloseLevelsFrom(static_cast<std::size_t>(level) + 1);
                ScrollPage(g_tracker->levels[static_cast<std::size_t>(level)], dir);
                return 0;
            }
            MenuData* m = Find(lv.menu);
            // A press on a submenu item opens it at once; on any other item, including none, it
            // only highlights, choosing waits for the release.
            if (m && item >= 0 && m->items[static_cast<std::size_t>(item)].sub) {
                Choose(static_cast<std::size_t>(level), item);
            } else {
                CloseLevelsFrom(static_cast<std::size_t>(level) + 1);
                g_tracker->levels[static_cast<std::size_t>(level)].hot = item;
                ::InvalidateRect(g_tracker->levels[static_cast<std::size_t>(level)].wnd, nullptr, FALSE);
            }
        } else if (msg == WM_MOUSEMOVE) {
            // Hovering highlights plain items only; submenus open only by a press or the Right
            // key.
            if (level >= 0 && item != g_tracker->levels[static_cast<std::size_t>(level)].hot) {
                MenuData* m = Find(g_tracker->levels[static_cast<std::size_t>(level)].menu);
                if (m && item >= 0 && !m->items[static_cast<std::size_t>(item)].sub) {
                    g_tracker->levels[static_cast<std::size_t>(level)].hot = item;
                    ::InvalidateRect(g_tracker->levels[static_cast<std::size_t>(level)].wnd, nullptr, FALSE);
                }
            }
        } else {  // up: choose the item under the stylus, if the press began in a menu
            // A tap on a submenu's item opens the submenu beside it, and its
            // edge may lie under the stylus: lifting it without moving must
            // not choose from the menu that the press itself opened.
            bool stillTap = std::abs(sp.x - g_tracker->downPt.x) <= 4 && std::abs(sp.y - g_tracker->downPt.y) <= 4;
            // True when the release lands on a different level than the press within 4 pixels,
            // meaning the press itself opened that level.
            bool openedByPress = level != g_tracker->downLevel && stillTap;
            // The press must also have started inside a menu; Choose still rejects separators and
            // disabled items.
            if (level >= 0 && item >= 0 && g_tracker->downLevel >= 0 && !openedByPress) {
                MenuData* m = Find(g_tracker->levels[static_cast<std::size_t>(level)].menu);
                if (m && !m->items[static_cast<std::size_t>(item)].sub) Choose(static_cast<std::size_t>(level), item);
            }
        }
        return 0;
    }
    // Every key acts on the deepest open level.
    case WM_KEYDOWN: {
        if (!g_tracker || g_tracker->levels.empty()) return 0;
        switch (wp) {
        case VK_DOWN: MoveHot(1); break;
        case VK_UP: MoveHot(-1); break;
        case VK_NEXT: ScrollPage(g_tracker->levels.back(), 1); break;
        case VK_PRIOR: ScrollPage(g_tracker->levels.back(), -1); break;
        case VK_RIGHT: {
            Level& lv = g_tracker->levels.back();
            MenuData* m = Find(lv.menu);
            if (m && lv.hot >= 0 && m->items[static_cast<std::size_t>(lv.hot)].sub)
                Choose(g_tracker->levels.size() - 1, lv.hot);
            break;
        }
        case VK_LEFT:
            if (g_tracker->levels.size() > 1) CloseLevelsFrom(g_tracker->levels.size() - 1);
            break;
        // A highlighted submenu item opens on Return; a plain one ends tracking with its command.
        case VK_RETURN: Choose(g_tracker->levels.size() - 1, g_tracker->levels.back().hot); break;
        case VK_ESCAPE:
            // Escape closes one submenu at a time; on the root it ends tracking with no command.
            if (g_tracker->levels.size() > 1)
                CloseLevelsFrom(g_tracker->levels.size() - 1);
            else
                g_tracker->done = true;
            break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Someone else took the stylus (another modal loop): the menu gives up.
        if (g_tracker && reinterpret_cast<HWND>(lp) != h) {
            // lp is the window gaining capture; moving capture between this tracking's own levels
            // does not end it.
            bool ours = false;
            for (const Level& l : g_tracker->levels) ours = ours || l.wnd == reinterpret_cast<HWND>(lp);
            if (!ours) g_tracker->done = true;
        }
        return 0;
    }
    return ::DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// The deepest open popup, or null when nothing is tracked.
HWND GetTrackedMenuWindow() {
    return g_tracker && !g_tracker->levels.empty() ? g_tracker->levels.back().wnd : nullptr;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // The owner may destroy the menu while handling WM_INITMENUPOPUP, so the handle is checked
    // again after the message.
    if (!Find(menu) || g_tracker) return FALSE;  // one popup at a time
    if (owner && IsWindow(owner)) ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    if (!Find(menu)) return FALSE;
    Tracker tracker;
    tracker.owner = owner;
    // Set before OpenLevel, which pushes the root level onto this tracker.
    g_tracker = &tracker;
    HWND root = OpenLevel(menu, CPoint(x, y), flags, CRect());
    HWND oldCapture = ::GetCapture();
    ::SetCapture(root);
    wm::SetKeyRedirect(root);
    bool finished = wm::RunModalLoop(root, [&] { return tracker.done; });
    wm::SetKeyRedirect(nullptr);
    // When the loop ends for any reason but done, no command is returned.
    UINT result = finished ? tracker.result : 0;
    if (::GetCapture() == root || (::GetCapture() && !tracker.levels.empty())) ::ReleaseCapture();
    CloseLevelsFrom(0);
    // Cleared before returning, because the tracker lives on this stack frame.
    g_tracker = nullptr;
    (void)oldCapture;
    // With TPM_RETURNCMD the command id is returned and nothing is posted; otherwise WM_COMMAND is
    // posted, so it is handled after this call returns.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(result);
    if (result && owner && IsWindow(owner)) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(result, 0), 0);
    return result != 0;
}

// The extra parameter is ignored; the call is the same as TrackPopupMenu.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

namespace {
// m_nIndex is the item's position, so updates go through by-position calls and hit the right item
// even when ids repeat.
class CMenuCmdUI : public CCmdUI {
public:
    HMENU m_menu = nullptr;
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        ::EnableMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    }
    void SetCheck(int check) override {
        CCmdUI::SetCheck(check);
        ::CheckMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetText(const wchar_t* text) override {
        CCmdUI::SetText(text);
        MenuData* m = Find(m_menu);
        // The label is written in place, keeping the item's flags; a null text becomes an empty
        // label.
        if (m && m_nIndex < m->items.size()) m->items[m_nIndex].text = text ? text : L"";
    }
};
}  // namespace

// Only this menu's own plain items are updated; popups and separators are skipped, and submenus
// need their own call.
void UpdateMenuCmdUI(HMENU menu, CCmdTarget* target) {
    MenuData* m = Find(menu);
    if (!m || !target) return;
    for (UINT i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.sub || (it.flags & MF_SEPARATOR)) continue;
        CMenuCmdUI ui;
        ui.m_menu = menu;
        ui.m_nIndex = i;
        ui.m_nID = static_cast<UINT>(it.id);
        ui.DoUpdate(target);
        // A handler may destroy the menu or add or remove items, after which positions no longer
        // match, so the walk stops.
        if (!Find(menu) || Find(menu)->items.size() != m->items.size()) return;  // a handler changed the menu
    }
}

// OpenLevel creates its windows by this class name, so tracking needs this registration first.
void RegisterMenuClass() {
    WndClassInfo info;
    info.proc = MenuProc;
    info.makeWrapper = [] { return new CWnd; };
    RegisterWindowClass(kMenuClass, info);
}

// ---------------------------------------------------------------------------
// CMenu

CMenu::~CMenu() {
    // Only a handle this object created or attached is destroyed; a FromHandle wrapper or a
    // detached object leaves it alone.
    if (m_owned && m_hMenu) ::DestroyMenu(m_hMenu);
}

// Null for an unknown handle, including nullptr; otherwise the same table-owned wrapper on every
// call, whose handle DestroyMenu clears.
CMenu* CMenu::FromHandle(HMENU h) {
    MenuData* m = Find(h);
    if (!m) return nullptr;
    if (!m->wrapper) {
        m->wrapper = std::make_unique<CMenu>();
        m->wrapper->m_hMenu = h;
    }
    return m->wrapper.get();
}

BOOL CMenu::CreateMenu() {
    // Refuses while a live menu is held; a handle already destroyed elsewhere is simply replaced.
    if (m_hMenu && IsMenu(m_hMenu)) return FALSE;
    m_hMenu = ::CreateMenu();
    m_owned = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    if (m_hMenu && IsMenu(m_hMenu)) return FALSE;
    m_hMenu = ::CreatePopupMenu();
    m_owned = true;
    return TRUE;
}

// The member is cleared before the global call, so this object never holds a destroyed handle.
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return ::DestroyMenu(h);
}

// Takes ownership, so the destructor will destroy the attached menu; a handle held before is not
// released.
BOOL CMenu::Attach(HMENU h) {
    if (!IsMenu(h)) return FALSE;
    m_hMenu = h;
    m_owned = true;
    return TRUE;
}

// The caller becomes responsible for the returned handle.
HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return h;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCTSTR text) { return ::AppendMenu(m_hMenu, flags, idOrPopup, text); }
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    return ::InsertMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCTSTR text) {
    return ::ModifyMenu(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
// An invalid handle reports (UINT)-1.
UINT CMenu::GetMenuItemCount() const {
    int n = ::GetMenuItemCount(m_hMenu);
    return n < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(n);
}
UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
// FromHandle(nullptr) is null, so a non-popup position gives null.
CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
UINT CMenu::CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
UINT CMenu::EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
UINT CMenu::GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
int CMenu::GetMenuString(UINT item, CString& out, UINT flags) const {
    // Two passes: the first asks only for the length, the second copies; for "Open" n is 4, the
    // buffer holds 5, and 4 is returned.
    int n = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
    n = ::GetMenuString(m_hMenu, item, buf.data(), n + 1, flags);
    out = CString(buf.c_str(), n);
    return n;
}
int CMenu::GetMenuString(UINT item, LPTSTR buf, int max, UINT flags) const {
    return ::GetMenuString(m_hMenu, item, buf, max, flags);
}
// The rectangle is passed on but not used by the global TrackPopupMenu.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}
