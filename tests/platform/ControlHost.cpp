/*
 * Records each notification, command and scroll message sent to the host window as a HostEvent
 * appended to events, in arrival order. OnNotify decodes header and list-view notifications into
 * the item, sub and state fields. Codes filters the record by code.
 */
#include "ControlHost.h"

#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ListCtrl.h"

bool ControlHost::Open() {
    return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0) != FALSE;
}

std::vector<HostEvent> ControlHost::Codes(UINT code) const {
    std::vector<HostEvent> out;
    for (const auto& e : events)
        if (e.code == code) out.push_back(e);
    return out;
}

BOOL ControlHost::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (!hdr) return FALSE;
    // An unlisted code is still recorded, with item and sub left at -1 and the states at 0.
    HostEvent e{WM_NOTIFY, hdr->code, -1, -1, 0, 0};
    switch (hdr->code) {
    case HDN_ITEMCHANGING:
    case HDN_ITEMCHANGED:
    case HDN_ITEMCLICK:
    case HDN_BEGINTRACK:
    case HDN_ENDTRACK:
    case HDN_DIVIDERDBLCLICK: {
        auto* nm = reinterpret_cast<NMHEADER*>(lp);
        e.item = nm->iItem;
        // The width goes into sub only when the header item says it carries one; otherwise sub
        // stays -1.
        if (nm->pitem && (nm->pitem->mask & HDI_WIDTH)) e.sub = nm->pitem->cxy;
        break;
    }
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
    case LVN_COLUMNCLICK:
    case NM_CLICK:
    case NM_DBLCLK: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
        e.item = nm->iItem;
        e.sub = nm->iSubItem;
        e.newState = nm->uNewState;
        e.oldState = nm->uOldState;
        e.param = nm->lParam;
        break;
    }
    default: break;
    }
    events.push_back(e);
    // The event is pushed first, so the callback already sees it in events.
    if (onNotify) onNotify(hdr);
    if (result) *result = 0;
    return TRUE;
}

BOOL ControlHost::OnCommand(WPARAM wp, LPARAM lp) {
    // The notification code goes in code and the control id in item: MAKEWPARAM(1, CBN_SELCHANGE)
    // records code CBN_SELCHANGE, item 1. CWnd still handles the command afterwards.
    events.push_back(HostEvent{WM_COMMAND, HIWORD(wp), LOWORD(wp), -1, 0, 0});
    return CWnd::OnCommand(wp, lp);
}

void ControlHost::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    events.push_back(HostEvent{WM_VSCROLL, code, static_cast<int>(pos), -1, 0, 0});
}

void ControlHost::OnHScroll(UINT code, UINT pos, CScrollBar*) {
    events.push_back(HostEvent{WM_HSCROLL, code, static_cast<int>(pos), -1, 0, 0});
}
