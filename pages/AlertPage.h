// The alert page (kind 6, "Alert"): the last traded price of up to 30
// symbols against a lower and an upper limit the user types in. A price
// that reaches a limit raises an alert: the sound, a line at the top of the
// history (10 kept) and a status-line text, at every update that is at or
// beyond a limit. The page keeps its subscriptions while hidden, so limits
// are tested whatever page is shown.
#pragma once

#include "pages/KVGrid.h"
#include "pages/KvPDAPage.h"
#include "pages/PageListenerAdapter.h"
#include "pages/RowSubscriber.h"
#include "pages/SettingsText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ListCtrl.h"

#include <memory>
#include <vector>

class CKvPDAAlert;

class CAlertList : public CKVGrid {
public:
    CAlertList(CKvPDAAlert* page, GridSize size) : CKVGrid(size), m_page(page) {}
    void OnEditEnd(int column, int row, const CString& text, EditEnd how) override;

private:
    CKvPDAAlert* m_page;
};

class CKvPDAAlert : public CKvPDAPage {
public:
    static constexpr int kRows = 30;
    static constexpr int kPriceTag = 5;       // the watch of the last trade
    static constexpr int kLastTradeField = 133;
    static constexpr int kMaxCounter = 20;
    static constexpr int kHistoryMax = 10;
    enum : UINT { ID_PLUS = 11, ID_MINUS = 12, ID_GRID = 14, ID_HISTORY = 15 };
    enum Column { COL_SYMBOL = 0, COL_PRICE = 1, COL_LOWER = 2, COL_UPPER = 3 };

    CKvPDAAlert();
    ~CKvPDAAlert() override;

    int OnSymbolReply(int row, int column) override;
    int OnFieldUpdate(int row, int column, CString symbol, WORD field, int change, CString value) override;
    void StartData() override;
    void StopData() override;
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override { StandardReleaseData(); }
    void ShowPage() override { ShowWindowOnly(); }
    void HidePage() override { HideWindowOnly(); }
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    // Plays one queued alert sound per tick.
    void OnPoll() override;

    // Writes "<name>.alert" whole; false when nothing was written.
    bool SaveAlertSettings();
    static CString FormatFile(int counter, const std::vector<CString>& symbols, const std::vector<CString>& lower,
                              const std::vector<CString>& upper);

    // Text typed into a cell of the grid.
    void OnTyped(int column, int row, const CString& text);
    void CounterUp();
    void CounterDown();

    // ---- state (tests) ----
    CAlertList* GetGrid() const { return m_grid.get(); }
    CListCtrl* GetHistory() { return &m_history; }
    int GetCounter() const { return m_counter; }
    const CString& GetSymbol(int row) const { return m_symbols[Row(row)]; }
    const CString& GetLower(int row) const { return m_lower[Row(row)]; }
    const CString& GetUpper(int row) const { return m_upper[Row(row)]; }
    int GetSoundsDue() const { return m_soundsDue; }
    // The history text of an upper-limit alert: the value, "=>" and the
    // limit with as many decimals as the value has.
    static CString UpperText(const CString& value, double limit);
    static CString LowerText(const CString& value);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

private:
    static std::size_t Row(int row) { return static_cast<std::size_t>(row < 0 ? 0 : row >= kRows ? kRows - 1 : row); }
    bool ValidRow(int row) const { return row >= 0 && row < kRows; }
    void Layout(int cx, int cy);
    void SetTitles();
    void SubscribeRow(int row);
    void UnwatchRow(int row);
    void Fire(int row, bool low, const CString& value, double limit);
    void Changed();
    CRect CounterRect() const;

    CPageListenerAdapter m_adapter{this};
    CRowSubscriber m_rows{&m_adapter};
    std::unique_ptr<CAlertList> m_grid;
    CListCtrl m_history;
    CButton m_plus, m_minus;
    std::vector<CString> m_symbols, m_lower, m_upper;
    int m_counter = 1;
    int m_soundsDue = 0;
    bool m_loaded = false;
    CSettingsFileGuard m_file;  // the page's ".alert"
};
