/*
 * A page that lists one day's headlines from the news store. StartData builds a day key from the
 * date picker and the host language, then registers a field watcher whose listener is Adapter.
 * Each delivered item reaches OnNewsItem, is checked by PassesFilters (hidden group, symbol
 * filter, or group selection), and AddHeadline inserts it in descending time order into both
 * m_items and the list. Every change of day, group or symbol runs StopData then StartData, which
 * empties the list and watches the whole day again. The "NEWS" settings are read in OnCreate and
 * written in the destructor, and the shown groups are also given to the store as alert groups.
 */
#include "pages/NewsPage.h"

#include "pages/NewsBodyDlg.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WindowManager.h"
#include "store/FieldWatcher.h"
#include "store/NewsStore.h"

#include <algorithm>
#include <cstdio>
#include <vector>

IMPLEMENT_DYNCREATE(CKVPDANewsPage, CKvPDAPage)

namespace {

// Used as the row for Watch, RemoveWatcher and the OnNewsItem check; items for any other row are
// ignored.
constexpr int kDayRow = 1;  // the day watcher

int SX(int v) { return ScaleX(v); }
int SY(int v) { return ScaleY(v); }

// Joins the groups with commas, e.g. {3,12,7} gives "3,12,7". An empty selection saves as empty
// text, which LoadSettings reads back as every group.
CString JoinGroups(const std::vector<WORD>& groups) {
    CString out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        CString n;
        n.Format(i ? L",%u" : L"%u", static_cast<unsigned>(groups[i]));
        out += n;
    }
    return out;
}

// Calls fn with each comma-separated entry of a text, trimmed (empty
// entries are skipped); stops when fn returns true and says so.
template <class Fn>
bool AnyEntry(const CString& text, Fn fn) {
    int at = 0;
    // The loop ends once Tokenize sets `at` negative after the last entry.
    for (CString entry = text.Tokenize(L",", at); at >= 0; entry = text.Tokenize(L",", at)) {
        entry.Trim();
        if (!entry.IsEmpty() && fn(entry)) return true;
    }
    return false;
}

// The group numbers of a "GroupList" value; what is not a number from 0 to
// 999 is skipped.
std::vector<WORD> ParseGroups(const CString& text) {
    std::vector<WORD> groups;
    AnyEntry(text, [&](const CString& part) {
        // An entry must be one to three digits. "7" and "042" (read as 42) are kept; "1000", "-1"
        // and "7a" are skipped. A repeated number is kept once, in first-seen order.
        bool digits = part.GetLength() <= 3;
        for (int i = 0; digits && i < part.GetLength(); ++i) digits = part[i] >= L'0' && part[i] <= L'9';
        if (digits) {
            WORD g = static_cast<WORD>(std::wcstol(part.GetString(), nullptr, 10));
            if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
        }
        return false;
    });
    return groups;
}

}  // namespace

// ---------------------------------------------------------------------------
// The list and the edit

void CNewsEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    // Enter (13) is taken by the page and not passed on to the edit; every other key reaches CEdit
    // as usual.
    if (ch == 13 && m_pOwner) {
        CString text;
        GetWindowText(text);
        m_pOwner->SetFilterSymbol(text);
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}

// ---------------------------------------------------------------------------
// Construction and window

CKVPDANewsPage::CKVPDANewsPage()
    : m_adapter(std::make_unique<Adapter>(this)), m_list([this](int row) { OpenStory(row); }), m_symbolEdit(this) {
    // The height is negative, so it is a character height scaled like every other design value;
    // the face depends on the host language when the page is built.
    m_font.CreateFont(-SY(14), SX(5), 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                      VARIABLE_PITCH | FF_SWISS, HostLanguage() == 0 ? L"細明體" : L"Courier");
}

CKVPDANewsPage::~CKVPDANewsPage() {
    // The store may still hold the day watcher; it must not call a page
    // that has gone.
    StopData();
    // m_bLoaded is set only by LoadSettings, so a page that never read its section does not
    // overwrite it with defaults. StopData runs first so the store drops the watcher before the
    // page goes.
    if (m_bLoaded) SaveSettings();
}

CNewsStore* CKVPDANewsPage::Store() {
    PageHost* host = PageHost::Get();
    return host ? host->GetNewsStore() : nullptr;
}

int CKVPDANewsPage::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    CRect client;
    GetClientRect(&client);
    // h is the height of the top control row; the list starts just below it.
    const int h = SY(20);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                  CRect(0, h, client.Width(), client.bottom), this, IDC_LIST);
    m_list.SetFont(&m_font);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, L"Headers", LVCFMT_LEFT, client.Width() * 2);
    m_groupButton.Create(L"G", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(SX(1), 0, SX(20), h), this, IDC_GROUP);
    // The edit starts disabled; LoadSettings enables it when "IsSymbol" is 1. ES_UPPERCASE keeps
    // typed symbols in the same case as m_filterSymbol.
    m_symbolEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL | ES_UPPERCASE,
                        CRect(SX(21), 0, SX(80), h), this, IDC_SYMBOL_EDIT);
    m_symbolCheck.Create(L"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(SX(81), 0, SX(100), h), this,
                         IDC_SYMBOL_CHECK);
    m_date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(SX(101), 0, SX(210), h), this, IDC_DATE);
    m_goButton.Create(L"GO", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(SX(216), 0, SX(240), h), this, IDC_GO);
    SetGoCaption();
    m_groupMenu.CreatePopupMenu();
    // The page manager loads nothing for this page: it reads its own
    // section now, before it is first shown.
    LoadSettings(CString());
    return 0;
}

void CKVPDANewsPage::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    if (m_list.GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        m_list.MoveWindow(0, SY(20), cx, client.bottom - SY(20));
    }
}

// ---------------------------------------------------------------------------
// Settings

int CKVPDANewsPage::LoadSettings(CString) {
    // Only the value 1 turns the symbol filter on; any other value turns it off.
    m_isSymbol = GetProfileInt(kSection, L"IsSymbol", 0) == 1 ? 1 : 0;
    m_filterSymbol = GetProfileString(kSection, L"Symbol", L"");
    m_filterSymbol.Trim();
    m_filterSymbol.MakeUpper();
    if (m_symbolCheck.GetSafeHwnd()) m_symbolCheck.SetCheck(m_isSymbol ? BST_CHECKED : BST_UNCHECKED);
    if (m_symbolEdit.GetSafeHwnd()) {
        m_symbolEdit.SetWindowText(m_filterSymbol);
        m_symbolEdit.EnableWindow(m_isSymbol);
    }
    // A value is the user's choice of groups; an empty one means every
    // group.
    CString list = GetProfileString(kSection, L"GroupList", L"");
    list.Trim();
    // In all-groups mode, every group met is selected and appended to m_selectedGroups (see
    // PassesFilters).
    m_bAllGroups = list.IsEmpty() ? 1 : 0;
    m_selectedGroups = ParseGroups(list);
    m_bLoaded = 1;
    // Without a connection nothing is watched yet; RestartData starts it later.
    if (IsAppConnected()) StartData();
    return 1;
}

void CKVPDANewsPage::SaveSettings() {
    // While the window exists, the check box is the live state, so it is read back before saving.
    if (m_symbolCheck.GetSafeHwnd()) m_isSymbol = m_symbolCheck.GetCheck() == BST_CHECKED ? 1 : 0;
    CProfileWriteBatch batch;
    WriteProfileString(kSection, L"GroupList", JoinGroups(m_selectedGroups));
    WriteProfileString(kSection, L"Symbol", m_filterSymbol);
    WriteProfileInt(kSection, L"IsSymbol", m_isSymbol);
}

// Reads the check box when there is a window, and the stored flag otherwise.
int CKVPDANewsPage::IsSymbolFilterOn() const {
    if (m_symbolCheck.GetSafeHwnd()) return m_symbolCheck.GetCheck() == BST_CHECKED;
    return m_isSymbol;
}

// ---------------------------------------------------------------------------
// Data

CString CKVPDANewsPage::MakeDayKey(int year, int month, int day, int language) {
    CString key;
    // A four-digit year and two-digit month and day, then 'E' for language 1 or 'C' for any other
    // language.
    key.Format(L"%04d%02d%02d%c", year, month, day, language == 1 ? L'E' : L'C');
    return key;
}

void CKVPDANewsPage::StartData() {
    // A running watch is left alone, so every change first calls StopData, as OnGo does.
    if (m_bWatching) return;
    ClearList();
    CNewsStore* store = Store();
    if (!store) return;
    CTime day = CTime::GetCurrentTime();
    // Without a picker window the day is today.
    if (m_date.GetSafeHwnd()) m_date.GetTime(day);
    m_dayKey = MakeDayKey(day.GetYear(), day.GetMonth(), day.GetDay(), HostLanguage());
    // Set first: the store delivers the day's headlines inside Watch. They
    // reach the list in one block, laid out once, not a row at a time.
    m_bWatching = 1;
    m_bLoadingDay = true;
    // The adapter, not the page, is the listener, and it forwards each item to OnNewsItem with the
    // row given here.
    store->Watch(m_dayKey, new CFieldWatcher(m_adapter.get(), kDayRow, 0));
    m_bLoadingDay = false;
    // This runs after the day load because all-groups mode may have added groups while Watch
    // delivered the day.
    UpdateAlertGroups();
    if (m_list.GetSafeHwnd() && !m_items.empty()) {
        if (m_list.GetItemCount() != 0) m_list.DeleteAllItems();  // row i shows item i
        std::vector<LPCTSTR> texts;
        texts.reserve(m_items.size());
        for (const CNewsItem& item : m_items) texts.push_back(item.m_headline.GetString());
        // All headlines go in with one call, in m_items order, so row i shows item i.
        m_list.InsertItems(0, texts.data(), static_cast<int>(texts.size()));
    }
}

void CKVPDANewsPage::StopData() {
    // The flag always clears, also when the store has already gone with its
    // session: the next start must watch the new store.
    if (m_bWatching) {
        // Removal uses the same day key, adapter, row and column that Watch registered.
        if (CNewsStore* store = Store()) store->RemoveWatcher(m_dayKey, m_adapter.get(), kDayRow, 0);
    }
    m_bWatching = 0;
}

void CKVPDANewsPage::RestartData() {
    if (IsAppConnected()) StartData();
}

void CKVPDANewsPage::ReleaseData() { StopData(); }

void CKVPDANewsPage::ShowPage() { StandardShowPage(); }

// Hidden, the page keeps watching: its list is current when it comes back.
void CKVPDANewsPage::HidePage() { HideWindowOnly(); }

void CKVPDANewsPage::ClearList() {
    m_items.clear();
    // The selection goes back to the first row of the new list.
    m_nSelected = 0;
    if (m_list.GetSafeHwnd()) m_list.DeleteAllItems();
}

bool CKVPDANewsPage::MatchesSymbol(const CNewsItem& item, const CString& symbol) {
    // An empty symbol never matches; PassesFilters does not call this with one.
    if (symbol.IsEmpty()) return false;
    const CString& search = item.m_searchText;
    const int at = search.Find(symbol.GetString());
    if (at >= 0) {
        const int end = at + symbol.GetLength();
        // Only the first occurrence is checked. With search text "0005,HSBC", symbol "0005" ends
        // at a comma and matches; symbol "00" is followed by '0', so the headline decides.
        if (end == search.GetLength() || search[end] == L',') return true;
    }
    CString headline = item.m_headline;
    headline.MakeUpper();
    return headline.Find(symbol.GetString()) >= 0;
}

bool CKVPDANewsPage::PassesFilters(const CNewsItem& item) {
    // The hidden group is rejected before any filter, including the symbol filter.
    if (item.m_group == kHiddenGroup) return false;
    // The symbol filter replaces group filtering and records no group entry, so groups met only
    // under it do not appear in the "G" menu.
    if (IsSymbolFilterOn() && !m_filterSymbol.IsEmpty()) return MatchesSymbol(item, m_filterSymbol);
    for (const NewsGroupEntry& g : m_groups)
        if (g.group == item.m_group) return g.selected != 0;
    NewsGroupEntry entry;
    // On its first headline, a group gets the next menu position and that headline's language.
    // m_groups survives StopData, so positions stay fixed for the page's life.
    entry.menuPosition = static_cast<int>(m_groups.size());
    entry.group = item.m_group;
    entry.language = item.m_language;
    const bool chosen =
        std::find(m_selectedGroups.begin(), m_selectedGroups.end(), item.m_group) != m_selectedGroups.end();
    entry.selected = m_bAllGroups || chosen;
    m_groups.push_back(entry);
    // In all-groups mode, a newly met group joins m_selectedGroups, and the store's alert groups
    // grow to match.
    if (m_bAllGroups && !chosen) {
        m_selectedGroups.push_back(item.m_group);
        UpdateAlertGroups();
    }
    return entry.selected != 0;
}

void CKVPDANewsPage::OnNewsItem(int row, int, CNewsItem* item) {
    if (row != kDayRow || !item) return;
    if (!PassesFilters(*item)) return;
    AddHeadline(*item);
}

void CKVPDANewsPage::AddHeadline(const CNewsItem& item) {
    CNewsItem copy(item);
    copy.m_headline = CNewsBodyDlg::ForDisplay(item.m_headline, item.m_language, HostLanguage());
    // Newest first: before the first listed headline that is not later; a
    // headline older than all goes last. Equal times put the newer arrival
    // above.
    auto at = std::partition_point(m_items.begin(), m_items.end(),
                                   [&](const CNewsItem& listed) { return listed.m_time > copy.m_time; });
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(at, std::move(copy));
    // During the day load only m_items grows; StartData adds the rows afterward.
    if (!m_bLoadingDay && m_list.GetSafeHwnd())
        m_list.InsertItem(index, m_items[static_cast<std::size_t>(index)].m_headline);
    // Keeps m_nSelected on the same item when a row is inserted at or above it. For example, with
    // the selection at 2, an insert at 0 moves it to 3. The first item leaves it at 0.
    if (index <= m_nSelected && m_items.size() > 1) ++m_nSelected;
}

void CKVPDANewsPage::OpenStory(int row) {
    if (row < 0) row = m_nSelected;
    if (row < 0 || row >= GetHeadlineCount()) return;
    m_nSelected = row;
    CNewsStore* store = Store();
    // The chosen row is kept even when no request can be sent.
    if (!IsAppConnected() || !store) return;
    // The story comes back through the session and opens in the story
    // dialog.
    store->RequestStory(m_items[static_cast<std::size_t>(row)]);
    if (PageHost* host = PageHost::Get()) host->FlushSendRing();
}

void CKVPDANewsPage::UpdateAlertGroups() {
    if (CNewsStore* store = Store()) store->SetAlertGroups(m_selectedGroups);
}

// ---------------------------------------------------------------------------
// Commands

BOOL CKVPDANewsPage::OnCommand(WPARAM wp, LPARAM lp) {
    const UINT id = LOWORD(wp);
    // Clicks on the three buttons are dispatched here; group menu commands are recognized by their
    // id range below.
    if (HIWORD(wp) == BN_CLICKED) {
        switch (id) {
        case IDC_GO: OnGo(); return TRUE;
        case IDC_GROUP: OnGroupButton(); return TRUE;
        case IDC_SYMBOL_CHECK: OnSymbolCheck(); return TRUE;
        default: break;
        }
    }
    // Ids 1500 to 1550 map to positions 0 to 50 in m_groups.
    if (id >= kFirstGroupCommand && id <= kLastGroupCommand) {
        OnGroupCommand(id);
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}

BOOL CKVPDANewsPage::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
    // Emptying the list needs no word per row: the page keeps nothing per row.
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(IDC_LIST) && hdr->code == LVN_DELETEALLITEMS) {
        if (result) *result = TRUE;
        return TRUE;
    }
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(IDC_LIST) && hdr->code == LVN_ITEMCHANGED) {
        const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(lp);
        if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED)) m_nSelected = nm->iItem;
    }
    return CKvPDAPage::OnNotify(wp, lp, result);
}

void CKVPDANewsPage::OnGroupButton() {
    while (m_groupMenu.GetMenuItemCount() > 0) m_groupMenu.DeleteMenu(0, MF_BYPOSITION);
    CNewsStore* store = Store();
    const int language = HostLanguage();
    for (const NewsGroupEntry& g : m_groups) {
        // Positions past 50 would fall outside the command id range; since positions grow in list
        // order, the loop can stop there.
        if (g.menuPosition > static_cast<int>(kLastGroupCommand - kFirstGroupCommand)) break;
        CString name;
        BOOL found = FALSE;
        if (store) {
            // English groups take their English name. Other groups are named only when the host
            // language is not English, so in English they are left out of the menu.
            if (g.language == 'E')
                found = store->GetGroupName(TRUE, g.group, name);
            else if (language != 1)
                found = store->GetGroupName(FALSE, g.group, name);
        }
        if (!found) continue;
        // In Simplified, the names of non-English groups are converted from Big5 to GB.
        if (g.language != 'E' && language == 2) name = ConvertBig5ToGb(name);
        m_groupMenu.AppendMenu(MF_STRING | (g.selected ? MF_CHECKED : MF_UNCHECKED),
                               kFirstGroupCommand + static_cast<UINT>(g.menuPosition), name);
    }
    // With no named group, no menu pops up.
    if (m_groupMenu.GetMenuItemCount() == 0) return;
    // At the screen point (30, 30), scaled like every other point.
    m_groupMenu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, SX(30), SY(30), this);
}

void CKVPDANewsPage::OnGroupCommand(UINT id) {
    const std::size_t n = id - kFirstGroupCommand;
    if (n >= m_groups.size()) return;
    NewsGroupEntry& g = m_groups[n];
    // Toggles the group in m_selectedGroups and in its entry; m_bAllGroups stays as it is. The day
    // is then reloaded so every headline is filtered again, and StartData refreshes the alert
    // groups.
    if (g.selected) {
        m_selectedGroups.erase(std::remove(m_selectedGroups.begin(), m_selectedGroups.end(), g.group),
                               m_selectedGroups.end());
    } else {
        m_selectedGroups.push_back(g.group);
    }
    g.selected = !g.selected;
    StopData();
    StartData();
}

void CKVPDANewsPage::OnGo() {
    // StartData reads the picker, so this reloads the chosen day.
    StopData();
    StartData();
}

void CKVPDANewsPage::OnSymbolCheck() {
    if (m_symbolCheck.GetCheck() == BST_CHECKED) {
        m_isSymbol = 1;
        m_symbolEdit.EnableWindow(TRUE);
        CString text;
        m_symbolEdit.GetWindowText(text);
        text.Trim();
        text.MakeUpper();
        m_filterSymbol = text;
        SHSipPreference(m_hWnd, SIP_UP);
        // With an empty symbol, the edit gets focus and the list is not reloaded until Enter
        // supplies a symbol.
        if (m_filterSymbol.IsEmpty()) {
            m_symbolEdit.SetFocus();
            return;
        }
    } else {
        m_isSymbol = 0;
        m_symbolEdit.EnableWindow(FALSE);
        SHSipPreference(m_hWnd, SIP_DOWN);
    }
    StopData();
    StartData();
}

void CKVPDANewsPage::SetFilterSymbol(const CString& symbol) {
    // Called on Enter in the edit. The day reloads even when the check box is off, and then the
    // symbol is ignored by IsSymbolFilterOn.
    m_filterSymbol = symbol;
    m_filterSymbol.Trim();
    m_filterSymbol.MakeUpper();
    StopData();
    StartData();
}

void CKVPDANewsPage::SetGoCaption() {
    if (!m_goButton.GetSafeHwnd()) return;
    // Simplified Chinese shows the same character as Traditional.
    m_goButton.SetWindowText(HostLanguage() == 1 ? L"GO" : L"去");
}

void CKVPDANewsPage::UpdateCommandBar() {
    // The stop and restart make the day key's language letter and the headline conversion follow
    // the current host language.
    StopData();
    SetGoCaption();
    if (IsAppConnected()) StartData();
}
