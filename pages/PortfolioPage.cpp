/*
 * Shows kRows held positions in a six-column grid, prices each row live, and keeps the positions
 * and column widths in the page's ".profit" file. Rows are edited in CPortfolioSetting after a
 * double tap, or changed through the hold menu. Each change recomputes the row's profit and the
 * totals and is saved at once through Changed. Subscriptions are keyed by row index, so any move
 * of rows unwatches them first and subscribes them again afterwards. LoadSettings must run before
 * any save, since it sets the page name and m_loaded, which SavePortfolioSettings requires.
 */
#include "pages/PortfolioPage.h"

#include "platform/ui/Geometry.h"
#include "pages/ChainCommon.h"
#include "pages/ListPageParts.h"
#include "pages/PageHost.h"
#include "pages/PortfolioSetting.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScreenScale.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPeach = 11192063;
constexpr COLORREF kBlue = 16741749;
// Column widths at design scale; OnCreate scales each one with ScaleX.
constexpr int kDesignWidths[CKvPDAPortfolio::kColumns] = {30, 30, 30, 50, 50, 50};

// Any nonzero side is a sell ("S"); zero is a buy ("B").
CString SideText(int side) { return side ? L"S" : L"B"; }

// Rounds to two decimals before the thousands grouping, e.g. 1234.5 becomes "1234.50" and then
// goes to FormatThousands.
CString Money(double v) {
    CString t;
    t.Format(L"%.2lf", v);
    return listtext::FormatThousands(t);
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL CPortfolioList::OnTapAndHold(CPoint screenPt) {
    m_page->OnHold(screenPt);
    return TRUE;
}

void CPortfolioList::OnLButtonDblClk(UINT flags, CPoint pt) {
    CKVGrid::OnLButtonDblClk(flags, pt);
    int column = -1, row = -1;
    // Runs after the base handler; a tap outside every cell opens no editor.
    if (CellFromPoint(pt, column, row)) m_page->EditRow(row);
}

CKvPDAPortfolio::CKvPDAPortfolio() : m_rows(kRows) {}

// Saves before the subscriptions are dropped. The data is stopped only while connected, because
// UnsubscribeRow and StopData do nothing otherwise.
CKvPDAPortfolio::~CKvPDAPortfolio() {
    SavePortfolioSettings();
    if (IsAppConnected()) StopData();
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->DestroyWindow();
}

int CKvPDAPortfolio::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    m_grid = std::make_unique<CPortfolioList>(this, HostGridSize(GridSize::Medium));
    CRect c;
    GetClientRect(&c);
    // The grid leaves the bottom 50 scaled units to the totals band; std::max keeps the height at
    // zero or more when the page is shorter than the band.
    CRect r(0, 0, c.Width(), std::max(0, c.Height() - ScaleY(50)));
    if (!m_grid->Create(nullptr, L"Portfolio", WS_CHILD | WS_VISIBLE, r, this, 1, nullptr, -1)) return -1;
    m_grid->InsertColumns(0, kColumns, kBlack, kBlue, nullptr);
    m_grid->InsertRows(0, kRows, kBlack, kBlue, nullptr);
    // The price and profit columns of every row get the kPeach background.
    m_grid->SetCellBackColor(COL_PRICE, 0, COL_PROFIT, kRows - 1, kPeach);
    for (int c2 = 0; c2 < kColumns; ++c2) m_grid->SetColumnWidth(c2, ScaleX(kDesignWidths[c2]));
    SetColumnTitles();
    return 0;
}

void CKvPDAPortfolio::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    // The totals band keeps the bottom 50 units.
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->MoveWindow(0, 0, cx, std::max(0, cy - ScaleY(50)));
}

BOOL CKvPDAPortfolio::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    // Every id from ID_ADD_ROW through ID_BEST_FIT goes to RunCommand, as a menu choice does.
    if (id >= ID_ADD_ROW && id <= ID_BEST_FIT) return RunCommand(id), TRUE;
    return CKvPDAPage::OnCommand(wp, lp);
}

void CKvPDAPortfolio::SetColumnTitles() {
    if (!m_grid) return;
    m_grid->SetColumnTitle(COL_SYMBOL, ByLanguage(L"Symbol", L"代號", L"代号"));
    m_grid->SetColumnTitle(COL_SIDE, ByLanguage(L"Trade", L"買賣", L"买卖"));
    m_grid->SetColumnTitle(COL_OPEN, ByLanguage(L"Open", L"開", L"开"));
    m_grid->SetColumnTitle(COL_VOLUME, ByLanguage(L"Vol", L"量", L"量"));
    m_grid->SetColumnTitle(COL_PRICE, ByLanguage(L"Price", L"現價", L"现价"));
    m_grid->SetColumnTitle(COL_PROFIT, ByLanguage(L"Profit", L"盈虧", L"盈亏"));
}

void CKvPDAPortfolio::UpdateCommandBar() {
    SetColumnTitles();
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Profit

bool CKvPDAPortfolio::RowFigures(int row, double& volume, double& open, double& price) const {
    // A row has figures only when the price cell, the open price and the volume all hold text.
    // Otherwise it is left out of the profit and the totals.
    if (!m_grid || !ValidRow(row)) return false;
    const Position& p = m_rows[Row(row)];
    CString priceText = m_grid->GetCell(COL_PRICE, row)->GetText();
    if (priceText.IsEmpty() || p.open.IsEmpty() || p.volume.IsEmpty()) return false;
    // A price without a digit (a dash while nothing traded) is no price: as
    // 0 it would put the whole position's cost into the loss.
    if (!listtext::HasDigit(priceText)) return false;
    volume = listtext::ParseVolume(p.volume);
    open = ::ParseDecimal(p.open);
    price = ::ParseDecimal(priceText);
    return true;
}

CString CKvPDAPortfolio::FormatProfit(double profit) {
    // The size of the value picks the unit, and the sign stays: -2500 gives "-2.50K", 1234567
    // gives "1.23M", 12.3 gives "12.30", 5.5 gives "5.500" and 0.25 gives "0.2500".
    const double m = std::fabs(profit);
    CString t;
    if (m >= 1000000) t.Format(L"%.2lfM", profit / 1000000);
    else if (m >= 1000) t.Format(L"%.2lfK", profit / 1000);
    else if (m >= 10) t.Format(L"%.2lf", profit);
    else if (m >= 1) t.Format(L"%.3lf", profit);
    else t.Format(L"%.4lf", profit);
    return t;
}

void CKvPDAPortfolio::ComputeRowProfit(int row) {
    double volume = 0, open = 0, price = 0;
    if (!RowFigures(row, volume, open, price)) {
        // A row without figures shows no profit, so a stale one does not remain.
        if (m_grid && ValidRow(row)) m_grid->SetCellText(COL_PROFIT, row, COL_PROFIT, row, CString());
        return;
    }
    double diff = price - open;
    // A sell gains as the price falls. For example, 1000 bought at 10.0 and priced at 10.5 gives
    // 500 ("500.00"), and the same row sold gives -500.
    if (m_rows[Row(row)].side) diff = -diff;
    m_grid->SetCellText(COL_PROFIT, row, COL_PROFIT, row, FormatProfit(volume * diff));
}

void CKvPDAPortfolio::ComputeTotals() {
    // The totals are rebuilt from every row each time, never adjusted, so a move or a delete
    // cannot leave them stale.
    m_cost = m_value = m_profit = 0;
    for (int r = 0; r < kRows; ++r) {
        double volume = 0, open = 0, price = 0;
        if (!RowFigures(r, volume, open, price)) continue;
        double diff = price - open;
        if (m_rows[Row(r)].side) diff = -diff;
        // The cost is volume times open price whatever the side; only the profit changes sign for
        // a sell.
        m_cost += volume * open;
        m_value += volume * price;
        m_profit += volume * diff;
    }
    // The totals band is redrawn.
    CRect c;
    // It can run from LoadSettings or an update while the page has no window; then nothing is
    // invalidated.
    if (GetSafeHwnd()) {
        GetClientRect(&c);
        CRect band(0, c.bottom - ScaleY(50), c.right, c.bottom);
        InvalidateRect(&band, FALSE);
    }
}

// Always returns four texts, in the order OnDraw indexes them: profit, profit percentage, cost and
// value.
std::vector<CString> CKvPDAPortfolio::TotalsTexts() const {
    std::vector<CString> out;
    CString t;
    t.Format(L"%s:%s", ByLanguage(L"Profit", L"盈虧", L"盈亏").GetString(), Money(m_profit).GetString());
    out.push_back(t);
    // With no positive cost there is no percentage, and the text stays empty. Otherwise, a profit
    // of 500 on a cost of 10000 gives "5.00%".
    if (m_cost > 0) t.Format(L"%s:%.2lf%%", ByLanguage(L"Profit%", L"盈虧率", L"盈亏率").GetString(), m_profit / m_cost * 100);
    else t.Empty();
    out.push_back(t);
    t.Format(L"%s:%s", ByLanguage(L"Cost", L"成本", L"成本").GetString(), Money(m_cost).GetString());
    out.push_back(t);
    t.Format(L"%s:%s", ByLanguage(L"Value", L"市值", L"市值").GetString(), Money(m_value).GetString());
    out.push_back(t);
    return out;
}

void CKvPDAPortfolio::OnDraw(CDC* dc) {
    CRect c;
    GetClientRect(&c);
    const int b = c.bottom;
    CRect band(c.left, b - ScaleY(50), c.right, b);
    dc->FillSolidRect(&band, RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kBlack);
    std::vector<CString> t = TotalsTexts();
    CRect line1(c.left, b - ScaleY(50), c.right, b - ScaleY(35));
    dc->DrawText(t[0], &line1, DT_LEFT | DT_TOP | DT_SINGLELINE);
    if (!t[1].IsEmpty()) {
        CRect pct(c.left + c.Width() / 2, b - ScaleY(50), c.right, b - ScaleY(35));
        dc->DrawText(t[1], &pct, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    CRect line2(c.left, b - ScaleY(35), c.right, b - ScaleY(20));
    dc->DrawText(t[2], &line2, DT_LEFT | DT_TOP | DT_SINGLELINE);
    CRect line3(c.left, b - ScaleY(20), c.right, b);
    dc->DrawText(t[3], &line3, DT_LEFT | DT_TOP | DT_SINGLELINE);
}

// ---------------------------------------------------------------------------
// Data

void CKvPDAPortfolio::SubscribeRow(int row) {
    if (!ValidRow(row)) return;
    m_subs.Subscribe(row, m_rows[Row(row)].symbol);
}

void CKvPDAPortfolio::UnsubscribeRow(int row) {
    if (!ValidRow(row) || !IsAppConnected() || m_rows[Row(row)].symbol.IsEmpty()) return;
    // Undoes the watch OnSymbolReply makes: the last-trade field, for this row, at column 0.
    m_subs.Unwatch(m_rows[Row(row)].symbol, kLastTradeField, row, 0);
}

void CKvPDAPortfolio::StartData() {
    if (!IsAppConnected()) return;
    for (int r = 0; r < kRows; ++r) SubscribeRow(r);
}

void CKvPDAPortfolio::StopData() {
    if (!IsAppConnected()) return;
    // Pending requests are dropped first, so a late reply does not watch a row that is being
    // unwatched.
    m_subs.CancelPending();
    for (int r = 0; r < kRows; ++r) UnsubscribeRow(r);
}

// When the row's record arrives, the last-trade field is watched for that row. The result is 1
// only when the watch is made.
int CKvPDAPortfolio::OnSymbolReply(int row, int) {
    if (!ValidRow(row)) return 0;
    const CString& symbol = m_rows[Row(row)].symbol;
    if (!CRowSubscriber::AvailableRecord(symbol)) return 0;
    return m_subs.Watch(symbol, kLastTradeField, row, 0) ? 1 : 0;
}

int CKvPDAPortfolio::OnFieldUpdate(int row, int column, CString symbol, WORD, int, CString value) {
    // Only column 0 carries the watched price.
    if (column != 0 || !ValidRow(row) || !m_grid) return 0;
    const Position& p = m_rows[Row(row)];
    // The update must match the row's current symbol, so a price for a symbol that has since moved
    // rows or been replaced is ignored.
    if (p.symbol.IsEmpty() || !CRowSubscriber::SameSymbol(symbol, p.symbol)) return 0;
    m_grid->SetCellText(COL_PRICE, row, COL_PRICE, row, value);
    ComputeRowProfit(row);
    ComputeTotals();
    return 1;
}

// ---------------------------------------------------------------------------
// Rows

void CKvPDAPortfolio::ShowRow(int row) {
    if (!m_grid || !ValidRow(row)) return;
    const Position& p = m_rows[Row(row)];
    m_grid->SetCellText(COL_SYMBOL, row, COL_SYMBOL, row, p.symbol);
    // An empty row shows no side, although its side field holds 0.
    m_grid->SetCellText(COL_SIDE, row, COL_SIDE, row, p.symbol.IsEmpty() ? CString() : SideText(p.side));
    m_grid->SetCellText(COL_OPEN, row, COL_OPEN, row, p.open);
    m_grid->SetCellText(COL_VOLUME, row, COL_VOLUME, row, p.volume);
}

void CKvPDAPortfolio::InsertRow(int row) {
    // Refused when the last row holds a position, because the shift would push it off the page.
    if (!ValidRow(row) || !m_grid || !m_rows[kRows - 1].symbol.IsEmpty()) return;
    // The rows from the insert point down change index, so they are unwatched under their old rows
    // and subscribed again after the shift.
    for (int r = row; r < kRows; ++r) UnsubscribeRow(r);
    // The shift runs from the bottom up, so each row is copied before it is overwritten.
    for (int r = kRows - 1; r > row; --r) {
        m_rows[Row(r)] = m_rows[Row(r - 1)];
        // The price and profit go with their position.
        m_grid->SetCellText(COL_PRICE, r, COL_PRICE, r, m_grid->GetCell(COL_PRICE, r - 1)->GetText());
        m_grid->SetCellText(COL_PROFIT, r, COL_PROFIT, r, m_grid->GetCell(COL_PROFIT, r - 1)->GetText());
        ShowRow(r);
    }
    m_rows[Row(row)] = Position();
    m_grid->SetCellText(COL_PRICE, row, COL_PROFIT, row, CString());
    ShowRow(row);
    for (int r = row; r < kRows; ++r) SubscribeRow(r);
    ComputeTotals();
    Changed();
}

void CKvPDAPortfolio::DeleteRow(int row) {
    if (!ValidRow(row) || !m_grid) return;
    for (int r = row; r < kRows; ++r) UnsubscribeRow(r);
    // The shift runs upward; the last row is then cleared, because its position moved up one.
    for (int r = row; r + 1 < kRows; ++r) {
        m_rows[Row(r)] = m_rows[Row(r + 1)];
        m_grid->SetCellText(COL_PRICE, r, COL_PRICE, r, m_grid->GetCell(COL_PRICE, r + 1)->GetText());
        m_grid->SetCellText(COL_PROFIT, r, COL_PROFIT, r, m_grid->GetCell(COL_PROFIT, r + 1)->GetText());
        ShowRow(r);
    }
    m_rows[kRows - 1] = Position();
    m_grid->SetCellText(COL_PRICE, kRows - 1, COL_PROFIT, kRows - 1, CString());
    ShowRow(kRows - 1);
    for (int r = row; r < kRows; ++r) SubscribeRow(r);
    ComputeTotals();
    Changed();
}

void CKvPDAPortfolio::SetPosition(int row, const Position& p) {
    if (!ValidRow(row) || !m_grid) return;
    // The row is unwatched under its old symbol before the position is replaced.
    UnsubscribeRow(row);
    // The old and new symbols are compared before the kept position is overwritten.
    const bool newSymbol = !CRowSubscriber::SameSymbol(p.symbol, m_rows[Row(row)].symbol);
    Position& kept = m_rows[Row(row)];
    // No longer than the page file keeps them.
    kept.symbol = p.symbol.Left(CSettingsText::kBufferChars);
    kept.open = p.open.Left(CSettingsText::kBufferChars);
    kept.volume = p.volume.Left(CSettingsText::kBufferChars);
    // Any nonzero side from the dialog is stored as 1.
    kept.side = p.side ? 1 : 0;
    // A new symbol never shows the old one's price.
    if (newSymbol) m_grid->SetCellText(COL_PRICE, row, COL_PROFIT, row, CString());
    ShowRow(row);
    ComputeRowProfit(row);
    ComputeTotals();
    // Subscribing comes last, so the reply finds the new symbol in the row.
    SubscribeRow(row);
    Changed();
}

bool CKvPDAPortfolio::EditRow(int row) {
    if (!ValidRow(row)) return false;
    const Position& cur = m_rows[Row(row)];
    CPortfolioSetting dlg(this);
    dlg.m_strSymbol = cur.symbol;
    // An empty row opens as a buy.
    dlg.m_nSide = cur.symbol.IsEmpty() ? 0 : cur.side;
    dlg.m_strOpen = cur.open;
    dlg.m_strVolume = cur.volume;
    // A cancelled dialog changes nothing and returns false.
    if (dlg.DoModal() != IDOK) return false;
    Position p;
    p.symbol = dlg.m_strSymbol;
    p.side = dlg.m_nSide;
    p.open = dlg.m_strOpen;
    p.volume = dlg.m_strVolume;
    SetPosition(row, p);
    return true;
}

void CKvPDAPortfolio::OpenRowChart(int row) {
    if (!ValidRow(row) || m_rows[Row(row)].symbol.IsEmpty()) return;
    // Opens a chart for the row's symbol with no page name.
    if (PageHost* h = PageHost::Get()) h->OpenPage(PAGE_CHART, CString(), m_rows[Row(row)].symbol);
}

void CKvPDAPortfolio::OpenRowQuote(int row) {
    if (ValidRow(row)) CRowSubscriber::OpenQuotePage(m_rows[Row(row)].symbol);
}

void CKvPDAPortfolio::OnHold(CPoint screenPt) {
    CMenu menu;
    menu.CreatePopupMenu();
    const int language = HostLanguage();
    auto add = [&](UINT id, const wchar_t* e, const wchar_t* c) { menu.AppendMenu(MF_STRING, id, ByLang(language, e, c)); };
    add(ID_ADD_ROW, L"Add Row", L"增加一列");
    add(ID_DEL_ROW, L"Del Row", L"刪除一列");
    add(ID_OPEN_CHART, L"Open Chart", L"圖表");
    add(ID_QUOTE_PAGE, L"Quote Page", L"報價頁");
    add(ID_BEST_FIT, L"Best Fit", L"最佳化");
    // TPM_RETURNCMD returns the choice instead of posting it, and gives 0 when the menu is
    // dismissed.
    UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, screenPt.x, screenPt.y, this));
    if (id) RunCommand(id);
}

void CKvPDAPortfolio::RunCommand(UINT id) {
    if (!m_grid) return;
    if (id == ID_BEST_FIT) {
        // Toggles best fit; columns are refitted only when it turns on.
        m_grid->SetBestFit(m_grid->GetBestFit() ? 0 : 1);
        if (m_grid->GetBestFit()) m_grid->FitAllColumns();
        // The widths it fits are kept with the page.
        Changed();
        return;
    }
    int column = -1, row = -1;
    // The add, delete, chart and quote commands act on the grid's active cell.
    m_grid->GetActiveCell(column, row);
    // No row held: nothing to act on.
    if (!ValidRow(row)) return;
    switch (id) {
    case ID_ADD_ROW: InsertRow(row); break;
    case ID_DEL_ROW: DeleteRow(row); break;
    case ID_OPEN_CHART: OpenRowChart(row); break;
    case ID_QUOTE_PAGE: OpenRowQuote(row); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// The page file

CString CKvPDAPortfolio::FormatFile(const std::vector<Position>& rows, const std::vector<int>& widths) {
    CString out, line;
    out += L"[General]\n";
    for (int c = 0; c < kColumns; ++c) {
        // A width the caller did not supply is written as 50.
        line.Format(L"COL%d=%d\n", c, c < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(c)] : 50);
        out += line;
    }
    for (int r = 0; r < kRows; ++r) {
        line.Format(L"[REC%d]\n", r);
        out += line;
        if (r >= static_cast<int>(rows.size())) continue;
        const Position& p = rows[static_cast<std::size_t>(r)];
        // An empty row writes only its section header.
        if (p.symbol.IsEmpty()) continue;
        // For example, a bought "ABC" row writes "SYMBOL=ABC" and "BUYSELL=0".
        line.Format(L"SYMBOL=%s\nBUYSELL=%d\n", p.symbol.GetString(), p.side);
        out += line;
        if (!p.open.IsEmpty()) {
            line.Format(L"OPEN=%s\n", p.open.GetString());
            out += line;
            // A volume is written only with an open price, the same rule LoadSettings checks.
            if (!p.volume.IsEmpty()) {
                line.Format(L"VOL=%s\n", p.volume.GetString());
                out += line;
            }
        }
    }
    return out;
}

void CKvPDAPortfolio::Changed() {
    // Each change is written at once, not when the page closes.
    m_file.Changed();
    SavePortfolioSettings();
}

bool CKvPDAPortfolio::SavePortfolioSettings() {
    // Nothing is saved before LoadSettings has named the page, so an empty page cannot overwrite a
    // file it never read.
    if (!m_loaded || m_pageName.IsEmpty() || !m_grid) return false;
    CString path;
    if (!SafeDataPath(m_pageName + L".profit", path)) return false;
    // A width the user dragged is a change like a row's.
    if (m_grid->WidthDragged()) m_file.Changed();
    // m_file decides whether the file may be replaced; when it may not, nothing is written and
    // false is returned.
    if (!m_file.MayRewrite(path)) return false;
    std::vector<int> widths;
    for (int c = 0; c < kColumns; ++c) widths.push_back(m_grid->GetColumnWidth(c));
    return m_file.Write(path, FormatFile(m_rows, widths));
}

int CKvPDAPortfolio::LoadSettings(CString name) {
    if (!m_grid) return 0;
    m_pageName = name;
    // Set before the file is read, so a page whose file is missing or unreadable still saves
    // later.
    m_loaded = true;
    CString path;
    // A missing path or file still counts as loaded (1); the page starts empty.
    if (!SafeDataPath(name + L".profit", path)) return 1;
    CSettingsText file;
    if (!m_file.Read(path, file)) return 1;
    auto read = [&](const CString& section, const wchar_t* key, CString& out) { return file.Read(section, key, out); };
    CString v;
    std::vector<int> widths;
    for (int c = 0; c < kColumns; ++c) {
        CString key;
        key.Format(L"COL%d", c);
        int w = 50;
        // Any width the grid can hold, 0 (dragged to nothing) included.
        if (read(L"General", key, v) && !kvgrid::ParseColumnWidth(v.str(), w)) w = 50, m_file.Lost();
        m_grid->SetColumnWidth(c, w);
        widths.push_back(w);
    }
    for (int r = 0; r < kRows; ++r) {
        CString section;
        section.Format(L"REC%d", r);
        Position p;
        // The texts as a 250-character buffer takes them.
        if (read(section, L"SYMBOL", v)) p.symbol = v;
        const bool side = read(section, L"BUYSELL", v);
        // Any nonzero BUYSELL is a sell.
        if (side) p.side = WideToInt(v) ? 1 : 0;
        const bool open = read(section, L"OPEN", v);
        if (open) p.open = v;
        const bool volume = read(section, L"VOL", v);
        if (volume) p.volume = v;
        // The file keeps a row's side, open price and volume only beside a
        // symbol, and a volume only after an open price.
        if ((p.symbol.IsEmpty() && (side || open || volume)) || (p.open.IsEmpty() && volume)) file.MarkLost();
        m_rows[Row(r)] = p;
        ShowRow(r);
        // A BUYSELL read without a symbol still shows its side, which ShowRow would have left
        // blank.
        if (side) m_grid->SetCellText(COL_SIDE, r, COL_SIDE, r, SideText(p.side));
    }
    // The file is the page's own only when its bytes are exactly what the
    // page writes for what it read: anything else (a text cut, rows past its
    // 30, a comment, a value read otherwise, another encoding) would go with
    // the next rewrite, so the file is one to copy first.
    if (file.Lost()) m_file.Lost();
    // Records the text the page would write for what it read, for m_file to compare with later.
    m_file.Loaded(FormatFile(m_rows, widths));
    // The prices are not known yet, so the rows have no figures and the totals start at zero.
    ComputeTotals();
    return 1;
}
