// The grid's one in-place edit box, shared by every edit cell. Enter
// accepts the typed text, Escape gives it up; either way, and when the box
// loses the focus to anything else (a tap elsewhere), the grid ends the
// edit and tells its owner.
#pragma once

#include "platform/ui/Edit.h"

class CKVGrid;

class CGridEdit : public CEdit {
public:
    explicit CGridEdit(CKVGrid* grid) : m_grid(grid) {}

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;
    UINT OnGetDlgCode() override;

private:
    CKVGrid* m_grid;
};
