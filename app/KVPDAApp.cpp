// The application object: construction, start-up, shut-down, the two
// reference-file loaders, and the session sink that hands replies on to the
// stores and tables.
#include "app/KVPDAApp.h"

#include "app/AppStoreContext.h"
#include "app/DocTemplateClasses.h"
#include "app/KVPDAView.h"
#include "chart/ChartDataManager.h"
#include "net/LogonSession.h"
#include "net/NetFiles.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/SessionBase.h"
#include "pages/KvPDAPage.h"
#include "pages/SettingsText.h"
#include "platform/BinaryResources.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/TextFile.h"
#include "platform/Winsock.h"
#include "platform/ui/Backend.h"
#include "platform/ui/BuiltinClasses.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScreenScale.h"
#include "res/ConvTables.h"
#include "store/NewsStore.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/ReferenceTables.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

CKVPDAApp theApp;

CKVPDAApp::CKVPDAApp() : CWinApp(L"KVPDA") {
    // Steps 1 to 4: members are built empty above; the pointers start null.
    m_pStoreContext = std::make_unique<CAppStoreContext>(this);
    m_pNewsContext = std::make_unique<CAppNewsContext>(this);
    m_pChartContext = std::make_unique<CAppChartContext>(this);
    // Step 5: the two tables that live for the whole run.
    m_brokerNames.Load();
    m_calendar.Load();
    // The calendar's sessions are in the server's clock: it reads times back
    // through the offset the session keeps up to date.
    m_calendar.SetClockOffset([this](std::int64_t t) { return SubtractClockOffset(t); });
    // Step 6.
    for (int& s : m_pageSlots) s = 0;
    std::memset(m_stats, 0, sizeof(m_stats));
    m_statusText.Empty();
    m_bAutoReconnect = 1;
    RegisterPageKinds();
}

CKVPDAApp::~CKVPDAApp() {
    // Whatever start-up made and exit did not free (a test that never ran
    // ExitInstance): nothing may outlive the object.
    delete m_pLogon;
    m_pLogon = nullptr;
    DeleteStores();
    m_stack.Teardown();
    FreeMonitorItems();
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        delete e->m_pPage;
        delete e;
    }
    m_pageList.RemoveAll();
    for (POSITION pos = m_pageMenuEntries.GetHeadPosition(); pos;) delete m_pageMenuEntries.GetNext(pos);
    m_pageMenuEntries.RemoveAll();
    if (PageHost::Get() == this) PageHost::Set(nullptr);
}

void CKVPDAApp::RecreateForTest() {
    theApp.~CKVPDAApp();
    new (&theApp) CKVPDAApp();
}

const CLogonSettings& CKVPDAApp::GetLogonSettings() const {
    m_logonSettings.m_strServer[0] = m_settings.m_strServer[0];
    m_logonSettings.m_strServer[1] = m_settings.m_strServer[1];
    m_logonSettings.m_strServer[2] = m_settings.m_strServer[2];
    m_logonSettings.m_strProxy = m_settings.m_strProxy;
    m_logonSettings.m_bIsProxy = m_settings.m_nIsProxy;
    m_logonSettings.m_strPassword = m_settings.m_strPassword;
    m_logonSettings.m_strQuestion = m_settings.m_strQuestion;
    m_logonSettings.m_strAnswer = m_settings.m_strAnswer;
    m_logonSettings.m_nBufferSize = m_settings.m_nBufferSize;
    m_logonSettings.m_nLanguage = m_settings.m_nLanguage;
    return m_logonSettings;
}

CString CKVPDAApp::Lang(const wchar_t* english, const wchar_t* traditional, const wchar_t* simplified) const {
    switch (m_settings.m_nLanguage) {
    case 1: return CString(english);
    case 2: return CString(simplified);
    default: return CString(traditional);
    }
}

BOOL CKVPDAApp::InitInstance() {
    m_bStarted = false;
    // The controls every window, dialog and message box below is built from.
    RegisterBuiltInControlClasses();
    PageHost::Set(this);
    SetStatusTextSink([](const CString& text) { theApp.SetStatusText(text); });
    SetTextLanguageSource([] { return theApp.m_settings.m_nLanguage; });
    // A registry file of the user's kept beside before a write: the status
    // line says where, as for every settings file.
    SetRegistryCopyNotice([](const CString& path, const CString& copy) { ShowCopyStatus(path, !copy.IsEmpty(), copy); });

    // 1. The shell library needs no start here.
    // 2. The socket layer.
    WSADATA wsa;
    if (WSAStartup(0x0101, &wsa) != 0) {
        CString text;
        if (!text.LoadString(104)) text = L"Windows sockets initialization failed.";
        ShowMessage(text);
        return FALSE;
    }
    // 3. Settings under "KVPPC".
    SetRegistryKey(L"KVPPC");
    m_settings.Load();
    SetACP(CodePageForLanguage(m_settings.m_nLanguage));

    // A data folder that cannot be written loses pages and downloads: say
    // so at once; the program still runs on what it can read.
    if (!DirectoryExists(GetAppFolder()) || !IsDataFolderWritable())
        SetStatusText(Lang(L"The data folder cannot be written: " + GetAppFolder(),
                           L"資料夾無法寫入: " + GetAppFolder(), L"资料夹无法写入: " + GetAppFolder()));

    // 4. The document template; processing the command line makes the
    // frame (with its command bar and timer) and the view.
    AddDocTemplate(new CSingleDocTemplate(128, KVPDADocClass(), MainFrameClass(), KVPDAViewClass()));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) return FALSE;

    // 5. The conversion tables.
    std::size_t size = 0;
    m_pBig5ToGbTable = FindBinaryResource(kBig5ToGbResourceId, size);
    m_pGbToBig5Table = FindBinaryResource(kGbToBig5ResourceId, size);
    LoadConversionTables();

    // 6. Show the main window.
    if (m_pMainWnd) {
        m_pMainWnd->ShowWindow(SW_SHOW);
        // The command bar counts in the layout once it is visible.
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd)) frame->RecalcLayout();
        m_pMainWnd->UpdateWindow();
    }

    // 7., 8. Menus.
    BuildPageMenus();
    BuildMainMenus();

    // 9. The monitor item set.
    LoadMonitorItems();

    // 10. "cache.conf" with its header when missing.
    CString cachePath = MakeDataPath(L"cache.conf");
    if (!FileExists(cachePath)) WriteTextFile(cachePath, L"[CACHE]\n");

    // 11. The cached pages.
    m_bRestoring = 1;
    RestorePages();
    m_bRestoring = 0;

    // 12. "ticker.conf" with its default entries.
    CString tickerPath = MakeDataPath(L"ticker.conf");
    if (!FileExists(tickerPath))
        WriteTextFile(tickerPath, L"[Record]\nHSI=133,140,148\nHSINF1=133,118,147,155\nNEWS\nNEWS\nNEWS\n");
    // 13.
    DeleteFile(MakeDataPath(L"ticker.log"));

    // 14.
    m_buildText = L"090507";

    // From here on the timer's ticks do their work.
    m_bStarted = true;

    // 16. Connect when a password is set.
    OnStart();
    return TRUE;
}

bool CKVPDAApp::IsDataFolderWritable() {
    CString probe = MakeDataPath(L"kvpda-write-test.tmp");
    if (!WriteFileAtomic(probe, "x", 0600)) return false;
    DeleteFile(probe);
    return true;
}

int CKVPDAApp::ExitInstance() {
    m_bStarted = false;
    // 1. The page cache, from the entries (they hold copies of the names).
    SavePageCache();
    // 2. The monitor item set.
    FreeMonitorItems();
    // 3. A logon in progress goes first; then the whole stack and every
    // store, whatever the connected flag says.
    delete m_pLogon;
    m_pLogon = nullptr;
    m_bDisconnectPending = false;
    Disconnect();
    // 4., 5. The pages and their entries.
    CloseAllPages();
    m_pCurrentPage = nullptr;
    m_pAlertPage = nullptr;
    m_pPortfolioPage = nullptr;
    DestroyTicker();
    // 6. Nothing of the stack is left (Disconnect tore it down).
    // 7. The tables belong to the resources.
    m_pBig5ToGbTable = nullptr;
    m_pGbToBig5Table = nullptr;
    m_pMainView = nullptr;
    WSACleanup();
    if (PageHost::Get() == this) PageHost::Set(nullptr);
    return CWinApp::ExitInstance();
}

void CKVPDAApp::FreeMonitorItems() {
    for (POSITION pos = m_monitorItems.GetStartPosition(); pos;) {
        int key;
        CMonitorItem* item;
        m_monitorItems.GetNextAssoc(pos, key, item);
        delete item;
    }
    m_monitorItems.RemoveAll();
}

void CKVPDAApp::LoadMonitorItems() {
    FreeMonitorItems();

    std::string bytes;
    if (!ReadFileBytes(MakeDataPath(L"MonitorDBItem.cfg"), bytes)) return;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        int key = 0;
        CMonitorItem parsed;
        if (!CMonitorItem::ParseLine(line, key, parsed)) continue;
        CMonitorItem* old = nullptr;
        if (m_monitorItems.Lookup(key, old)) delete old;
        m_monitorItems.SetAt(key, new CMonitorItem(parsed));
    }
}

void CKVPDAApp::RequestRankFiles() {
    CSession* session = GetSession();
    if (!session) return;
    const CString menuFile = L"Main.rk";
    CString path;
    if (!SafeDataPath(menuFile, path)) return;
    // Read once, within a rank list's size; a larger file is refused.
    CString text;
    if (ReadDataText(path, menuFile, kMaxRankListBytes, text) != FileRead::Ok) return;
    std::wstring_view value;
    long long count = FindIniValue(text.str(), L"GENERAL", L"NUMRANK", value) ? WideToInt(CString(value)) : 0;
    // The sections RANK0 to RANK(count - 1) in order; only those the file
    // holds can name a file, so a count of billions costs no more than the
    // file's own sections.
    std::vector<int> present;
    ForEachTextLine(std::wstring_view(text.str()), [&](std::wstring_view line, bool) {
        if (line.size() < 7 || line.substr(0, 5) != L"[RANK") return;
        std::size_t close = line.find(L']');
        if (close == std::wstring_view::npos || close == 5 || close > 15) return;
        long long n = 0;
        for (std::size_t k = 5; k < close; ++k) {
            if (line[k] < L'0' || line[k] > L'9') return;
            n = n * 10 + (line[k] - L'0');
        }
        if (n < count) present.push_back(static_cast<int>(n));
    });
    std::sort(present.begin(), present.end());
    present.erase(std::unique(present.begin(), present.end()), present.end());
    for (int i : present) {
        CString section;
        section.Format(L"RANK%d", i);
        if (!FindIniValue(text.str(), section.str(), L"FILE", value)) continue;
        CString name(value.substr(0, 49));
        if (name.IsEmpty()) continue;
        // The server's list names plain files of the rank folder: anything
        // else is not asked for.
        if (!IsSafeFileName(name) || name.GetLength() > 19) {
            SetStatusText(menuFile + Lang(L": rank file name refused (", L": 拒絕排行檔案名稱 (",
                                          L": 拒绝排行文件名称 (") +
                          name + L")");
            continue;
        }
        std::string narrow = WideToAnsi(name.GetString(), name.GetLength());
        std::string query = "kvppc\\" + narrow;
        session->SendFileQuery(query.c_str());
    }
    m_stack.Flush();
}

// ---- session sink ----

std::string CKVPDAApp::GetPlatformText() const {
    char buffer[64] = {0};
    ::GetPlatformText(buffer, sizeof(buffer));
    return std::string(buffer);
}

void CKVPDAApp::OnHello(const BYTE* body, int length) {
    std::memset(m_stats, 0, sizeof(m_stats));
    m_statsLength = length < 0 ? 0 : (length > static_cast<int>(sizeof(m_stats)) ? static_cast<int>(sizeof(m_stats)) : length);
    if (body && m_statsLength) std::memcpy(m_stats, body, static_cast<std::size_t>(m_statsLength));
}

void CKVPDAApp::OnServerTime(LONGLONG serverClock, LONGLONG localServerTime) {
    m_clockA = serverClock;
    m_clockB = localServerTime;
}

void CKVPDAApp::OnFieldValueByKey(const char* symbol, char code, const char* value, int flag) {
    if (m_pRealTimeStore && symbol && value)
        m_pRealTimeStore->SetValueByKey8(symbol, static_cast<unsigned char>(code), value, flag);
}

void CKVPDAApp::OnFieldValueBySlot(WORD id, const char* value, int flag) {
    if (m_pRealTimeStore && value) m_pRealTimeStore->SetValueBySlot8(id, value, flag);
}

void CKVPDAApp::OnSecurityRecord(const WireDQRF& record, WORD tag) {
    if (!m_pSecurityStore) return;
    if (CSecurity* s = CSecurity::FromWire(record)) m_pSecurityStore->OnSecurityRecord(s, tag);
}

void CKVPDAApp::OnSecurityRefused(WORD tag, int reason) {
    if (m_pSecurityStore) m_pSecurityStore->OnRefused(tag, reason);
}

void CKVPDAApp::OnNewsList(const WireNews& entry) {
    if (m_pNewsStore) m_pNewsStore->StoreList(entry);
}

void CKVPDAApp::OnNewsItem(const WireNews& entry) {
    if (m_pNewsStore) m_pNewsStore->AddItem(entry);
}

void CKVPDAApp::OnSeriesReply(const char* text, WORD tag) {
    if (m_pChartData) m_pChartData->OnSeriesReply(text, tag);
}

void CKVPDAApp::OnReferenceFile(EReferenceFile kind, const char* baseName, BOOL downloaded) {
    switch (kind) {
    case EReferenceFile::MonitorItems: {
        LoadMonitorItems();
        if (!downloaded) return;
        // Monitor pages made before the set arrived title its columns now,
        // as on a change of language.
        std::vector<CKvPDAPage*> monitors;
        for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
            CPageEntry* e = m_pageList.GetNext(pos);
            if (e->m_kind == PAGE_MONITOR && e->m_pPage) monitors.push_back(e->m_pPage);
        }
        for (CKvPDAPage* p : monitors)
            if (FindPageEntry(p)) p->UpdateCommandBar();
        return;
    }
    case EReferenceFile::RankMenu:
        // Only "Main.rk" names sheets to fetch; the other rank menus are
        // read by their pages from what is present.
        if (baseName && CString(baseName).CompareNoCase(L"Main.rk") == 0) RequestRankFiles();
        SendToRankPages(CString(baseName ? baseName : ""));
        return;
    case EReferenceFile::RankSheet:
        SendToRankPages(CString(baseName ? baseName : ""));
        return;
    case EReferenceFile::SymbolFile:
        SendToSearchPage(CString(baseName ? baseName : ""));
        return;
    default: {
        CReferenceTables tables;
        tables.m_pBrokerNames = &m_brokerNames;
        tables.m_pCalendar = &m_calendar;
        tables.m_pProducts = &m_products;
        tables.m_getNewsStore = [this] { return m_pNewsStore; };
        tables.OnReferenceFile(kind, baseName, downloaded);
        return;
    }
    }
}

void CKVPDAApp::OnLogonReady() {
    DeleteStores();
    CreateStores();
}

void CKVPDAApp::CreateStores() {
    CSession* session = GetSession();
    m_pStoreContext->Attach(session, GetSockPort());
    m_pNewsContext->Attach(session);
    m_pSecurityStore = new CSecurityStore(m_pStoreContext.get());
    NoteStoreCreated("security");
    m_pRealTimeStore = new CRealTimeStore(1536, m_pStoreContext.get(), m_pSecurityStore);
    NoteStoreCreated("real-time");
    m_pChartData = new CChartDataManager(m_pChartContext.get());
    NoteStoreCreated("chart");
    m_pNewsStore = new CNewsStore(m_pNewsContext.get());
    NoteStoreCreated("news");
    m_pQuoteStore = new CQuoteStore(m_pStoreContext.get(), m_pSecurityStore, m_pRealTimeStore);
    NoteStoreCreated("quote");
}

void CKVPDAApp::NoteStoreCreated(const char* name) {
    if (m_storeObserver) m_storeObserver(name);
}

void CKVPDAApp::DeleteStores() {
    delete m_pQuoteStore;
    m_pQuoteStore = nullptr;
    delete m_pSecurityStore;
    m_pSecurityStore = nullptr;
    delete m_pRealTimeStore;
    m_pRealTimeStore = nullptr;
    delete m_pChartData;
    m_pChartData = nullptr;
    delete m_pNewsStore;
    m_pNewsStore = nullptr;
    if (m_pStoreContext) m_pStoreContext->Attach(nullptr, nullptr);
    if (m_pNewsContext) m_pNewsContext->Attach(nullptr);
}

void CKVPDAApp::SetStatusText(const CString& text) {
    ApplyStatusText(m_statusText, text);
    // The text scrolls only while no logon runs, and every logon step adds
    // to it: keep the newest part so that a long outage cannot grow it
    // without end.
    constexpr int kMaxStatus = 300;
    if (m_statusText.GetLength() > kMaxStatus) m_statusText = m_statusText.Right(kMaxStatus);
}

CStudySettings* CKVPDAApp::GetStudySettings() { return &m_settings; }

void CKVPDAApp::PlayNamedSound(const wchar_t* name) { ::PlaySound(name, nullptr, 0); }

FileRead CKVPDAApp::ReadDataText(const CString& path, const CString& shownName, std::size_t maxBytes, CString& text,
                                 std::string* bytesOut) {
    std::string bytes;
    const FileRead read = ReadFileBytesChecked(path, bytes, maxBytes);
    if (read == FileRead::Ok)
        text = DecodeTextBytes(bytes);
    else if (read == FileRead::TooLarge)
        SetStatusText(shownName + Lang(L" is too large and is not used", L" 過大，未使用", L" 过大，未使用"));
    else if (read != FileRead::Missing)
        SetStatusText(Lang(L"", L"無法讀取 ", L"无法读取 ") + shownName + Lang(L" cannot be read", L"", L""));
    if (bytesOut) bytesOut->swap(bytes);
    return read;
}

void CKVPDAApp::ShowMessage(const CString& text) {
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        AfxMessageBox(text, MB_OK);
    else
        SetStatusText(text);
}
