// The base of every page: a child window of the main view that the
// application creates by kind and name, shows one at a time and drives
// through sixteen page operations. The base bodies do nothing (or return
// 0); the standard bodies below are what most pages pick as overrides.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/ui/ScrollView.h"

class CKvPDAPage : public CScrollView {
    DECLARE_DYNCREATE(CKvPDAPage)
public:
    CKvPDAPage();
    ~CKvPDAPage() override;

    // ---- the page operations, in their fixed order ----
    // 1. A security record asked for under (row, column) arrived, is known
    //    or was refused.
    virtual int OnSymbolReply(int row, int column);
    // 2. A watched field has a value: change 0 initial load, 1 refresh, 2 update.
    virtual int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value);
    // The same, as the stores call it: the texts are lent, not copied, for
    // a page that takes values often (a full page of thousands of cells).
    virtual int OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                             const CString& value) {
        return OnFieldUpdate(row, column, symbol, field, change, value);
    }
    // 3. Chart series data (chart pages only); arguments pass through.
    virtual int OnSeriesData(int row, int column, int event, void* series);
    // 4., 5. Subscribe and unsubscribe what the page shows.
    virtual void StartData();
    virtual void StopData();
    // 6. Every 80 ms tick on which no logon is in progress.
    virtual void OnPoll();
    // 7., 8. Once a second and once a local-time minute.
    virtual void OnSecondTick();
    virtual void OnMinuteTick();
    // 9. After a logon (alert page and current page).
    virtual void RestartData();
    // 10. On disconnect and at exit.
    virtual void ReleaseData();
    // 11., 12. The page becomes current / stops being current.
    virtual void ShowPage();
    virtual void HidePage();
    // 13. Relabel after a change of language.
    virtual void UpdateCommandBar();
    // 14. Load the page's settings by name; non-zero means loaded.
    virtual int LoadSettings(CString name);
    // 15. Show the page for a symbol.
    virtual void SetSymbol(CString symbol);
    // 16. The page was moved to a new rectangle because the screen turned.
    virtual void OnLayoutChanged(int left, int top, int right, int bottom);

    // ---- standard bodies that pages select as their overrides ----
    void StandardRestartData() { StartData(); }
    void StandardReleaseData() { StopData(); }
    // Shows the window, sets the visible flag, starts the data when connected.
    void StandardShowPage();
    // Hides the window, clears the visible flag, stops the data when connected.
    void StandardHidePage();
    // Show or hide only; the data are left as they are.
    void ShowWindowOnly();
    void HideWindowOnly();

    // ---- fields ----
    const CString& GetPageName() const { return m_pageName; }
    void SetPageName(const CString& name) { m_pageName = name; }
    int IsPageVisible() const { return m_bVisible; }
    int GetLandscape() const { return m_bLandscape; }
    // Written only by the application's once-a-second layout pass.
    void SetLandscape(int landscape) { m_bLandscape = landscape; }

    // Whether the application is connected (through the page host).
    static int IsAppConnected();

    // Called by the page manager once the window exists.
    void OnInitialUpdate() override;

    // The user ended a drag that changed a column's width on one of the
    // page's grids: a change of the user's for a page that keeps widths.
    virtual void OnColumnWidthDragged() {}

protected:
    void OnDraw(CDC* dc) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

    CString m_pageName;
    int m_bVisible = 0;
    int m_bLandscape = 0;
};
