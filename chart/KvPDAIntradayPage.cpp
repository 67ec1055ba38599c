/*
 * Shows one symbol's trades for one day in three views over the same area: a trade list, a
 * volume-by-price list and a volume-by-price bar chart, with two summary lines drawn below them.
 * OnSymbolEntered normalises the typed symbol and subscribes it. OnSymbolReply checks that the
 * security is available and asks the chart data manager for its trade series: a live series for
 * today, or the whole chosen day otherwise. OnSeriesData either rebuilds everything from a
 * complete series or adds one appended bar. AddToMap feeds m_map and the side totals. The chart
 * holds a pointer to that same m_map, so every change to the map is followed by SetData to rescan
 * it.
 */
#include "chart/KvPDAIntradayPage.h"

#include "chart/ChartDataManager.h"
#include "chart/ChartTime.h"
#include "pages/PageHost.h"
#include "platform/TextHelpers.h"
#include "platform/ui/ScreenScale.h"
#include "store/FieldWatcher.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <cmath>

IMPLEMENT_DYNCREATE(CDistributChart, CScrollView)
IMPLEMENT_DYNCREATE(CKvPDAIntradayPage, CKvPDAPage)

namespace {
PageHost* Host() { return PageHost::Get(); }
// Language code, falling back to 1 when there is no host. In Relabel, 1 takes the English texts, 2
// passes the traditional texts through ConvertBig5ToGb, and any other value uses them as written.
int Lang() { return Host() ? Host()->GetLanguage() : 1; }
CString PriceText(double c) {
    CString t;
    // Decimals shrink as the price grows: 12.3456 gives "12.346", 456.78 gives "456.78" and
    // 1234.56 gives "1234.6". AddToMap keys m_map by this text, so prices that print alike share
    // one row.
    t.Format(c < 100 ? L"%.3f" : c < 1000 ? L"%.2f" : L"%.1f", c);
    return t;
}
}  // namespace

// ---- volume distribution chart ----------------------------------------------------

void CDistributChart::SetData(const CPriceMap* map) {
    // Only the pointer is kept, so the map must outlive the chart. The largest per-price total
    // becomes the full bar width in OnDraw.
    m_pMap = map;
    m_largest = 0;
    if (map)
        for (auto& p : *map) m_largest = std::max(m_largest, p.second.total);
    int rows = map ? static_cast<int>(map->size()) : 0;
    // One 15-unit row per price plus 30 for the legend and the axis labels: 10 prices give a
    // height of 180 before scaling.
    SetScrollSizes(MM_TEXT, CSize(ScaleX(100), ScaleY(rows * 15 + 30)));
    Invalidate();
}

void CDistributChart::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    CScrollView::OnVScroll(code, pos, bar);
    // The whole view is repainted after each scroll step.
    Invalidate();
}

// Paints the legend, then volume labels at 0, M/3, 2·(M/3) and M across the width W to the right
// of the 40-unit price column, then one row of stacked B, A and X bars per price. With M=900 and
// W=300, a row with b=300 gets a red bar 100 wide.
void CDistributChart::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    int R = client.right;
    std::int64_t M = m_largest;
    int x40 = ScaleX(40);
    // Kept at zero or more when the client area is narrower than the price column.
    int W = std::max(0, R - x40);
    int y0 = 0;  // the scroll view's origin already moves the drawing
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0x000000);
    auto text = [&](const CString& t, int l, int tp, int r, int b, UINT fmt) {
        CRect rc(l, tp, r, b);
        dc->DrawText(t, &rc, fmt | DT_SINGLELINE | DT_TOP);
    };
    // Indexed in the same order as the parts of each row below: B red, A green, X blue.
    const COLORREF colors[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    const wchar_t* names[3] = {L"B", L"A", L"X"};
    for (int k = 0; k < 3; ++k) {
        text(names[k], ScaleX(50 + 50 * k), y0, ScaleX(100 + 50 * k), y0 + ScaleY(15), DT_LEFT);
        CRect box(ScaleX(65 + 50 * k), y0 + ScaleY(5), ScaleX(75 + 50 * k), y0 + ScaleY(15));
        dc->FillSolidRect(&box, colors[k]);
    }
    int y1 = y0 + ScaleY(15);
    text(CKvPDAIntradayPage::FormatVolumeText(0), 0, y1, x40, y1 + ScaleY(15), DT_RIGHT);
    // Integer division: with M=1000 the middle labels read 333 and 666.
    text(CKvPDAIntradayPage::FormatVolumeText(M / 3), x40, y1, x40 + W / 3, y1 + ScaleY(15), DT_RIGHT);
    text(CKvPDAIntradayPage::FormatVolumeText(2 * (M / 3)), x40 + W / 3, y1, x40 + 2 * (W / 3), y1 + ScaleY(15), DT_RIGHT);
    text(CKvPDAIntradayPage::FormatVolumeText(M), x40 + 2 * (W / 3), y1, R - 1, y1 + ScaleY(15), DT_RIGHT);
    int y2 = y1 + ScaleY(15);
    int rows = m_pMap ? static_cast<int>(m_pMap->size()) : 0;
    {
        CPen pen(PS_SOLID, 1, RGB(100, 100, 100));
        CPen* old = dc->SelectObject(&pen);
        // The grid lines stand at the label positions and span every row. With no map, rows is 0
        // and the lines have no length.
        for (int x : {x40, x40 + W / 3, x40 + 2 * (W / 3), R - 1}) {
            dc->MoveTo(x, y2);
            dc->LineTo(x, y2 + rows * ScaleY(15));
        }
        dc->SelectObject(old);
    }
    if (!m_pMap) return;
    int y = y2;
    // The map is ordered by std::greater, so the highest price is drawn at the top.
    for (auto& entry : *m_pMap) {
        const CPriceVolume& p = entry.second;
        text(p.text, 0, y, x40, y + ScaleY(15), DT_LEFT);
        int x = x40;
        const std::int64_t parts[3] = {p.b, p.a, p.x};
        for (int k = 0; k < 3; ++k) {
            // Nothing traded yet: no bars rather than a division by zero.
            int w = M > 0 ? static_cast<int>(static_cast<double>(parts[k]) / static_cast<double>(M) * W) : 0;
            if (w > 0) dc->FillSolidRect(x, y + ScaleY(2), w, ScaleY(10), colors[k]);
            // The bars sit end to end. Each width is truncated, so a row's bars can fall a pixel
            // or two short of its exact share.
            x += w;
        }
        // Drawn after the bars, so the total stays on top of them.
        text(CKvPDAIntradayPage::FormatVolumeText(p.b + p.a + p.x), ScaleX(55), y, ScaleX(340), y + ScaleY(15), DT_LEFT);
        y += ScaleY(15);
    }
}

// ---- the page ------------------------------------------------------------------------

CKvPDAIntradayPage::CKvPDAIntradayPage() {
    m_pageName = L"Intraday01";
    // The one listener this page owns. Every watcher and every RemoveObserver or CancelListener
    // call uses its pointer.
    m_pListener = std::make_unique<CChartListenerAdapter>(this);
    // The font of the two summary lines, selected in OnDraw.
    m_font.CreateFont(ScaleY(12), ScaleX(5), 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, L"Couier");
}

CKvPDAIntradayPage::~CKvPDAIntradayPage() {
    // Both sources drop the listener in the body, before the members are destroyed and m_pListener
    // with them.
    if (PageHost* h = Host())
        if (CChartDataManager* m = h->GetChartDataManager()) m->RemoveObserver(m_pListener.get(), 0, 0);
    if (PageHost* h = Host())
        if (CSecurityStore* s = h->GetSecurityStore()) s->CancelListener(m_pListener.get());
    // The chart is allocated with new in OnCreate. Its window is destroyed first when it still
    // exists.
    if (m_pChart) {
        if (m_pChart->GetSafeHwnd()) m_pChart->DestroyWindow();
        delete m_pChart;
    }
}

int CKvPDAIntradayPage::SummaryTop() const {
    CRect c;
    GetClientRect(&c);
    // The summary strip is the 30 units left below the list rectangle in OnCreate and
    // OnLayoutChanged: two 15-unit lines.
    return c.bottom - ScaleY(30);
}

int CKvPDAIntradayPage::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    // Turns design units into scaled screen coordinates.
    auto R = [](int l, int t, int r, int b) { return CRect(ScaleX(l), ScaleY(t), ScaleX(r), ScaleY(b)); };
    m_edit.CreateFor(this, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, R(1, 1, 40, 20), ID_EDIT);
    m_view.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, R(50, 0, 140, 200), this, ID_VIEW);
    m_date.Create(WS_CHILD | WS_VISIBLE, R(140, 0, 210, 20), this, ID_DATE);
    m_date.SetFormat(L"dd/MM/yy");
    m_go.Create(L"GO", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, R(216, 0, 240, 20), this, ID_GO);
    CRect c;
    GetClientRect(&c);
    // One rectangle for the trade list, the price list and the chart. They overlap, and ShowView
    // shows one at a time.
    CRect list(0, ScaleY(20), c.right, c.bottom - ScaleY(30));
    m_trades.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, list, this, ID_TRADES);
    m_trades.InsertColumn(0, L"time", LVCFMT_LEFT, ScaleX(60));
    m_trades.InsertColumn(1, L"vol", LVCFMT_LEFT, ScaleX(70));
    m_trades.InsertColumn(2, L"price", LVCFMT_LEFT, ScaleX(90));
    // Created without WS_VISIBLE, like the chart, so the trade list is the first view shown.
    m_prices.Create(WS_CHILD | LVS_REPORT, list, this, ID_PRICES);
    const wchar_t* pc[] = {L"Price", L"Vol", L"B", L"A", L"X"};
    for (int i = 0; i < 5; ++i) m_prices.InsertColumn(i, pc[i], LVCFMT_LEFT, ScaleX(i == 0 ? 50 : 70));
    m_pChart = new CDistributChart();
    m_pChart->Create(nullptr, nullptr, WS_CHILD | WS_BORDER, list, this, ID_CHART);
    m_pChart->OnInitialUpdate();
    // The chart points at m_map for the life of the page.
    m_pChart->SetData(&m_map);
    // The combo is still empty here, so Relabel finds no selection to restore; the next line
    // selects the list view.
    Relabel();
    m_view.SetCurSel(0);
    return 0;
}

void CKvPDAIntradayPage::Relabel() {
    // The three items keep the same order in every language, so restoring the index restores the
    // same view.
    int sel = m_view.GetCurSel();
    m_view.ResetContent();
    int lang = Lang();
    if (lang == 1) {
        m_view.AddString(L"List"); m_view.AddString(L"Vol Distribute"); m_view.AddString(L"Vol Chart");
    } else {
        CString items[3] = {L"成交明細", L"成交分佈", L"分佈圖"};
        for (CString& t : items) m_view.AddString(lang == 2 ? ConvertBig5ToGb(t) : t);
    }
    if (sel >= 0) m_view.SetCurSel(sel);
    // English "GO", or the traditional label, converted for language 2.
    m_go.SetWindowText(lang == 1 ? CString(L"GO") : lang == 2 ? ConvertBig5ToGb(L"執行") : CString(L"執行"));
    // The column titles in the same language: the trade list's three and the
    // price list's first two (its "Vol" of creation becomes "vol").
    static const wchar_t* const en[4] = {L"time", L"vol", L"price", L"Price"};
    static const wchar_t* const tc[4] = {L"時間", L"成交量", L"價格", L"價格"};
    auto title = [lang](int i) { return lang == 1 ? CString(en[i]) : lang == 2 ? ConvertBig5ToGb(tc[i]) : CString(tc[i]); };
    auto set = [](CListCtrl& list, int column, const CString& text) {
        LVCOLUMN c{};
        c.mask = LVCF_TEXT;
        c.pszText = const_cast<LPTSTR>(text.GetString());
        list.SetColumn(column, &c);
    };
    for (int i = 0; i < 3; ++i) set(m_trades, i, title(i));
    set(m_prices, 0, title(3));
    set(m_prices, 1, title(1));
}

void CKvPDAIntradayPage::UpdateCommandBar() {
    // Relabel reads the language anew. The repaint redraws the summary lines.
    Relabel();
    Invalidate();
}

void CKvPDAIntradayPage::OnLayoutChanged(int left, int top, int right, int bottom) {
    MoveWindow(left, top, right - left, bottom - top);
    CRect c;
    GetClientRect(&c);
    // Computed the same way as in OnCreate, so all three views keep sharing one area.
    CRect list(0, ScaleY(20), c.right, c.bottom - ScaleY(30));
    for (CWnd* w : {static_cast<CWnd*>(&m_trades), static_cast<CWnd*>(&m_prices), static_cast<CWnd*>(m_pChart)})
        if (w && w->GetSafeHwnd()) w->MoveWindow(&list);
    Invalidate();
}

void CKvPDAIntradayPage::ShowView() {
    int sel = m_view.GetCurSel();
    // A selection of -1 (none) falls back to the trade list.
    m_trades.ShowWindow(sel == 0 || sel < 0 ? SW_SHOW : SW_HIDE);
    m_prices.ShowWindow(sel == 1 ? SW_SHOW : SW_HIDE);
    m_pChart->ShowWindow(sel == 2 ? SW_SHOW : SW_HIDE);
}

BOOL CKvPDAIntradayPage::OnCommand(WPARAM wp, LPARAM lp) {
    int id = LOWORD(wp), code = HIWORD(wp);
    if (id == ID_VIEW && code == CBN_SELCHANGE) { ShowView(); return TRUE; }
    if (id == ID_GO && code == BN_CLICKED) {
        StopData();
        // Setting m_bReload makes OnSymbolEntered request again even when the symbol is unchanged,
        // for example after picking another date. StartData calls OnSymbolEntered.
        m_bReload = 1;
        StartData();
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}

// Only fills the edit box; nothing is requested until OnSymbolEntered.
void CKvPDAIntradayPage::SetSymbol(CString symbol) { m_edit.SetWindowText(symbol); }

CString CKvPDAIntradayPage::StoreSymbol() const {
    // m_symbol is padded to 10 characters, and the store is given it without the trailing spaces.
    CString s = m_symbol;
    s.TrimRight();
    return s;
}

void CKvPDAIntradayPage::Clear() {
    m_trades.DeleteAllItems();
    m_prices.DeleteAllItems();
    m_map.clear();
    m_vwapSum = 0;
    m_bCount = m_bVolume = m_aCount = m_aVolume = m_xCount = m_xVolume = 0;
    // Rescanning the emptied map sets the chart's largest value to 0 and shrinks its scroll
    // height.
    if (m_pChart) m_pChart->SetData(&m_map);
}

int CKvPDAIntradayPage::OnSymbolEntered() {
    if (!IsAppConnected()) return 0;
    CString t;
    m_edit.GetWindowText(t);
    CString current = m_symbol;
    current.TrimRight();
    // The symbols are compared with the padding trimmed. The same symbol without the reload flag
    // keeps the current data and requests nothing.
    if (t == current && !m_bReload) return 0;
    m_bReload = 0;
    Clear();
    while (t.GetLength() < 10) t += L' ';
    t.MakeUpper();
    m_symbol = t;
    Invalidate();
    // A blank entry leaves the page cleared and subscribes nothing.
    if (StoreSymbol().IsEmpty()) return 0;
    if (CSecurityStore* s = Host()->GetSecurityStore()) s->Subscribe(StoreSymbol(), new CFieldWatcher(m_pListener.get(), 0, 0));
    return 1;
}

int CKvPDAIntradayPage::OnSymbolReply(int, int) {
    PageHost* h = Host();
    CSecurityStore* store = h ? h->GetSecurityStore() : nullptr;
    // Returns 0 until the store holds the security.
    CSecurity* sec = store ? store->Find(StoreSymbol()) : nullptr;
    if (!sec) return 0;
    if (!sec->IsAvailable()) {
        CString t;
        int lang = Lang();
        if (lang == 1) {
            // The message depends on the reason: 1, 2, or any other value.
            if (sec->GetReason() == 1) t.Format(L"Symbol (%s) is not available to you.", m_symbol.GetString());
            else if (sec->GetReason() == 2) t.Format(L"Symbol (%s) is not found.", m_symbol.GetString());
            else t.Format(L"Problem accessing symbol (%s).", m_symbol.GetString());
        } else {
            if (sec->GetReason() == 1) t.Format(L" 閣下未訂購此市場--代號(%s)", m_symbol.GetString());
            else if (sec->GetReason() == 2) t.Format(L" 沒有此代號 (%s)", m_symbol.GetString());
            else t.Format(L" 輸送代號 (%s) 時發生問題", m_symbol.GetString());
        }
        h->SetStatusText(t);
        return 0;
    }
    CChartDataManager* m = h->GetChartDataManager();
    if (!m) return 0;
    // Drops any earlier series request for this page before the new one.
    m->RemoveObserver(m_pListener.get(), 0, 0);
    SYSTEMTIME st{};
    m_date.GetTime(&st);
    ChartLocalTime today = ChartLocalFields(ChartNow());
    // A year of 0, or today's date, asks for the live series. Any other date asks for the series
    // up to 23:59:59 local time of that day.
    if ((st.wYear == 0) || (st.wYear == today.year && st.wMonth == today.month && st.wDay == today.day))
        m->RequestSeries(StoreSymbol(), PERIOD_TRADES, new CFieldWatcher(m_pListener.get(), 0, 0), 300);
    else  // the whole chosen day
        m->RequestSeriesAt(StoreSymbol(), PERIOD_TRADES, new CFieldWatcher(m_pListener.get(), 0, 0),
                           ChartFromLocal(st.wYear, st.wMonth, st.wDay, 23, 59, 59), 300);
    return 1;
}

CString CKvPDAIntradayPage::FormatVolumeText(std::int64_t n) {
    CString t;
    // 9999 gives "9999", 12500 gives "12.50K", 2500000 gives "2.50M" and 1500000000 gives "1.50B".
    // Negative values take the "%lld" branch.
    if (n >= 1000000000) t.Format(L"%.2fB", n * 0.000000001);
    else if (n < 10000) t.Format(L"%lld", static_cast<long long>(n));
    else if (n < 1000000) t.Format(L"%.2fK", n * 0.001);
    else t.Format(L"%.2fM", n * 0.000001);
    return t;
}

CString CKvPDAIntradayPage::FormatTradeLine(const CChartBar& bar, CString columns[3]) {
    ChartLocalTime f = ChartLocalFields(bar.GetTime());
    double v = bar.GetVolume(), c = bar.GetClose();
    // Going through unsigned char keeps a flag byte above 127 from turning into a negative wide
    // character.
    wchar_t tf = static_cast<wchar_t>(static_cast<unsigned char>(bar.GetTFlag()));
    wchar_t ff = bar.GetFFlag();
    CString head, vol, price;
    head.Format(L"%02d:%02d%c", f.hour, f.minute, tf);
    // Fixed widths: 850 gives "   850" and 12500 gives " 12.5K". A price of 12.5 with flag 'B'
    // gives " 12.500B".
    if (v < 10000) vol.Format(L"%6.0f", v);
    else if (v < 1000000) vol.Format(L"%5.1fK", v * 0.001);
    else vol.Format(L"%5.1fM", v * 0.000001);
    price.Format(c < 100 ? L"%7.3f%c" : c < 1000 ? L"%7.2f%c" : L"%7.1f%c", c, ff);
    // Columns split at the fields' own ends, so a wide volume never shifts them.
    columns[0] = head;
    columns[1] = vol;
    columns[1].TrimLeft();
    columns[2] = price;
    columns[2].TrimLeft();
    // The joined line keeps the padding for fixed-width display; the columns have it trimmed.
    return head + vol + price;
}

void CKvPDAIntradayPage::AddTrade(const CChartBar& bar) {
    CString cols[3];
    FormatTradeLine(bar, cols);
    // Each trade goes in at row 0, so after a full load the last bar of the list is on top, and
    // each appended bar lands above the others.
    int row = m_trades.InsertItem(0, cols[0]);
    m_trades.SetItemText(row, 1, cols[1]);
    m_trades.SetItemText(row, 2, cols[2]);
}

void CKvPDAIntradayPage::AddToMap(const CChartBar& bar) {
    double c = bar.GetClose();
    CString text = PriceText(c);
    // The key is the parsed display text, so 12.3449 and 12.3451 both fall in the "12.345" row.
    double key = ParseDecimal(text);
    CPriceVolume& p = m_map[key];
    p.text = text;
    p.price = key;
    // A non-finite volume counts as 0. Other volumes are truncated, so 12.7 counts as 12.
    std::int64_t v = std::isfinite(bar.GetVolume()) ? static_cast<std::int64_t>(bar.GetVolume()) : 0;
    p.total += v;
    wchar_t f = bar.GetFFlag();
    // Any flag other than 'B' or 'A' counts toward X.
    if (f == L'B') { ++m_bCount; m_bVolume += v; p.b += v; }
    else if (f == L'A') { ++m_aCount; m_aVolume += v; p.a += v; }
    else { ++m_xCount; m_xVolume += v; p.x += v; }
    // Uses the unrounded close, not the row's key.
    m_vwapSum += c * static_cast<double>(v);
}

void CKvPDAIntradayPage::FillPriceRow(int row, const CPriceVolume& p) {
    // Column 0, the price text, is set when the row is inserted.
    m_prices.SetItemText(row, 1, FormatVolumeText(p.total));
    m_prices.SetItemText(row, 2, FormatVolumeText(p.b));
    m_prices.SetItemText(row, 3, FormatVolumeText(p.a));
    m_prices.SetItemText(row, 4, FormatVolumeText(p.x));
}

// Rows run from the highest price down (by value, on both paths).
void CKvPDAIntradayPage::PlacePriceRow(double price) {
    // The price is parsed from PriceText as in AddToMap, so it matches the key just updated.
    const CPriceVolume& p = m_map[price];
    int n = m_prices.GetItemCount();
    for (int row = 0; row < n; ++row) {
        double v = ParseDecimal(m_prices.GetItemText(row, 0));
        // A row already at this price only has its volumes refreshed.
        if (v == price) { FillPriceRow(row, p); return; }
        // The first lower price found marks where the new row goes, keeping the list in descending
        // order.
        if (v < price) {
            m_prices.InsertItem(row, p.text);
            FillPriceRow(row, p);
            return;
        }
    }
    // Lower than every row, or the list is empty: the row is appended.
    int row = m_prices.InsertItem(n, p.text);
    FillPriceRow(row, p);
}

int CKvPDAIntradayPage::OnSeriesData(int, int, int kind, void* data) {
    auto* s = static_cast<CChartSeries*>(data);
    if (!s) return 0;
    if (kind == SERIES_COMPLETE) {
        Clear();
        const CChartBarList* bars = s->GetBarList();
        for (POSITION pos = bars->GetHeadPosition(); pos;) {
            const CChartBar* b = bars->GetNext(pos);
            AddTrade(*b);
            // Bars flagged 'D' appear in the trade list but are left out of the map and the
            // summary totals.
            if (b->GetTFlag() != 'D') AddToMap(*b);
        }
        int row = 0;
        // The map iterates highest price first, so the rows come out already in order.
        for (auto& e : m_map) {
            m_prices.InsertItem(row, e.second.text);
            FillPriceRow(row++, e.second);
        }
    } else if (kind == SERIES_APPENDED) {
        const CChartBar* b = s->GetLastBar();
        if (!b) return 0;
        AddTrade(*b);
        if (b->GetTFlag() != 'D') {
            AddToMap(*b);
            // Only the one price the bar touched is placed or refreshed.
            PlacePriceRow(ParseDecimal(PriceText(b->GetClose())));
        }
    } else {
        // Other kinds change nothing and cause no repaint.
        return 0;
    }
    // Rescans the map for the new largest total.
    m_pChart->SetData(&m_map);
    Invalidate();
    return 1;
}

void CKvPDAIntradayPage::GetSummary(CString& line1, CString& line2) const {
    std::int64_t T = m_bVolume + m_aVolume + m_xVolume;
    // With nothing traded the shares and the average are 0.
    auto pct = [T](std::int64_t v) { return T > 0 ? 100.0 * static_cast<double>(v) / static_cast<double>(T) : 0.0; };
    line1.Format(L"B:%lld(%s)(%.1f%%) A:%lld(%s)(%.1f%%)", static_cast<long long>(m_bCount), FormatVolumeText(m_bVolume).GetString(),
                 pct(m_bVolume), static_cast<long long>(m_aCount), FormatVolumeText(m_aVolume).GetString(), pct(m_aVolume));
    line2.Format(L"X:%lld(%s)(%.1f%%) VWAP:%.4f", static_cast<long long>(m_xCount), FormatVolumeText(m_xVolume).GetString(),
                 pct(m_xVolume), T > 0 ? m_vwapSum / static_cast<double>(T) : 0.0);
}

BOOL CKvPDAIntradayPage::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    // Paints the whole client white; returning TRUE reports the background as erased.
    dc->FillSolidRect(&r, 0xFFFFFF);
    return TRUE;
}

void CKvPDAIntradayPage::OnDraw(CDC* dc) {
    CRect c;
    GetClientRect(&c);
    CString l1, l2;
    GetSummary(l1, l2);
    CFont* old = dc->SelectObject(&m_font);
    dc->SetTextColor(0x000000);
    dc->SetBkMode(TRANSPARENT);
    // Two 15-unit lines from the top of the summary strip, drawn in m_font and restored
    // afterwards.
    int top = SummaryTop();
    CRect r1(c.left, top, c.right, top + ScaleY(15)), r2(c.left, top + ScaleY(15), c.right, top + ScaleY(30));
    dc->DrawText(l1, &r1, DT_LEFT | DT_TOP | DT_SINGLELINE);
    dc->DrawText(l2, &r2, DT_LEFT | DT_TOP | DT_SINGLELINE);
    dc->SelectObject(old);
}
