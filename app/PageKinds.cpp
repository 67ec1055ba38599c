// The one place that tells the page manager what each page kind is: the
// class it creates, how a new page loads its settings, what it saves at
// Exit and which rectangle it is created in. A page class joins the
// program by its line here.
#include "app/KVPDAApp.h"

#include "chart/KvPDAChartPage.h"
#include "chart/KvPDAIntradayPage.h"
#include "fullpage/KvPDAFpgHKEXT.h"
#include "fullpage/KvPDAFpgHkexs.h"
#include "fullpage/KvPDAFpgMarketD.h"
#include "fullpage/KvPDAFpgQuote.h"
#include "fullpage/KvPDAFullPage.h"
#include "pages/AlertPage.h"
#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDAPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/KvPDASearch.h"
#include "pages/MonitorPage.h"
#include "pages/NewsHistoryPage.h"
#include "pages/NewsPage.h"
#include "pages/PortfolioPage.h"

namespace {

// Loads by the page's own name (the name is the stem of its file).
int LoadByName(CKvPDAPage* page, const CString& name) { return page->LoadSettings(name); }
// Loads the page's one settings file, which carries no page name.
int LoadUnnamed(CKvPDAPage* page, const CString&) { return page->LoadSettings(CString()); }

template <class Page>
CKvPDAPage* Make() {
    return new Page;
}
template <class Page>
CKvPDAPage* Create(const CString&) {
    return Make<Page>();
}

// The saver of a page class: its own save operation, on a page of that
// class only (a test may put another class in its place).
template <class Page, auto Save>
void SaveAs(CKvPDAPage* page) {
    if (auto* p = dynamic_cast<Page*>(page)) (p->*Save)();
}

// The monitor reads its own file: "Index" and "Forex" are fixed lists.
int LoadMonitor(CKvPDAPage* page, const CString& name) {
    auto* monitor = dynamic_cast<CKvPDAMonitorPage*>(page);
    if (!monitor) return 1;  // another class put in its place loads nothing here
    int editable = name.CompareNoCase(L"Index") == 0 || name.CompareNoCase(L"Forex") == 0 ? 0 : 1;
    return monitor->LoadMonitorSettings(name, editable);
}

// Full pages by file name. A null creator: that page is not in this build.
struct FullPageClass {
    const wchar_t* name;
    CKvPDAPage* (*create)();
};
constexpr FullPageClass kFullPages[] = {
    {L"HKEXS.FPG", &Make<CKvPDAFpgHkexs>},
    {L"MARKETD.FPG", &Make<CKvPDAFpgMarketD>},
    {L"HKEXT.FPG", &Make<CKvPDAFpgHKEXT>},
    {L"QUOTE.FPG", &Make<CKvPDAFpgQuote>},
};

}  // namespace

CKvPDAPage* CKVPDAApp::CreateFullPage(const CString& name) {
    for (const FullPageClass& c : kFullPages)
        if (name.CompareNoCase(c.name) == 0) return c.create();
    // Every other page file: the generic full page built from its design.
    return Make<CKvPDAFullPage>();
}

void CKVPDAApp::RegisterPageKinds() {
    m_pageKinds.clear();
    // At Exit a full page writes the symbols of its boxes.
    m_pageKinds[PAGE_FULLPAGE] = {&CKVPDAApp::CreateFullPage, SaveAs<CKvPDAFullPage, &CKvPDAFullPage::SaveSymbols>,
                                  LoadByName, false};
    // Only the monitor tells the user that its file could not be read.
    m_pageKinds[PAGE_MONITOR] = {Create<CKvPDAMonitorPage>,
                                 SaveAs<CKvPDAMonitorPage, &CKvPDAMonitorPage::SaveMonitorSettings>, LoadMonitor,
                                 false, L"Can not open file"};
    m_pageKinds[PAGE_CHART] = {Create<CKvPDAChartPage>, SaveAs<CKvPDAChartPage, &CKvPDAChartPage::SaveSettings>,
                               LoadUnnamed, true};
    // The news page reads its own section of the registry when it is made.
    m_pageKinds[PAGE_NEWS] = {Create<CKVPDANewsPage>, SaveAs<CKVPDANewsPage, &CKVPDANewsPage::SaveSettings>, nullptr,
                              false};
    m_pageKinds[PAGE_FUTURES] = {Create<CKvPDAFuturesPage>,
                                 SaveAs<CKvPDAFuturesPage, &CKvPDAFuturesPage::SaveFuturesSettings>, LoadByName, false};
    m_pageKinds[PAGE_SEARCH] = {Create<CKvPDASearch>, SaveAs<CKvPDASearch, &CKvPDASearch::SaveSearchSettings>,
                                LoadUnnamed, true};
    m_pageKinds[PAGE_ALERT] = {Create<CKvPDAAlert>, SaveAs<CKvPDAAlert, &CKvPDAAlert::SaveAlertSettings>, LoadByName,
                               false};
    m_pageKinds[PAGE_RANK] = {Create<CKvPDARankPage>, SaveAs<CKvPDARankPage, &CKvPDARankPage::SaveRankSettings>,
                              LoadByName, false};
    m_pageKinds[PAGE_OPTION] = {Create<CKvPDAOptionPage>,
                                SaveAs<CKvPDAOptionPage, &CKvPDAOptionPage::SaveOptionSettings>, LoadByName, false};
    m_pageKinds[PAGE_NEWSSEARCH] = {Create<CKvPDANewsHistory>, nullptr, nullptr, false};
    m_pageKinds[PAGE_INTRADAY] = {Create<CKvPDAIntradayPage>, nullptr, nullptr, false};
    m_pageKinds[PAGE_PORTFOLIO] = {Create<CKvPDAPortfolio>,
                                   SaveAs<CKvPDAPortfolio, &CKvPDAPortfolio::SavePortfolioSettings>, LoadByName, false};
    // Downloaded symbol files and rank files reach their pages.
    SetSearchFileHandler([](CKvPDAPage* p, const CString& file) {
        if (auto* s = dynamic_cast<CKvPDASearch*>(p)) s->OnSymbolFileArrived(file);
    });
    SetRankFileHandler([](CKvPDAPage* p, const CString& file) {
        if (auto* r = dynamic_cast<CKvPDARankPage*>(p)) r->OnRankFileArrived(file);
    });
}
