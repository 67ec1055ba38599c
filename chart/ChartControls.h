// The chart page's three small windows: the detail window beside the
// stylus cursor, the drop-down list of symbols entered before and the
// symbol box. Each calls back into its owner page.
#pragma once

#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Wnd.h"

class CKvPDAChartPage;

class CChartDetailWnd : public CWnd {
    DECLARE_DYNCREATE(CChartDetailWnd)
public:
    CChartDetailWnd() = default;
    ~CChartDetailWnd() override;
    void SetChartPage(CKvPDAChartPage* page) { m_pPage = page; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CKvPDAChartPage* m_pPage = nullptr;
};

class CChartHistoryList : public CListBox {
public:
    explicit CChartHistoryList(CKvPDAChartPage* page) : m_pPage(page) {}
    ~CChartHistoryList() override;

protected:
    void OnLButtonDblClk(UINT flags, CPoint pt) override;

private:
    CKvPDAChartPage* m_pPage;
};

class CChartSymbolEdit : public CEdit {
public:
    CChartSymbolEdit() = default;
    ~CChartSymbolEdit() override;
    // Stores the owner (the parent page), then makes the edit control.
    BOOL CreateFor(CKvPDAChartPage* page, DWORD style, const RECT& rect, UINT id);

protected:
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;

private:
    CKvPDAChartPage* m_pPage = nullptr;
};
