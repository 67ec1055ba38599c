// The page manager: pages by kind and name, at most 15 open, one shown,
// navigation backward and forward, deletion, and the page cache
// "cache.conf" written at exit and replayed at start-up.
#include "app/KVPDAApp.h"

#include "app/KVPDAView.h"
#include "app/PageCache.h"
#include "platform/ui/ScreenScale.h"
#include "platform/TextHelpers.h"
#include "pages/KvPDAPage.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <string>

namespace {

// Maps a page kind to the English word used only in the English refusal text; any kind not listed
// reads as "unknown".
const wchar_t* KindName(int kind) {
    switch (kind) {
    case PAGE_FULLPAGE: return L"full page";
    case PAGE_MONITOR: return L"monitor";
    case PAGE_CHART: return L"chart";
    case PAGE_NEWS: return L"news";
    case PAGE_FUTURES: return L"futures";
    case PAGE_SEARCH: return L"symbol search";
    case PAGE_ALERT: return L"alert";
    case PAGE_RANK: return L"rank";
    case PAGE_OPTION: return L"option";
    case PAGE_NEWSSEARCH: return L"news search";
    case PAGE_INTRADAY: return L"intraday";
    case PAGE_PORTFOLIO: return L"portfolio";
    default: return L"unknown";
    }
}

}  // namespace

// Indexing m_pageKinds creates the kind's record on first use, and each of these three setters
// fills just one of its callbacks, so a creator, saver and loader can be registered in any order.
void CKVPDAApp::SetPageCreator(int kind, PageCreator creator) { m_pageKinds[kind].create = std::move(creator); }

void CKVPDAApp::SetPageSaver(int kind, PageSaver saver) { m_pageKinds[kind].save = std::move(saver); }

void CKVPDAApp::SetPageLoader(int kind, PageLoader loader) { m_pageKinds[kind].load = std::move(loader); }

// Uses find rather than indexing, so asking never adds a record; a kind that has only a saver or a
// loader still gives false.
bool CKVPDAApp::HasPageCreator(int kind) const {
    auto k = m_pageKinds.find(kind);
    return k != m_pageKinds.end() && k->second.create;
}

// The English text names the kind word and the page, while the Chinese texts give the page name
// and the numeric kind; the result goes to the status text only, with no dialog.
void CKVPDAApp::RefuseKind(int kind, const CString& name) {
    CString text;
    if (m_settings.m_nLanguage == 1)
        text.Format(L"The %s page \"%s\" is not available in this version", KindName(kind), name);
    else
        text.Format(m_settings.m_nLanguage == 2 ? L"此版本未提供此页 (%s, %d)" : L"此版本未提供此頁 (%s, %d)", name, kind);
    SetStatusText(text);
}

// The comparison ignores case and returns the first match; names stay unique because
// OpenPageOfKind switches to an open page of the same name before it would create another.
CPageEntry* CKVPDAApp::FindPageEntry(const CString& name) const {
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        if (e->m_name.CompareNoCase(name) == 0) return e;
    }
    return nullptr;
}

// A null page gives null at once, so callers can pass m_pCurrentPage directly when no page is
// shown.
CPageEntry* CKVPDAApp::FindPageEntry(const CKvPDAPage* page) const {
    if (!page) return nullptr;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        if (e->m_pPage == page) return e;
    }
    return nullptr;
}

// The view's client area, or the whole screen before the view exists, less a bottom strip of 20
// pixels at 96 DPI scaled by the vertical DPI (at 144 DPI: 20*144/96 = 30 pixels); the height is
// clamped at zero rather than going negative.
void CKVPDAApp::GetPageRect(RECT& r) const {
    if (m_pMainView && m_pMainView->GetSafeHwnd()) {
        m_pMainView->GetClientRect(&r);
    } else {
        r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    r.bottom -= MulDivRound(20, GetScreenDpiY(), 96);
    if (r.bottom < r.top) r.bottom = r.top;
}

void CKVPDAApp::GetStandardPageRect(RECT& r) const { GetPageRect(r); }

// Returns 1 when a page is shown and 0 otherwise. An open page with this name is shown whatever
// kind was asked for; a new page is created hidden, given its window, loaded, then added through
// AddPage, and every failure after creation destroys and deletes it.
int CKVPDAApp::OpenPageOfKind(int kind, const CString& name, const CString& symbol, CKvPDAPage** member) {
    if (name.IsEmpty()) return 0;
    // 1. Open already: switch to it.
    if (CPageEntry* e = FindPageEntry(name)) {
        CKvPDAPage* page = e->m_pPage;
        if (m_pCurrentPage && m_pCurrentPage != page) m_pCurrentPage->HidePage();
        m_pCurrentPage = page;
        if (!symbol.IsEmpty()) page->SetSymbol(symbol);
        page->ShowPage();
        return 1;
    }
    // The name becomes the stem of the page's settings file.
    if (!IsSafeFileName(name) || name.GetLength() > CPageCache::kMaxName) {
        SetStatusText(Lang(L"Page name refused (", L"拒絕頁名 (", L"拒绝页名 (") + name + L")");
        return 0;
    }
    auto found = m_pageKinds.find(kind);
    if (found == m_pageKinds.end() || !found->second.create) {
        RefuseKind(kind, name);
        return 0;
    }
    const CPageKind& pageKind = found->second;
    // A sixteenth page is refused before anything is made, so no pointer
    // to a deleted page can be left behind.
    if (GetPageCount() >= MAX_OPEN_PAGES) return AddPage(nullptr, kind);

    // A page still held in the member but no longer open goes first.
    if (member && *member && !FindPageEntry(*member)) {
        delete *member;
        *member = nullptr;
    }

    // 2. The object and its hidden window.
    CKvPDAPage* page = pageKind.create(name);
    if (!page) {
        RefuseKind(kind, name);
        return 0;
    }
    page->SetPageName(name);
    RECT r;
    GetStandardPageRect(r);
    if (pageKind.shortRect && m_pMainView && m_pMainView->GetSafeHwnd()) {
        m_pMainView->GetClientRect(&r);
        r.bottom -= MulDivRound(20, GetScreenDpiY(), 96);
    }
    // A failed Create leaves no window, so only the object is deleted; the member is cleared so it
    // never points at the freed page.
    if (!page->Create(nullptr, nullptr, WS_CHILD, r, m_pMainView, 1)) {
        delete page;
        if (member) *member = nullptr;
        if (kind == PAGE_MONITOR) ShowMessage(L"Can not Create!");
        return 0;
    }
    // Initialisation runs before the loader, so the loader works on a page whose window already
    // exists.
    page->OnInitialUpdate();
    // 3. Settings.
    if (pageKind.load && !pageKind.load(page, name)) {
        if (pageKind.loadFailure) ShowMessage(pageKind.loadFailure);
        page->DestroyWindow();
        delete page;
        if (member) *member = nullptr;
        return 0;
    }
    // 4.
    if (!symbol.IsEmpty()) page->SetSymbol(symbol);
    // 5.
    if (member) *member = page;
    if (!AddPage(page, kind)) {
        if (member) *member = nullptr;
        return 0;
    }
    return 1;
}

// The full check comes before the null check on purpose: OpenPageOfKind passes null when the list
// is full just to get the "full" message and a 0. Returns 1 only when the entry was added.
int CKVPDAApp::AddPage(CKvPDAPage* page, int kind) {
    // 2. The list is full: the page is refused (and deleted).
    if (GetPageCount() >= MAX_OPEN_PAGES) {
        if (page) {
            if (page->GetSafeHwnd()) page->DestroyWindow();
            delete page;
        }
        CString text;
        if (m_settings.m_nLanguage == 1)
            text.Format(L"%d Cache Page is full! Please, delete some pages!", MAX_OPEN_PAGES);
        else
            text.Format(L"%d個頁已經被開啟，請刪除部份頁。", MAX_OPEN_PAGES);
        if (m_settings.m_nLanguage == 2) text = ::ConvertBig5ToGb(text);
        ShowMessage(text);
        return 0;
    }
    // 1.
    if (!page) return 0;
    // 3. Right after the current page, or at the end.
    POSITION after = nullptr;
    // Finds the list position of the current page so the new entry follows it; with A, B, C and B
    // current, a new D gives A, B, D, C. With no current page the entry goes at the end.
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (m_pageList.GetNext(pos)->m_pPage == m_pCurrentPage && m_pCurrentPage) after = here;
    }
    // 4. The lowest free slot.
    int slot = 0;
    while (slot < MAX_OPEN_PAGES && m_pageSlots[slot]) ++slot;
    if (slot >= MAX_OPEN_PAGES) slot = MAX_OPEN_PAGES - 1;
    m_pageSlots[slot] = 1;
    CPageEntry* entry = new CPageEntry(page, page->GetPageName(), kind, slot);
    if (after)
        m_pageList.InsertAfter(after, entry);
    else
        m_pageList.AddTail(entry);
    // 5.
    if (!m_bRestoring) {
        if (m_pCurrentPage) m_pCurrentPage->HidePage();
        m_pCurrentPage = page;
        page->ShowPage();
    }
    return 1;
}

int CKVPDAApp::OpenFullPage(const CString& name, const CString& symbol) {
    return OpenPageOfKind(PAGE_FULLPAGE, name, symbol, nullptr);
}

int CKVPDAApp::OpenMonitorPage(const CString& name, const CString& symbol) {
    return OpenPageOfKind(PAGE_MONITOR, name, symbol, nullptr);
}

// These kinds always use one fixed name, so at most one page of each is open and asking again just
// switches to it and applies the symbol.
int CKVPDAApp::OpenChartPage(const CString& symbol) { return OpenPageOfKind(PAGE_CHART, L"Chart01", symbol, nullptr); }

int CKVPDAApp::OpenNewsPage() { return OpenPageOfKind(PAGE_NEWS, L"News01", CString(), nullptr); }

// With no name, the numbered settings files choose one from the symbol: the file already holding
// it, a free one, or a freshly shifted last one.
int CKVPDAApp::OpenFuturesPage(const CString& name, const CString& symbol) {
    CString n = name.IsEmpty() ? ChooseNumberedName(L"Futures", L".fut", symbol) : name;
    return OpenPageOfKind(PAGE_FUTURES, n, symbol, nullptr);
}

int CKVPDAApp::OpenSearchPage() { return OpenPageOfKind(PAGE_SEARCH, L"Search", CString(), nullptr); }

// Passing the member lets OpenPageOfKind set it to the new page or clear it on failure;
// RemoveEntry clears it when the page closes.
int CKVPDAApp::OpenAlertPage() { return OpenPageOfKind(PAGE_ALERT, L"Alert", CString(), &m_pAlertPage); }

int CKVPDAApp::OpenRankPage(const CString& name) { return OpenPageOfKind(PAGE_RANK, name, CString(), nullptr); }

int CKVPDAApp::OpenOptionPage(const CString& name, const CString& symbol) {
    CString n = name.IsEmpty() ? ChooseNumberedName(L"Option", L".opt", symbol) : name;
    return OpenPageOfKind(PAGE_OPTION, n, symbol, nullptr);
}

int CKVPDAApp::OpenNewsSearchPage() { return OpenPageOfKind(PAGE_NEWSSEARCH, L"NewsSearch1", CString(), nullptr); }

int CKVPDAApp::OpenIntradayPage(const CString& symbol) {
    return OpenPageOfKind(PAGE_INTRADAY, L"Intraday01", symbol, nullptr);
}

int CKVPDAApp::OpenPortfolioPage() {
    return OpenPageOfKind(PAGE_PORTFOLIO, L"Portfolio1", CString(), &m_pPortfolioPage);
}

// For kinds with a fixed name the name argument is ignored, and for news, search, alert, news
// search and portfolio the symbol is too; any other kind gives 0.
int CKVPDAApp::OpenPage(int kind, const CString& name, const CString& symbol) {
    switch (kind) {
    case PAGE_FULLPAGE: return OpenFullPage(name, symbol);
    case PAGE_MONITOR: return OpenMonitorPage(name, symbol);
    case PAGE_CHART: return OpenChartPage(symbol);
    case PAGE_NEWS: return OpenNewsPage();
    case PAGE_FUTURES: return OpenFuturesPage(name, symbol);
    case PAGE_SEARCH: return OpenSearchPage();
    case PAGE_ALERT: return OpenAlertPage();
    case PAGE_RANK: return OpenRankPage(name);
    case PAGE_OPTION: return OpenOptionPage(name, symbol);
    case PAGE_NEWSSEARCH: return OpenNewsSearchPage();
    case PAGE_INTRADAY: return OpenIntradayPage(symbol);
    case PAGE_PORTFOLIO: return OpenPortfolioPage();
    default: return 0;
    }
}

CKvPDAPage* CKVPDAApp::FindPage(const CString& name) const {
    CPageEntry* e = FindPageEntry(name);
    return e ? e->m_pPage : nullptr;
}

// Trims only spaces from the symbols. Example: with "HSI" in Futures3.fut, asking for " HSI "
// gives Futures3. With no match, the first file whose symbol is empty wins, and Futures0 is
// returned whenever no symbol is given.
CString CKVPDAApp::ChooseNumberedName(const wchar_t* stem, const wchar_t* ext, const CString& symbol) {
    auto nameOf = [&](int i) {
        CString n;
        n.Format(L"%s%d", stem, i);
        return n;
    };
    auto symbolOf = [&](int i) {
        wchar_t buffer[256] = {0};
        GetIniString(L"General", L"Symbol", buffer, 256, MakeDataPath(nameOf(i) + ext));
        CString s(buffer);
        s.Trim(L" ");
        return s;
    };
    // 1.
    if (symbol.IsEmpty()) return nameOf(0);
    CString wanted = symbol;
    wanted.Trim(L" ");
    // 2.
    for (int i = 0; i < 10; ++i)
        if (symbolOf(i) == wanted) return nameOf(i);
    // 3.
    for (int i = 0; i < 10; ++i)
        if (symbolOf(i).IsEmpty()) return nameOf(i);
    // 4. All ten in use: the oldest goes and the rest move down by one.
    if (CPageEntry* e = FindPageEntry(nameOf(0))) {
        CKvPDAPage* page = e->m_pPage;
        if (page == m_pCurrentPage) {
            page->HidePage();
            m_pCurrentPage = nullptr;
        }
        RemoveEntry(e);
        page->ReleaseData();
        if (page->GetSafeHwnd()) page->DestroyWindow();
        delete page;
    }
    for (int j = 0; j < 9; ++j) {
        CString to = MakeDataPath(nameOf(j) + ext);
        CString from = MakeDataPath(nameOf(j + 1) + ext);
        DeleteFile(to);
        CopyFile(from, to, FALSE);
        if (CPageEntry* e = FindPageEntry(nameOf(j + 1))) {
            e->m_name = nameOf(j);
            e->m_pPage->SetPageName(nameOf(j));
        }
    }
    return nameOf(9);
}

// Unlinks the entry, frees its slot, clears the alert and portfolio members if they point at its
// page, and deletes the entry but never the page; the callers release and delete the page
// themselves.
void CKVPDAApp::RemoveEntry(CPageEntry* entry) {
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (m_pageList.GetNext(pos) == entry) {
            m_pageList.RemoveAt(here);
            break;
        }
    }
    if (entry->m_slot >= 0 && entry->m_slot < MAX_OPEN_PAGES) m_pageSlots[entry->m_slot] = 0;
    if (entry->m_pPage == m_pAlertPage) m_pAlertPage = nullptr;
    if (entry->m_pPage == m_pPortfolioPage) m_pPortfolioPage = nullptr;
    delete entry;
}

// Does not hide the previous page, so callers hide it first. It sizes the page to the last saved
// view area less the bottom strip, and skips the move when that area is empty.
void CKVPDAApp::ShowCurrent(CKvPDAPage* page) {
    RECT r = m_lastViewRect;
    // Before the first per-second pass the saved area is still empty.
    if (r.right - r.left <= 0 && m_pMainView && m_pMainView->GetSafeHwnd()) m_pMainView->GetClientRect(&r);
    r.bottom -= MulDivRound(20, GetScreenDpiY(), 96);
    m_pCurrentPage = page;
    if (page->GetSafeHwnd() && r.right > r.left && r.bottom > r.top) page->MoveWindow(&r, TRUE);
    page->ShowPage();
}

// Goes to the entry before the current one in list order; at the head nothing changes, and there
// is no wrap to the end.
void CKVPDAApp::OnBackward() {
    CPageEntry* current = FindPageEntry(m_pCurrentPage);
    if (!current) return;
    CPageEntry* before = nullptr;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        if (e == current) break;
        before = e;
    }
    if (!before) return;
    m_pCurrentPage->HidePage();
    ShowCurrent(before->m_pPage);
}

// Goes to the entry after the current one; at the tail nothing changes.
void CKVPDAApp::OnForward() {
    CPageEntry* current = FindPageEntry(m_pCurrentPage);
    if (!current) return;
    CPageEntry* after = nullptr;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        if (m_pageList.GetNext(pos) == current) {
            if (pos) after = m_pageList.GetAt(pos);
            break;
        }
    }
    if (!after) return;
    m_pCurrentPage->HidePage();
    ShowCurrent(after->m_pPage);
}

// The next page is chosen before RemoveEntry changes the list. With A, B, C: deleting B shows C,
// deleting C shows B, and deleting the only page leaves no current page and repaints the view.
void CKVPDAApp::OnDeletePage() {
    CPageEntry* current = FindPageEntry(m_pCurrentPage);
    if (!current) return;
    // The page that follows becomes current; after the last, the new last.
    CPageEntry* next = nullptr;
    CPageEntry* before = nullptr;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        if (e == current) {
            if (pos) next = m_pageList.GetAt(pos);
            break;
        }
        before = e;
    }
    if (!next) next = before;
    CKvPDAPage* page = current->m_pPage;
    RemoveEntry(current);
    page->HidePage();
    // Pages that keep watching while hidden must let go before they go.
    page->ReleaseData();
    if (page->GetSafeHwnd()) page->DestroyWindow();
    delete page;
    m_pCurrentPage = nullptr;
    if (next) {
        ShowCurrent(next->m_pPage);
    } else if (m_pMainView && m_pMainView->GetSafeHwnd()) {
        m_pMainView->Invalidate(TRUE);
    }
}

// Unlike exit, this neither releases data nor calls the savers: windows are destroyed, pages and
// entries deleted, and every slot and page member reset.
void CKVPDAApp::CloseAllPages() {
    while (!m_pageList.IsEmpty()) {
        CPageEntry* e = m_pageList.RemoveHead();
        CKvPDAPage* page = e->m_pPage;
        delete e;
        if (page) {
            if (page->GetSafeHwnd()) page->DestroyWindow();
            delete page;
        }
    }
    for (int& s : m_pageSlots) s = 0;
    m_pCurrentPage = nullptr;
    m_pAlertPage = nullptr;
    m_pPortfolioPage = nullptr;
}

// The alert page is opened before the cache is read, so it is in the list even when the file is
// missing or damaged.
void CKVPDAApp::RestorePages() {
    // 1. The alert page always exists.
    OpenAlertPage();
    // 2.
    m_bPageCacheUnreadable = false;
    m_unopenedCacheEntries.clear();
    CString text;
    std::string bytes;
    const CString path = MakeDataPath(L"cache.conf");
    FileRead read = ReadDataText(path, L"cache.conf", CPageCache::kMaxFileBytes, text, &bytes);
    m_pageCacheFile.Took(path, read, bytes);
    m_pageCacheFile.WatchChanges([this] { return PageCacheText() != m_pageCacheLoaded; });
    // A missing file is not flagged, so a new cache is written at exit; any other read failure
    // blocks saving for the rest of the run.
    if (read != FileRead::Ok) {
        // Left as it is, and not replaced at exit: what it holds is unknown.
        if (read != FileRead::Missing) m_bPageCacheUnreadable = true;
        m_pageCacheLoaded = PageCacheText();
        return;
    }
    // When the bytes do not match the program's own rewrite, or the text is not in the written
    // form, Lost is called on the file record before its text is recorded.
    if (!IsOwnRewrite(bytes, text) || !CPageCache::IsWrittenForm(text)) m_pageCacheFile.Lost();
    m_pageCacheFile.Loaded(text);
    std::vector<CString> lines = SplitLines(std::wstring_view(text.str()));
    // 3., 4.
    std::vector<CPageCacheLine> entries;
    std::vector<CString> problems;
    CPageCache::Parse(lines, entries, &problems, &m_unopenedCacheEntries);
    for (const CString& p : problems) SetStatusText(p);
    // 5.
    for (const CPageCacheLine& e : entries) {
        switch (e.kind) {
        case PAGE_FULLPAGE:
        case PAGE_MONITOR:
        case PAGE_CHART:
        case PAGE_NEWS:
        case PAGE_FUTURES:
        case PAGE_RANK:
        case PAGE_OPTION:
        case PAGE_PORTFOLIO:
            // A page that cannot be opened now keeps its entry for later.
            if (!OpenPage(e.kind, e.name, CString()) && !e.current) m_unopenedCacheEntries.push_back(e);
            break;
        default: break;  // search, alert, news search and intraday are not reopened
        }
    }
    // The baseline is taken after reopening, so SavePageCache counts only changes made later as a
    // change to the open pages.
    m_pageCacheLoaded = PageCacheText();
}

// Open pages come first in list order with their own slots, then kept lines not open now, numbered
// after the highest slot in use: with slots 0 and 2 open, two kept lines get 3 and 4. A kept line
// counts as open when kind and name match, ignoring case.
CString CKVPDAApp::PageCacheText() const {
    std::vector<CPageCache::Entry> entries;
    const CPageEntry* current = nullptr;
    int nextSlot = 0;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        const CPageEntry* e = m_pageList.GetNext(pos);
        entries.push_back({e->m_slot, e->m_name, e->m_kind});
        if (e->m_slot >= nextSlot) nextSlot = e->m_slot + 1;
        if (m_pCurrentPage && e->m_pPage == m_pCurrentPage) current = e;
    }
    for (const CPageCacheLine& kept : m_unopenedCacheEntries) {
        bool open = std::any_of(entries.begin(), entries.end(), [&](const CPageCache::Entry& e) {
            return e.kind == kept.kind && e.name.CompareNoCase(kept.name) == 0;
        });
        if (!open) entries.push_back({nextSlot++, kept.name, kept.kind});
    }
    return CPageCache::Format(entries, current ? &current->m_name : nullptr, current ? current->m_kind : 0);
}

// FALSE when the file was unreadable at start, when MayRewriteWith refuses, or when the write
// fails.
BOOL CKVPDAApp::SavePageCache() {
    if (m_bPageCacheUnreadable) return FALSE;  // never replace what could not be read
    const CString path = MakeDataPath(L"cache.conf");
    const CString text = PageCacheText();
    // A hand-edited file stays until the open pages change; then it is
    // kept beside first.
    if (!m_pageCacheFile.MayRewriteWith(path, text != m_pageCacheLoaded)) return FALSE;
    return m_pageCacheFile.Write(path, text) ? TRUE : FALSE;
}

// Only ids from 1000 up to the last one handed out by BuildPageMenus are looked up; anything else
// is ignored.
void CKVPDAApp::OpenPageByMenuId(UINT id) {
    if (id < 1000 || id >= m_nextMenuId) return;
    const CPageMenuEntry* found = nullptr;
    for (POSITION pos = m_pageMenuEntries.GetHeadPosition(); pos;) {
        const CPageMenuEntry* e = m_pageMenuEntries.GetNext(pos);
        if (e->m_id == static_cast<int>(id)) {
            found = e;
            break;
        }
    }
    if (!found) return;
    // Copies: opening the page may build the page menus again (a futures
    // page starting its chain), which frees every entry.
    const int kind = found->m_kind;
    const CString name = found->m_pageName;
    // Kind 11 has no menu entry; the monitor page places itself.
    if (kind == PAGE_INTRADAY || kind == 10 || kind < PAGE_FULLPAGE || kind > PAGE_PORTFOLIO) return;
    OpenPage(kind, name, CString());
    // Monitor pages return before the resize below; every other kind has the shown page moved to
    // the last view area less the bottom strip, and an empty saved area is first filled from the
    // view.
    if (kind == PAGE_MONITOR) return;
    if (m_lastViewRect.right - m_lastViewRect.left == 0 && m_pMainView && m_pMainView->GetSafeHwnd())
        m_pMainView->GetClientRect(&m_lastViewRect);
    if (m_pCurrentPage && m_pCurrentPage->GetSafeHwnd()) {
        RECT r = m_lastViewRect;
        r.bottom -= MulDivRound(20, GetScreenDpiY(), 96);
        m_pCurrentPage->MoveWindow(&r, TRUE);
    }
}

void CKVPDAApp::SetSearchFileHandler(std::function<void(CKvPDAPage*, const CString&)> handler) {
    m_searchFileHandler = std::move(handler);
}

void CKVPDAApp::SetRankFileHandler(std::function<void(CKvPDAPage*, const CString&)> handler) {
    m_rankFileHandler = std::move(handler);
}

// An empty file name or a missing handler does nothing. The FindPageEntry check skips pages that
// an earlier handler call has already closed.
void CKVPDAApp::SendToRankPages(const CString& fileName) {
    if (!m_rankFileHandler || fileName.IsEmpty()) return;
    // A handler may open or close pages: walk a copy of the list.
    std::vector<CKvPDAPage*> pages;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        if (e->m_kind == PAGE_RANK) pages.push_back(e->m_pPage);
    }
    for (CKvPDAPage* p : pages)
        if (FindPageEntry(p)) m_rankFileHandler(p, fileName);
}

// Matches the name "Search" exactly, including case, and walks the live list, so the handler is
// called for each open page of that name.
void CKVPDAApp::SendToSearchPage(const CString& fileName) {
    if (!m_searchFileHandler) return;
    for (POSITION pos = m_pageList.GetHeadPosition(); pos;) {
        CPageEntry* e = m_pageList.GetNext(pos);
        if (e->m_name == L"Search") m_searchFileHandler(e->m_pPage, fileName);
    }
}
