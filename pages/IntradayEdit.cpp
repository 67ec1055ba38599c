/*
 * Connects the intraday symbol box and the recent-symbol list box to their pages through small
 * owner interfaces. Enter in the symbol box stops the page's data, flags a new symbol and lets the
 * owner act on it. The list box reports a double-click pick, then hides, and on tap-and-hold
 * offers a one-item pop-up menu that empties the list.
 */
#include "pages/IntradayEdit.h"

#include "pages/KvPDAPage.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"

CIntradayEdit::~CIntradayEdit() {
    // The owner is cleared first, so no message handled while the window is destroyed reaches it.
    m_pOwner = nullptr;
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CIntradayEdit::CreateFor(CIntradayEditOwner* owner, DWORD style, const RECT& rect, UINT id) {
    m_pOwner = owner;
    // Without an owner the control is created with a null parent.
    return Create(style, rect, owner ? owner->GetOwnerPage() : nullptr, id);
}

void CIntradayEdit::OnLButtonDown(UINT flags, CPoint pt) {
    SHSipPreference(GetSafeHwnd(), SIP_UP);
    CEdit::OnLButtonDown(flags, pt);
}

void CIntradayEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    // The base handler runs first, so the character is in the box before Enter is acted on.
    CEdit::OnChar(ch, repeat, flags);
    // Only Enter (13), and only with an owner, goes on.
    if (ch != 13 || !m_pOwner) return;
    // Selecting all lets the next typing replace the whole symbol.
    SetSel(0, -1);
    if (CKvPDAPage* page = m_pOwner->GetOwnerPage()) page->StopData();
    m_pOwner->SetNewSymbolFlag(1);
    m_pOwner->OnSymbolEntered();
    SHSipPreference(GetSafeHwnd(), SIP_DOWN);
}

CString CSymbolListBox::DeleteLabel(int language) {
    if (language == 1) return L"Del Symbols";
    CString t = L"刪除代號";
    // Language 1 gets the English label; 2 gets the same label converted to GB; any other gets it
    // as written.
    return language == 2 ? ConvertBig5ToGb(t) : t;
}

void CSymbolListBox::OnLButtonDblClk(UINT flags, CPoint pt) {
    CListBox::OnLButtonDblClk(flags, pt);
    if (m_pOwner) m_pOwner->OnHistorySymbolPicked();
    // Hidden only after the owner has heard of the pick, while the selection is still in the list.
    ShowWindow(SW_HIDE);
}

BOOL CSymbolListBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // Tap-and-hold reaches the list box reflected from its parent, at the
    // screen point held.
    if (msg == WM_NOTIFY && lp) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == GN_CONTEXTMENU && hdr->hwndFrom == GetSafeHwnd()) {
            auto* info = reinterpret_cast<NMRGINFO*>(lp);
            OnContextMenu(CPoint(info->ptAction));
            if (result) *result = 1;
            return TRUE;
        }
    }
    return CListBox::OnChildNotify(msg, wp, lp, result);
}

void CSymbolListBox::OnContextMenu(CPoint pt) {
    CMenu menu;
    menu.CreatePopupMenu();
    // Without an owner the English label is used.
    menu.AppendMenu(MF_STRING, 1, DeleteLabel(m_pOwner ? m_pOwner->GetLanguage() : 1));
    menu.TrackPopupMenu(TPM_RIGHTALIGN, pt.x, pt.y, this);
}

BOOL CSymbolListBox::OnCommand(WPARAM wp, LPARAM lp) {
    // Command 1 is the menu's one item; choosing it clears every entry.
    if (LOWORD(wp) == 1) {
        ResetContent();
        return TRUE;
    }
    return CListBox::OnCommand(wp, lp);
}
