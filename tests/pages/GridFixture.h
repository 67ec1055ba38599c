// Shared by the grid tests: a host window standing in for the page, a grid
// that records its hooks and paints, and helpers to reach cells on screen.
#pragma once

#include <vector>

#include "pages/KVGrid.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowManager.h"

struct EditEndRecord {
    int column, row;
    CString text;
    CKVGrid::EditEnd how;
};

class RecordingGrid : public CKVGrid {
public:
    using CKVGrid::CKVGrid;
    std::vector<EditEndRecord> edits;
    std::vector<int> titleTaps;   // columns whose title was tapped
    std::vector<CPoint> holds;    // cells active when held (column, row)
    bool answerHolds = false;     // handle tap-and-hold here instead of the parent
    int draws = 0;

    void OnEditEnd(int column, int row, const CString& text, EditEnd how) override {
        edits.push_back({column, row, text, how});
    }
    int OnHeaderItemClick(NMHEADER* nm) override {
        titleTaps.push_back(HeaderItemToColumn(nm->iItem));
        return 1;
    }
    BOOL OnTapAndHold(CPoint) override {
        if (!answerHolds) return FALSE;
        holds.push_back(GetActiveCell());
        return TRUE;
    }

protected:
    void OnDraw(CDC* dc) override {
        ++draws;
        CKVGrid::OnDraw(dc);
    }
};

// The page's stand-in: hears the gestures the grid leaves to it and answers
// a hold with a popup menu, as the list pages do.
class GridHost : public CWnd {
public:
    int holds = 0;
    std::vector<UINT> commands;
    bool menuOnHold = false;

    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override {
        if (CWnd::OnNotify(wp, lp, result)) return TRUE;
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr && hdr->code == GN_CONTEXTMENU) {
            ++holds;
            if (menuOnHold) {
                auto* info = reinterpret_cast<NMRGINFO*>(lp);
                CMenu menu;
                menu.CreatePopupMenu();
                menu.AppendMenu(MF_STRING, 3001, L"Add Row");
                menu.AppendMenu(MF_STRING, 3002, L"Del Row");
                menu.TrackPopupMenu(TPM_RIGHTALIGN, info->ptAction.x, info->ptAction.y, this);
            }
            return TRUE;
        }
        return FALSE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        commands.push_back(LOWORD(wp));
        return TRUE;
    }
};

// Screen point at the centre of a cell (which must be in view).
inline CPoint CellCenter(CKVGrid& grid, int column, int row) {
    CRect r = grid.GetCellRect(column, row);
    CPoint p = r.CenterPoint();
    grid.ClientToScreen(&p);
    return p;
}

// What the window layer will repaint of a window, in its client pixels.
inline CRect PendingRepaint(CWnd& wnd) {
    WndRec* r = wm::Lookup(wnd.GetSafeHwnd());
    return r ? r->invalid : CRect();
}
