// The application object: the hub of the program. It owns everything that
// outlives one window message (settings, connection, stores, open pages,
// status text, clock pair) and drives it all from the main frame's 80 ms
// timer. Other parts reach it through `theApp`.
#pragma once

#include "app/AppSettings.h"
#include "app/ButtonBarView.h"
#include "app/PageCache.h"
#include "store/MonitorItem.h"
#include "app/PageEntry.h"
#include "app/PageMenuEntry.h"
#include "net/LogonHost.h"
#include "net/LogonSettings.h"
#include "net/ProtocolStack.h"
#include "net/Session.h"
#include "net/SessionSink.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"
#include "store/BrokerNameTable.h"
#include "store/ProductList.h"
#include "store/TradingCalendar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CDC;
class CKVPDAView;
class CKvPDAPage;
class CLogonSession;
class COXLSockPort;
class CEnvelopeFramer;
class CWireCodec;
class CSession;
class CSecurityStore;
class CRealTimeStore;
class CNewsStore;
class CQuoteStore;
class CChartDataManager;
class CTicker;
class CAppStoreContext;
class CAppNewsContext;
class CAppChartContext;
enum class FileRead;

// Command ids the shell itself answers.
constexpr UINT ID_CONNECT = 30000;
constexpr UINT ID_DELETE_PAGE = 32774;
constexpr UINT ID_BACKWARD = 32775;
constexpr UINT ID_FORWARD = 32776;
constexpr UINT ID_STATUS_PAGE = 30001;
constexpr UINT ID_TICKER_SETTING = 30002;
constexpr UINT ID_CHART_SETTING = 30003;
constexpr UINT ID_SETTING = 30004;
constexpr UINT ID_DISCLAIMER = 30005;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_FUNCTION_MENU = 32771;
constexpr UINT ID_CACHE_MENU = 32772;
constexpr UINT ID_LANGUAGE = 32773;
constexpr UINT ID_PAGE_MENU = 32777;

class CKVPDAApp : public CWinApp, public ILogonHost, public ISessionSink, public PageHost {
public:
    CKVPDAApp();
    ~CKVPDAApp() override;

    // ---- members (other parts read and write them directly) ----
    const BYTE* m_pBig5ToGbTable = nullptr;
    const BYTE* m_pGbToBig5Table = nullptr;
    CString m_buildText;
    int m_logPixelsX = 96;
    CKVPDAView* m_pMainView = nullptr;
    int m_bConnected = 0;
    LONGLONG m_clockA = 0;
    LONGLONG m_clockB = 0;
    CAppSettings m_settings;
    BYTE m_stats[373];               // the server's hello body as it arrived
    int m_statsLength = 0;
    CLogonSession* m_pLogon = nullptr;
    CProtocolStack m_stack;          // port, framer, codec, session
    CSecurityStore* m_pSecurityStore = nullptr;
    CRealTimeStore* m_pRealTimeStore = nullptr;
    CChartDataManager* m_pChartData = nullptr;
    CNewsStore* m_pNewsStore = nullptr;
    CQuoteStore* m_pQuoteStore = nullptr;
    CTicker* m_pTicker = nullptr;
    CKvPDAPage* m_pCurrentPage = nullptr;
    CKvPDAPage* m_pAlertPage = nullptr;
    CKvPDAPage* m_pPortfolioPage = nullptr;
    int m_pageSlots[MAX_OPEN_PAGES];
    CList<CPageEntry*, CPageEntry*> m_pageList;
    int m_bRestoring = 0;
    // "cache.conf" existed but could not be read (too large, not a file).
    bool m_bPageCacheUnreadable = false;
    // Its entries that were not opened: kept for the next start.
    std::vector<CPageCacheLine> m_unopenedCacheEntries;
    // "cache.conf" as read: one not in the form the program writes (a
    // comment, another line, another line end), or changed by somebody else
    // while the program runs, is rewritten only once the open pages
    // changed, beside a copy of it.
    CSettingsFileGuard m_pageCacheFile;
    // What the program would write right after restoring the pages.
    CString m_pageCacheLoaded;
    CList<CPageMenuEntry*, CPageMenuEntry*> m_pageMenuEntries;
    UINT m_nextMenuId = 1000;
    CString m_statusText;
    CBrokerNameTable m_brokerNames;
    CTradingCalendar m_calendar;
    int m_bAutoReconnect = 1;
    CMap<int, int, CMonitorItem*, CMonitorItem*> m_monitorItems;
    CProductList m_products;
    RECT m_lastViewRect{0, 0, 0, 0};

    // The protocol objects, as the rest of the program names them.
    COXLSockPort* GetSockPort() const { return m_stack.m_pSockPort; }
    CSession* GetSession() const { return m_stack.m_pSession; }
    CSession* GetSession() override { return m_stack.m_pSession; }

    // ---- start-up and shut-down ----
    BOOL InitInstance() override;
    int ExitInstance() override;
    void LoadMonitorItems();
    // Largest rank menu file read (a list of at most 100 ranks).
    static constexpr std::size_t kMaxRankListBytes = 64 * 1024;
    // Asks for every rank sheet that "Main.rk" names (the other rank menus
    // are only read when present).
    void RequestRankFiles();

    // ---- main loop and connection control ----
    void OnTick();
    void OnSecondTick();
    void OnMinuteTick();
    void OnStart();
    void OnLogonSuccess() override;
    void Disconnect() override;
    void InvalidateStatusIcon();
    LONGLONG AddClockOffset(LONGLONG t) const override;
    LONGLONG SubtractClockOffset(LONGLONG t) const;
    // True while the lost-connection watch runs (from the identification on).
    bool IsConnectionWatchOn() const;

    // ---- page manager ----
    // A creator makes the page object of a kind for a name (null when the
    // name is not one of that kind). Kinds without a creator are refused.
    using PageCreator = std::function<CKvPDAPage*(const CString& name)>;
    // A saver writes a page's own file at Exit (after ReleaseData).
    using PageSaver = std::function<void(CKvPDAPage* page)>;
    // A loader reads a new page's settings by its name once its window
    // exists; 0 means not loaded (the page is then deleted).
    using PageLoader = std::function<int(CKvPDAPage* page, const CString& name)>;
    // What the page manager knows of one page kind.
    struct CPageKind {
        PageCreator create;  // null: the kind is refused
        PageSaver save;      // null: nothing saved at Exit
        PageLoader load;     // null: nothing loaded when opened
        bool shortRect = false;  // created in the short rectangle (chart, search)
        const wchar_t* loadFailure = nullptr;  // message box when loading fails (null: none)
    };
    // The one place that records every kind: run by the constructor, so it
    // is done before the page menus are built and "cache.conf" is restored.
    void RegisterPageKinds();
    // Replace one entry (tests; a null function clears it).
    void SetPageCreator(int kind, PageCreator creator);
    void SetPageSaver(int kind, PageSaver saver);
    void SetPageLoader(int kind, PageLoader loader);
    bool HasPageCreator(int kind) const;
    // Kind 0: the class by page file name (the four built-in full pages,
    // else the generic full page built from its file). Null when the class
    // of that name is not in this build.
    static CKvPDAPage* CreateFullPage(const CString& name);

    int AddPage(CKvPDAPage* page, int kind);
    int OpenFullPage(const CString& name, const CString& symbol);
    int OpenMonitorPage(const CString& name, const CString& symbol);
    int OpenChartPage(const CString& symbol);
    int OpenNewsPage();
    int OpenFuturesPage(const CString& name, const CString& symbol);
    int OpenSearchPage();
    int OpenAlertPage();
    int OpenRankPage(const CString& name);
    int OpenOptionPage(const CString& name, const CString& symbol);
    int OpenNewsSearchPage();
    int OpenIntradayPage(const CString& symbol);
    int OpenPortfolioPage();
    void OpenPageByMenuId(UINT id);
    void RestorePages();
    // Writes "cache.conf" (whole, through a temporary); false when it
    // could not be written (the old file is then left as it was). A file
    // that could not be read at start is never replaced, and the entries
    // that could not be opened are written back after the open pages.
    BOOL SavePageCache();
    // The text SavePageCache writes for the open pages now.
    CString PageCacheText() const;
    void OnBackward();
    void OnForward();
    void OnDeletePage();
    void SendToSearchPage(const CString& fileName);
    // The symbol search page takes downloaded symbol files through this.
    void SetSearchFileHandler(std::function<void(CKvPDAPage*, const CString&)> handler);
    // Rank menus and sheets that arrived go to every open rank page.
    void SetRankFileHandler(std::function<void(CKvPDAPage*, const CString&)> handler);
    void SendToRankPages(const CString& fileName);
    CPageEntry* FindPageEntry(const CString& name) const;
    CPageEntry* FindPageEntry(const CKvPDAPage* page) const;
    int GetPageCount() const { return static_cast<int>(m_pageList.GetCount()); }
    // Hides, destroys and deletes every open page (exit).
    void CloseAllPages();

    // The page area: the main view's client area less the ticker band.
    void GetPageRect(RECT& r) const override;
    // The same with the bottom set as for the standard rectangle.
    void GetStandardPageRect(RECT& r) const;

    // ---- text helpers that live on the application ----
    void SetStatusText(const CString& text) override;
    // A text in the current language: English for 1, Traditional for 0,
    // Simplified for 2.
    CString Lang(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) const;
    // Shows a message box (or, with no main window, only the status line).
    void ShowMessage(const CString& text) override;
    // Reads a settings or list file of the data folder whole, within
    // maxBytes, as text. A file that is there but cannot be used (larger
    // than maxBytes, not a regular file, a read error) is left as it is and
    // named (shownName) on the status line; a missing one is only Missing.
    // The bytes read go to bytes when given.
    FileRead ReadDataText(const CString& path, const CString& shownName, std::size_t maxBytes, CString& text,
                          std::string* bytes = nullptr);

    // ---- menus and commands (filled in by the menu code) ----
    void BuildMainMenus();
    void BuildPageMenus();
    void SetConnectMenuText();
    CMenu m_mainMenu;
    CMenu m_functionMenu;
    CMenu m_cacheMenu;
    CButtonBarView m_wndButtonBar;  // the language bar (its window made hidden at start-up)
    void BuildCacheMenu();
    void SetLanguage(int language);
    void OnPageMenu();
    void OnFunctionMenu();
    void OnCache();
    void OnLanguage();
    void OnStatusPage();
    void OnTickerSetting();
    void OnChartSetting();
    void OnSetting();
    void OnDisclaimer();
    void OnAppAbout();
    void OnAppExit();
    // The chart study dialog runs through this.
    void SetChartSettingRunner(std::function<INT_PTR()> runner);

    // ---- ticker seam ----
    void CreateTicker();
    void DestroyTicker();
    void RotateTicker();
    // Paints the band; false when there is no ticker to paint it.
    BOOL PaintTicker(CDC* dc, const RECT& band);
    void OpenTickerStory();

    // ---- the seams the other parts call ----
    // PageHost
    int IsConnected() const override { return m_bConnected; }
    void FlushSendRing() override { m_stack.Flush(); }
    CSecurityStore* GetSecurityStore() override { return m_pSecurityStore; }
    CRealTimeStore* GetRealTimeStore() override { return m_pRealTimeStore; }
    CQuoteStore* GetQuoteStore() override { return m_pQuoteStore; }
    CNewsStore* GetNewsStore() override { return m_pNewsStore; }
    CChartDataManager* GetChartDataManager() override { return m_pChartData; }
    const CBrokerNameTable* GetBrokerNames() const override { return &m_brokerNames; }
    const CTradingCalendar* GetCalendar() const override { return &m_calendar; }
    const CProductList* GetProducts() const override { return &m_products; }
    const CMap<int, int, CMonitorItem*, CMonitorItem*>* GetMonitorItems() const override { return &m_monitorItems; }
    CString GetGridSize() const override { return m_settings.m_strGridSize; }
    int GetHistoryLength() const override { return m_settings.m_nHistNumRec; }
    int IsNewsAlertOn() const override { return m_settings.m_nNewsAlert; }
    CStudySettings* GetStudySettings() override;
    void SaveStudySettings() override { m_settings.SaveStudySettings(); }
    void PlayNamedSound(const wchar_t* name) override;
    int OpenPage(int kind, const CString& name, const CString& symbol) override;
    CKvPDAPage* GetCurrentPage() const override { return m_pCurrentPage; }
    CKvPDAPage* FindPage(const CString& name) const override;
    void RebuildPageMenus() override { BuildPageMenus(); }
    // ILogonHost
    const CLogonSettings& GetLogonSettings() const override;
    CProtocolStack& GetProtocolStack() override { return m_stack; }
    ISessionSink* GetSessionSink() override { return this; }
    void OnLogonReady() override;
    // ISessionSink
    int GetLanguage() const override { return m_settings.m_nLanguage; }
    std::string GetPlatformText() const override;
    void SetAutoReconnect(BOOL on) override { m_bAutoReconnect = on ? 1 : 0; }
    void OnHello(const BYTE* body, int length) override;
    void OnServerTime(LONGLONG serverClock, LONGLONG localServerTime) override;
    void OnFieldValueByKey(const char* symbol, char code, const char* value, int flag) override;
    void OnFieldValueBySlot(WORD id, const char* value, int flag) override;
    void OnSecurityRecord(const WireDQRF& record, WORD tag) override;
    void OnSecurityRefused(WORD tag, int reason) override;
    void OnNewsList(const WireNews& entry) override;
    void OnNewsItem(const WireNews& entry) override;
    void OnSeriesReply(const char* text, WORD tag) override;
    void OnReferenceFile(EReferenceFile kind, const char* baseName, BOOL downloaded) override;
    void OnNewsStory(char language, const std::string& text) override;
    // A search result goes to the page "NewsSearch1" (kind 9) when it is open.
    void OnNewsSearchResult(const WireNews& entry, const char* dateText) override;
    void OnCompanyInfo(const std::string& text) override;

    // ---- state the tests and the benchmark look at ----
    int GetTickDepth() const { return m_nTickDepth; }
    bool IsDisconnectPending() const { return m_bDisconnectPending; }
    bool IsStarted() const { return m_bStarted; }

    // Hears the name of each store as it is made at logon ("security",
    // "real-time", "chart", "news", "quote"): tests check the order.
    void SetStoreObserver(std::function<void(const char*)> observer) { m_storeObserver = std::move(observer); }

    // Ends this object and builds it anew in place (tests: a fresh start).
    static void RecreateForTest();

private:
    // The one path under every opener; member: the page's pointer on the
    // application (alert, portfolio), or null.
    int OpenPageOfKind(int kind, const CString& name, const CString& symbol, CKvPDAPage** member);
    void RemoveEntry(CPageEntry* entry);
    void ShowCurrent(CKvPDAPage* page);
    void DeleteStores();
    void CreateStores();
    void NoteStoreCreated(const char* name);
    // Deletes every item of the monitor item set and empties it.
    void FreeMonitorItems();
    void TeardownNow();
    void OnConnectionLost();
    CString ChooseNumberedName(const wchar_t* stem, const wchar_t* ext, const CString& symbol);
    void RefuseKind(int kind, const CString& name);
    static bool IsDataFolderWritable();

    void RegisterCommands();
    void CreateLanguageBar();
    bool m_bCommandsRegistered = false;
    std::function<INT_PTR()> m_chartSettingRunner;

    mutable CLogonSettings m_logonSettings;
    std::map<int, CPageKind> m_pageKinds;
    std::function<void(const char*)> m_storeObserver;
    std::function<void(CKvPDAPage*, const CString&)> m_searchFileHandler;
    std::function<void(CKvPDAPage*, const CString&)> m_rankFileHandler;
    std::unique_ptr<CAppStoreContext> m_pStoreContext;
    std::unique_ptr<CAppNewsContext> m_pNewsContext;
    std::unique_ptr<CAppChartContext> m_pChartContext;
    int m_nTickDepth = 0;
    bool m_bDisconnectPending = false;
    bool m_bStarted = false;  // InitInstance has finished: ticks may run
    bool m_bLossReported = false;
};

extern CKVPDAApp theApp;
