/*
 * A news search page: OnCreate builds the controls, Search reads them into one request sent
 * through the session under kSearchTag, and each returned result reaches OnSearchResult. That
 * method keeps m_results sorted newest first and inserts a list row at the same index, so row i
 * always shows result i. The list is created when the first result arrives and destroyed by
 * ClearResults at the start of each search. OpenStory hands the chosen result to the news store.
 * Labels and combo texts follow HostLanguage.
 */
#include "pages/NewsHistoryPage.h"

#include "net/SessionBase.h"
#include "pages/NewsBodyDlg.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScreenScale.h"
#include "store/NewsStore.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CKvPDANewsHistory, CKvPDAPage)

namespace {

constexpr COLORREF kBackground = RGB(190, 190, 190);
constexpr int kKeywordBoxLeft = 50;

int SX(int v) { return ScaleX(v); }
int SY(int v) { return ScaleY(v); }

struct Choice {
    const wchar_t* english;
    const wchar_t* traditional;
    const wchar_t* simplified;
    char sent;
};
// The array order is the combo order: Search indexes these arrays by the combo position, and sends
// the letter in `sent`, not the shown text.
constexpr Choice kTargets[] = {
    {L"Headline only", L"新聞標題", L"新闻标题", 'H'},
    {L"Headline+Story", L"標題+詳情", L"标题+详情", 'B'},
    {L"Symbols", L"相關代號", L"相关代号", 'S'},
};
constexpr Choice kLogics[] = {
    {L"Exact match", L"完整字句", L"完整字句", 'E'},
    {L"AND", L"全部字詞", L"全部字词", 'A'},
    {L"OR", L"任何一字", L"任何一字", 'O'},
};
// Combo position i shows kCounts[i]; OnCreate selects position 1, which is 10.
constexpr int kCounts[] = {5, 10, 15, 20, 30, 50, 100, 150, 200};

// Language 1 picks English and 2 Simplified; any other value, 0 included, picks Traditional.
const wchar_t* Pick(int language, const wchar_t* e, const wchar_t* t, const wchar_t* s) {
    return language == 1 ? e : language == 2 ? s : t;
}

// The local midnight (or last second) of a picker's date.
std::int64_t DayBound(const CDateTimeCtrl& picker, bool end) {
    // t starts at the current time, so it holds a value before the picker's time is read into it.
    CTime t = CTime::GetCurrentTime();
    picker.GetTime(t);
    // Keeps only the picked date: 00:00:00 for the start bound, 23:59:59 for the end bound, so a
    // one-day range covers that whole local day.
    return CTime(t.GetYear(), t.GetMonth(), t.GetDay(), end ? 23 : 0, end ? 59 : 0, end ? 59 : 0).GetTime();
}

}  // namespace

// A double tap on a list row calls OpenStory with that row.
CKvPDANewsHistory::CKvPDANewsHistory() : m_list([this](int row) { OpenStory(row); }) {}

CKvPDANewsHistory::~CKvPDANewsHistory() = default;

// A negative index, as when nothing is selected, falls back to position 1 (10). Any index past the
// 9 entries gives 200; for example, 8 and 12 both give 200.
int CKvPDANewsHistory::CountOfIndex(int index) {
    if (index < 0) index = 1;
    return index < static_cast<int>(std::size(kCounts)) ? kCounts[index] : 200;
}

int CKvPDANewsHistory::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    // The box's left edge is kKeywordBoxLeft, which OnDraw also uses as the right edge of the
    // "KeyWord" label, so the two move together.
    m_keyword.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(SX(kKeywordBoxLeft), 0, SX(240), SY(20)),
                     this, IDC_KEYWORD);
    const DWORD combo = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
    // The combo rectangle's height includes the drop-down: 80 design pixels here and 180 for the
    // longer count list.
    m_target.Create(combo, CRect(SX(40), SY(20), SX(130), SY(20 + 80)), this, IDC_TARGET);
    m_count.Create(combo, CRect(SX(170), SY(20), SX(240), SY(20 + 180)), this, IDC_COUNT);
    m_logic.Create(combo, CRect(SX(40), SY(40), SX(130), SY(40 + 80)), this, IDC_LOGIC);
    m_searchButton.Create(L"Search", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                          CRect(SX(130), SY(40), SX(240), SY(60)), this, IDC_SEARCH);
    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT, CRect(SX(30), SY(60), SX(126), SY(80)), this,
                  IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT, CRect(SX(144), SY(60), SX(240), SY(80)), this,
                IDC_TO);
    CTime now = CTime::GetCurrentTime();
    // The range starts 2592000 seconds before now and ends at now.
    m_from.SetTime(CTime(now.GetTime() - 2592000));
    m_to.SetTime(now);
    for (int c : kCounts) {
        CString n;
        n.Format(L"%d", c);
        m_count.AddString(n);
    }
    m_count.SetCurSel(1);
    // FillChoices appends without clearing, so it must run once, after the three combos exist.
    FillChoices();
    return 0;
}

void CKvPDANewsHistory::FillChoices() {
    const int language = HostLanguage();
    auto fill = [language](CComboBox& box, const Choice* choices, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            box.AddString(Pick(language, choices[i].english, choices[i].traditional, choices[i].simplified));
        box.SetCurSel(0);
    };
    fill(m_target, kTargets, std::size(kTargets));
    fill(m_logic, kLogics, std::size(kLogics));
    m_searchButton.SetWindowText(Pick(language, L"Search", L"查詢", L"查询"));
}

void CKvPDANewsHistory::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    // OnSize can come before any result arrives, and then there is no list to move.
    if (m_list.GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        // The list starts at the same band where OnDraw writes the status text, so that text shows
        // only while there is no list.
        m_list.MoveWindow(0, SY(80), cx, client.bottom - SY(80));
    }
}

void CKvPDANewsHistory::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    // Labels are drawn opaque on the same grey, so redrawn text covers what was there before.
    dc->FillSolidRect(&client, kBackground);
    dc->SetBkColor(kBackground);
    dc->SetBkMode(OPAQUE);
    const int language = HostLanguage();
    struct Label {
        const wchar_t *e, *t, *s;
        int l, t0, r, b;
    };
    // Label rectangles are in design pixels and match the layout in OnCreate. For example,
    // "Result" spans 130 to 170, between the target combo (which ends at 130) and the count combo
    // (which starts at 170).
    const Label labels[] = {
        {L"KeyWord", L"關鍵字", L"关键字", 0, 0, kKeywordBoxLeft, 20},
        {L"Target", L"查詢", L"查询", 0, 20, 40, 40},
        {L"Result", L"總數", L"总数", 130, 20, 170, 40},
        {L"Logic", L"包含", L"包含", 0, 40, 40, 60},
        {L"From", L"從", L"从", 0, 60, 30, 80},
        {L"To", L"至", L"至", 126, 60, 144, 80},
    };
    for (const Label& l : labels) {
        CRect r(SX(l.l), SY(l.t0), SX(l.r), SY(l.b));
        dc->DrawText(Pick(language, l.e, l.t, l.s), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    CRect status(0, SY(80), SX(240), SY(100));
    dc->DrawText(m_status, -1, &status, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void CKvPDANewsHistory::SetStatus(const CString& text) {
    m_status = text;
    // Before the window exists, the text is only stored; the first paint shows it.
    if (GetSafeHwnd()) Invalidate();
}

void CKvPDANewsHistory::ClearResults() {
    m_results.clear();
    m_nSelected = 0;
    // Destroying the list makes the next OnSearchResult create a fresh one with its column.
    if (m_list.GetSafeHwnd()) m_list.DestroyWindow();
}

std::string CKvPDANewsHistory::KeywordBytes(const CString& keyword, unsigned codePage) {
    std::string out;
    int chars = 0;
    // Dropped control characters do not count toward the 50 characters.
    for (int i = 0; i < keyword.GetLength() && chars < kKeywordChars; ++i) {
        wchar_t c = keyword[i];
        // Control characters could end or break the protocol record.
        if (c < 0x20 || c == 0x7F) continue;
        std::string one = WideToMultiByte(codePage, &c, 1);
        // Each character is converted alone, and the loop stops before a character whose bytes
        // would pass 100. The keyword is therefore cut between characters, never inside a
        // multi-byte one.
        if (out.size() + one.size() > static_cast<std::size_t>(kKeywordBytes)) break;
        out += one;
        ++chars;
    }
    return out;
}

bool CKvPDANewsHistory::Search() {
    PageHost* host = PageHost::Get();
    CSessionBase* session = host ? host->GetSession() : nullptr;
    // The session is checked before ClearResults, so without a session the old results and status
    // stay.
    if (!session) return false;
    const int language = HostLanguage();
    const std::int64_t from = DayBound(m_from, false);
    const std::int64_t to = DayBound(m_to, true);
    ClearResults();
    CString keyword;
    m_keyword.GetWindowText(keyword);
    // A zero-filled buffer one byte longer than the longest keyword.
    char buffer[kKeywordBytes + 1] = {};
    std::string bytes = KeywordBytes(keyword, GetACP());
    std::copy(bytes.begin(), bytes.end(), buffer);
    const int count = CountOfIndex(m_count.GetCurSel());
    const int logic = m_logic.GetCurSel();
    const int target = m_target.GetCurSel();
    // A selection outside 0..2, such as none, falls back to the first choice: 'E' for logic and
    // 'H' for target.
    const char logicLetter = kLogics[logic >= 0 && logic < 3 ? logic : 0].sent;
    const char targetLetter = kTargets[target >= 0 && target < 3 ? target : 0].sent;
    session->SetRequestTag(kSearchTag);
    // The language is sent as 'E' for language 1 and 'C' otherwise. The day bounds are narrowed to
    // LONG for the request.
    session->SendNewsSearchRequest(static_cast<LONG>(from), static_cast<LONG>(to), language == 1 ? 'E' : 'C',
                                   static_cast<SHORT>(count), logicLetter, targetLetter, buffer);
    // Sends the queued request now rather than on a later flush.
    host->FlushSendRing();
    // The wait text stays until the first result creates the list over it.
    SetStatus(Pick(language, L"Please Wait...", L"請等待...", L"请等待..."));
    return true;
}

void CKvPDANewsHistory::OnSearchResult(const CNewsItem* item) {
    if (!item) return;
    if (!m_list.GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        // The list is made lazily on the first result and fills the client area below the
        // 80-design-pixel control block.
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      CRect(0, SY(80), client.Width(), client.bottom), this, IDC_RESULTS);
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        // The column is twice the client width, so long headlines extend to the right instead of
        // being cut at the edge.
        m_list.InsertColumn(0, L"Headers", LVCFMT_LEFT, client.Width() * 2);
    }
    CNewsItem copy(*item);
    // Only the displayed headline is converted, using the item's language and the host's; the
    // other fields are copied as they are.
    copy.m_headline = CNewsBodyDlg::ForDisplay(item->m_headline, item->m_language, HostLanguage());
    // Newest first; among equal times the later arrival goes below.
    auto at = std::partition_point(m_results.begin(), m_results.end(),
                                   [&](const CNewsItem& r) { return r.m_time >= copy.m_time; });
    const int index = static_cast<int>(at - m_results.begin());
    m_results.insert(at, std::move(copy));
    // The row is inserted at the deque index, so the list and m_results stay aligned.
    m_list.InsertItem(index, m_results[static_cast<std::size_t>(index)].m_headline);
}

void CKvPDANewsHistory::OpenStory(int row) {
    // With no row given, the last selected row is used; an out-of-range row does nothing.
    if (row < 0) row = m_nSelected;
    if (row < 0 || row >= GetResultCount()) return;
    // The row is remembered even when the request below is not sent for lack of a connection.
    m_nSelected = row;
    PageHost* host = PageHost::Get();
    CNewsStore* store = host ? host->GetNewsStore() : nullptr;
    if (!IsAppConnected() || !store) return;
    store->RequestStory(m_results[static_cast<std::size_t>(row)]);
    host->FlushSendRing();
}

BOOL CKvPDANewsHistory::OnCommand(WPARAM wp, LPARAM lp) {
    // Only clicks on Search are handled here; everything else goes to the base page.
    if (LOWORD(wp) == IDC_SEARCH && HIWORD(wp) == BN_CLICKED) {
        Search();
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}

BOOL CKvPDANewsHistory::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
    const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(IDC_RESULTS) && hdr->code == LVN_ITEMCHANGED) {
        const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(lp);
        // Only newly selected rows update m_nSelected, so a deselection keeps the last choice for
        // OpenStory().
        if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED)) m_nSelected = nm->iItem;
    }
    return CKvPDAPage::OnNotify(wp, lp, result);
}
