// The one place that tells the page manager what each page kind is: the
// class it creates, how a new page loads its settings, what it saves at
// Exit and which rectangle it is created in. A page class joins the
// program by its line here.
#include "app/KVPDAApp.h"

#include "fullpage/KvPDAFpgHKEXT.h"
#include "fullpage/KvPDAFpgMarketD.h"
#include "fullpage/KvPDAFpgQuote.h"
#include "fullpage/KvPDAFullPage.h"
#include "pages/KvPDAPage.h"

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
template <class Page>
CKvPDAPage* Make() {
    return new Page;
}
constexpr FullPageClass kFullPages[] = {
    {L"HKEXS.FPG", nullptr},
    {L"MARKETD.FPG", &Make<CKvPDAFpgMarketD>},
    {L"HKEXT.FPG", &Make<CKvPDAFpgHKEXT>},
    {L"QUOTE.FPG", &Make<CKvPDAFpgQuote>},
};
// Every other page file: the generic full page built from its design.
CKvPDAPage* (*const kGenericFullPage)() = &Make<CKvPDAFullPage>;

// At Exit a full page writes the symbols of its boxes.
void SaveFullPage(CKvPDAPage* page) {
    if (auto* full = dynamic_cast<CKvPDAFullPage*>(page)) full->SaveSymbols();
}

}  // namespace

CKvPDAPage* CKVPDAApp::CreateFullPage(const CString& name) {
    for (const FullPageClass& c : kFullPages)
        if (name.CompareNoCase(c.name) == 0) return c.create ? c.create() : nullptr;
    return kGenericFullPage ? kGenericFullPage() : nullptr;
}

void CKVPDAApp::RegisterPageKinds() {
    m_pageKinds.clear();
    m_pageKinds[PAGE_FULLPAGE] = {&CKVPDAApp::CreateFullPage, SaveFullPage, LoadByName, false};
    m_pageKinds[PAGE_MONITOR] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_CHART] = {nullptr, nullptr, LoadUnnamed, true};
    m_pageKinds[PAGE_NEWS] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_FUTURES] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_SEARCH] = {nullptr, nullptr, LoadUnnamed, true};
    m_pageKinds[PAGE_ALERT] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_RANK] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_OPTION] = {nullptr, nullptr, LoadByName, false};
    m_pageKinds[PAGE_NEWSSEARCH] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_INTRADAY] = {nullptr, nullptr, nullptr, false};
    m_pageKinds[PAGE_PORTFOLIO] = {nullptr, nullptr, LoadByName, false};
}
