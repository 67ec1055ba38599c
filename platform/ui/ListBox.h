// List boxes: a scrolling list of texts (sorted or not) with one selected
// item, each with a 32-bit data value. A tap selects (LBN_SELCHANGE with
// LBS_NOTIFY), a double tap sends LBN_DBLCLK, up/down move the selection.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Wnd.h"

// Declares the list box's style bits, its LB_ message codes with their LB_OKAY/LB_ERR/LB_ERRSPACE
// results, and its LBN_ notification codes. It also declares ListItems, which holds the item
// texts, per-item data, selected index and first shown row, and CListBox, whose members each pack
// their arguments into one of these messages, call SendMessage and cast the reply back.
// ListItemHeight and PaintListItems are the measuring and drawing helpers that work on a
// ListItems.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_NOSEL = 0x4000;
// The usual combination for a plain list: notifications on, sorted adds, a vertical scroll bar and
// a border.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_INITSTORAGE = 0x01A8;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
constexpr int LB_OKAY = 0;
// LB_ERR doubles as "no item", the same -1 that ListItems::cur holds when nothing is selected.
constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;

// Cast so that -2 fits the unsigned notification-code type; it compares equal only to a code built
// from the same -2.
constexpr UINT LBN_ERRSPACE = static_cast<UINT>(-2);
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;

// The items of a list box or combo box.
struct ListItems {
    // One row: its text and a caller-chosen value of LPARAM width.
    struct Item {
        std::wstring text;
        LPARAM data = 0;
    };
    // Kept in display order, so an index into this vector is the index the LB_ messages use.
    std::vector<Item> items;
    // Index of the selected item, -1 when none; it must stay below Count().
    int cur = -1;
    // Index of the first row shown.
    int top = 0;

    // Cast to int so the count compares directly with the -1 that stands for "none".
    int Count() const { return static_cast<int>(items.size()); }
    // Returns the index, or LB_ERR.
    int Add(const wchar_t* text, bool sorted);
    int Insert(int index, const wchar_t* text);  // -1: at the end
    int Delete(int index);                       // the new count, or LB_ERR
    void Reset();
    // Case-insensitive prefix (or exact) search after start, wrapping; LB_ERR when none.
    int Find(int start, const wchar_t* text, bool exact) const;
};

// Holds no state of its own; every call is forwarded as a message to the window, so the item store
// and its rules live on the window's side.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    CListBox() = default;
    ~CListBox() override = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The text pointer travels in LPARAM, and SendMessage returns only after the call is handled,
    // so the text needs to stay valid just for the call.
    int AddString(LPCTSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, LPCTSTR text) {
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
    // No buffer size goes with buf, so GetTextLen is the way to learn how much room the text needs
    // before calling this.
    int GetText(int index, LPTSTR buf) const {
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf)));
    }
    void GetText(int index, CString& out) const;
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
    // The LRESULT reply is cast back to DWORD_PTR, the same width as the LPARAM stored per item.
    DWORD_PTR GetItemData(int index) const {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int FindString(int start, LPCTSTR text) const {
        return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int start, LPCTSTR text) const {
        return static_cast<int>(
            SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int start, LPCTSTR text) {
        return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    int GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
    int GetItemRect(int index, LPRECT r) const {
        return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(r)));
    }
    // The expected item count goes in WPARAM and the byte count in LPARAM.
    int InitStorage(int items, UINT bytes) {
        return static_cast<int>(SendMessage(LB_INITSTORAGE, static_cast<WPARAM>(items), bytes));
    }
};

void RegisterListBoxClass();
// Shared with the combo box's dropped list.
int ListItemHeight(HFONT font);
// Takes the item store directly rather than a window, so any control holding a ListItems can draw
// it with its own font and client area.
void PaintListItems(class CDC& dc, const CRect& client, const ListItems& list, int itemHeight, HFONT font,
                    bool enabled);
