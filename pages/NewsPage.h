// The news page ("News01", kind 3): the headlines of one day, newest first,
// from the news store, growing live as the server pushes new ones. A row
// of controls across the top chooses the day (a date picker and "GO"), the
// news groups shown ("G": a menu of the groups met so far, each checked or
// not) or one symbol (a check box and an edit). A double tap on a headline
// asks for its story, which opens in the story dialog.
//
// The page reads its settings from the registry section "NEWS" itself when
// its window is made ("IsSymbol", "Symbol", "GroupList") and writes them
// back at Exit and when it goes. The groups it shows are also the groups
// whose new headlines play the "Notify" sound (when the news alert is on).
#pragma once

#include "pages/KvPDAPage.h"
#include "pages/NewsStory.h"
#include "platform/CString.h"
#include "platform/ui/Button.h"
#include "platform/ui/DateTimeCtrl.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "store/NewsItem.h"
#include "store/PageListener.h"

#include <deque>
#include <memory>
#include <vector>

class CKVPDANewsPage;
class CNewsStore;

// The symbol edit: Enter makes its text the filter symbol.
class CNewsEdit : public CEdit {
public:
    explicit CNewsEdit(CKVPDANewsPage* owner) : m_pOwner(owner) {}
    void OnChar(UINT ch, UINT repeat, UINT flags) override;

private:
    CKVPDANewsPage* m_pOwner;
};

// One news group met in the headlines.
struct NewsGroupEntry {
    int menuPosition = 0;  // its index in the group list
    WORD group = 0;
    int selected = 0;
    char language = 'E';   // of the first headline of the group
};

class CKVPDANewsPage : public CKvPDAPage {
    DECLARE_DYNCREATE(CKVPDANewsPage)
public:
    static constexpr int IDC_LIST = 100;
    static constexpr int IDC_DATE = 101;
    static constexpr int IDC_GO = 104;
    static constexpr int IDC_GROUP = 105;
    static constexpr int IDC_SYMBOL_EDIT = 106;
    static constexpr int IDC_SYMBOL_CHECK = 107;
    static constexpr UINT kFirstGroupCommand = 1500;
    static constexpr UINT kLastGroupCommand = 1550;
    // Headlines of this group are never listed.
    static constexpr WORD kHiddenGroup = 15;
    static constexpr const wchar_t* kSection = L"NEWS";

    CKVPDANewsPage();
    ~CKVPDANewsPage() override;

    // ---- page operations ----
    void StartData() override;
    void StopData() override;
    void RestartData() override;
    void ReleaseData() override;
    void ShowPage() override;
    void HidePage() override;
    void UpdateCommandBar() override;
    // Reads the "NEWS" section; the page calls it itself when its window is
    // made. Always succeeds (a missing value means its default).
    int LoadSettings(CString name) override;
    // Writes "GroupList", "Symbol" and "IsSymbol".
    void SaveSettings();

    // ---- from the store (through the adapter) ----
    void OnNewsItem(int row, int column, CNewsItem* item);

    // ---- user actions ----
    // Asks for the story of a listed row (the selected one when row < 0).
    void OpenStory(int row = -1);
    void SetFilterSymbol(const CString& symbol);
    void OnGroupButton();
    void OnGroupCommand(UINT id);
    void OnGo();
    void OnSymbolCheck();

    // ---- what the page shows (tests) ----
    int GetHeadlineCount() const { return static_cast<int>(m_items.size()); }
    const CNewsItem& GetHeadline(int i) const { return m_items[static_cast<std::size_t>(i)]; }
    const std::vector<NewsGroupEntry>& GetGroups() const { return m_groups; }
    const std::vector<WORD>& GetSelectedGroups() const { return m_selectedGroups; }
    int IsAllGroups() const { return m_bAllGroups; }
    int IsWatching() const { return m_bWatching; }
    const CString& GetDayKey() const { return m_dayKey; }
    const CString& GetFilterSymbol() const { return m_filterSymbol; }
    int IsSymbolFilterOn() const;
    CListCtrl& GetList() { return m_list; }
    CDateTimeCtrl& GetDatePicker() { return m_date; }
    CMenu& GetGroupMenu() { return m_groupMenu; }
    // The day key of a date and the user's language ("%04d%02d%02d%c").
    static CString MakeDayKey(int year, int month, int day, int language);
    // Whether a headline is about the symbol: the symbol's first occurrence
    // in its search text is followed by a comma or ends the text, or else
    // its headline (upper case) contains the symbol.
    static bool MatchesSymbol(const CNewsItem& item, const CString& symbol);

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;

private:
    class Adapter : public PageListener {
    public:
        explicit Adapter(CKVPDANewsPage* page) : m_pPage(page) {}
        void OnNewsItem(unsigned short row, unsigned short column, CNewsItem* item) override {
            m_pPage->OnNewsItem(row, column, item);
        }

    private:
        CKVPDANewsPage* m_pPage;
    };

    static CNewsStore* Store();
    bool PassesFilters(const CNewsItem& item);
    void AddHeadline(const CNewsItem& item);
    void ClearList();
    // Hands the store the groups shown, as the groups that sound "Notify".
    void UpdateAlertGroups();
    void SetGoCaption();

    CDateTimeCtrl m_date;
    CFont m_font;
    CString m_dayKey;
    CString m_filterSymbol;
    std::unique_ptr<Adapter> m_adapter;
    CStoryListCtrl m_list;
    CButton m_groupButton;
    CButton m_symbolCheck;
    CNewsEdit m_symbolEdit;
    CButton m_goButton;
    std::deque<CNewsItem> m_items;  // row i shows item i
    int m_nSelected = 0;
    std::vector<WORD> m_selectedGroups;
    std::vector<NewsGroupEntry> m_groups;
    int m_bAllGroups = 1;
    CMenu m_groupMenu;
    int m_bWatching = 0;
    // While the store hands over the whole day: headlines gather in
    // m_items and reach the list in one go afterwards.
    bool m_bLoadingDay = false;
    int m_bLoaded = 0;
    int m_isSymbol = 0;  // the check box state, kept while there is no window
};
