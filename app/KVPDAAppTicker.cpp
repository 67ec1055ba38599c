// The ticker band's hooks. The band along the bottom shows the status text
// or, when there is none, the ticker: made afresh at every logon, stopped
// and deleted at disconnect and exit. Long texts that come through the
// session (a story asked for from the band or a news list, company
// information, search results) are passed on here.
#include "app/KVPDAApp.h"

#include "platform/TextHelpers.h"
#include "app/Ticker.h"
#include "pages/KvPDAPage.h"
#include "pages/NewsBodyDlg.h"
#include "pages/NewsHistoryPage.h"
#include "pages/NewsStory.h"
#include "platform/CodePage.h"
#include "store/NewsItem.h"

#include <cstring>

namespace {

// 8-bit server text: 'S' is GB2312, everything else Big5 (English is
// plain ASCII in either).
CString DecodeByLetter(const char* s, std::size_t n, char letter) {
    return ServerTextToCString(s, n, letter);
}

CString DecodeField(const char* s, std::size_t size, char letter) {
    std::size_t n = 0;
    while (n < size && s[n]) ++n;
    return DecodeByLetter(s, n, letter);
}

}  // namespace

void CKVPDAApp::CreateTicker() {
    if (m_pTicker) DestroyTicker();
    m_pTicker = new CTicker;
    m_pTicker->Load();
    m_pTicker->Start();
}

void CKVPDAApp::DestroyTicker() {
    if (!m_pTicker) return;
    // Stop before the delete: no store may keep a watcher of a freed ticker.
    m_pTicker->Stop();
    delete m_pTicker;
    m_pTicker = nullptr;
}

void CKVPDAApp::RotateTicker() {
    if (m_pTicker) m_pTicker->Rotate();
}

BOOL CKVPDAApp::PaintTicker(CDC* dc, const RECT& band) {
    if (!m_pTicker) return FALSE;
    m_pTicker->Paint(dc, band.left, band.top, band.right, band.bottom);
    return TRUE;
}

void CKVPDAApp::OpenTickerStory() {
    if (m_pTicker) m_pTicker->OpenNewsStory();
}

void CKVPDAApp::OnNewsStory(char language, const std::string& text) {
    // The story dialog opens once this tick has returned (NewsStory.h).
    CString story = DecodeByLetter(text.data(), text.size(), language);
    NewsStory::Show(CNewsBodyDlg::WithCrLf(CNewsBodyDlg::ForDisplay(story, language, m_settings.m_nLanguage)));
}

void CKVPDAApp::OnCompanyInfo(const std::string& text) {
    // The file was asked for in English ('E') or Chinese (Big5).
    char letter = m_settings.m_nLanguage == 1 ? 'E' : 'C';
    CString info = DecodeByLetter(text.data(), text.size(), letter);
    NewsStory::Show(CNewsBodyDlg::WithCrLf(CNewsBodyDlg::ForDisplay(info, letter, m_settings.m_nLanguage)),
                    Lang(L"Company Information", L"公司資料", L"公司资料"));
}

void CKVPDAApp::OnNewsSearchResult(const WireNews& entry, const char* dateText) {
    CPageEntry* page = FindPageEntry(CString(L"NewsSearch1"));
    if (!page || page->m_kind != PAGE_NEWSSEARCH) return;
    auto* search = dynamic_cast<CKvPDANewsHistory*>(page->m_pPage);
    if (!search) return;
    // Every result is listed as it came, also one cut short: what it lacks
    // stays empty (no language letter, time 0, no headline).
    const char letter = entry.lang;
    CNewsItem item;
    item.m_kind = entry.kind;
    item.m_language = letter;
    item.m_time = static_cast<std::int64_t>(static_cast<DWORD>(entry.time));
    item.m_group = entry.group;
    item.m_code = DecodeField(entry.code, sizeof entry.code, 'E');
    item.m_code.TrimRight();
    item.m_searchText = DecodeField(entry.search, sizeof entry.search, letter);
    item.m_headline = CString(dateText ? dateText : "") + DecodeField(entry.headline, sizeof entry.headline, letter);
    search->OnSearchResult(&item);
}
