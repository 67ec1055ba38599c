#include "pages/GridEdit.h"

#include "pages/KVGrid.h"

void CGridEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == '\r') {
        m_grid->EndEdit();
        return;  // the grid's owner may have moved the box on; touch nothing
    }
    if (ch == 27) {
        m_grid->CancelEdit();
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}

void CGridEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // Enter and Escape act on their characters; their key-downs type nothing.
    if (ch == VK_RETURN || ch == VK_ESCAPE) return;
    CEdit::OnKeyDown(ch, repeat, flags);
}

void CGridEdit::OnKillFocus(CWnd* newWnd) {
    CEdit::OnKillFocus(newWnd);
    if (IsWindowVisible()) m_grid->FinishEdit(CKVGrid::EditEnd::FocusLost);
}

UINT CGridEdit::OnGetDlgCode() { return CEdit::OnGetDlgCode() | DLGC_WANTALLKEYS; }
