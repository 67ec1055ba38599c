/*
 * A chart page with a symbol edit, period, style, overlay and panel boxes, a recent-symbol list, a
 * progress bar, zoom buttons and a stylus detail window. A request goes StartData → RequestChart →
 * SubmitSymbol, which subscribes to the security record. OnSymbolReply accepts the record, asks
 * the chart data manager for the series and watches three real-time fields. OnSeriesData copies
 * the window from m_nFirst to m_nLast, counted back from the newest bar, into m_pPageSeries, keeps
 * or remakes the overlay and panel studies, sets the price range and maintains the bar list.
 * Settings persist as INI text through m_file, and stylus drags narrow the window.
 */
#include "chart/KvPDAChartPage.h"

#include "chart/ChartDataManager.h"
#include "chart/ChartTime.h"
#include "pages/DataList.h"
#include "pages/PageHost.h"
#include "platform/Files.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "studies/Bollinger.h"
#include "studies/F1Marks.h"
#include "studies/StudyFactory.h"
#include "studies/StudySettings.h"

#include <algorithm>
#include <climits>
#include <cmath>

IMPLEMENT_DYNCREATE(CKvPDAChartPage, CKvPDAPage)

namespace {
PageHost* Host() { return PageHost::Get(); }

const wchar_t* const kStyleEn[] = {L"Line", L"Bar", L"Candle", L"List"};
const wchar_t* const kStyleTc[] = {L"線形", L"棒形", L"陰陽", L"表列"};
const wchar_t* const kStyleSc[] = {L"线形", L"棒形", L"阴阳", L"表列"};

// Refusal texts of a security record.
CString RefusalText(int reason, int language, const CString& symbol) {
    CString t;
    // Reason 1 and reason 2 get their own texts, and any other reason gets a general one; language
    // 1 is English and every other language starts from the Traditional text, which is converted
    // for language 2.
    if (language == 1) {
        if (reason == 1) t.Format(L"Symbol (%s) is not available to you.", symbol.GetString());
        else if (reason == 2) t.Format(L"Symbol (%s) is not found.", symbol.GetString());
        else t.Format(L"Problem accessing symbol (%s).", symbol.GetString());
        return t;
    }
    if (reason == 1) t.Format(L" 閣下未訂購此市場--代號(%s)", symbol.GetString());
    else if (reason == 2) t.Format(L" 沒有此代號 (%s)", symbol.GetString());
    else t.Format(L" 輸送代號 (%s) 時發生問題", symbol.GetString());
    return language == 2 ? ConvertBig5ToGb(t) : t;
}
}  // namespace


CKvPDAChartPage::CKvPDAChartPage() {
    m_pageName = L"ChartAnalysis";
    // The listener built over this page is what every subscription and watch below is given, and
    // what StopData removes them by.
    m_pListener = std::make_unique<CChartListenerAdapter>(this);
    m_detail.SetChartPage(this);
    // The window starts at the history length; the first complete series replaces it with count -
    // 1.
    m_nLast = GetHistNumRec();
    m_font.CreateFont(ScaleY(13), ScaleX(6), 0, 0, 500, 0, 0, 0, 0, 6, 0, 0, 34, L"Couier");
}

CKvPDAChartPage::~CKvPDAChartPage() {
    // Whenever the page goes, its settings are kept: from the controls, or
    // from what they held when the window went before it.
    SaveSettings();
    // The list is owned through a raw pointer: its window is destroyed before the object is
    // deleted.
    if (m_pDataList) {
        if (m_pDataList->GetSafeHwnd()) m_pDataList->DestroyWindow();
        delete m_pDataList;
        m_pDataList = nullptr;
    }
    m_bVisible = 0;
    if (IsAppConnected()) StopData();
}

// With no host, English (1) is assumed.
int CKvPDAChartPage::Language() const { return Host() ? Host()->GetLanguage() : 1; }
CStudySettings* CKvPDAChartPage::Settings() const { return Host() ? Host()->GetStudySettings() : nullptr; }

int CKvPDAChartPage::GetHistNumRec() const {
    // The settings record's history length comes first, floored at 1, then the host's, then 300.
    if (CStudySettings* s = Settings()) return std::max(1, s->m_nHistNumRec);
    return Host() ? std::max(1, Host()->GetHistoryLength()) : 300;
}

// Period box index + 1: 0 while the box has no selection.
int CKvPDAChartPage::GetPeriodType() const {
    // Before the box exists, the stored type answers; the box lists types 1 to 12 (FillCombos), so
    // index 0 is type 1.
    if (!m_period.GetSafeHwnd()) return m_nPeriodType;
    return std::max(-1, m_period.GetCurSel()) + 1;
}

CComboBox* CKvPDAChartPage::GetCombo(int id) {
    switch (id) {
    case ID_PERIOD: return &m_period;
    case ID_STYLE: return &m_style;
    case ID_OVERLAY: return &m_overlayCombo;
    case ID_PANEL: return &m_panelCombo;
    default: return nullptr;
    }
}

int CKvPDAChartPage::GetChartBottom() const {
    CRect r;
    GetClientRect(&r);
    return r.bottom;
}

// ---- creation and layout ---------------------------------------------------------

int CKvPDAChartPage::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    // Coordinates are in design units and scaled to the screen; OnSize moves the three bottom
    // buttons again later.
    auto R = [](int l, int t, int r, int b) { return CRect(ScaleX(l), ScaleY(t), ScaleX(r), ScaleY(b)); };
    m_edit.CreateFor(this, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, R(1, 1, 40, 20), ID_SYMBOL);
    m_historyButton.Create(L">", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, R(40, 0, 50, 20), this, ID_HISTORY_BUTTON);
    m_period.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, R(50, 1, 98, 100), this, ID_PERIOD);
    m_period.SetFont(&m_font);
    m_style.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, R(98, 1, 146, 100), this, ID_STYLE);
    m_overlayCombo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, R(146, 1, 190, 100), this, ID_OVERLAY);
    m_panelCombo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, R(190, 1, 240, 100), this, ID_PANEL);
    m_history.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, R(0, 20, 50, 150), this, ID_HISTORY);
    m_history.ShowWindow(SW_HIDE);
    m_progress.Create(WS_CHILD, R(0, 20, 240, 32), this, ID_PROGRESS);
    CRect client;
    GetClientRect(&client);
    int w = client.Width(), b = client.bottom;
    m_reset.Create(L"R", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(w - ScaleX(45), b - ScaleY(20), w - ScaleX(30), b), this, ID_RESET);
    m_plus.Create(L"+", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(w - ScaleX(30), b - ScaleY(20), w - ScaleX(15), b), this, ID_PLUS);
    m_minus.Create(L"-", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(w - ScaleX(15), b - ScaleY(20), w, b), this, ID_MINUS);
    m_detail.Create(nullptr, L"Detail", WS_CHILD | WS_VISIBLE | WS_BORDER, R(0, 0, 100, 100), this, ID_DETAIL);
    m_detail.ShowWindow(SW_HIDE);
    // Captions go in first; the period box is deliberately given no selection here.
    FillCombos();
    for (int i = 0; i < OVERLAY_COUNT; ++i) m_overlayCombo.AddString(kOverlayNames[i]);
    for (int i = 0; i < PANEL_STUDY_COUNT; ++i) m_panelCombo.AddString(kPanelStudyNames[i]);
    m_overlayCombo.SetCurSel(0);
    m_panelCombo.SetCurSel(0);
    // The period box has no selection until the settings or the user choose one.
    m_style.SetCurSel(STYLE_LINE);
    return 0;
}

void CKvPDAChartPage::OnDestroy() {
    // The text is taken while the controls still exist, so the destructor's SaveSettings, which
    // runs after the window is gone, still has something to write.
    if (m_period.GetSafeHwnd()) m_savedSettings = SettingsText();
    CKvPDAPage::OnDestroy();
}

void CKvPDAChartPage::FillCombos() {
    // Selections are kept by index across the refill, so a language change keeps the same period
    // and style.
    int period = m_period.GetCurSel(), style = m_style.GetCurSel();
    int lang = Language();
    m_period.ResetContent();
    for (int t = 1; t < PERIOD_COUNT; ++t) m_period.AddString(GetPeriodCaption(t, lang));
    m_style.ResetContent();
    for (int i = 0; i < 4; ++i) m_style.AddString(lang == 1 ? kStyleEn[i] : lang == 2 ? kStyleSc[i] : kStyleTc[i]);
    if (period >= 0) m_period.SetCurSel(period);
    if (style >= 0) m_style.SetCurSel(style);
}

void CKvPDAChartPage::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    // Nothing is moved until OnCreate has made the buttons.
    if (!m_reset.GetSafeHwnd()) return;
    // The three buttons are 15 by 20 scaled units each, lined up from the right edge.
    int b = cy, w = cx, bw = ScaleX(15), bh = ScaleY(20);
    m_reset.MoveWindow(w - 3 * bw, b - bh, bw, bh);
    m_plus.MoveWindow(w - 2 * bw, b - bh, bw, bh);
    m_minus.MoveWindow(w - bw, b - bh, bw, bh);
    if (m_pDataList && m_pDataList->GetSafeHwnd()) m_pDataList->MoveWindow(0, ScaleY(20), w, b - ScaleY(20));
    m_bDirty = 1;
    if (m_bVisible && IsAppConnected()) {
        m_bResized = 1;
        RequestChart();
    }
}

void CKvPDAChartPage::OnLayoutChanged(int left, int top, int right, int bottom) {
    MoveWindow(left, top, right - left, bottom - top);
}

// ---- settings ----------------------------------------------------------------------

int CKvPDAChartPage::LoadSettings(CString) {
    const CString path = MakeDataPath(m_pageName);
    // A file that cannot be read whole is not read at all: the page starts
    // with its defaults and the file stays as it is.
    if (m_file.Check(path)) ReadSettingsFile(path);
    // The loaded baseline is the text the controls now hold, whether read from the file or the
    // defaults.
    m_file.Loaded(SettingsText());
    // The check reports a change only while the controls exist and their text differs from that
    // baseline.
    m_file.WatchChanges([this] { return m_period.GetSafeHwnd() && m_file.DiffersFromLoaded(SettingsText()); });
    return 1;
}

void CKvPDAChartPage::ReadSettingsFile(const CString& path) {
    CString text;
    // If the file cannot be read, every control keeps its default.
    if (!ReadTextFile(path, text)) return;
    wchar_t buf[128] = {0};
    // At most 101 characters are read into the 128-wide buffer.
    if (GetIniString(L"General", L"Symbol", buf, 101, path) > 0) m_edit.SetWindowText(CString(buf).Trim());
    // A missing period type (or one the box does not list) leaves the box
    // without a selection.
    int hist = GetIniInt(L"General", L"HistType", 0, path);
    m_period.SetCurSel(hist - 1);
    // Reading the type back from the box turns a stored value the box does not list into 0.
    m_nPeriodType = GetPeriodType();
    hist = m_nPeriodType;
    int style = GetIniInt(L"General", L"ChartType", 0, path);
    // A style outside 0 to 3 falls back to 0, and the study indexes fall back to 0 outside their
    // counts.
    m_style.SetCurSel(style >= 0 && style <= 3 ? style : 0);
    int s1 = GetIniInt(L"General", L"Study1", 0, path);
    m_overlayCombo.SetCurSel(s1 >= 0 && s1 < OVERLAY_COUNT ? s1 : 0);
    int s2 = GetIniInt(L"General", L"Study2", 0, path);
    m_panelCombo.SetCurSel(s2 >= 0 && s2 < PANEL_STUDY_COUNT ? s2 : 0);
    // Types 1 and 2 are drawn as lines only: the style box is locked to line.
    bool lineOnly = hist == PERIOD_CHANGE || hist == PERIOD_TICK;
    m_style.EnableWindow(!lineOnly);
    if (lineOnly) m_style.SetCurSel(STYLE_LINE);
    m_history.ResetContent();
    // Up to kMaxHistory keys are read, and blank ones are skipped, so the list closes up in order.
    for (int i = 0; i < kMaxHistory; ++i) {
        CString key;
        key.Format(L"SYM%d", i);
        wchar_t v[128] = {0};
        if (GetIniString(L"HISTSYMBOL", key, v, 101, path) > 0) {
            CString s(v);
            s.Trim();
            if (!s.IsEmpty()) m_history.AddString(s);
        }
    }
}

void CKvPDAChartPage::SaveSettings() {
    // With live controls the current text is used; otherwise the text OnDestroy kept. It is empty
    // if the controls never existed, and then nothing is written.
    const CString text = m_period.GetSafeHwnd() ? SettingsText() : m_savedSettings;
    if (text.IsEmpty()) return;
    const CString path = MakeDataPath(m_pageName);
    if (!m_file.MayRewrite(path, text)) return;
    // Written whole through a temporary, so a crash never leaves half a file.
    m_file.Write(path, text);
}

CString CKvPDAChartPage::SettingsText() const {
    CString symbol;
    m_edit.GetWindowText(symbol);
    symbol.Trim();
    // Line breaks are removed so the symbol cannot split its INI line.
    symbol.Remove(L'\r');
    symbol.Remove(L'\n');
    CString out = L"[General]\n";
    CString line;
    line.Format(L"%s=%s\n", L"Symbol", symbol.GetString()); out += line;
    // A period box with no selection is written as 0, which reads back as no selection.
    line.Format(L"%s=%d\n", L"HistType", GetPeriodType()); out += line;
    line.Format(L"%s=%d\n", L"ChartType", std::max(0, m_style.GetCurSel())); out += line;
    line.Format(L"%s=%d\n", L"Study1", std::max(0, m_overlayCombo.GetCurSel())); out += line;
    line.Format(L"%s=%d\n", L"Study2", std::max(0, m_panelCombo.GetCurSel())); out += line;
    out += L"[HISTSYMBOL]\n";
    // The same cap as on reading.
    for (int i = 0; i < m_history.GetCount() && i < kMaxHistory; ++i) {
        CString s;
        m_history.GetText(i, s);
        line.Format(L"SYM%d=%s\n", i, s.GetString());
        out += line;
    }
    return out;
}

// ---- data ------------------------------------------------------------------------------

void CKvPDAChartPage::ShowProgress() {
    m_progress.ShowWindow(SW_SHOW);
    m_progress.SetRange32(0, GetHistNumRec());
    m_progress.SetPos(0);
    // OnSecondTick counts m_nBusy down each second: five ticks with no reset end the wait and hide
    // the bar.
    m_nBusy = 5;
}

void CKvPDAChartPage::RequestChart() {
    // Only a fresh load (waiting) clears studies, the list and the count; a zoom or resize request
    // keeps them and just submits the symbol again.
    if (m_bWaiting) {
        ShowProgress();
        m_pOverlay.reset();
        m_pPanel.reset();
        if (m_pDataList) {
            if (m_pDataList->GetSafeHwnd()) m_pDataList->DestroyWindow();
            delete m_pDataList;
            m_pDataList = nullptr;
        }
        m_nSeriesCount = 0;
    }
    CString text;
    m_edit.GetWindowText(text);
    SubmitSymbol(text);
}

void CKvPDAChartPage::SubmitSymbol(const CString& input) {
    if (!IsAppConnected()) return;
    CString text = input;
    while (text.GetLength() < 10) text += L' ';
    text.MakeUpper();
    m_symbol = text;
    if (m_symbol.Trim().IsEmpty()) { m_symbol = text; return; }
    m_symbol = text;
    // The subscription uses the trimmed symbol, the same key OnSymbolReply finds the record by.
    if (CSecurityStore* store = Host()->GetSecurityStore())
        store->Subscribe(StoreSymbol(), new CFieldWatcher(m_pListener.get(), 0, 0));
}

CString CKvPDAChartPage::StoreSymbol() const {
    CString s = m_symbol;
    s.TrimRight();
    return s;
}

void CKvPDAChartPage::StartData() {
    // m_bNotStarted is cleared only when online, so ShowPage starts the data again after the
    // logon.
    if (IsAppConnected()) m_bNotStarted = 0;
    m_nFirst = 0;
    m_nLast = GetHistNumRec();
    m_bWaiting = 1;
    RequestChart();
}

void CKvPDAChartPage::StopData() {
    // Whatever comes after a stop (another symbol or period, new study
    // parameters) is calculated afresh.
    m_bStudiesStale = 1;
    PageHost* host = Host();
    if (!host) return;
    if (CChartDataManager* m = host->GetChartDataManager()) m->RemoveObserver(m_pListener.get(), 0, 0);
    if (CSecurityStore* store = host->GetSecurityStore()) store->CancelListener(m_pListener.get());
    CSecurityStore* store = host->GetSecurityStore();
    CRealTimeStore* rt = host->GetRealTimeStore();
    // Fields are unwatched only for a known security, with the columns 0 to 2 the watches were
    // made with; the price text is kept while the other two are cleared.
    if (store && rt && !m_symbol.IsEmpty() && store->Find(StoreSymbol())) {
        rt->Unwatch(StoreSymbol(), m_nPriceField, m_pListener.get(), 0, 0);
        rt->Unwatch(StoreSymbol(), 129, m_pListener.get(), 0, 1);
        rt->Unwatch(StoreSymbol(), 130, m_pListener.get(), 0, 2);
        m_text129.Empty();
        m_text130.Empty();
    }
}

// The data start with the first show online only: a page shown again keeps
// its series, subscriptions and zoom. A page first shown before the logon,
// or whose data a disconnect let go (the new session's data manager holds
// none of them), starts them at its next show.
void CKvPDAChartPage::ShowPage() {
    if (GetSafeHwnd()) ShowWindow(SW_SHOWNORMAL);
    // A page that is already visible and started keeps everything it has.
    if (m_bVisible && !m_bNotStarted) return;
    m_bVisible = 1;
    if (IsAppConnected()) StartData();
}

void CKvPDAChartPage::HidePage() {
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void CKvPDAChartPage::SetSymbol(CString symbol) {
    // Stopping before the edit changes lets the unsubscriptions still find the old symbol.
    if (IsAppConnected()) StopData();
    m_edit.SetWindowText(symbol);
    if (IsAppConnected()) StartData();
}

void CKvPDAChartPage::UpdateCommandBar() {
    bool online = IsAppConnected() != 0;
    // A visible online page restarts its data after the captions are refilled in the current
    // language.
    if (m_bVisible && online) StopData();
    FillCombos();
    if (m_bVisible) {
        if (online) StartData();
        m_bDirty = 1;
        Invalidate();
    }
}

void CKvPDAChartPage::OnSecondTick() {
    // m_nBusy is -1 when idle, so it is decremented only while a wait runs.
    if (m_nBusy > 0 && --m_nBusy == 0) {
        m_bWaiting = 0;
        m_progress.ShowWindow(SW_HIDE);
        m_nBusy = -1;
    }
}

int CKvPDAChartPage::OnSymbolReply(int, int) {
    PageHost* host = Host();
    CSecurityStore* store = host ? host->GetSecurityStore() : nullptr;
    CSecurity* sec = store ? store->Find(StoreSymbol()) : nullptr;
    if (!sec) return 0;
    CString code = sec->GetCode(), mine = m_symbol;
    code.TrimRight();
    mine.TrimRight();
    // m_symbol is padded, so both sides are trimmed before comparing; a reply for another symbol
    // is ignored.
    if (code != mine) return 0;
    if (!sec->IsAvailable()) {
        host->SetStatusText(RefusalText(sec->GetReason(), Language(), m_symbol));
        return 0;
    }
    CChartDataManager* m = host->GetChartDataManager();
    // The old series observer goes first, so the page follows one series only.
    if (m) m->RemoveObserver(m_pListener.get(), 0, 0);
    // The history: the symbol at the top, once.
    CString trimmed = m_symbol;
    trimmed.TrimRight();
    // Every copy of the symbol is removed, then it is put at the top and the list is cut to
    // kMaxHistory: picking the third entry moves it to first and shifts the two above it down.
    for (int i = m_history.GetCount() - 1; i >= 0; --i) {
        CString s;
        m_history.GetText(i, s);
        if (s == trimmed) m_history.DeleteString(i);
    }
    m_history.InsertString(0, trimmed);
    while (m_history.GetCount() > kMaxHistory) m_history.DeleteString(kMaxHistory);
    if (m) m->RequestSeries(StoreSymbol(), GetPeriodType(), new CFieldWatcher(m_pListener.get(), 0, 0), GetHistNumRec());
    if (CRealTimeStore* rt = host->GetRealTimeStore()) {
        // Field 133 is watched when the security offers code '3', otherwise 129; the column c
        // passed with each watch tells OnFieldUpdate which text to fill.
        m_nPriceField = sec->OffersCode('3') ? 133 : 129;
        const int fields[3] = {m_nPriceField, 129, 130};
        for (int c = 0; c < 3; ++c) {
            rt->RequestField(StoreSymbol(), fields[c]);
            rt->Watch(StoreSymbol(), fields[c], new CFieldWatcher(m_pListener.get(), 0, static_cast<unsigned>(c)));
        }
    }
    return 1;
}

int CKvPDAChartPage::OnFieldUpdate(int row, int column, CString, WORD, int, CString value) {
    // Column 0 is the price field, 1 is field 129 and 2 is field 130, in the order the watches
    // were made.
    if (row != 0) return 0;
    if (column == 0) m_priceText = value;
    else if (column == 1) m_text129 = value;
    else if (column == 2) m_text130 = value;
    CRect client;
    GetClientRect(&client);
    // Only the strip from 20 to 35 scaled units is repainted, without erasing.
    CRect band(client.left, ScaleY(20), client.right, ScaleY(35));
    InvalidateRect(&band, FALSE);
    return 1;
}

int CKvPDAChartPage::OnSeriesData(int, int, int kind, void* data) {
    auto* s = static_cast<CChartSeries*>(data);
    if (!s) return 0;
    m_nSeriesCount = s->GetCount();
    // A complete series that finds no list makes it, waiting or not: a
    // series whose first answer was empty completes after the wait ended,
    // and its trades and live bars would otherwise have no list all day.
    if (kind == SERIES_COMPLETE && (m_bWaiting || !m_pDataList)) {
        BuildDataList(s);
    } else if (m_pDataList && m_pDataList->GetColumnCount() > 0) {
        // A new bar gets a row of its own at the top, marked; the row below
        // goes back to the common background. Then the top row is rewritten.
        bool first = m_pDataList->GetRowCount() == 0;
        if (kind == SERIES_APPENDED) {
            int last = m_pDataList->GetColumnCount() - 1;
            // The inserted row gets the marking color, and the row that was on top (now row 1)
            // gets the color BuildDataList gives every row.
            m_pDataList->InsertRows(0, 1, 0x000000, 0x0000FF, nullptr);
            if (!first) m_pDataList->SetCellBackColor(0, 1, last, 1, 0x00FF00);
        }
        WriteNewestRow(s);
        // The time column of a list that was made empty takes its first row's text.
        if (first && m_pDataList->GetRowCount() > 0) m_pDataList->FitColumn(0);
    }
    // A study change without a wait only recalculates studies over the same window; a wait, or no
    // change, also refreshes the copied window.
    if ((!m_bOverlayChanged && !m_bPanelChanged) || m_bWaiting) {
        // While waiting, a delivery with a different count from the page copy restarts the
        // five-second countdown.
        if (m_bWaiting && (!m_pPageSeries || m_pPageSeries->GetCount() != s->GetCount())) m_nBusy = 5;
        // A zoom or resize keeps its window; otherwise the window is the whole series, for example
        // indices 0 to 299 for 300 bars.
        if (!m_bRangeChanged && !m_bResized && (kind == SERIES_PARTIAL || kind == SERIES_COMPLETE))
            m_nLast = m_nSeriesCount - 1;
        if (kind == SERIES_APPENDED) {
            // The last index may still be the history length as stored: at
            // the end of the int range it stays there.
            if (m_nFirst == 0 && m_pPageSeries && s->GetLastBar()) {
                m_pPageSeries->AppendBar(new CChartBar(*s->GetLastBar()));
                if (m_nLast < INT_MAX) ++m_nLast;
            } else if (m_nFirst > 0 && m_nLast < INT_MAX) {
                // A zoomed view keeps showing the same bars while the
                // series grows at its newest end.
                ++m_nFirst;
                ++m_nLast;
            }
        } else if (kind == SERIES_CHANGED) {
            CChartBar* mine = m_pPageSeries ? m_pPageSeries->GetLastBar() : nullptr;
            if (m_nFirst == 0 && mine && s->GetLastBar()) m_pPageSeries->ReplaceLastBar(*s->GetLastBar());
        } else {
            // Index 0 is the newest bar: bars from m_nFirst to m_nLast inclusive are copied and
            // prepended, so the copy runs oldest first. With m_nFirst 10 and m_nLast 59 it holds
            // 50 bars and leaves out the newest 10.
            m_pPageSeries = std::make_unique<CChartSeries>(StoreSymbol(), s->GetPeriodType(), 0);
            int i = 0;
            const CChartBarList* bars = s->GetBarList();
            for (POSITION pos = bars->GetTailPosition(); pos && i <= m_nLast; ++i) {
                CChartBar* b = bars->GetPrev(pos);
                if (i >= m_nFirst) m_pPageSeries->PrependBar(new CChartBar(*b));
            }
            m_pPageSeries->SetDecimals(s->GetDecimals());
        }
    }
    // Studies over the manager's whole series. They follow a live tick (one
    // bar appended or the newest bar changed) of the very series they were
    // calculated over; a reload, older bars merged in, another symbol or
    // period, a restart of the data (how new study parameters arrive) or a
    // change of study makes them anew.
    bool live = (kind == SERIES_APPENDED || kind == SERIES_CHANGED) && !m_bStudiesStale && !m_bWaiting &&
                !m_bOverlayChanged && !m_bPanelChanged && OwnSeries(s);
    // Without a host settings record, default study parameters are used.
    static const CStudySettings kDefaults;
    const CStudySettings& settings = Settings() ? *Settings() : kDefaults;
    int ov = std::max(0, m_overlayCombo.GetCurSel());
    if (ov == OVERLAY_BOLL || ov == OVERLAY_F1) {
        // Kept across deliveries: made anew by a complete series, except
        // that the one a zoom or a resize asks for again keeps it; brought
        // up to date by a live tick of the series it was made over; left as
        // it is (or not made) by a part of a load. One just chosen, or kept
        // from another series, is made whatever the zoom and resize flags
        // say, which a resize can leave set.
        bool kept = m_pOverlay && m_pOverlay->GetStudyId() == ov && OwnSeries(s);
        if (kind == SERIES_COMPLETE && (!kept || (!m_bRangeChanged && !m_bResized))) {
            m_pOverlay.reset();
            m_pOverlay = CreateOverlayStudy(ov, settings);
            if (m_pOverlay) m_pOverlay->Calculate(s->GetBarList());
            ++m_nStudiesMade;
        } else if ((kind == SERIES_APPENDED || kind == SERIES_CHANGED) && kept) {
            // UpdateLast is passed 0 for an appended bar and 1 for a changed newest bar.
            int change = kind == SERIES_APPENDED ? 0 : 1;
            if (auto* boll = dynamic_cast<CStudyBOLL*>(m_pOverlay.get())) boll->UpdateLast(s->GetBarList(), change);
            else if (auto* f1 = dynamic_cast<CStudyF1*>(m_pOverlay.get())) f1->UpdateLast(s->GetBarList(), change);
        }
    } else if (ov >= 1 && ov < OVERLAY_COUNT) {
        // A live tick brings the study kept from the last pass up to date;
        // anything else, or a study that cannot follow, is made anew.
        if (!live || !m_pOverlay || m_pOverlay->GetStudyId() != ov || !m_pOverlay->UpdateNewest(s->GetBarList(), kind)) {
            // The old study goes first: its memory serves the new one.
            m_pOverlay.reset();
            m_pOverlay = CreateOverlayStudy(ov, settings);
            if (m_pOverlay) m_pOverlay->Calculate(s->GetBarList());
            ++m_nStudiesMade;
        }
    } else {
        m_pOverlay.reset();
    }
    int pn = std::max(0, m_panelCombo.GetCurSel());
    if (pn >= 1 && pn < PANEL_STUDY_COUNT) {
        // The panel study follows the same rule as the general overlays.
        if (!live || !m_pPanel || m_pPanel->GetStudyId() != pn || !m_pPanel->UpdateNewest(s->GetBarList(), kind)) {
            m_pPanel.reset();
            m_pPanel = CreatePanelStudy(pn, settings);
            if (m_pPanel) m_pPanel->Calculate(s->GetBarList());
            ++m_nStudiesMade;
        }
    } else {
        m_pPanel.reset();
    }
    // These are recorded, and the stale flag is cleared, after every delivery, whichever branch
    // ran.
    m_pStudySource = s;
    m_studySymbol = s->GetSymbol();
    m_nStudyPeriod = s->GetPeriodType();
    m_bStudiesStale = 0;
    if (m_pPageSeries && m_pPageSeries->GetCount() > 0) ComputePriceRange();
    // A complete series ends the wait; otherwise the progress bar shows how many bars the page
    // copy holds.
    if (m_bWaiting && kind == SERIES_COMPLETE) {
        m_bWaiting = 0;
        m_progress.ShowWindow(SW_HIDE);
        m_nBusy = -1;
    } else if (m_pPageSeries) {
        m_progress.SetPos(m_pPageSeries->GetCount());
    }
    m_bOverlayChanged = m_bPanelChanged = 0;
    // A page copy that covers the window clears the range flag; otherwise the resize flag is
    // cleared. For example, 300 bars against the window 0 to 299 (299 wide) clear the range flag.
    if (m_pPageSeries && m_pPageSeries->GetCount() >= m_nLast - m_nFirst) m_bRangeChanged = 0;
    else m_bResized = 0;
    m_bDirty = 1;
    Invalidate(FALSE);
    return 1;
}

void CKvPDAChartPage::ComputePriceRange() {
    CChartSeries* p = m_pPageSeries.get();
    int type = p->GetPeriodType();
    // Series without highs and lows (trades, ticks, years) range over the close.
    if (PeriodHasHighLow(type)) {
        m_dMax = p->GetMaxHigh();
        m_dMin = p->GetMinLow();
        // A high or low of zero or less is extended by the close extremes.
        if (m_dMax <= 0 || m_dMin <= 0) {
            m_dMax = std::max(m_dMax, p->GetMaxClose());
            m_dMin = m_dMin > 0 ? std::min(m_dMin, p->GetMinClose()) : p->GetMinClose();
        }
    } else {
        m_dMax = p->GetMaxClose();
        m_dMin = p->GetMinClose();
    }
    if (m_pOverlay) {
        // Negative indexes are clamped to 0 before they are passed as last and first.
        unsigned last = static_cast<unsigned>(std::max(0, m_nLast)), first = static_cast<unsigned>(std::max(0, m_nFirst));
        double mx = m_pOverlay->GetMax(last, first);
        if (std::isfinite(mx) && mx > m_dMax) m_dMax = mx;
        double mn = m_pOverlay->GetMin(last, first);
        // A minimum of -1.0 is taken to mean no value.
        if (mn != -1.0 && std::isfinite(mn) && mn < m_dMin) m_dMin = mn;
        if (m_overlayCombo.GetCurSel() == OVERLAY_F1 && m_pOverlay->GetStudyId() == OVERLAY_F1) {
            // F1 gets a tenth of the range on each side, the second step using the new maximum:
            // max 110 and min 90 give 112, then 90 - 0.1 * 22 = 87.8, floored at 0.
            double r = m_dMax - m_dMin;
            m_dMax += 0.1 * r;
            m_dMin -= 0.1 * (m_dMax - m_dMin);
            if (m_dMin < 0) m_dMin = 0;
        }
    }
    // A flat range still needs a height.
    if (!(m_dMax > m_dMin)) {
        // Example: max and min of 50 get a pad of 0.5, giving 50.5 and 49.5; below 1 the pad is
        // 0.01.
        double pad = std::max(std::fabs(m_dMin) * 0.01, 0.01);
        m_dMax = m_dMin + pad;
        m_dMin = std::max(0.0, m_dMin - pad);
    }
    CRect client;
    GetClientRect(&client);
    // CalcAxisStep is asked with 8 for a client taller than it is wide and 4 otherwise.
    m_dStep = CalcAxisStep(m_dMax, m_dMin, client.Width() < client.Height() ? 8 : 4);
    if (m_dStep > 0 && std::isfinite(m_dStep)) {
        // The ends are rounded out to multiples of the step: with step 5, max 112 becomes 115 and
        // min 87.8 becomes 85.
        double r = std::fmod(m_dMax, m_dStep);
        if (r > 0) m_dMax = m_dMax - r + m_dStep;
        r = std::fmod(m_dMin, m_dStep);
        if (r > 0) m_dMin = m_dMin - r;
    }
    if (!(m_dMax > m_dMin)) m_dMax = m_dMin + (m_dStep > 0 ? m_dStep : 1.0);
}

// ---- the bar list ------------------------------------------------------------------------

void CKvPDAChartPage::BuildDataList(CChartSeries* s) {
    if (m_pDataList) {
        if (m_pDataList->GetSafeHwnd()) m_pDataList->DestroyWindow();
        delete m_pDataList;
    }
    m_pDataList = new CDataList();
    CRect client;
    GetClientRect(&client);
    CRect r(0, ScaleY(20), client.right, client.bottom);
    // The list is created hidden (no WS_VISIBLE) and shown only for the list style.
    m_pDataList->Create(nullptr, L"DataList", WS_CHILD, r, this, ID_DATALIST, nullptr, 0);
    int type = s->GetPeriodType();
    m_nDataListType = type;
    int lang = Language();
    static const wchar_t* const en[] = {L"Time", L"Open", L"High", L"Low", L"Close", L"Vol", L"TO", L"OI"};
    static const wchar_t* const tc[] = {L"時間", L"開", L"高", L"低", L"收市", L"量", L"額", L"未平"};
    static const wchar_t* const sc[] = {L"時間", L"開市", L"高", L"低", L"收市", L"量", L"額", L"未平"};
    std::vector<int> cols;
    // Types 0 to 2 get time and close; the bar types get time, open, high, low and close.
    if (type <= 2) cols = {0, 4};
    else cols = {0, 1, 2, 3, 4};
    m_nVolumeColumn = m_nTurnoverColumn = m_nOpenInterestColumn = -1;
    // The volume, turnover and open-interest columns exist only when the series has bars; their
    // indexes are -1 otherwise, and the fill and row writers check them.
    if (s->GetCount() > 0) {
        m_nVolumeColumn = static_cast<int>(cols.size()); cols.push_back(5);
        m_nTurnoverColumn = static_cast<int>(cols.size()); cols.push_back(6);
        m_nOpenInterestColumn = static_cast<int>(cols.size()); cols.push_back(7);
    }
    m_pDataList->InsertColumns(0, static_cast<int>(cols.size()), 0x000000, 0xFFFFFF, nullptr);
    for (std::size_t c = 0; c < cols.size(); ++c) {
        CString title = lang == 1 ? CString(en[cols[c]]) : lang == 2 ? ConvertBig5ToGb(sc[cols[c]]) : CString(tc[cols[c]]);
        // The Traditional open-interest title is spelled out in full for types 0 to 2.
        if (lang == 0 && cols[c] == 7 && type <= 2) title = L"未平倉";
        m_pDataList->SetColumnTitle(static_cast<int>(c), title);
    }
    int n = s->GetCount();
    // One row per bar, newest first, the newest row marked. Trades, changes
    // and ticks (time and close) fill through the list's own fill; the
    // others with open, high and low.
    if (n > 0) {
        // Every row gets the common color, and then row 0, the newest, is marked across all
        // columns.
        m_pDataList->InsertRows(0, n, 0x000000, 0x00FF00, nullptr);
        m_pDataList->SetCellBackColor(0, 0, static_cast<int>(cols.size()) - 1, 0, 0x0000FF);
    }
    if (type <= 2) m_pDataList->FillFromBars(s->GetBarList(), m_nVolumeColumn, m_nTurnoverColumn, m_nOpenInterestColumn);
    else FillDataListRows(s);
    // The time column takes its whole date and time.
    if (n > 0) m_pDataList->FitColumn(0);
    if (m_style.GetCurSel() == STYLE_LIST) m_pDataList->ShowWindow(SW_SHOW);
}

void CKvPDAChartPage::FillDataListRows(CChartSeries* s) {
    int type = s->GetPeriodType();
    int row = 0;
    const CChartBarList* bars = s->GetBarList();
    for (POSITION pos = bars->GetTailPosition(); pos; ++row) {
        const CChartBar* b = bars->GetPrev(pos);
        ChartLocalTime f = ChartLocalFields(b->GetTime());
        CString t;
        // Day, week, month and year rows show the date alone; the others also show hour and
        // minute.
        if (type >= 8 && type <= 11) t.Format(L"%d/%02d/%02d", f.year, f.month, f.day);
        else t.Format(L"%02d:%02d %d/%02d/%02d", f.hour, f.minute, f.year, f.month, f.day);
        m_pDataList->SetCellText(0, row, 0, row, t);
        // The price format is chosen per bar: two decimals at a close of 10 or more, four below.
        const wchar_t* pf = b->GetClose() >= 10 ? L"%.02f" : L"%.04f";
        auto price = [&](double v) { CString x; x.Format(pf, v); return x; };
        m_pDataList->SetCellText(1, row, 1, row, price(b->GetOpen()));
        m_pDataList->SetCellText(2, row, 2, row, price(b->GetHigh()));
        m_pDataList->SetCellText(3, row, 3, row, price(b->GetLow()));
        m_pDataList->SetCellText(4, row, 4, row, price(b->GetClose()));
        CString v;
        if (m_nVolumeColumn >= 0) { v.Format(L"%.0lf", b->GetVolume()); m_pDataList->SetCellText(m_nVolumeColumn, row, m_nVolumeColumn, row, v); }
        if (m_nTurnoverColumn >= 0) { v.Format(L"%.0lf", b->GetTurnover()); m_pDataList->SetCellText(m_nTurnoverColumn, row, m_nTurnoverColumn, row, v); }
        if (m_nOpenInterestColumn >= 0) { v.Format(L"%.0lf", b->GetOpenInterest()); m_pDataList->SetCellText(m_nOpenInterestColumn, row, m_nOpenInterestColumn, row, v); }
    }
}

void CKvPDAChartPage::WriteNewestRow(CChartSeries* s) {
    const CChartBar* b = s->GetLastBar();
    if (!b || m_pDataList->GetRowCount() == 0) return;
    const int r = 0;
    // The type recorded when the list was built decides the layout, whatever the series now says.
    int type = m_nDataListType;
    ChartLocalTime f = ChartLocalFields(b->GetTime());
    CString t;
    const wchar_t* pf = b->GetClose() >= 10 ? L"%.02f" : L"%.04f";
    auto price = [&](double v) { CString x; x.Format(pf, v); return x; };
    // Values that are not finite or reach 2e9 show 0, keeping the int cast in range.
    auto whole = [](double v) { CString x; x.Format(L"%d", std::isfinite(v) && std::fabs(v) < 2.0e9 ? static_cast<int>(v) : 0); return x; };
    if (type <= 2) {
        // Types 0 to 2 show seconds, and their list has time and close only, so the close goes in
        // column 1.
        t.Format(L"%02d:%02d:%02d %02d/%02d", f.hour, f.minute, f.second, f.month, f.day);
        m_pDataList->SetCellText(0, r, 0, r, t);
        m_pDataList->SetCellText(1, r, 1, r, price(b->GetClose()));
    } else {
        if (type >= 8 && type <= 11) t.Format(L"%d/%02d/%02d", f.year, f.month, f.day);
        else t.Format(L"%02d:%02d %d/%02d/%02d", f.hour, f.minute, f.year, f.month, f.day);
        m_pDataList->SetCellText(0, r, 0, r, t);
        m_pDataList->SetCellText(1, r, 1, r, price(b->GetOpen()));
        m_pDataList->SetCellText(2, r, 2, r, price(b->GetHigh()));
        m_pDataList->SetCellText(3, r, 3, r, price(b->GetLow()));
        m_pDataList->SetCellText(4, r, 4, r, price(b->GetClose()));
    }
    if (m_nVolumeColumn >= 0) m_pDataList->SetCellText(m_nVolumeColumn, r, m_nVolumeColumn, r, whole(b->GetVolume()));
    if (m_nTurnoverColumn >= 0) m_pDataList->SetCellText(m_nTurnoverColumn, r, m_nTurnoverColumn, r, whole(b->GetTurnover()));
    if (m_nOpenInterestColumn >= 0) m_pDataList->SetCellText(m_nOpenInterestColumn, r, m_nOpenInterestColumn, r, whole(b->GetOpenInterest()));
}

// ---- commands --------------------------------------------------------------------------

BOOL CKvPDAChartPage::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp), code = HIWORD(wp);
    if (code == CBN_SELCHANGE) {
        switch (id) {
        case ID_PERIOD: OnPeriodChange(); return TRUE;
        case ID_STYLE: OnStyleChange(); return TRUE;
        // A new overlay drops the old one at once, while the panel keeps its study until it is
        // remade; both set their change flag and request the series again.
        case ID_OVERLAY: m_pOverlay.reset(); m_bOverlayChanged = 1; OnStudyChange(); return TRUE;
        case ID_PANEL: m_bPanelChanged = 1; OnStudyChange(); return TRUE;
        default: break;
        }
    }
    if (code == BN_CLICKED && (id == ID_PLUS || id == ID_MINUS || id == ID_RESET || id == ID_HISTORY_BUTTON)) {
        OnButton(id);
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}

void CKvPDAChartPage::OnPeriodChange() {
    if (IsAppConnected()) StopData();
    // Leaving the 8-hour period sets the history length to 50 for the
    // requests that follow.
    if (m_nPeriodType == PERIOD_8HOUR)
        if (CStudySettings* settings = Settings()) settings->m_nHistNumRec = 50;
    m_nPeriodType = GetPeriodType();
    m_nLast = GetHistNumRec();
    m_nFirst = 0;
    m_bWaiting = 1;
    // Indexes 0 and 1 are types 1 and 2, which are drawn as lines only.
    int sel = m_period.GetCurSel();
    if (sel == 0 || sel == 1) {
        m_style.SetCurSel(STYLE_LINE);
        m_style.EnableWindow(FALSE);
        if (m_pDataList) m_pDataList->ShowWindow(SW_HIDE);
    } else {
        m_style.EnableWindow(TRUE);
    }
    RequestChart();
}

void CKvPDAChartPage::OnStyleChange() {
    if (m_style.GetCurSel() == STYLE_LIST) {
        if (m_pDataList) m_pDataList->ShowWindow(SW_SHOW);
        return;
    }
    if (m_pDataList) m_pDataList->ShowWindow(SW_HIDE);
    m_bDirty = 1;
    Invalidate();
}

void CKvPDAChartPage::OnStudyChange() {
    PageHost* host = Host();
    CChartDataManager* m = host ? host->GetChartDataManager() : nullptr;
    if (!m) return;
    // With a blank symbol the observer is still removed, but nothing is requested.
    m->RemoveObserver(m_pListener.get(), 0, 0);
    CString trimmed = m_symbol;
    if (trimmed.Trim().IsEmpty()) return;
    m->RequestSeries(StoreSymbol(), GetPeriodType(), new CFieldWatcher(m_pListener.get(), 0, 0), GetHistNumRec());
}

void CKvPDAChartPage::OnButton(int id) {
    int hist = GetHistNumRec();
    switch (id) {
    case ID_PLUS:
        // Plus only toggles drag-zoom mode; the narrowing happens in OnLButtonUp.
        m_bZoom = !m_bZoom;
        m_plus.SetState(m_bZoom);
        break;
    case ID_MINUS: {
        m_bZoom = 0;
        m_plus.SetState(FALSE);
        int l = m_nLast, f = m_nFirst;
        // Minus widens the window by 50 on each side when it spans 101 or more, and by 20
        // otherwise. For example, last 99, first 30 and history 300 become last min(count, 119)
        // and first 10.
        bool wide = l - f >= 101;
        // Widened in 64 bits: the last index may lie near the end of the int range.
        if (l < hist) { m_bRangeChanged = 1; l = static_cast<int>(std::min<long long>(m_nSeriesCount, l + (wide ? 50LL : 20LL))); }
        if (f > 0) { m_bRangeChanged = 1; f = std::max(0, wide ? f - 50 : f - 20); }
        // A request is made only when one of the ends moved.
        if (m_bRangeChanged) {
            m_nLast = l;
            m_nFirst = f;
            RequestChart();
        }
        break;
    }
    case ID_RESET: {
        // Reset returns to the newest history-length bars and has the manager reload the series,
        // dropping both studies.
        m_nLast = hist;
        m_nFirst = 0;
        m_bWaiting = 1;
        ShowProgress();
        m_pOverlay.reset();
        m_pPanel.reset();
        PageHost* host = Host();
        if (CChartDataManager* m = host ? host->GetChartDataManager() : nullptr) m->ReloadSeries(StoreSymbol(), GetPeriodType(), hist);
        break;
    }
    case ID_HISTORY_BUTTON:
        m_history.ShowWindow(m_history.IsWindowVisible() ? SW_HIDE : SW_SHOW);
        break;
    default: break;
    }
}

void CKvPDAChartPage::OnHistoryPick() {
    int sel = m_history.GetCurSel();
    if (sel < 0) return;
    CString s;
    m_history.GetText(sel, s);
    s.TrimRight();
    m_edit.SetWindowText(s);
    if (IsAppConnected()) StopData();
    m_nLast = GetHistNumRec();
    m_nFirst = 0;
    m_bWaiting = 1;
    // The symbol is submitted directly, without RequestChart's clearing of studies and list.
    SubmitSymbol(s);
}

void CKvPDAChartPage::OnSymbolEnter() {
    if (IsAppConnected()) StopData();
    m_nLast = GetHistNumRec();
    m_nFirst = 0;
    m_bWaiting = 1;
    RequestChart();
}

// ---- stylus ------------------------------------------------------------------------------

int CKvPDAChartPage::CountAt(int x) const {
    // Slot count under x: with spacing 4, x = 10 gives ceil(2.5) - 1 = 2; x at or left of one
    // spacing gives 0.
    if (m_dSpacing <= 0 || x <= m_dSpacing) return 0;
    return static_cast<int>(std::ceil(x / m_dSpacing)) - 1;
}

int CKvPDAChartPage::SnapX(int x, bool half) const {
    if (m_dSpacing <= 0) return x;
    CRect c;
    GetClientRect(&c);
    int limit = c.Width() - ScaleX(35);
    // Past the right margin of 35 scaled units, the point snaps one spacing inside it.
    if (x >= limit) return static_cast<int>(limit - m_dSpacing);
    // With half, x is moved to the nearest slot: spacing 6 and x 14 give 17, then floor(17 / 6) *
    // 6 = 12.
    double v = half ? x + static_cast<int>(m_dSpacing / 2) : x;
    return static_cast<int>(std::floor(v / m_dSpacing) * m_dSpacing);
}

void CKvPDAChartPage::PlaceDetail() {
    int w = ScaleX(70), h = ScaleY(140);
    // The detail window sits left of the cursor when there is room (90 scaled units), otherwise to
    // its right, and above the cursor when the cursor is lower than 160 units.
    int left = m_nCursorX > ScaleX(90) ? m_nCursorX - ScaleX(90) : m_nCursorX + ScaleX(20);
    int top = m_nCursorY > ScaleY(160) ? m_nCursorY - h : m_nCursorY;
    m_detail.MoveWindow(left, top, w, h);
}

void CKvPDAChartPage::OnLButtonDown(UINT flags, CPoint pt) {
    if (!m_pPageSeries) return;
    m_history.ShowWindow(SW_HIDE);
    CRect c;
    GetClientRect(&c);
    // Taps outside the plot area (35 units right margin, 35 at the top, 20 at the bottom) are
    // ignored.
    if (pt.x < 0 || pt.x >= c.Width() - ScaleX(35) || pt.y < ScaleY(35) || pt.y > c.Height() - ScaleY(20)) return;
    SetCapture();
    // In zoom mode a tap starts a drag; otherwise it places the cursor and shows the detail
    // window.
    if (m_bZoom) {
        m_bDragging = 1;
        m_nDragStartX = SnapX(pt.x, false);
        m_nDragStartY = pt.y;
        Invalidate(FALSE);
        UpdateWindow();
        return;
    }
    m_nCursorX = SnapX(pt.x, true);
    m_nCursorY = pt.y;
    PlaceDetail();
    Invalidate(FALSE);
    m_detail.ShowWindow(SW_SHOW);
    m_detail.Invalidate();
}

void CKvPDAChartPage::OnMouseMove(UINT flags, CPoint pt) {
    if (!m_pPageSeries) return;
    CRect c;
    GetClientRect(&c);
    if (pt.x < 0 || pt.y < ScaleY(35) || pt.y > c.Height() - ScaleY(20)) return;
    // Without zoom the cursor follows the stylus, but only once a tap has placed it (m_nCursorX
    // not -1).
    if (!m_bZoom && m_nCursorX >= 0 && pt.x != m_nCursorX) {
        m_nCursorX = SnapX(pt.x, true);
        m_nCursorY = pt.y;
        PlaceDetail();
        Invalidate(FALSE);
        m_detail.Invalidate();
    } else if (m_bDragging && pt.x != m_nDragStartX) {
        m_nDragEndX = SnapX(pt.x, false);
        m_nDragEndY = pt.y;
        Invalidate(FALSE);
    }
}

void CKvPDAChartPage::OnLButtonUp(UINT flags, CPoint pt) {
    if (GetCapture() == this) ReleaseCapture();
    if (!m_pPageSeries) return;
    if (m_bDragging) {
        m_bDragging = 0;
        m_bZoom = 0;
        m_plus.SetState(FALSE);
        // A drag with no move uses its start for both ends, which gives no change. The slot counts
        // are subtracted from the current last index: last 299 with counts 10 and 40 gives last
        // 289 and first 259.
        int a = CountAt(m_nDragStartX), b = CountAt(m_nDragEndX >= 0 ? m_nDragEndX : m_nDragStartX);
        int l = m_nLast;
        if (a != b) {
            m_nLast = l - std::min(a, b);
            m_nFirst = std::max(0, l - std::max(a, b));
            m_bRangeChanged = 1;
        }
        m_nDragStartX = m_nDragStartY = m_nDragEndX = m_nDragEndY = -1;
        if (m_bRangeChanged) RequestChart();
        else Invalidate(FALSE);
        return;
    }
    if (!m_bZoom) {
        // Lifting the stylus outside zoom removes the cursor and hides the detail window.
        m_nCursorX = m_nCursorY = -1;
        m_detail.ShowWindow(SW_HIDE);
        Invalidate(TRUE);
    }
}
