// The news search page ("NewsSearch1", kind 9): asks the server for past
// headlines that match a keyword within a date range ("RQRE" under tag
// 800) and lists the results ("DQRE", forwarded by the application) newest
// first; a double tap on a result asks for its story. The page keeps no
// settings.
#pragma once

#include "pages/KvPDAPage.h"
#include "pages/NewsStory.h"
#include "platform/CString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListCtrl.h"
#include "store/NewsItem.h"

#include <deque>
#include <string>

class CKvPDANewsHistory : public CKvPDAPage {
    DECLARE_DYNCREATE(CKvPDANewsHistory)
public:
    static constexpr int IDC_KEYWORD = 1;
    static constexpr int IDC_SEARCH = 2;
    static constexpr int IDC_TARGET = 3;
    static constexpr int IDC_LOGIC = 4;
    static constexpr int IDC_COUNT = 5;
    static constexpr int IDC_FROM = 6;
    static constexpr int IDC_TO = 9;
    static constexpr int IDC_RESULTS = 12;
    static constexpr unsigned short kSearchTag = 800;
    // The keyword: at most 50 characters, at most 100 bytes once 8-bit.
    static constexpr int kKeywordChars = 50;
    static constexpr int kKeywordBytes = 100;

    CKvPDANewsHistory();
    ~CKvPDANewsHistory() override;

    // ---- page operations ----
    void ShowPage() override { ShowWindowOnly(); }
    void HidePage() override { HideWindowOnly(); }
    int LoadSettings(CString) override { return 1; }

    // One result ("DQRE"), its headline already led by its date text; the
    // page keeps a copy.
    void OnSearchResult(const CNewsItem* item);
    // Sends the search the controls describe, whatever its dates; false
    // when there is no session to send it.
    bool Search();
    // Asks for the story of a result (the selected one when row < 0).
    void OpenStory(int row = -1);

    // The keyword as it is sent: control characters dropped, at most 50
    // characters, 8-bit in the code page given, cut on a character so it
    // never passes 100 bytes.
    static std::string KeywordBytes(const CString& keyword, unsigned codePage);
    // The result count of a combo position (5 to 200; 200 past the list).
    static int CountOfIndex(int index);

    // ---- state (tests) ----
    const CString& GetStatusText() const { return m_status; }
    int GetResultCount() const { return static_cast<int>(m_results.size()); }
    const CNewsItem& GetResult(int i) const { return m_results[static_cast<std::size_t>(i)]; }
    CListCtrl* GetResultList() { return m_list.GetSafeHwnd() ? &m_list : nullptr; }
    CEdit& GetKeywordEdit() { return m_keyword; }
    CComboBox& GetTargetCombo() { return m_target; }
    CComboBox& GetLogicCombo() { return m_logic; }
    CComboBox& GetCountCombo() { return m_count; }
    CDateTimeCtrl& GetFromPicker() { return m_from; }
    CDateTimeCtrl& GetToPicker() { return m_to; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CDC* dc) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

private:
    void FillChoices();
    void SetStatus(const CString& text);
    void ClearResults();

    CString m_status;
    CEdit m_keyword;
    CButton m_searchButton;
    CComboBox m_target;
    CComboBox m_logic;
    CComboBox m_count;
    CDateTimeCtrl m_from;
    CDateTimeCtrl m_to;
    std::deque<CNewsItem> m_results;  // row i shows result i
    int m_nSelected = 0;
    CStoryListCtrl m_list;
};
