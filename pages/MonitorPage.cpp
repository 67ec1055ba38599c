#include "pages/MonitorPage.h"

#include "pages/ChainCommon.h"
#include "pages/ListPageParts.h"
#include "pages/PageHost.h"
#include "pages/SelectUnifyDlg.h"
#include "pages/SettingsText.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/TextHelpers.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ScreenScale.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>

namespace {

constexpr UINT kGridId = 1;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kSymbolBack = RGB(192, 192, 192);
constexpr COLORREF kUpColor = RGB(0, 100, 0);
constexpr COLORREF kDownColor = RGB(255, 0, 0);
constexpr int kDefaultFields[] = {142, 133, 140, 129, 130, 144, 145, 154, 153, 147, 148};

int ColumnWidth70() { return ScaleX(70); }

CString SymbolTitle() {
    switch (HostLanguage()) {
    case 0: return L"代號";
    case 2: return L"代号";
    default: return L"Symbol";
    }
}

// A whole number in a page-file value; false for anything else.
bool ReadNumber(std::wstring_view v, long long& out) {
    while (!v.empty() && (v.front() == L' ' || v.front() == L'\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == L' ' || v.back() == L'\t')) v.remove_suffix(1);
    bool neg = false;
    if (!v.empty() && (v.front() == L'-' || v.front() == L'+')) {
        neg = v.front() == L'-';
        v.remove_prefix(1);
    }
    if (v.empty() || v.size() > 12) return false;
    long long n = 0;
    for (wchar_t c : v) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + (c - L'0');
    }
    out = neg ? -n : n;
    return true;
}

// -1 an unchosen column; below 128 a column that shows nothing (no such
// field is watched); 128..255 derived fields; 256 and up file fields.
bool ValidField(long long f) { return f >= -1 && f <= 99999; }

// The leading whole number of a value as a 32-bit colour: blanks, a sign
// and digits, anything after them ignored, no digit 0. Up to 4294967295 (how
// "%lu" writes every bit set) it is kept, beyond either end of 32 bits it
// stops there.
std::uint32_t LeadingNumber32(std::wstring_view v) {
    std::size_t i = 0;
    while (i < v.size() && (v[i] == L' ' || (v[i] >= L'\t' && v[i] <= L'\r'))) ++i;
    bool neg = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) neg = v[i++] == L'-';
    long long n = 0;
    for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) n = std::min(n * 10 + (v[i] - L'0'), 0xFFFFFFFFLL);
    if (neg) n = std::max(-n, -2147483648LL);
    return static_cast<std::uint32_t>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// The grid

void CMonitorList::OnEditEnd(int column, int row, const CString& text, EditEnd how) {
    // Escape keeps what the cell had; every other end (Enter, a tap on
    // another cell, the focus going elsewhere) takes the typed text.
    if (how == EditEnd::Escape || column != 0) return;
    m_page->OnSymbolTyped(row, text, how == EditEnd::Enter);
}

int CMonitorList::OnHeaderItemClick(NMHEADER* nm) {
    m_page->OnTitleTap(HeaderItemToColumn(nm->iItem));
    return 1;
}

BOOL CMonitorList::OnTapAndHold(CPoint screenPt) {
    m_page->OnHold(screenPt);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Life

CKvPDAMonitorPage::CKvPDAMonitorPage()
    : m_symbols(kMaxRows), m_chineseNames(kMaxRows), m_englishNames(kMaxRows) {}

CKvPDAMonitorPage::~CKvPDAMonitorPage() {
    SaveMonitorSettings();
    if (IsAppConnected()) StopData();
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->DestroyWindow();
}

int CKvPDAMonitorPage::OnCreate(LPCREATESTRUCT cs) { return CKvPDAPage::OnCreate(cs); }

void CKvPDAMonitorPage::OnSize(UINT type, int cx, int cy) {
    CKvPDAPage::OnSize(type, cx, cy);
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->MoveWindow(0, 0, cx, cy);
}

void CKvPDAMonitorPage::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (m_grid && (ch == VK_UP || ch == VK_DOWN || ch == VK_LEFT || ch == VK_RIGHT)) {
        m_grid->HandleArrowKey(ch);
        return;
    }
    CKvPDAPage::OnKeyDown(ch, repeat, flags);
}

BOOL CKvPDAMonitorPage::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    if (id == ID_CHANGE_COLUMN) {
        ChangeColumns();
        return TRUE;
    }
    if ((id >= ID_ADD_ROW && id <= ID_BEST_FIT)) {
        RunCommand(id);
        return TRUE;
    }
    return CKvPDAPage::OnCommand(wp, lp);
}

bool CKvPDAMonitorPage::IsIndex() const { return m_pageName.CompareNoCase(L"Index") == 0; }
bool CKvPDAMonitorPage::IsForex() const { return m_pageName.CompareNoCase(L"Forex") == 0; }

const CString& CKvPDAMonitorPage::GetSymbol(int row) const {
    static const CString empty;
    return row >= 0 && row < kMaxRows ? m_symbols[static_cast<std::size_t>(row)] : empty;
}

// ---------------------------------------------------------------------------
// The page file

int CKvPDAMonitorPage::LoadMonitorSettings(const CString& name, int editable) {
    m_pageName = name;
    m_fixedList = IsIndex() || IsForex();
    m_rowCount = IsIndex() ? 15 : IsForex() ? 14 : kMaxRows;
    m_editable = editable && !m_fixedList ? 1 : 0;
    for (int r = 0; r < kMaxRows; ++r) {
        m_symbols[static_cast<std::size_t>(r)].Empty();
        m_chineseNames[static_cast<std::size_t>(r)].Empty();
        m_englishNames[static_cast<std::size_t>(r)].Empty();
    }
    m_fields.clear();
    m_widthByField.clear();

    CString path;
    if (!SafeDataPath(name + L".mon", path)) return 0;
    std::string bytes;
    if (!FileExists(path)) {
        m_file.Took(path, FileRead::Missing, bytes);
        // A new page: the default columns, best fit on, every row free.
        m_fields.assign(std::begin(kDefaultFields), std::end(kDefaultFields));
        m_bestFit = 1;
        m_back = RGB(255, 255, 128);
        m_loaded = true;
        RebuildGrid();
        return 1;
    }
    const FileRead read = ReadFileBytesChecked(path, bytes, kSettingsFileBytes);
    m_file.Took(path, read, bytes);
    if (read != FileRead::Ok ||
        (bytes.find('\0') != std::string::npos && !(bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')))
        return 0;
    CString text = DecodeTextBytes(bytes);
    if (text.Find(L'\0') >= 0) return 0;
    CSettingsText held;
    held.Assign(bytes, text);
    if (held.Lost()) m_file.Lost();  // bytes that are not text would come back as U+FFFD
    std::wstring_view all(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    auto value = [&](const wchar_t* section, const CString& key, std::wstring_view& out) {
        return FindIniValue(all, section, std::wstring_view(key.GetString(), static_cast<std::size_t>(key.GetLength())), out);
    };
    std::wstring_view v;
    long long n = 0;
    int columns = -1;
    if (value(L"General", L"ColNumber", v)) {
        if (ReadNumber(v, n) && n >= 0 && n <= kMaxColumns) columns = static_cast<int>(n);
        else if (ReadNumber(v, n) && n > kMaxColumns) columns = kMaxColumns, m_file.Lost();
        else m_file.Lost();
    }
    // Any 32-bit value, as the file writes it back ("%lu"); -1 (every bit
    // set) when the file has none.
    m_back = 0xFFFFFFFFu;
    if (value(L"General", L"BkColor", v)) m_back = static_cast<COLORREF>(LeadingNumber32(v));
    m_bestFit = 1;
    if (value(L"General", L"IsBestFit", v) && ReadNumber(v, n)) m_bestFit = n ? 1 : 0;

    // The file's texts as a 250-character buffer takes them (one cut makes
    // the file damaged): the 10-character key is made only when a row is
    // subscribed.
    for (int r = 0; r < m_rowCount; ++r) {
        CString key;
        key.Format(L"ROW%d", r);
        const std::size_t i = static_cast<std::size_t>(r);
        held.Read(L"Symbol", key, m_symbols[i]);
        if (m_fixedList) held.Read(L"CNAME", key, m_chineseNames[i]);
        if (IsForex()) held.Read(L"ENAME", key, m_englishNames[i]);
    }
    if (held.Lost()) m_file.Lost();
    // Rows beyond the page's count, and names of a row without a symbol,
    // are left out (and noted, so that the file is not cut short without a
    // copy).
    if (!held.KeysKept(L"Symbol", L"ROW", m_rowCount) || !held.KeysKept(L"CNAME", L"ROW", m_fixedList ? m_rowCount : 0) ||
        !held.KeysKept(L"ENAME", L"ROW", IsForex() ? m_rowCount : 0))
        m_file.Lost();
    for (int r = 0; r < m_rowCount; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        if (m_symbols[i].IsEmpty() && (!m_chineseNames[i].IsEmpty() || !m_englishNames[i].IsEmpty())) m_file.Lost();
    }
    // Widths: any the grid can hold, 0 (dragged to nothing) included.
    int symbolWidth = 30;
    if (value(L"UnifyType", L"SYMBOL", v) && !kvgrid::ParseColumnWidth(v, symbolWidth)) symbolWidth = 30, m_file.Lost();
    m_widthByField[0] = symbolWidth;
    // Every entry with a comma is a column, a field shown twice included.
    std::vector<int> widths;
    for (int i = 0; i < columns; ++i) {
        CString key;
        key.Format(L"UNIFY%d", i);
        if (!value(L"UnifyType", key, v)) continue;
        std::size_t comma = v.find(L',');
        if (comma == std::wstring_view::npos) {  // an entry without a comma is skipped, and not written again
            m_file.Lost();
            continue;
        }
        // The field number is whatever its text reads as ("abc" is 0); a
        // number no store knows gives a column that stays empty.
        const int f = WideToInt(CString(v.substr(0, comma)));
        int w = 0;
        if (!kvgrid::ParseColumnWidth(v.substr(comma + 1), w)) w = ColumnWidth70(), m_file.Lost();
        m_fields.push_back(f);
        widths.push_back(w);
        if (f > 0) m_widthByField[f] = w;
    }
    if (!held.KeysKept(L"UnifyType", L"UNIFY", std::max(columns, 0))) m_file.Lost();  // entries past ColNumber
    // The file is the page's own only when its bytes are exactly what the
    // page writes for what it read, widths as read included: anything else
    // (a comment, a key it does not know, a section given twice, a value
    // read otherwise such as "IsBestFit=off" or "BkColor=0x00FF00") would go
    // with the next rewrite, so the file is one to copy first.
    m_file.Loaded(FormatFile(name, m_symbols, m_chineseNames, m_englishNames, m_fields, widths, symbolWidth, m_back,
                             m_bestFit, m_rowCount));
    m_loaded = true;
    RebuildGrid();
    if (!m_bestFit && m_grid) {
        m_grid->SetColumnWidth(0, symbolWidth);
        for (std::size_t i = 0; i < widths.size(); ++i) m_grid->SetColumnWidth(static_cast<int>(i) + 1, widths[i]);
    }
    return 1;
}

CString CKvPDAMonitorPage::FormatFile(const CString& name, const std::vector<CString>& symbols,
                                      const std::vector<CString>& chineseNames, const std::vector<CString>& englishNames,
                                      const std::vector<int>& fields, const std::vector<int>& widths, int symbolWidth,
                                      COLORREF back, int bestFit, int rowCount) {
    CString out, line;
    bool fixed = name.CompareNoCase(L"Index") == 0 || name.CompareNoCase(L"Forex") == 0;
    bool forex = name.CompareNoCase(L"Forex") == 0;
    out += L"[General]\n";
    line.Format(L"%s=%d\n", L"ColNumber", static_cast<int>(fields.size()));
    out += line;
    line.Format(L"%s=%lu\n", L"BkColor", static_cast<unsigned long>(back));
    out += line;
    line.Format(L"%s=%lu\n", L"IsBestFit", static_cast<unsigned long>(bestFit));
    out += line;
    auto rows = [&](const wchar_t* section, const std::vector<CString>& values) {
        out += CString(L"[") + section + L"]\n";
        for (int r = 0; r < rowCount && r < static_cast<int>(symbols.size()); ++r) {
            if (symbols[static_cast<std::size_t>(r)].IsEmpty()) continue;
            line.Format(L"ROW%d=%s\n", r, values[static_cast<std::size_t>(r)].GetString());
            out += line;
        }
    };
    rows(L"Symbol", symbols);
    out += L"[UnifyType]\n";
    line.Format(L"SYMBOL=%d\n", symbolWidth);
    out += line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line.Format(L"UNIFY%d=%d,%d\n", static_cast<int>(i), fields[i], i < widths.size() ? widths[i] : 0);
        out += line;
    }
    if (fixed) rows(L"CNAME", chineseNames);
    if (forex) rows(L"ENAME", englishNames);
    return out;
}

bool CKvPDAMonitorPage::SaveMonitorSettings() {
    if (!m_loaded || m_pageName.IsEmpty()) return false;
    CString path;
    if (!SafeDataPath(m_pageName + L".mon", path)) return false;
    // A file that held entries this page could not take is kept as it was
    // until the user changes the page, and then only once a copy of it
    // stands beside.
    NoteWidthDrag();
    if (!m_file.MayRewrite(path)) return false;
    // Without a grid each column keeps the width remembered for its field.
    auto remembered = [this](int field, int fallback) {
        auto w = m_widthByField.find(field);
        return w != m_widthByField.end() ? w->second : fallback;
    };
    std::vector<int> widths;
    int symbolWidth = m_grid ? m_grid->GetColumnWidth(0) : remembered(0, 30);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        widths.push_back(m_grid ? m_grid->GetColumnWidth(static_cast<int>(i) + 1)
                                : m_fields[i] > 0 ? remembered(m_fields[i], ColumnWidth70()) : ColumnWidth70());
    CString text = FormatFile(m_pageName, m_symbols, m_chineseNames, m_englishNames, m_fields, widths, symbolWidth,
                              m_back, m_bestFit, m_rowCount);
    return m_file.Write(path, text);
}

// ---------------------------------------------------------------------------
// The grid

CString CKvPDAMonitorPage::RowLabel(int row) const {
    std::size_t r = static_cast<std::size_t>(row);
    int l = HostLanguage();
    if (m_fixedList && l != 1 && !m_chineseNames[r].IsEmpty())
        return l == 2 ? ::ConvertBig5ToGb(m_chineseNames[r]) : m_chineseNames[r];
    if (IsForex() && l == 1 && !m_englishNames[r].IsEmpty()) return m_englishNames[r];
    return m_symbols[r];
}

void CKvPDAMonitorPage::SetRowSymbolText(int row) {
    if (!m_grid) return;
    // Best fit waits while the symbol goes in, so the column does not jump
    // under the user's stylus.
    int fit = m_grid->GetBestFit();
    if (fit) m_grid->SetBestFit(0);
    m_grid->SetCellText(0, row, 0, row, RowLabel(row));
    if (fit) m_grid->SetBestFit(1);
}

void CKvPDAMonitorPage::WriteColumnZero() {
    if (!m_grid) return;
    for (int r = 0; r < m_rowCount; ++r) m_grid->SetCellText(0, r, 0, r, RowLabel(r));
}

void CKvPDAMonitorPage::RememberWidths() {
    if (!m_grid) return;
    m_widthByField[0] = m_grid->GetColumnWidth(0);
    // Columns and fields still agree here (the grid is rebuilt after).
    for (int c = 1; c < m_grid->GetColumnCount(); ++c) {
        int f = c - 1 < static_cast<int>(m_fields.size()) ? m_fields[static_cast<std::size_t>(c - 1)] : -1;
        if (f > 0) m_widthByField[f] = m_grid->GetColumnWidth(c);
    }
}

void CKvPDAMonitorPage::NoteWidthDrag() {
    // A width the user dragged is a change like a row's.
    if (m_grid && m_grid->WidthDragged()) m_file.Changed();
}

void CKvPDAMonitorPage::RebuildGrid() {
    if (!GetSafeHwnd()) return;
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->DestroyWindow();
    m_grid = std::make_unique<CMonitorList>(this, HostGridSize(GridSize::Medium));
    CRect r;
    GetClientRect(&r);
    if (!m_grid->Create(nullptr, L"Monitor", WS_CHILD | WS_VISIBLE, r, this, kGridId, nullptr, 0)) {
        m_grid.reset();
        return;
    }
    // The page file keeps a symbol to this length.
    m_grid->GetEditBox()->LimitText(CSettingsText::kBufferChars);
    const int columns = 1 + static_cast<int>(m_fields.size());
    std::vector<int> kinds(static_cast<std::size_t>(columns), kGridCellText);
    kinds[0] = m_editable ? kGridCellEdit : kGridCellText;
    m_grid->InsertColumns(0, columns, kBlack, m_back, kinds);
    m_grid->InsertRows(0, m_rowCount, kBlack, m_back, kinds);
    m_grid->SetOddRowColor(m_back);
    m_grid->SetEvenRowColor(m_back);
    m_grid->SetColumnWidth(0, ColumnWidth70());
    m_grid->SetColumnTitle(0, SymbolTitle());
    for (int c = 1; c < columns; ++c) {
        int f = m_fields[static_cast<std::size_t>(c - 1)];
        m_grid->SetColumnTitle(c, f >= 0 ? CListFieldNames::Name(f) : CString());
    }
    if (!m_bestFit) {
        auto w0 = m_widthByField.find(0);
        m_grid->SetColumnWidth(0, w0 != m_widthByField.end() ? w0->second : 30);
        for (int c = 1; c < columns; ++c) {
            // Key 0 is the symbol column's: a column of field 0 or below
            // remembers no width of its own.
            const int f = m_fields[static_cast<std::size_t>(c - 1)];
            auto w = f > 0 ? m_widthByField.find(f) : m_widthByField.end();
            m_grid->SetColumnWidth(c, w != m_widthByField.end() ? w->second : ColumnWidth70());
        }
    }
    WriteColumnZero();
    m_grid->SetCellBackColor(0, 0, 0, m_rowCount - 1, kSymbolBack);
    // Written before the flag goes on: offline the widths stay as set; a
    // connected page fits every column at once.
    m_grid->SetBestFit(m_bestFit);
    if (m_bVisible) m_grid->SetFocus();
}

// ---------------------------------------------------------------------------
// Data

void CKvPDAMonitorPage::SubscribeRow(int row) {
    if (!ValidRow(row)) return;
    m_rows.Subscribe(row, m_symbols[static_cast<std::size_t>(row)]);
}

void CKvPDAMonitorPage::UnwatchRow(int row) {
    if (!ValidRow(row) || !IsAppConnected()) return;
    const CString& s = m_symbols[static_cast<std::size_t>(row)];
    if (s.IsEmpty() || !CRowSubscriber::Lookup(s)) return;
    m_rows.Unwatch(s, kPriceChangeField, row, kPriceChangeTag);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] >= 0) m_rows.Unwatch(s, m_fields[i], row, static_cast<int>(i));
}

void CKvPDAMonitorPage::ClearRowData(int row) {
    if (!m_grid || !ValidRow(row) || m_grid->GetColumnCount() < 2) return;
    m_grid->SetCellText(1, row, m_grid->GetColumnCount() - 1, row, CString());
    m_grid->SetCellTextColor(1, row, m_grid->GetColumnCount() - 1, row, kBlack);
}

int CKvPDAMonitorPage::OnSymbolReply(int row, int) {
    if (!ValidRow(row)) return 0;
    const CString& symbol = m_symbols[static_cast<std::size_t>(row)];
    CSecurity* record = CRowSubscriber::AvailableRecord(symbol);
    if (!record) return 0;
    CString key = CRowSubscriber::Key(symbol);
    std::vector<int> offered = CRowSubscriber::OfferedDerived(key, *record);
    if (std::find(offered.begin(), offered.end(), kPriceChangeField) != offered.end())
        m_rows.Watch(symbol, kPriceChangeField, row, kPriceChangeTag);
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] >= 0) m_rows.Watch(symbol, m_fields[i], row, static_cast<int>(i));
    return 1;
}

int CKvPDAMonitorPage::OnFieldUpdate(int row, int column, CString symbol, WORD field, int, CString value) {
    if (!ValidRow(row) || !m_grid) return 0;
    // A value of a symbol the row no longer shows is dropped.
    if (!CRowSubscriber::SameSymbol(symbol, m_symbols[static_cast<std::size_t>(row)])) return 0;
    const int last = m_grid->GetColumnCount() - 1;
    if (column == kPriceChangeTag) {
        if (last < 1) return 0;
        int plus = value.Find(L'+');
        if (plus >= 0 && ::ParseDecimal(value.Mid(plus + 1)) > 0) {
            m_grid->SetCellTextColor(1, row, last, row, kUpColor);
        } else if (value.Find(L'-') >= 0) {
            m_grid->SetCellTextColor(1, row, last, row, kDownColor);
        }
        return 1;
    }
    if (column < 0 || column >= static_cast<int>(m_fields.size()) || column + 1 > last) return 0;
    // Built in a buffer the page keeps, so a value costs no allocation.
    CString& text = m_text;
    if (IsIndex()) {
        text.str().assign(value.GetString(), static_cast<std::size_t>(value.GetLength()));
        text.Trim();
    } else {
        listtext::GroupDigits(value, text);
    }
    if (HostLanguage() == 2 &&
        (field == kSymbolNameField || m_fields[static_cast<std::size_t>(column)] == kSymbolNameField))
        text = ::ConvertBig5ToGb(text);
    m_grid->SetCellText(column + 1, row, column + 1, row, text);
    return 1;
}

void CKvPDAMonitorPage::StartData() {
    if (!IsAppConnected()) return;
    for (int r = 0; r < m_rowCount; ++r) SubscribeRow(r);
}

void CKvPDAMonitorPage::StopData() { StopRows(true); }

void CKvPDAMonitorPage::StopRows(bool purge) {
    if (!IsAppConnected()) return;
    m_rows.CancelPending();
    for (int r = 0; r < m_rowCount; ++r) UnwatchRow(r);
    PageHost* h = PageHost::Get();
    if (CRealTimeStore* rt = h ? h->GetRealTimeStore() : nullptr; rt && purge) rt->Purge(300);
}

void CKvPDAMonitorPage::ReleaseData() {
    StopData();
    for (int r = 0; r < m_rowCount; ++r) ClearRowData(r);
}

void CKvPDAMonitorPage::ShowPage() {
    StandardShowPage();
    if (m_grid && m_grid->GetSafeHwnd()) m_grid->SetFocus();
}

void CKvPDAMonitorPage::UpdateCommandBar() {
    bool visible = m_bVisible && IsAppConnected();
    // Asked for again at once: the values the stores hold are kept.
    if (visible) StopRows(false);
    if (m_grid) {
        m_grid->SetColumnTitle(0, SymbolTitle());
        if (m_fixedList) {
            WriteColumnZero();
            m_grid->FitColumn(0);
        }
        for (std::size_t i = 0; i < m_fields.size(); ++i)
            m_grid->SetColumnTitle(static_cast<int>(i) + 1,
                                   m_fields[i] >= 0 ? CListFieldNames::Name(m_fields[i]) : CString());
    }
    if (visible) StartData();
}

void CKvPDAMonitorPage::SetSymbol(CString symbol) {
    CString s = CRowSubscriber::Clean(symbol.Left(10));
    if (s.IsEmpty()) return;
    for (int r = 0; r < m_rowCount; ++r) {
        if (!m_symbols[static_cast<std::size_t>(r)].IsEmpty()) continue;
        m_symbols[static_cast<std::size_t>(r)] = s;
        SetRowSymbolText(r);
        m_file.Changed();
        SaveMonitorSettings();
        return;
    }
}

// ---------------------------------------------------------------------------
// Typing and commands

void CKvPDAMonitorPage::OnSymbolTyped(int row, const CString& text, bool enter) {
    if (!ValidRow(row) || !m_editable) return;
    // Upper case, otherwise as typed (no longer than the page file keeps
    // it): the 10-character key is made only when the row is subscribed.
    CString s = text.Left(CSettingsText::kBufferChars);
    s.MakeUpper();
    std::size_t r = static_cast<std::size_t>(row);
    bool same = s == m_symbols[r];
    if (!same) {
        UnwatchRow(row);
        m_symbols[r] = s;
        ClearRowData(row);
        m_file.Changed();
    }
    SetRowSymbolText(row);
    if (!same) {
        SubscribeRow(row);
        SaveMonitorSettings();
    }
    if (enter && row + 1 < m_rowCount && m_grid) m_grid->SetActiveCell(0, row + 1);
}

void CKvPDAMonitorPage::OnHold(CPoint screenPt) {
    CMenu menu;
    menu.CreatePopupMenu();
    auto add = [&](UINT id, const wchar_t* e, const wchar_t* c, bool show, bool check = false) {
        if (show) menu.AppendMenu(MF_STRING | (check ? MF_CHECKED : 0), id, ByLang(HostLanguage(), e, c));
    };
    bool ed = m_editable != 0;
    add(ID_ADD_ROW, L"Add Row", L"增加一行", ed);
    add(ID_DEL_ROW, L"Del Row", L"刪除一行", ed);
    add(ID_OPEN_CHART, L"Open Chart", L"圖表", true);
    add(ID_QUOTE_PAGE, L"Quote Page", L"報價頁", true);
    add(ID_ADD_COLUMN, L"Add Column", L"增加一欄", ed);
    add(ID_DEL_COLUMN, L"Del Column", L"刪除一欄", ed);
    add(ID_CHANGE_COLUMN, L"Change Column", L"更改欄順序", ed);
    add(ID_BEST_FIT, L"Best Fit", L"最佳化", true, m_bestFit != 0);
    UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTALIGN | TPM_RETURNCMD, screenPt.x, screenPt.y, this));
    if (id == ID_CHANGE_COLUMN) ChangeColumns();
    else if (id) RunCommand(id);
}

void CKvPDAMonitorPage::RunCommand(UINT id) {
    if (!m_grid) return;
    int column = -1, row = -1;
    m_grid->GetActiveCell(column, row);
    PageHost* host = PageHost::Get();
    switch (id) {
    case ID_BEST_FIT:
        m_bestFit = m_bestFit ? 0 : 1;
        // On, connected and with rows: every column is fitted at once.
        m_grid->SetBestFit(m_bestFit);
        m_file.Changed();
        return;
    case ID_CHANGE_COLUMN: ChangeColumns(); return;
    default: break;
    }
    // Every other command acts on the active cell: none, none done.
    if (!ValidRow(row)) return;
    std::size_t r = static_cast<std::size_t>(row);
    switch (id) {
    case ID_OPEN_CHART:
        if (!m_symbols[r].IsEmpty() && host) host->OpenPage(PAGE_CHART, CString(), m_symbols[r]);
        return;
    case ID_QUOTE_PAGE: CRowSubscriber::OpenQuotePage(m_symbols[r]); return;
    default: break;
    }
    if (!m_editable) return;
    // Rows never move under an open box: it ends at its own row first, so
    // its text stays with its symbol instead of landing on the row that
    // moves into its place. Not as Enter, which would make the next row the
    // active one.
    if ((id == ID_ADD_ROW || id == ID_DEL_ROW) && m_grid->IsEditing()) m_grid->FinishEdit(CKVGrid::EditEnd::Tap);
    switch (id) {
    case ID_ADD_ROW: {
        if (!m_symbols[static_cast<std::size_t>(m_rowCount - 1)].IsEmpty()) return;
        for (int k = row; k < m_rowCount; ++k) UnwatchRow(k);
        for (int k = m_rowCount - 1; k > row; --k) m_symbols[static_cast<std::size_t>(k)] = m_symbols[static_cast<std::size_t>(k - 1)];
        m_symbols[r].Empty();
        for (int k = row; k < m_rowCount; ++k) {
            SetRowSymbolText(k);
            ClearRowData(k);
            SubscribeRow(k);
        }
        m_grid->SetBestFit(m_bestFit);
        m_file.Changed();
        return;
    }
    case ID_DEL_ROW:
        for (int k = row; k < m_rowCount; ++k) UnwatchRow(k);
        for (int k = row; k + 1 < m_rowCount; ++k) m_symbols[static_cast<std::size_t>(k)] = m_symbols[static_cast<std::size_t>(k + 1)];
        m_symbols[static_cast<std::size_t>(m_rowCount - 1)].Empty();
        for (int k = row; k < m_rowCount; ++k) {
            SetRowSymbolText(k);
            ClearRowData(k);
            SubscribeRow(k);
        }
        m_file.Changed();
        return;
    case ID_ADD_COLUMN: {
        if (column < 1 || static_cast<int>(m_fields.size()) >= kMaxColumns) return;
        StopRows(false);
        const int at = std::min(column, static_cast<int>(m_fields.size()) + 1);
        m_fields.insert(m_fields.begin() + (at - 1), -1);
        const int kind = kGridCellText;
        m_grid->InsertColumns(at, 1, kBlack, m_back, &kind);
        m_grid->SetColumnWidth(at, ColumnWidth70());
        m_file.Changed();
        StartData();
        return;
    }
    case ID_DEL_COLUMN:
        if (column < 1 || column - 1 >= static_cast<int>(m_fields.size())) return;
        StopRows(false);
        m_fields.erase(m_fields.begin() + (column - 1));
        m_grid->DeleteColumns(column, 1);
        m_file.Changed();
        StartData();
        return;
    default: return;
    }
}

std::vector<int> CKvPDAMonitorPage::AvailableFields() const {
    std::vector<int> out;
    for (int f : CListFieldNames::MonitorFields())
        if (std::find(m_fields.begin(), m_fields.end(), f) == m_fields.end()) out.push_back(f);
    return out;
}

// Fixed lists ("Index", "Forex") open the title menu too: only the hold
// menu's items depend on the page being editable.
void CKvPDAMonitorPage::OnTitleTap(int column) {
    if (!m_grid || column < 1 || column - 1 >= static_cast<int>(m_fields.size())) return;
    std::vector<int> offered = AvailableFields();
    if (offered.empty()) return;
    CMenu menu;
    menu.CreatePopupMenu();
    for (std::size_t i = 0; i < offered.size(); ++i)
        menu.AppendMenu(MF_STRING, ID_TITLE_FIRST + static_cast<UINT>(i), CListFieldNames::Name(offered[i]));
    CRect c;
    GetClientRect(&c);
    CPoint corner(c.right, c.bottom);
    ClientToScreen(&corner);
    UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD, corner.x, corner.y, this));
    if (id >= ID_TITLE_FIRST && id - ID_TITLE_FIRST < offered.size()) SetColumnField(column, offered[id - ID_TITLE_FIRST]);
}

void CKvPDAMonitorPage::SetColumnField(int column, int field) {
    if (column < 1 || column - 1 >= static_cast<int>(m_fields.size()) || !ValidField(field) || field < 0) return;
    StopRows(false);
    RememberWidths();
    m_fields[static_cast<std::size_t>(column - 1)] = field;
    RebuildGrid();
    m_file.Changed();
    SaveMonitorSettings();
    StartData();
}

void CKvPDAMonitorPage::ChangeColumns() {
    if (!IsAppConnected() || !m_editable || m_dialogOpen) return;
    StopRows(false);
    std::vector<int> available = AvailableFields();
    std::vector<int> columns = m_fields;
    CSelectUnifyDlg dlg(this);
    dlg.SetLists(&available, &columns, kMaxColumns);
    m_dialogOpen = true;
    INT_PTR result = dlg.DoModal();
    m_dialogOpen = false;
    if (result == IDOK && columns != m_fields) {
        RememberWidths();
        m_fields = columns;
        RebuildGrid();
        m_file.Changed();
        SaveMonitorSettings();
    }
    StartData();
}
