/*
 * Runs a page that watches the last traded price of up to 30 typed symbols against a typed lower
 * and upper limit per row. The page keeps the symbol and limit texts in three parallel vectors of
 * kRows entries, mirrored into the grid cells. Those texts and the counter are saved whole to
 * "<name>.alert" after every change; the file is read again in LoadSettings. Price updates come
 * through m_rows into OnFieldUpdate. Each hit raises an alert through Fire: it queues sounds, adds
 * a line to the history list and sets the status text. OnPoll then plays the queued sounds one per
 * tick.
 */
#include "pages/AlertPage.h"

#include "platform/ui/Geometry.h"
#include "pages/ListPageParts.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScreenScale.h"

#include <algorithm>

namespace {

constexpr COLORREF kEditBack = RGB(145, 145, 255);
constexpr COLORREF kPriceBack = RGB(117, 117, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBand = RGB(0, 0, 255);
void Status(const CString& text) {
    if (PageHost* h = PageHost::Get()) h->SetStatusText(text);
}

}  // namespace

// ---------------------------------------------------------------------------

void CAlertList::OnEditEnd(int column, int row, const CString& text, EditEnd how) {
    // Escape drops what was typed, so the row's stored text and the cell stay as they were.
    if (how == EditEnd::Escape) return;
    m_page->OnTyped(column, row, text);
}

CKvPDAAlert::CKvPDAAlert()
    : m_symbols(kRows), m_lower(kRows), m_upper(kRows) {}

CKvPDAAlert::~CKvPDAAlert() {
    // Saving comes before StopData so the file is written while the vectors still hold the page's
    // rows.
    SaveAlertSettings();
    if (IsAppConnected()) StopData();
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->DestroyWindow();
}

// The controls are created with an empty rectangle and only placed by the Layout call at the end,
// which uses the client size the base class created.
int CKvPDAAlert::OnCreate(LPCREATESTRUCT cs) {
    if (CKvPDAPage::OnCreate(cs) == -1) return -1;
    CRect none(0, 0, 0, 0);
    m_plus.Create(L"+", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, ID_PLUS);
    m_minus.Create(L"-", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, ID_MINUS);
    m_grid = std::make_unique<CAlertList>(this, HostGridSize(GridSize::Medium));
    if (!m_grid->Create(nullptr, L"Alert", WS_CHILD | WS_VISIBLE, none, this, ID_GRID, nullptr, -1)) return -1;
    // The page file keeps a cell's text to this length.
    m_grid->GetEditBox()->LimitText(CSettingsText::kBufferChars);
    // Only the price column is plain text; symbol, lower and upper cells accept typing that ends
    // in OnEditEnd.
    const std::vector<int> kinds = {kGridCellEdit, kGridCellText, kGridCellEdit, kGridCellEdit};
    m_grid->InsertColumns(0, 4, kBlack, kEditBack, kinds);
    m_grid->InsertRows(0, kRows, kBlack, kEditBack, kinds);
    // The price column gets white text on its own darker background, while the odd and even row
    // colours below keep every other cell on the edit colour.
    m_grid->SetCellTextColor(COL_PRICE, 0, COL_PRICE, kRows - 1, kWhite);
    m_grid->SetCellBackColor(COL_PRICE, 0, COL_PRICE, kRows - 1, kPriceBack);
    m_grid->SetOddRowColor(kEditBack);
    m_grid->SetEvenRowColor(kEditBack);
    m_history.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER, none, this, ID_HISTORY);
    // The symbol column is narrower than a five-digit symbol: its texts are
    // narrowed to their room rather than cut to a digit and dots.
    m_history.SetExtendedStyle(LVS_EX_NARROWTOFIT);
    m_history.InsertColumn(0, L"Sym", LVCFMT_LEFT, ScaleX(25));
    m_history.InsertColumn(1, L"DESC", LVCFMT_LEFT, ScaleX(125));
    m_history.InsertColumn(2, L"TIME", LVCFMT_LEFT, ScaleX(70));
    SetTitles();
    CRect c;
    GetClientRect(&c);
    Layout(c.Width(), c.Height());
    return 0;
}

void CKvPDAAlert::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    Layout(cx, cy);
}

// In design units, a 20-high band runs across the top and the 100-high grid sits under it. The
// history list takes whatever height is left, held to 0 on a small page. The plus button fills the
// upper 10 units of the band at its right edge and the minus button the lower 10.
void CKvPDAAlert::Layout(int cx, int cy) {
    const int band = ScaleY(20), gridH = ScaleY(100);
    const int bw = ScaleX(20), bh = ScaleY(10);
    if (m_plus.GetSafeHwnd()) m_plus.MoveWindow(cx - bw, 0, bw, bh);
    if (m_minus.GetSafeHwnd()) m_minus.MoveWindow(cx - bw, bh, bw, band - bh);
    if (m_grid && m_grid->GetSafeHwnd()) {
        m_grid->MoveWindow(0, band, cx, gridH);
        // A quarter of the page's width each.
        for (int c = 0; c < 4; ++c) m_grid->SetColumnWidth(c, cx / 4);
    }
    if (m_history.GetSafeHwnd()) m_history.MoveWindow(0, band + gridH, cx, std::max(0, cy - band - gridH));
}

// A 20-unit square just left of the plus and minus buttons, which hold the last 20 units of the
// band.
CRect CKvPDAAlert::CounterRect() const {
    CRect c;
    GetClientRect(&c);
    return CRect(c.right - ScaleX(40), 0, c.right - ScaleX(20), ScaleY(20));
}

void CKvPDAAlert::OnDraw(CDC* dc) {
    CRect c;
    GetClientRect(&c);
    const int band = ScaleY(20);
    dc->FillSolidRect(0, 0, c.Width(), band, kBand);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kWhite);
    // The caption ends where the counter box begins, so its right-aligned text sits against the
    // box.
    CRect caption(0, 0, c.right - ScaleX(40), band);
    dc->DrawText(ByLanguage(L"Alert Counter", L"聲次數", L"声次数"), &caption, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    CRect counter = CounterRect();
    dc->FillSolidRect(&counter, kWhite);
    dc->SetTextColor(kBand);
    CString n;
    n.Format(L"%d", m_counter);
    dc->DrawText(n, &counter, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL CKvPDAAlert::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    // The comma operator runs the step and then returns TRUE, so a handled click never reaches the
    // base class.
    if (id == ID_PLUS && HIWORD(wp) == BN_CLICKED) return CounterUp(), TRUE;
    if (id == ID_MINUS && HIWORD(wp) == BN_CLICKED) return CounterDown(), TRUE;
    return CKvPDAPage::OnCommand(wp, lp);
}

void CKvPDAAlert::CounterUp() {
    // The counter stays within 0..kMaxCounter; a click at a bound changes nothing and writes
    // nothing.
    if (m_counter >= kMaxCounter) return;
    ++m_counter;
    // Changed writes the file at once, and only the counter box is repainted, without erasing.
    Changed();
    CRect r = CounterRect();
    InvalidateRect(&r, FALSE);
}

void CKvPDAAlert::CounterDown() {
    if (m_counter <= 0) return;
    --m_counter;
    Changed();
    CRect r = CounterRect();
    InvalidateRect(&r, FALSE);
}

void CKvPDAAlert::SetTitles() {
    if (m_grid) {
        m_grid->SetColumnTitle(COL_SYMBOL, ByLanguage(L"Symbol", L"代號", L"代号"));
        m_grid->SetColumnTitle(COL_PRICE, ByLanguage(L"L.Trade", L"成交價", L"成交价"));
        m_grid->SetColumnTitle(COL_LOWER, ByLanguage(L"Lower", L"下限", L"下限"));
        m_grid->SetColumnTitle(COL_UPPER, ByLanguage(L"Upper", L"上限", L"上限"));
    }
    if (m_history.GetSafeHwnd()) {
        const CString heads[3] = {ByLanguage(L"Sym", L"代碼", L"代码"), ByLanguage(L"DESC", L"訊息", L"讯息"),
                                  ByLanguage(L"TIME", L"時間", L"时间")};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMN col{};
            col.mask = LVCF_TEXT;
            col.pszText = const_cast<LPTSTR>(heads[i].GetString());
            m_history.SetColumn(i, &col);
        }
    }
}

void CKvPDAAlert::UpdateCommandBar() {
    // SetTitles is run again so grid and history titles take whatever ByLanguage returns now.
    SetTitles();
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// The settings file

int CKvPDAAlert::LoadSettings(CString name) {
    m_pageName = name;
    // Set before the path check, so SaveAlertSettings accepts this name from now on even if there
    // was no file to read.
    m_loaded = true;
    // The counter starts at 1 and only a Counter key in the file changes it.
    m_counter = 1;
    CString path;
    // Every return of this method is 1, whether or not a file was read.
    if (!SafeDataPath(name + L".alert", path)) return 1;
    // Nothing to read: a new page, or a file kept as it is until the user
    // changes the page.
    CSettingsText file;
    if (!m_file.Read(path, file)) return 1;
    auto read = [&](const wchar_t* section, const CString& key, CString& out) { return file.Read(section, key, out); };
    CString v;
    if (read(L"General", L"Counter", v)) {
        int n = WideToInt(v);
        // A counter outside 0..20 would play the sound without end.
        if (n < 0 || n > kMaxCounter) m_file.Lost();
        m_counter = std::clamp(n, 0, kMaxCounter);
    }
    for (int r = 0; r < kRows; ++r) {
        CString key;
        key.Format(L"ROW%d", r);
        std::size_t i = static_cast<std::size_t>(r);
        // The texts as the file holds them.
        if (read(L"SYMBOL", key, v)) m_symbols[i] = v;
        if (read(L"LOWER", key, v)) m_lower[i] = v;
        if (read(L"UPPER", key, v)) m_upper[i] = v;
        if (m_grid) {
            m_grid->SetCellText(COL_SYMBOL, r, COL_SYMBOL, r, m_symbols[i]);
            m_grid->SetCellText(COL_LOWER, r, COL_LOWER, r, m_lower[i]);
            m_grid->SetCellText(COL_UPPER, r, COL_UPPER, r, m_upper[i]);
        }
    }
    // The file is the page's own only when its bytes are exactly what the
    // page writes for what it read: anything else (a text cut, rows past its
    // 30, a comment, a value read otherwise, another encoding) would go with
    // the next rewrite, so the file is one to copy first.
    if (file.Lost()) m_file.Lost();
    // The guard is handed the text this page would write for the values just read.
    m_file.Loaded(FormatFile(m_counter, m_symbols, m_lower, m_upper));
    Invalidate(FALSE);
    // Subscriptions start only after the rows hold their loaded symbols.
    if (IsAppConnected()) StartData();
    return 1;
}

CString CKvPDAAlert::FormatFile(int counter, const std::vector<CString>& symbols, const std::vector<CString>& lower,
                                const std::vector<CString>& upper) {
    // E.g. counter 2 gives "[General]", "Counter=2", then [SYMBOL], [LOWER] and [UPPER] each with
    // ROW0= to ROW29=, one line each.
    CString out, line;
    out += L"[General]\n";
    line.Format(L"%s=%d\n", L"Counter", counter);
    out += line;
    auto section = [&](const wchar_t* name, const std::vector<CString>& values) {
        out += CString(L"[") + name + L"]\n";
        for (int r = 0; r < kRows; ++r) {
            // A vector shorter than kRows gives empty values for its missing rows, so each section
            // always has 30 lines.
            line.Format(L"ROW%d=%s\n", r, r < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(r)].GetString() : L"");
            out += line;
        }
    };
    section(L"SYMBOL", symbols);
    section(L"LOWER", lower);
    section(L"UPPER", upper);
    return out;
}

// Every edit marks the guard and rewrites the whole file immediately.
void CKvPDAAlert::Changed() {
    m_file.Changed();
    SaveAlertSettings();
}

bool CKvPDAAlert::SaveAlertSettings() {
    // False before LoadSettings has run or with no page name, when the path is refused, or when
    // the guard will not allow the rewrite.
    if (!m_loaded || m_pageName.IsEmpty()) return false;
    CString path;
    if (!SafeDataPath(m_pageName + L".alert", path)) return false;
    if (!m_file.MayRewrite(path)) return false;
    return m_file.Write(path, FormatFile(m_counter, m_symbols, m_lower, m_upper));
}

// ---------------------------------------------------------------------------
// Data

void CKvPDAAlert::SubscribeRow(int row) { m_rows.Subscribe(row, m_symbols[Row(row)]); }

void CKvPDAAlert::UnwatchRow(int row) {
    // Nothing to undo for an empty row or while the application is not connected.
    if (!IsAppConnected() || m_symbols[Row(row)].IsEmpty()) return;
    m_rows.Unwatch(m_symbols[Row(row)], kLastTradeField, row, kPriceTag);
}

void CKvPDAAlert::StartData() {
    if (!IsAppConnected()) return;
    for (int r = 0; r < kRows; ++r) SubscribeRow(r);
}

void CKvPDAAlert::StopData() {
    if (!IsAppConnected()) return;
    // Pending requests are cancelled before the watches go, and each watched row's price cell is
    // blanked.
    m_rows.CancelPending();
    for (int r = 0; r < kRows; ++r) {
        if (m_symbols[Row(r)].IsEmpty()) continue;
        UnwatchRow(r);
        if (m_grid) m_grid->SetCellText(COL_PRICE, r, COL_PRICE, r, CString());
    }
}

// Runs when a row's symbol request is answered. It watches the last-trade field under kPriceTag
// for the row's current symbol, and returns 1 only when that watch was set.
int CKvPDAAlert::OnSymbolReply(int row, int) {
    if (!ValidRow(row)) return 0;
    const CString& symbol = m_symbols[Row(row)];
    if (!CRowSubscriber::AvailableRecord(symbol)) return 0;
    return m_rows.Watch(symbol, kLastTradeField, row, kPriceTag) ? 1 : 0;
}

CString CKvPDAAlert::LowerText(const CString& value) {
    CString t;
    t.Format(L"%s(%s)", ByLanguage(L" Limit Low", L" 下限", L" 下限").GetString(), value.GetString());
    return t;
}

// E.g. value "12.345" has its dot at 2 and length 6, so 3 decimals: limit 12.3 gives
// "12.345=>12.300". A value with no dot, or a dot first, gives no decimals; more than 10 decimals
// are held to 10.
CString CKvPDAAlert::UpperText(const CString& value, double limit) {
    CString t;
    int dot = value.Find(L'.');
    if (dot <= 0) {
        t.Format(L"%s=>%.0lf", value.GetString(), limit);
    } else {
        int decimals = std::min(value.GetLength() - dot - 1, 10);
        t.Format(L"%s=>%.*lf", value.GetString(), decimals, limit);
    }
    return t;
}

void CKvPDAAlert::Fire(int row, bool low, const CString& value, double limit) {
    const CString& symbol = m_symbols[Row(row)];
    // The sounds go out one a tick, so a burst never holds up the program.
    m_soundsDue = std::min(m_soundsDue + m_counter, 2 * kMaxCounter);
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    CString when;
    when.Format(L"%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    CString desc = low ? LowerText(value) : UpperText(value, limit);
    if (m_history.GetSafeHwnd()) {
        // The newest alert goes at index 0, and the loop below drops the oldest lines past
        // kHistoryMax.
        m_history.InsertItem(0, symbol);
        m_history.SetItemText(0, 1, desc);
        m_history.SetItemText(0, 2, when);
        while (m_history.GetItemCount() > kHistoryMax) m_history.DeleteItem(m_history.GetItemCount() - 1);
    }
    Status(symbol + (low ? ByLanguage(L" Limit Low", L" 下限", L" 下限") : ByLanguage(L" Limit High", L" 上限", L" 上限")));
}

int CKvPDAAlert::OnFieldUpdate(int row, int column, CString symbol, WORD, int, CString value) {
    if (column != kPriceTag || !ValidRow(row)) return 0;
    std::size_t i = Row(row);
    // An update for a symbol other than the row's current one is ignored, e.g. one arriving after
    // the row was retyped.
    if (m_symbols[i].IsEmpty() || !CRowSubscriber::SameSymbol(symbol, m_symbols[i])) return 0;
    // The cell shows the value as received, even when the checks below find no price in it.
    if (m_grid) m_grid->SetCellText(COL_PRICE, row, COL_PRICE, row, value);
    CString v = value;
    v.Trim();
    // A price without a digit (a dash while nothing traded) is no price: as
    // 0 it would raise a false low alert on every such update.
    if (v.IsEmpty() || !listtext::HasDigit(v)) return 1;
    const double price = ::ParseDecimal(v);
    // Every update at or beyond a limit raises an alert; a limit that is
    // not a number reads as the number ParseDecimal makes of it.
    if (!m_lower[i].IsEmpty()) {
        const double lower = ::ParseDecimal(m_lower[i]);
        // E.g. lower "100" and price 99.5 fire a low alert with limit 100. When lower is at or
        // above upper, one update can fire both.
        if (price <= lower) Fire(row, true, v, lower);
    }
    if (!m_upper[i].IsEmpty()) {
        const double upper = ::ParseDecimal(m_upper[i]);
        if (price >= upper) Fire(row, false, v, upper);
    }
    return 1;
}

void CKvPDAAlert::OnPoll() {
    // Each call plays at most one queued sound and takes one off the queue.
    if (m_soundsDue <= 0) return;
    --m_soundsDue;
    if (PageHost* h = PageHost::Get()) h->PlayNamedSound(L"Msgbox");
}

void CKvPDAAlert::OnTyped(int column, int row, const CString& typed) {
    if (!ValidRow(row)) return;
    // No longer than the page file keeps it (the box takes no more).
    const CString text = typed.Left(CSettingsText::kBufferChars);
    std::size_t i = Row(row);
    if (column == COL_SYMBOL) {
        // As typed: the 10-character key is made when the row is subscribed.
        const CString& s = text;
        if (m_grid) m_grid->SetCellText(COL_SYMBOL, row, COL_SYMBOL, row, s);
        // Retyping the same symbol changes nothing: no resubscribe and no write.
        if (s == m_symbols[i]) return;
        // The old symbol is unwatched while m_symbols still holds it, before the new text replaces
        // it.
        UnwatchRow(row);
        if (m_grid) m_grid->SetCellText(COL_PRICE, row, COL_PRICE, row, CString());
        m_symbols[i] = s;
        if (CRowSubscriber::Key(s).IsEmpty()) {
            // A row whose symbol was deleted keeps no limits: they would
            // fire for the next symbol typed there.
            m_lower[i].Empty();
            m_upper[i].Empty();
            if (m_grid) m_grid->SetCellText(COL_LOWER, row, COL_UPPER, row, CString());
        }
        SubscribeRow(row);
        Changed();
        return;
    }
    if (column != COL_LOWER && column != COL_UPPER) return;
    CString& limit = column == COL_LOWER ? m_lower[i] : m_upper[i];
    // A limit typed in a row without a symbol is cleared from the cell and not kept.
    if (m_symbols[i].IsEmpty()) {
        if (m_grid) m_grid->SetCellText(column, row, column, row, CString());
        return;
    }
    // Kept as typed; the cell shows it trimmed.
    if (m_grid) m_grid->SetCellText(column, row, column, row, text);
    if (text == limit) return;
    limit = text;
    Changed();
}
