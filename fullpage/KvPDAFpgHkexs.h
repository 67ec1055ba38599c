// The stock page ("HKEXS.FPG"): one Hong Kong stock or warrant in three
// sections chosen in a combo box: the summary (price summary, five-level
// queues, fundamentals), the broker section (both broker queues, ten levels
// a side, with optional broker names) and the studies section (AB ratios,
// 52-week range, issued capital, six study values, two news lines). Each
// section is built in code for the landscape (320 by 168) or the portrait
// (240 by 248) page area, once in English and once in Chinese.
//
// Lists: the base's English and Chinese lists hold the summary; the page
// adds the two broker lists, the two studies lists and the broker-cell
// list. The 80 broker cells belong to the broker list of the language in
// force (which deletes them); the broker-cell list only refers to them, so
// a change of language can move them to the other broker list.
//
// The page also keeps the last 30 symbols it showed (saved in its symbols
// file under "[HISTSYMBOL]"), offers the codes linked to its symbol, opens
// the chart and intraday pages on its symbol, shows company information
// kept for 7 days, and turns its fundamentals block into warrant figures
// while its symbol is a warrant.
#pragma once

#include "fullpage/KvPDAFullPage.h"
#include "pages/IntradayEdit.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"

#include <vector>

// Child-window ids of the page's controls.
enum StockControlId {
    IDC_STOCK_SECTION = 1,
    IDC_STOCK_NAMES = 2,
    IDC_STOCK_LINKS = 3,
    IDC_STOCK_HISTORY_BUTTON = 4,
    IDC_STOCK_HISTORY = 5,
    IDC_STOCK_BID_NAMES = 10,
    IDC_STOCK_ASK_NAMES = 11,
};

// The section combo box's entries: the first three are sections, the
// others open other screens.
enum StockSectionEntry {
    STOCK_SUMMARY = 0,
    STOCK_BROKER = 1,
    STOCK_STUDIES = 2,
    STOCK_CHART = 3,
    STOCK_BACKGROUND = 4,
    STOCK_INTRADAY = 5,
};

class CKvPDAFpgHkexs : public CKvPDAFullPage, public CSymbolListOwner {
    DECLARE_DYNCREATE(CKvPDAFpgHkexs)
public:
    CKvPDAFpgHkexs();
    ~CKvPDAFpgHkexs() override;

    static constexpr int kMaxHistory = 30;
    static constexpr int kBrokerNameRows = 40;
    // Company information older than this is asked for again (seconds).
    static constexpr long long kCompanyInfoLife = 7LL * 24 * 3600;

    // ---- page operations ----
    int OnSymbolReply(int row, int column) override;
    int OnFieldValue(int row, int column, const CString& symbol, WORD field, int change,
                     const CString& value) override;
    int OnSeriesData(int, int, int, void*) override { return 0; }
    void OnPoll() override {}
    void OnMinuteTick() override {}
    void ShowPage() override;
    void UpdateCommandBar() override;
    int LoadSettings(CString name) override;
    void SetSymbol(CString symbol) override;
    void OnLayoutChanged(int left, int top, int right, int bottom) override;
    int UpdateExtraFields(const CString& pageName, const CString& symbol) override;
    void LoadSymbols() override;
    void SaveSymbols() override;

    // ---- CSymbolListOwner ----
    void OnHistorySymbolPicked() override;
    int GetLanguage() const override { return Language(); }

    // ---- sections, links, broker names ----
    void ShowSection(int section);
    void OnSectionSelected();
    void OnLinkCodeSelected();
    void FillLinkCodes(const CString& value);
    void FillBrokerNames(int row, CString value);
    void ShowCompanyInfo();
    void DeleteAllGadgets();
    void BuildLandscapeLayout();
    void BuildPortraitLayout();

    // The company information file of a symbol code in a language ("" when
    // the code cannot name a file).
    static CString CompanyInfoPath(const CString& code, int language);
    // The six entries of the section combo box and the link box's header
    // in a language.
    static CString SectionText(int entry, int language);
    static CString LinkHeader(int language);
    // The pieces of a link value: "<=" and "," end a piece; empty pieces
    // stay except a last one.
    static std::vector<CString> SplitLinkCodes(const CString& value);
    // A volume or turnover of a million or more in millions ("12.35M");
    // anything else as it came.
    static CString ShortenAmount(const CString& value);

    // ---- state (tests read these) ----
    CGadgetList m_brokerEnglish, m_brokerChinese, m_brokerCells;
    CGadgetList m_studiesEnglish, m_studiesChinese;
    CComboBox m_sections;
    CButton m_namesButton;
    CButton m_historyButton;
    CSymbolListBox m_history;
    CListBox m_bidNames, m_askNames;
    CComboBox m_links;
    int m_bBrokerNamesShown = 0;
    int m_bWarrant = 0;
    int m_nSection = 0;
    // The symbol history, most recent first; the list box mirrors it.
    std::vector<CString> m_historySymbols;
    // The code whose broker names and link codes the page shows.
    CString m_shownCode;
    // The symbols file read at set-up (the stock name's).
    CString m_loadedSymbolPath;

    // The section list of a section in the language in force.
    CGadgetList* SectionList(int section, int language);

protected:
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    std::vector<CGadgetList*> AllLists() override {
        return {&m_english, &m_chinese, &m_brokerEnglish, &m_brokerChinese, &m_studiesEnglish, &m_studiesChinese};
    }

private:
    void CreateControls();
    void PlaceControls(bool landscape);
    void FillSectionBox();
    void ResetLinkBox();
    void ResetBrokerNames();
    void BuildLayout(bool landscape);
    void HandCellsToBrokerList();
    void ApplyWarrantMode();
    void RefreshHistoryBox();
    void AddToHistory(const CString& text);
    void ReadHistoryFile(const CString& path);
    // The history a symbols file gives, as set-up reads it.
    static std::vector<CString> ReadHistory(const CString& path);
    // The history as it stands and the symbols file's text with it.
    std::vector<CString> HistoryNow() const;
    CString HistoryFileText(const std::vector<CString>& history) const;
    static CString HistorySectionText(const std::vector<CString>& history);
};
