// CHeaderCtrl: a row of column titles. With the button style a tap on an
// item presses it and reports HDN_ITEMCLICK; dragging a divider resizes the
// item on its left and reports HDN_ITEMCHANGING / HDN_ITEMCHANGED as the
// width changes, between HDN_BEGINTRACK and HDN_ENDTRACK.
#pragma once

#include <vector>

#include "platform/ui/CommonControls.h"
#include "platform/ui/Wnd.h"

// Style bits for the header. HDS_HORZ is zero, so OR-ing it into a style changes nothing.
constexpr DWORD HDS_HORZ = 0x0000;
constexpr DWORD HDS_BUTTONS = 0x0002;
constexpr DWORD HDS_HIDDEN = 0x0008;
constexpr DWORD HDS_FULLDRAG = 0x0080;

constexpr UINT HDI_WIDTH = 0x0001;
// HDI_HEIGHT is the same bit as HDI_WIDTH, so a mask cannot tell the two apart; both name the cxy
// field.
constexpr UINT HDI_HEIGHT = HDI_WIDTH;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_ORDER = 0x0080;

constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
// The mask covers the two low bits, so fmt & HDF_JUSTIFYMASK yields exactly one of HDF_LEFT,
// HDF_RIGHT or HDF_CENTER.
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_STRING = 0x4000;

// The message numbers are offsets from HDM_FIRST and do not follow declaration order:
// HDM_DELETEITEM is +2 while HDM_INSERTITEM is +10.
constexpr UINT HDM_FIRST = 0x1200;
constexpr UINT HDM_GETITEMCOUNT = HDM_FIRST + 0;
constexpr UINT HDM_INSERTITEM = HDM_FIRST + 10;
constexpr UINT HDM_DELETEITEM = HDM_FIRST + 2;
constexpr UINT HDM_GETITEM = HDM_FIRST + 11;
constexpr UINT HDM_SETITEM = HDM_FIRST + 12;
constexpr UINT HDM_LAYOUT = HDM_FIRST + 5;
constexpr UINT HDM_HITTEST = HDM_FIRST + 6;
constexpr UINT HDM_GETITEMRECT = HDM_FIRST + 7;

// 0u - 300u wraps to the unsigned value 300 below zero. The codes below count further down from
// it, so HDN_ITEMCHANGING is HDN_FIRST - 20 and HDN_TRACK is HDN_FIRST - 28.
constexpr UINT HDN_FIRST = static_cast<UINT>(0u - 300u);
constexpr UINT HDN_ITEMCHANGING = HDN_FIRST - 20;
constexpr UINT HDN_ITEMCHANGED = HDN_FIRST - 21;
constexpr UINT HDN_ITEMCLICK = HDN_FIRST - 22;
constexpr UINT HDN_ITEMDBLCLICK = HDN_FIRST - 23;
constexpr UINT HDN_DIVIDERDBLCLICK = HDN_FIRST - 25;
constexpr UINT HDN_BEGINTRACK = HDN_FIRST - 26;
constexpr UINT HDN_ENDTRACK = HDN_FIRST - 27;
constexpr UINT HDN_TRACK = HDN_FIRST - 28;

// The mask holds HDI_* bits that say which of the following fields carry data in a get or set. cxy
// is the item's size and fmt holds HDF_* bits.
struct HDITEM {
    UINT mask;
    int cxy;
    LPTSTR pszText;
    void* hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
};
using LPHDITEM = HDITEM*;

// hdr comes first, so a parent that receives a pointer to the NMHDR can cast it to NMHEADER. iItem
// names the item the notification is about.
struct NMHEADER {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEM* pitem;
};
using LPNMHEADER = NMHEADER*;
using HD_NOTIFY = NMHEADER;

// pt goes in; flags (HHT_* bits) and iItem come back filled by HitTest.
struct HDHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
};
constexpr UINT HHT_NOWHERE = 0x0001;
constexpr UINT HHT_ONHEADER = 0x0002;
constexpr UINT HHT_ONDIVIDER = 0x0004;

// Each method sends one HDM_ message to the control's own window and converts the LRESULT; the
// window procedure does the work.
class CHeaderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    // pos travels in WPARAM and the item pointer in LPARAM; the message result, cast to int, is
    // returned as the index.
    int InsertItem(int pos, HDITEM* item) {
        return static_cast<int>(SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)));
    }
    // The BOOL-returning wrappers report success exactly when the message result is nonzero.
    BOOL DeleteItem(int pos) { return SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(pos)) != 0; }
    BOOL GetItem(int pos, HDITEM* item) const {
        return SendMessage(HDM_GETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)) != 0;
    }
    BOOL SetItem(int pos, HDITEM* item) {
        return SendMessage(HDM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(item)) != 0;
    }
    BOOL GetItemRect(int pos, LPRECT r) const {
        return SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(r)) != 0;
    }
    // The message result is returned as an int, and the results are also written into info.
    int HitTest(HDHITTESTINFO* info) const {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
};

void RegisterHeaderCtrlClass();

// The header's drawing, shared with the list view's own header row.
namespace ctl {
// The values DrawHeaderItem needs to paint one item. The list view can fill this directly, without
// an HDITEM or a header window. textLength travels with the text pointer.
struct HeaderItemLook {
    const wchar_t* text;
    int textLength;
    int fmt;
    bool pressed;
};
void DrawHeaderItem(CDC& dc, const CRect& r, const HeaderItemLook& item);
}  // namespace ctl
