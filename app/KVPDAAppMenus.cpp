// The menus and the commands of the application: the main menu, the
// function menu (one submenu per group of pages, from fixed entries, the
// futures and option settings files and the "*.fpg" page files of the data
// folder), the cache menu of the open pages, the language setter and every
// command handler.
#include "chart/ChartSettingDlg.h"
#include "app/KVPDAApp.h"

#include "app/AboutDlg.h"
#include "app/KVPDAView.h"
#include "app/QDRDisclaimerDlg.h"
#include "platform/ui/ScreenScale.h"
#include "app/SettingDlg.h"
#include "platform/TextHelpers.h"
#include "app/Ticker.h"
#include "app/TickerSettingDlg.h"
#include "pages/KvPDAPage.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ui/WindowManager.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kLastPageMenuId = 1300;  // the frame routes 1000..1300 to the page manager

struct Labels {
    const wchar_t* english;
    const wchar_t* traditional;
    const wchar_t* simplified;
};

CString Pick(int language, const CString& english, const CString& traditional, const CString& simplified) {
    return language == 1 ? english : (language == 2 ? simplified : traditional);
}

// One record of the full-page groups.
struct FullPageRecord {
    CString fileName;
    CString groupKey;
    CString submenuLabel;
    CString english, traditional, simplified;
};

const wchar_t* const kFullPageMarker = L"!@#$%*Fullpage";

}  // namespace

// Reads the header of a page file: a 16-bit word, a 32-bit version (8 or
// more), then seven text lines (the marker, the English title, group and
// submenu label, the Traditional ones). The texts are 8-bit; the Chinese
// ones Big5 whatever the language. A line ends at LF, at a CR together with
// the byte after it, or at the end of the file; each is kept up to 4,096
// bytes and read on to its end. Only the header is read (never more than
// the largest page file a page opens), and a short, damaged or foreign file
// gives false.
bool ReadPageFileHeader(const CString& path, CString texts[7]) {
    constexpr std::size_t kLineBytes = 4096;
    constexpr std::size_t kMaxHeaderBytes = 4u << 20;
    std::FILE* f = OpenRegularStream(ResolvePath(path), "rb");
    if (!f) return false;
    std::size_t read = 0;
    auto next = [&]() -> int {
        if (read >= kMaxHeaderBytes) return EOF;
        const int c = std::fgetc(f);
        if (c != EOF) ++read;
        return c;
    };
    bool ok = true;
    unsigned char head[6];
    for (unsigned char& b : head) {
        const int c = next();
        if (c == EOF) ok = false;
        b = static_cast<unsigned char>(c);
    }
    const DWORD version = ok ? (head[2] | (head[3] << 8) | (head[4] << 16) | (static_cast<DWORD>(head[5]) << 24)) : 0;
    if (version < 8) ok = false;
    for (int i = 0; ok && i < 7; ++i) {
        std::string line;
        int c = next();
        // The end of the file before a line: no such line.
        if (c == EOF) {
            ok = false;
            break;
        }
        for (; c != EOF; c = next()) {
            if (c == '\n') break;
            if (c == '\r') {
                next();  // the byte after a CR belongs to the line end
                break;
            }
            if (line.size() < kLineBytes) line += static_cast<char>(c);
        }
        texts[i] = ServerTextToCString(line.data(), line.size());
        if (i == 0 && texts[0] != kFullPageMarker) ok = false;
    }
    std::fclose(f);
    return ok;
}

void CKVPDAApp::RegisterCommands() {
    if (m_bCommandsRegistered) return;
    m_bCommandsRegistered = true;
    AddCommand(ID_CONNECT, [this] { OnStart(); });
    AddCommand(ID_STATUS_PAGE, [this] { OnStatusPage(); });
    AddCommand(ID_TICKER_SETTING, [this] { OnTickerSetting(); });
    AddCommand(ID_CHART_SETTING, [this] { OnChartSetting(); });
    AddCommand(ID_SETTING, [this] { OnSetting(); });
    AddCommand(ID_DISCLAIMER, [this] { OnDisclaimer(); });
    AddCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    AddCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    AddCommand(ID_FUNCTION_MENU, [this] { OnFunctionMenu(); });
    AddCommand(ID_CACHE_MENU, [this] { OnCache(); });
    AddCommand(ID_LANGUAGE, [this] { OnLanguage(); });
    AddCommand(ID_DELETE_PAGE, [this] { OnDeletePage(); });
    AddCommand(ID_BACKWARD, [this] { OnBackward(); });
    AddCommand(ID_FORWARD, [this] { OnForward(); });
    AddCommand(ID_PAGE_MENU, [this] { OnPageMenu(); });
}

void CKVPDAApp::CreateLanguageBar() {
    if (m_wndButtonBar.GetSafeHwnd() || !m_pMainView || !m_pMainView->GetSafeHwnd()) return;
    RECT r{0, 0, ScaleX(35), ScaleY(60)};
    m_wndButtonBar.Create(nullptr, L"", WS_CHILD | WS_BORDER, r, m_pMainView, 1);
}

void CKVPDAApp::SetChartSettingRunner(std::function<INT_PTR()> runner) { m_chartSettingRunner = std::move(runner); }

// ---- the menus ----

void CKVPDAApp::BuildMainMenus() {
    // Start-up builds the menus once the view exists: the commands and the
    // hidden language bar join here.
    RegisterCommands();
    CreateLanguageBar();

    if (!m_mainMenu.GetSafeHmenu()) m_mainMenu.CreatePopupMenu();
    while (m_mainMenu.GetMenuItemCount() > 0) m_mainMenu.DeleteMenu(0, MF_BYPOSITION);
    static const Labels kItems[] = {
        {L"Status Page", L"狀態頁", L"状态页"},
        {L"Ticker Setting...", L"走馬燈設定...", L"走马灯设定..."},
        {L"Chart Setting...", L"圖表設定...", L"图表设定..."},
        {L"Setting...", L"設定...", L"设定..."},
        {L"DISCLAIMER", L"免責聲明", L"免责声明"},
        {L"About KVPDA...", L"關於 KVPDA...", L"关于 KVPDA..."},
        {L"Exit", L"關閉", L"关闭"},
    };
    auto label = [&](int i) { return Lang(kItems[i].english, kItems[i].traditional, kItems[i].simplified); };
    m_mainMenu.AppendMenu(MF_STRING, ID_CONNECT, L"");
    SetConnectMenuText();
    m_mainMenu.AppendMenu(MF_STRING, ID_STATUS_PAGE, label(0));
    m_mainMenu.AppendMenu(MF_SEPARATOR);
    m_mainMenu.AppendMenu(MF_STRING, ID_TICKER_SETTING, label(1));
    m_mainMenu.AppendMenu(MF_STRING, ID_CHART_SETTING, label(2));
    m_mainMenu.AppendMenu(MF_STRING, ID_SETTING, label(3));
    m_mainMenu.AppendMenu(MF_SEPARATOR);
    m_mainMenu.AppendMenu(MF_STRING, ID_DISCLAIMER, label(4));
    m_mainMenu.AppendMenu(MF_STRING, ID_APP_ABOUT, label(5));
    m_mainMenu.AppendMenu(MF_STRING, ID_APP_EXIT, label(6));
}

void CKVPDAApp::SetConnectMenuText() {
    if (!m_mainMenu.GetSafeHmenu() || m_mainMenu.GetMenuItemCount() == 0) return;
    CString text = m_bConnected ? Lang(L"Disconnect", L"斷線", L"断线") : Lang(L"Connect", L"連線", L"连线");
    m_mainMenu.ModifyMenu(0, MF_BYPOSITION | MF_STRING, ID_CONNECT, text);
}

void CKVPDAApp::BuildPageMenus() {
    const int language = m_settings.m_nLanguage;
    // Empty the function menu: each submenu goes with its items.
    if (!m_functionMenu.GetSafeHmenu()) m_functionMenu.CreatePopupMenu();
    while (m_functionMenu.GetMenuItemCount() > 0) m_functionMenu.DeleteMenu(0, MF_BYPOSITION);
    for (POSITION pos = m_pageMenuEntries.GetHeadPosition(); pos;) delete m_pageMenuEntries.GetNext(pos);
    m_pageMenuEntries.RemoveAll();
    m_nextMenuId = 1000;

    // One entry and its item; refused once the ids would leave the range the
    // frame routes to the page manager.
    auto addItem = [&](HMENU submenu, const CString& pageName, int kind, const CString& english,
                       const CString& traditional, const CString& simplified) {
        if (m_nextMenuId > kLastPageMenuId) return;
        auto* e = new CPageMenuEntry;
        e->m_pageName = pageName;
        e->m_labelEnglish = english;
        e->m_labelTraditional = traditional;
        e->m_labelSimplified = simplified;
        e->m_id = static_cast<int>(m_nextMenuId++);
        e->m_kind = kind;
        m_pageMenuEntries.AddTail(e);
        ::AppendMenu(submenu, MF_STRING, static_cast<UINT_PTR>(e->m_id), e->GetLabel(language));
    };
    auto addSubmenu = [&](HMENU submenu, const CString& label) {
        m_functionMenu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), label);
    };
    auto single = [&](const Labels& l, const wchar_t* pageName, int kind) {
        HMENU sub = ::CreatePopupMenu();
        addItem(sub, pageName, kind, l.english, l.traditional, l.simplified);
        addSubmenu(sub, Pick(language, l.english, l.traditional, l.simplified));
    };

    single({L"Alert", L"到價提示", L"到价提示"}, L"Alert", PAGE_ALERT);
    single({L"Portfolio", L"盈虧試算表", L"盈亏试算表"}, L"Portfolio1", PAGE_PORTFOLIO);
    single({L"Search", L"股票搜索", L"股票搜索"}, L"Search", PAGE_SEARCH);
    {
        HMENU sub = ::CreatePopupMenu();
        for (int i = 0; i < 15; ++i) {
            CString name, t, s;
            name.Format(L"Monitor%d", i);
            t.Format(L"自選頁%d", i);
            s.Format(L"自选页%d", i);
            addItem(sub, name, PAGE_MONITOR, name, t, s);
        }
        addSubmenu(sub, Pick(language, L"Monitor", L"自選頁", L"自选页"));
    }
    single({L"World Index", L"指數", L"指数"}, L"Index", PAGE_MONITOR);
    single({L"Forex", L"外匯", L"外汇"}, L"Forex", PAGE_MONITOR);
    {
        HMENU sub = ::CreatePopupMenu();
        addItem(sub, L"Chart01", PAGE_CHART, L"Chart Analysis", L"圖表分析", L"图表分析");
        addSubmenu(sub, Pick(language, L"Chart", L"圖表", L"图表"));
    }
    {
        HMENU sub = ::CreatePopupMenu();
        addItem(sub, L"News01", PAGE_NEWS, L"News", L"新聞", L"新闻");
        addItem(sub, L"NewsSearch1", PAGE_NEWSSEARCH, L"News Search", L"新聞搜尋", L"新闻搜寻");
        addSubmenu(sub, Pick(language, L"News", L"新聞", L"新闻"));
    }
    {
        HMENU sub = ::CreatePopupMenu();
        addItem(sub, L"Rank1", PAGE_RANK, L"HK Rank Page", L"港股排行頁", L"港股排行页");
        addItem(sub, L"Rank4", PAGE_RANK, L"HK Warrant Rank Page", L"港認股證排行頁", L"港认股证排行页");
        addSubmenu(sub, Pick(language, L"Rank Page", L"排行頁", L"排行页"));
    }
    // Futures and option pages: the symbol of the page's settings file, or
    // the numbered default.
    auto numbered = [&](const wchar_t* stem, const wchar_t* ext, int kind, const Labels& sub, const wchar_t* t,
                        const wchar_t* s) {
        HMENU menu = ::CreatePopupMenu();
        for (int i = 0; i < 10; ++i) {
            CString name;
            name.Format(L"%s%d", stem, i);
            wchar_t buffer[256] = {0};
            GetIniString(L"General", L"Symbol", buffer, 256, MakeDataPath(name + ext));
            CString symbol(buffer);
            symbol.Trim();
            if (!symbol.IsEmpty()) {
                addItem(menu, name, kind, symbol, symbol, symbol);
            } else {
                CString lt, ls;
                lt.Format(L"%s%d", t, i);
                ls.Format(L"%s%d", s, i);
                addItem(menu, name, kind, name, lt, ls);
            }
        }
        addSubmenu(menu, Pick(language, sub.english, sub.traditional, sub.simplified));
    };
    numbered(L"Futures", L".fut", PAGE_FUTURES, {L"Futures", L"期貨頁", L"期货页"}, L"期貨頁", L"期货页");
    numbered(L"Option", L".opt", PAGE_OPTION, {L"Option", L"期權頁", L"期权页"}, L"期權頁", L"期权页");

    // Full-page groups: the four built-in pages, then the page files.
    std::vector<FullPageRecord> records;
    auto fixed = [&](const wchar_t* file, const wchar_t* key, const Labels& sub, const wchar_t* e, const wchar_t* t) {
        FullPageRecord r;
        r.fileName = file;
        r.groupKey = key;
        r.submenuLabel = Pick(language, sub.english, sub.traditional, ConvertBig5ToGb(sub.traditional));
        r.english = e;
        r.traditional = t;
        r.simplified = ConvertBig5ToGb(CString(t));
        records.push_back(r);
    };
    const Labels hk{L"HK Stock", L"香港股票", nullptr};
    fixed(L"HKEXS.FPG", L"HK", hk, L"HK TeleText", L"港股大利市");
    fixed(L"MARKETD.FPG", L"HK", hk, L"Futures Bid/Ask Queues", L"期貨買賣排隊");
    fixed(L"HKEXT.FPG", L"HK", hk, L"First Queues Brokers History", L"頭牌經紀次數記錄");
    fixed(L"QUOTE.FPG", L"Quote", {L"Quote", L"報價", nullptr}, L"Quote", L"報價頁");

    WIN32_FIND_DATA fd;
    HANDLE find = FindFirstFile(MakeDataPath(L"*.fpg"), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            CString file(fd.cFileName);
            // Every page file found makes a record, one named like a built-in
            // page too; a name unfit for a page name is left out.
            if (!IsSafeFileName(file)) continue;
            CString texts[7];
            if (!ReadPageFileHeader(MakeDataPath(file), texts)) continue;
            FullPageRecord r;
            r.fileName = file;
            r.english = texts[1] + L"(" + file + L")";
            r.traditional = texts[4] + L"(" + file + L")";
            r.simplified = ConvertBig5ToGb(r.traditional);
            r.groupKey = Pick(language, texts[2], texts[5], ConvertBig5ToGb(texts[5]));
            r.submenuLabel = Pick(language, texts[3], texts[6], ConvertBig5ToGb(texts[6]));
            records.push_back(r);
        } while (FindNextFile(find, &fd));
        FindClose(find);
    }
    // Groups in the order their keys first appear, each labelled by its
    // first record.
    std::vector<bool> done(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (done[i]) continue;
        HMENU sub = ::CreatePopupMenu();
        for (std::size_t j = i; j < records.size(); ++j) {
            if (done[j] || records[j].groupKey != records[i].groupKey) continue;
            done[j] = true;
            addItem(sub, records[j].fileName, PAGE_FULLPAGE, records[j].english, records[j].traditional,
                    records[j].simplified);
        }
        if (::GetMenuItemCount(sub) > 0)
            addSubmenu(sub, records[i].submenuLabel);
        else
            ::DestroyMenu(sub);
    }
}

void CKVPDAApp::BuildCacheMenu() {
    if (!m_cacheMenu.GetSafeHmenu()) m_cacheMenu.CreatePopupMenu();
    while (m_cacheMenu.GetMenuItemCount() > 0) m_cacheMenu.DeleteMenu(0, MF_BYPOSITION);
    const int language = m_settings.m_nLanguage;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        const CPageEntry* page = m_pageList.GetNext(pos);
        for (POSITION mpos = m_pageMenuEntries.GetHeadPosition(); mpos;) {
            const CPageMenuEntry* e = m_pageMenuEntries.GetNext(mpos);
            if (e->m_pageName.CompareNoCase(page->m_name) == 0) {
                m_cacheMenu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(e->m_id), e->GetLabel(language));
                break;
            }
        }
    }
}

namespace {

// A popup at the bottom of the page area, opening upwards, xOffset pixels
// right of its left edge; the chosen command goes to the main window.
void ShowPopup(CMenu& menu, int xOffset) {
    CWnd* frame = theApp.m_pMainWnd;
    if (!menu.GetSafeHmenu() || !frame || !frame->GetSafeHwnd()) return;
    CWnd* area = theApp.m_pMainView && theApp.m_pMainView->GetSafeHwnd() ? static_cast<CWnd*>(theApp.m_pMainView)
                                                                          : frame;
    RECT c;
    area->GetClientRect(&c);
    POINT pt{c.left + xOffset, c.bottom};
    area->ClientToScreen(&pt);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_BOTTOMALIGN, pt.x, pt.y, frame);
}

}  // namespace

void CKVPDAApp::OnPageMenu() { ShowPopup(m_mainMenu, 0); }

void CKVPDAApp::OnFunctionMenu() { ShowPopup(m_functionMenu, 50); }

void CKVPDAApp::OnCache() {
    BuildCacheMenu();
    ShowPopup(m_cacheMenu, 0);
}

void CKVPDAApp::OnLanguage() {
    CreateLanguageBar();
    if (!m_wndButtonBar.GetSafeHwnd()) return;
    if (m_wndButtonBar.IsWindowVisible()) {
        m_wndButtonBar.ShowWindow(SW_HIDE);
        return;
    }
    // Beside the command buttons, its bottom on the band's bottom edge.
    RECT c;
    m_pMainView->GetClientRect(&c);
    int x = MulDivRound(c.left + 130, GetScreenDpiX(), 96);
    int h = ScaleY(60);
    m_wndButtonBar.SetWindowPos(nullptr, x, c.bottom - h, ScaleX(35), h, SWP_SHOWWINDOW);
    m_wndButtonBar.SetFocus();
}

void CKVPDAApp::SetLanguage(int language) {
    if (language == m_settings.m_nLanguage) return;
    m_settings.m_nLanguage = language == 1 ? 1 : (language == 2 ? 2 : 0);
    m_settings.Save();
    SetACP(CodePageForLanguage(m_settings.m_nLanguage));
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CKvPDAPage* page = m_pageList.GetNext(pos)->m_pPage;
        if (page) page->UpdateCommandBar();
    }
    BuildMainMenus();
    BuildPageMenus();
    // The ticker's names, labels and headlines follow the language: it lets
    // go of everything and asks again.
    if (m_bConnected && m_pTicker) {
        m_pTicker->Stop();
        m_pTicker->Start();
    }
    if (m_pMainView && m_pMainView->GetSafeHwnd()) m_pMainView->Invalidate(FALSE);
}

// ---- commands ----

void CKVPDAApp::OnStatusPage() {
    if (!m_pCurrentPage) return;
    m_pCurrentPage->HidePage();
    m_pCurrentPage = nullptr;
    if (m_pMainView && m_pMainView->GetSafeHwnd()) m_pMainView->Invalidate(TRUE);
}

void CKVPDAApp::OnTickerSetting() {
    CTickerSettingDlg dlg(m_pTicker);
    if (dlg.DoModal() != IDOK || !m_pTicker) return;
    // The old symbols let go before the rows are filled anew, then the new
    // ones subscribe: no value can land in another symbol's row.
    if (m_bConnected) m_pTicker->Stop();
    m_pTicker->Load();
    if (m_bConnected) m_pTicker->Start();
}

void CKVPDAApp::OnChartSetting() {
    // The study parameter dialog, unless a test put its own runner in place.
    INT_PTR result = IDCANCEL;
    if (m_chartSettingRunner) {
        result = m_chartSettingRunner();
    } else {
        CChartSettingDlg dlg;
        result = dlg.DoModal();
    }
    if (result != IDOK) return;
    if (CPageEntry* e = FindPageEntry(m_pCurrentPage); e && e->m_name == L"Chart01") {
        m_pCurrentPage->StopData();
        m_pCurrentPage->StartData();
    }
}

void CKVPDAApp::OnSetting() {
    CSettingDlg dlg;
    dlg.m_strPassword = m_settings.m_strPassword;
    dlg.m_strServer1 = m_settings.m_strServer[0];
    dlg.m_strServer2 = m_settings.m_strServer[1];
    dlg.m_strServer3 = m_settings.m_strServer[2];
    dlg.m_strTimeZone = m_settings.m_strTimeZone;
    dlg.m_strProxy = m_settings.m_strProxy;
    dlg.m_nIsProxy = m_settings.m_nIsProxy;
    dlg.m_nNewAlert = m_settings.m_nNewsAlert;
    dlg.m_nBrokenAlert = m_settings.m_nBrokenAlert;
    dlg.m_nBufferSize = m_settings.m_nBufferSize;
    dlg.m_strGridSize = m_settings.m_strGridSize;
    if (dlg.DoModal() != IDOK) return;
    // The connection in use keeps its values; the next logon takes these.
    m_settings.m_strPassword = dlg.m_strPassword;
    m_settings.m_strServer[0] = dlg.m_strServer1;
    m_settings.m_strServer[1] = dlg.m_strServer2;
    m_settings.m_strServer[2] = dlg.m_strServer3;
    m_settings.m_strTimeZone = dlg.m_strTimeZone;
    m_settings.m_strProxy = dlg.m_strProxy;
    m_settings.m_nIsProxy = dlg.m_nIsProxy;
    m_settings.m_nNewsAlert = dlg.m_nNewAlert;
    m_settings.m_nBrokenAlert = dlg.m_nBrokenAlert;
    m_settings.m_nBufferSize = dlg.m_nBufferSize > 1000 ? 1000 : dlg.m_nBufferSize;
    m_settings.m_strGridSize = dlg.m_strGridSize;
    m_settings.Save();
}

void CKVPDAApp::OnDisclaimer() {
    CString path = MakeDataPath(L"HKDisclaimer.txt");
    if (!FileExists(path)) path = MakeDataPath(L"Disclaimer.txt");
    std::string bytes;
    // The whole file at once, so that no double-byte character is cut
    // between two reads.
    if (!FileExists(path) || !ReadFileBytes(path, bytes, 1u << 20)) return;
    CQDRDisclaimerDlg dlg;
    dlg.m_strText = CQDRDisclaimerDlg::TextFromFileBytes(bytes);
    dlg.DoModal();
}

void CKVPDAApp::OnAppAbout() {
    CAboutDlg dlg;
    if (!m_settings.m_strPassword.IsEmpty()) dlg.m_account = CAboutDlg::MaskAccount(WideToInt(m_settings.m_strPassword));
    if (!m_buildText.IsEmpty()) dlg.m_date = m_buildText;
    dlg.DoModal();
}

void CKVPDAApp::OnAppExit() {
    // No more ticks between here and the quit message.
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->KillTimer(1);
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        CKvPDAPage* page = e->m_pPage;
        if (!page) continue;
        page->ReleaseData();
        auto kind = m_pageKinds.find(e->m_kind);
        if (kind != m_pageKinds.end() && kind->second.save) kind->second.save(page);
        if (page->GetSafeHwnd()) page->PostMessage(WM_CLOSE);
    }
    PostQuitMessage(0);
}
