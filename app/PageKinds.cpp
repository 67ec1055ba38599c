// The one place that tells the page manager what each page kind is: the
// class it creates, how a new page loads its settings, what it saves at
// Exit and which rectangle it is created in. A page class joins the
// program by its line here.
#include "app/KVPDAApp.h"

#include "pages/KvPDAFuturesPage.h"
#include "pages/KvPDAOptionPage.h"
#include "pages/KvPDAPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/KvPDASearch.h"

namespace {

// Loads by the page's own name (the name is the stem of its file).
int LoadByName(CKvPDAPage* page, const CString& name) { return page->LoadSettings(name); }
// Loads the page's one settings file, which carries no page name.
int LoadUnnamed(CKvPDAPage* page, const CString&) { return page->LoadSettings(CString()); }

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
    m_pageKinds[PAGE_CHART] = {nullptr, nullptr, LoadUnnamed, true};
    m_pageKinds[PAGE_NEWS] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_FUTURES] = {[](const CString&) -> CKvPDAPage* { return new CKvPDAFuturesPage; },
                                 [](CKvPDAPage* p) {
                                     if (auto* f = dynamic_cast<CKvPDAFuturesPage*>(p)) f->SaveFuturesSettings();
                                 },
                                 LoadByName, false};
    m_pageKinds[PAGE_SEARCH] = {[](const CString&) -> CKvPDAPage* { return new CKvPDASearch; },
                                [](CKvPDAPage* p) {
                                    if (auto* s = dynamic_cast<CKvPDASearch*>(p)) s->SaveSearchSettings();
                                },
                                LoadUnnamed, true};
    m_pageKinds[PAGE_ALERT] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_RANK] = {[](const CString&) -> CKvPDAPage* { return new CKvPDARankPage; },
                              [](CKvPDAPage* p) {
                                  if (auto* r = dynamic_cast<CKvPDARankPage*>(p)) r->SaveRankSettings();
                              },
                              LoadByName, false};
    m_pageKinds[PAGE_OPTION] = {[](const CString&) -> CKvPDAPage* { return new CKvPDAOptionPage; },
                                [](CKvPDAPage* p) {
                                    if (auto* o = dynamic_cast<CKvPDAOptionPage*>(p)) o->SaveOptionSettings();
                                },
                                LoadByName, false};
    m_pageKinds[PAGE_NEWSSEARCH] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_INTRADAY] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_PORTFOLIO] = {nullptr, nullptr, LoadByName, false};
    // Downloaded symbol files and rank files reach their pages.
    SetSearchFileHandler([](CKvPDAPage* p, const CString& file) {
        if (auto* s = dynamic_cast<CKvPDASearch*>(p)) s->OnSymbolFileArrived(file);
    });
    SetRankFileHandler([](CKvPDAPage* p, const CString& file) {
        if (auto* r = dynamic_cast<CKvPDARankPage*>(p)) r->OnRankFileArrived(file);
    });
}
