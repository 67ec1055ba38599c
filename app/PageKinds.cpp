// The one place that tells the page manager what each page kind is: the
// class it creates, how a new page loads its settings, what it saves at
// Exit and which rectangle it is created in. A page class joins the
// program by its line here.
#include "app/KVPDAApp.h"

#include "chart/KvPDAChartPage.h"
#include "chart/KvPDAIntradayPage.h"
#include "pages/KvPDAPage.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "pages/NewsHistoryPage.h"
#include "pages/NewsPage.h"

namespace {

// Loads by the page's own name (the name is the stem of its file).
int LoadByName(CKvPDAPage* page, const CString& name) { return page->LoadSettings(name); }
// Loads the page's one settings file, which carries no page name.
int LoadUnnamed(CKvPDAPage* page, const CString&) { return page->LoadSettings(CString()); }

CKvPDAPage* CreateChartPage(const CString&) { return new CKvPDAChartPage(); }
CKvPDAPage* CreateIntradayPage(const CString&) { return new CKvPDAIntradayPage(); }
// The chart page writes its own settings file at Exit.
void SaveChartPage(CKvPDAPage* page) {
    if (auto* chart = dynamic_cast<CKvPDAChartPage*>(page)) chart->SaveSettings();
}

// Full pages by file name. A null creator: that page is not in this build.
struct FullPageClass {
    const wchar_t* name;
    CKvPDAPage* (*create)();
};
constexpr FullPageClass kFullPages[] = {
    {L"HKEXS.FPG", nullptr},
    {L"MARKETD.FPG", nullptr},
    {L"HKEXT.FPG", nullptr},
    {L"QUOTE.FPG", nullptr},
};
// Every other page file: the generic full page built from its design.
CKvPDAPage* (*const kGenericFullPage)() = nullptr;

}  // namespace

CKvPDAPage* CKVPDAApp::CreateFullPage(const CString& name) {
    for (const FullPageClass& c : kFullPages)
        if (name.CompareNoCase(c.name) == 0) return c.create ? c.create() : nullptr;
    return kGenericFullPage ? kGenericFullPage() : nullptr;
}

void CKVPDAApp::RegisterPageKinds() {
    m_pageKinds.clear();
    m_pageKinds[PAGE_FULLPAGE] = {&CKVPDAApp::CreateFullPage, nullptr, LoadByName, false};
    m_pageKinds[PAGE_MONITOR] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_CHART] = {CreateChartPage, SaveChartPage, LoadUnnamed, true};
    // The news page reads its own section of the registry when it is made
    // and writes it at Exit.
    m_pageKinds[PAGE_NEWS] = {[](const CString&) -> CKvPDAPage* { return new CKVPDANewsPage; },
                              [](CKvPDAPage* page) {
                                  if (auto* news = dynamic_cast<CKVPDANewsPage*>(page)) news->SaveSettings();
                              },
                              nullptr, false};
    m_pageKinds[PAGE_FUTURES] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_SEARCH] = {nullptr, nullptr, LoadUnnamed, true};
    m_pageKinds[PAGE_ALERT] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_RANK] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_OPTION] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_NEWSSEARCH] = {[](const CString&) -> CKvPDAPage* { return new CKvPDANewsHistory; }, nullptr,
                                    nullptr, false};
    m_pageKinds[PAGE_INTRADAY] = {CreateIntradayPage, nullptr, nullptr, false};
    m_pageKinds[PAGE_PORTFOLIO] = {nullptr, nullptr, LoadByName, false};
}
