/*
 * Drives the ticker band: a fixed table of kEntries items, shown one at a time, each either a
 * symbol with the fields to show or a slot for news headlines. Load fills the table from
 * ticker.conf. Start subscribes each symbol's row to the security store and watches today's
 * headlines; OnRecord then watches each field, with the row as the item index and the column as
 * the field index. Values and headlines come back through the Listener into m_items. Rotate moves
 * to the next filled item once per period, Paint draws it, and Stop removes the registrations
 * using the same row and column numbers.
 */
#include "app/Ticker.h"

#include "app/KVPDAApp.h"
#include "platform/ui/ScreenScale.h"
#include "platform/TextHelpers.h"
#include "platform/Files.h"
#include "platform/TextFile.h"
#include "platform/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "store/FieldWatcher.h"
#include "store/NewsStore.h"
#include "store/PageListener.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <cwchar>

namespace {

constexpr int kNewsRow = 1;   // the day watcher

constexpr COLORREF kBlack = 0x00000000;
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kCyan = 0x00FFFF00;

struct FieldLabelEntry {
    int field;
    const wchar_t* label;
};

// Short labels for field numbers. A field not listed here is drawn without a label.
const FieldLabelEntry kLabels[] = {
    {128, L"GMT"}, {129, L"A"},   {130, L"B"},    {131, L"B/A"}, {132, L"Mid"}, {138, L"P.T"},
    {144, L"H"},   {145, L"L"},   {146, L"H/L"},  {147, L"V"},   {148, L"T"},   {149, L"B.S"},
    {150, L"A.S"}, {153, L"P.C"}, {154, L"O"},    {155, L"OI"},  {156, L"BQ"},  {157, L"SQ"},
    {180, L"PE"},  {183, L"52W H/L"}, {190, L"TradV"}, {207, L"TotV"}, {208, L"TotOI"},
};

std::int64_t NowSeconds() { return CTime::GetCurrentTime().GetTime(); }

}  // namespace

// The listener the ticker hands to every watcher it makes.
class CTicker::Listener : public PageListener {
public:
    explicit Listener(CTicker* ticker) : m_ticker(ticker) {}
    // Passes the watcher's row and column on unchanged. The row is the item's index in m_items,
    // and the column is the index into its m_fields.
    void OnFieldValue(unsigned short row, unsigned short column, const CString&, int field, int,
                      const CString& value) override {
        m_ticker->OnFieldValue(row, column, field, value);
    }
    int OnRecord(unsigned short row, unsigned short) override {
        m_ticker->OnRecord(row);
        return 0;
    }
    void OnNewsItem(unsigned short, unsigned short, CNewsItem* item) override { m_ticker->OnNewsItem(item); }
    // A story reaches the story viewer through the application's dispatch of
    // the reply, so nothing arrives here.
    void OnNewsText(const CString&) override {}

private:
    CTicker* m_ticker;
};

CTicker::CTicker() : m_listener(std::make_unique<Listener>(this)) { m_nextRotation = NowSeconds(); }

CTicker::~CTicker() = default;

PageListener* CTicker::GetListener() const { return m_listener.get(); }

CString CTicker::StoreSymbol(const CString& symbol) {
    // The wire pads a code to its 10 characters; the stores file records
    // and values under the code without the padding.
    CString s = symbol;
    s.TrimRight(L' ');
    return s;
}

bool CTicker::IsSubscribable(const CString& symbol) const {
    // Items of one to ten characters are subscribed, matching the wire's ten-character code. News
    // slots, which are named "NEWS", never are.
    return symbol.GetLength() >= 1 && symbol.GetLength() <= 10 && symbol != L"NEWS";
}

CString CTicker::FieldLabel(int field, int language) {
    // In Simplified Chinese no label is drawn at all, only the values.
    if (language == 2) return CString();
    for (const FieldLabelEntry& e : kLabels)
        if (e.field == field) return CString(e.label);
    return CString();
}

CString CTicker::TodayKey() {
    // Today is the device's local date (headlines are filed by their Hong
    // Kong date, so in another zone the two may differ near midnight).
    SYSTEMTIME st{};
    GetLocalTime(&st);
    CString key;
    // The key is the year in four digits and the month and day in two each, then 'E' for English
    // and 'C' otherwise. The two Chinese settings therefore share one key.
    key.Format(L"%04d%02d%02d%c", st.wYear, st.wMonth, st.wDay, theApp.m_settings.m_nLanguage == 1 ? L'E' : L'C');
    return key;
}

// ---- loading ----

void CTicker::Load() {
    // A file that cannot be used is left as it is; the ticker stays empty.
    CString text;
    if (theApp.ReadDataText(MakeDataPath(L"ticker.conf"), L"ticker.conf", kMaxFileBytes, text) != FileRead::Ok) return;
    LoadLines(SplitLines(std::wstring_view(text.str())));
}

void CTicker::LoadLines(const std::vector<CString>& lines) {
    // Every item is cleared first, so a reload replaces the table instead of adding to it, and the
    // news counters start again.
    for (CTickerItem& item : m_items) item.Clear();
    m_newsSlots = 0;
    m_hasNews = 0;
    m_lastNewsSlot = -1;

    std::size_t i = 0;
    while (i < lines.size() && lines[i].Left(8) != L"[Record]") ++i;
    if (i == lines.size()) return;  // no section: the group filter is not read either
    for (++i; i < lines.size(); ++i) {
        CString line = lines[i].Left(255);
        if (!line.IsEmpty() && line[0] == L'[' && line.Find(L']') >= 0) return;  // a later section ends it
        int eq = line.Find(L'=');
        if (eq >= 0) {
            CString symbol = line.Left(eq);
            std::vector<int> fields;
            long number = 0;
            bool digits = false;
            // The loop runs one step past the end and uses a '\0' sentinel, so the last number is
            // stored. Example: "0005=129,,130x" gives 129 and 130. The empty field between the
            // commas adds nothing, and the first character that is neither a digit nor ',' ends
            // the list.
            for (int k = eq + 1; k <= line.GetLength(); ++k) {
                wchar_t c = k < line.GetLength() ? line[k] : L'\0';
                if (c >= L'0' && c <= L'9') {
                    if (number < 100000) number = number * 10 + (c - L'0');
                    digits = true;
                    continue;
                }
                if (digits) fields.push_back(static_cast<int>(number));
                number = 0;
                digits = false;
                if (c != L',') break;
            }
            if (!symbol.IsEmpty() && !fields.empty()) AddEntry(symbol, fields);
        } else if (line.Find(L"NEWS") >= 0) {
            // Counted only when the table had room for it, so that every
            // counted slot exists.
            int before = 0, after = 0;
            for (const CTickerItem& it : m_items) before += it.IsNews() ? 1 : 0;
            AddEntry(L"NEWS", {});
            for (const CTickerItem& it : m_items) after += it.IsNews() ? 1 : 0;
            if (after > before) {
                m_hasNews = 1;
                ++m_newsSlots;
            }
        }
    }
    // The file ended inside the section: the news groups to show.
    CString groups = theApp.GetProfileString(L"NEWS", L"GroupList", L"");
    if (!groups.IsEmpty()) {
        // The old filter is kept when the profile string is empty. Otherwise it is rebuilt from
        // scratch.
        m_groupFilter.clear();
        long number = 0;
        bool digits = false;
        for (int k = 0; k <= groups.GetLength(); ++k) {
            // A ',' sentinel stores the last number. Here, characters other than digits and ','
            // are skipped and do not end the list: "1, 2,x3" gives 1, 2 and 3.
            wchar_t c = k < groups.GetLength() ? groups[k] : L',';
            if (c >= L'0' && c <= L'9') {
                if (number < 100000) number = number * 10 + (c - L'0');
                digits = true;
            } else if (c == L',') {
                if (digits) m_groupFilter.push_back(static_cast<int>(number));
                number = 0;
                digits = false;
            }
        }
    }
}

void CTicker::AddEntry(const CString& symbol, const std::vector<int>& fields) {
    CTickerItem* target = nullptr;
    // A repeated symbol joins the item that already holds it, so its fields are appended after the
    // earlier ones. Every "NEWS" takes a fresh empty slot.
    if (symbol != L"NEWS")
        for (CTickerItem& it : m_items)
            if (it.m_symbol == symbol) {
                target = &it;
                break;
            }
    if (!target)
        for (CTickerItem& it : m_items)
            if (it.IsEmpty()) {
                target = &it;
                break;
            }
    if (!target) return;  // the table is full
    target->m_symbol = symbol;
    if (symbol == L"NEWS") return;
    // Field 142 is added before the listed fields on each call, so a symbol written twice carries
    // it twice. m_values is then resized to one value per field, which OnFieldValue's column check
    // relies on.
    target->m_fields.push_back(142);
    target->m_fields.insert(target->m_fields.end(), fields.begin(), fields.end());
    target->m_values.resize(target->m_fields.size());
}

// ---- subscriptions ----

void CTicker::Start() {
    if (m_hasNews && theApp.m_pNewsStore) {
        m_watchedKey = TodayKey();
        theApp.m_pNewsStore->Watch(m_watchedKey, new CFieldWatcher(m_listener.get(), kNewsRow, 0));
    }
    // Symbols are subscribed only while connected. The news watch above does not depend on the
    // connection.
    if (!theApp.m_bConnected || !theApp.m_pSecurityStore) return;
    for (int i = 0; i < kEntries; ++i) {
        const CTickerItem& it = m_items[i];
        if (it.IsEmpty() || it.m_fields.empty() || !IsSubscribable(it.m_symbol)) continue;
        theApp.m_pSecurityStore->Subscribe(StoreSymbol(it.m_symbol), new CFieldWatcher(m_listener.get(), i, 0));
    }
}

void CTicker::OnRecord(unsigned row) {
    if (row >= static_cast<unsigned>(kEntries)) return;
    const CTickerItem& it = m_items[row];
    if (it.IsEmpty() || it.IsNews() || !theApp.m_pSecurityStore || !theApp.m_pRealTimeStore) return;
    // The entry keeps its symbol as written; the stores get their own form.
    CString symbol = StoreSymbol(it.m_symbol);
    CSecurity* security = theApp.m_pSecurityStore->Find(symbol);
    // Fields are watched only for a security whose IsAvailable() returns 1. Otherwise the item
    // keeps empty values.
    if (!security || security->IsAvailable() != 1) return;
    for (std::size_t i = 0; i < it.m_fields.size(); ++i) {
        // Field i is watched with column i, so its value lands in m_values[i], the slot that
        // AddEntry sized for it.
        theApp.m_pRealTimeStore->RequestField(symbol, it.m_fields[i]);
        theApp.m_pRealTimeStore->Watch(symbol, it.m_fields[i],
                                       new CFieldWatcher(m_listener.get(), row, static_cast<unsigned>(i)));
    }
}

void CTicker::Stop() {
    if (m_hasNews && theApp.m_pNewsStore) {
        if (!m_watchedKey.IsEmpty())
            theApp.m_pNewsStore->RemoveWatcher(m_watchedKey, m_listener.get(), kNewsRow, 0);
    }
    m_watchedKey.Empty();
    // A security record still on its way would call a row that may hold
    // another symbol after a reload.
    if (theApp.m_pSecurityStore) theApp.m_pSecurityStore->CancelListener(m_listener.get());
    for (int i = 0; i < kEntries; ++i) {
        CTickerItem& it = m_items[i];
        // These are the same tests Start uses, so only rows that Start subscribed are unwatched,
        // with the row and column numbers OnRecord used. The values are cleared even when not
        // connected.
        if (it.IsEmpty() || it.m_fields.empty() || !IsSubscribable(it.m_symbol)) continue;
        if (theApp.m_bConnected && theApp.m_pRealTimeStore) {
            CString symbol = StoreSymbol(it.m_symbol);
            for (std::size_t k = 0; k < it.m_fields.size(); ++k)
                theApp.m_pRealTimeStore->Unwatch(symbol, it.m_fields[k], m_listener.get(), i,
                                                 static_cast<unsigned>(k));
        }
        for (CString& v : it.m_values) v.Empty();
    }
}

// ---- the stores' calls ----

void CTicker::OnFieldValue(unsigned row, unsigned column, int, const CString& value) {
    if (row >= static_cast<unsigned>(kEntries)) return;
    CTickerItem& it = m_items[row];
    if (it.IsNews() || column >= it.m_values.size()) return;
    CString text = value;
    // Only spaces are trimmed from each end. In Simplified Chinese the value is then converted
    // from Big5 to GB.
    text.Trim(L" ");
    if (theApp.m_settings.m_nLanguage == 2) text = ConvertBig5ToGb(text);
    it.m_values[column] = text;
}

void CTicker::OnNewsItem(const CNewsItem* item) {
    // News is dropped when the table has no news slot, and items whose group is 15 are never
    // shown.
    if (!item || m_newsSlots <= 0 || item->m_group == 15) return;
    if (!m_groupFilter.empty()) {
        bool wanted = false;
        for (int g : m_groupFilter) wanted = wanted || g == item->m_group;
        if (!wanted) return;
    }
    // Headlines fill the news slots in turn. With two slots, successive headlines go to slots 0,
    // 1, 0 and so on, where slot k is the k-th news item in table order.
    int k = (m_lastNewsSlot + 1) % m_newsSlots;
    m_lastNewsSlot = k;
    int seen = 0;
    for (CTickerItem& it : m_items) {
        if (!it.IsNews()) continue;
        if (seen++ != k) continue;
        it.m_news = *item;
        const int language = theApp.m_settings.m_nLanguage;
        // Traditional display converts an 'S' headline to Big5, and Simplified display converts a
        // 'C' headline to GB. Every other pairing is kept as it arrived.
        if (language == 2 && item->m_language == 'C')
            it.m_newsText = ConvertBig5ToGb(item->m_headline);
        else if (language == 0 && item->m_language == 'S')
            it.m_newsText = ConvertGbToBig5(item->m_headline);
        else
            it.m_newsText = item->m_headline;
        return;
    }
}

// ---- rotation, painting, stories ----

void CTicker::Rotate() {
    // Example for the guard below: with a period of 5 and the clock set back 60 seconds, the due
    // time lies 65 seconds ahead, so it is reset to now plus 5.
    std::int64_t now = NowSeconds();
    // The server's time message may set the clock back: a rotation then due
    // further off than one period would freeze the band until the clock
    // caught up again.
    if (m_nextRotation - now > m_period) m_nextRotation = now + m_period;
    if (now <= m_nextRotation) return;
    // A new day: watch its headlines from now on.
    if (!m_watchedKey.IsEmpty() && theApp.m_pNewsStore && TodayKey() != m_watchedKey) {
        theApp.m_pNewsStore->RemoveWatcher(m_watchedKey, m_listener.get(), kNewsRow, 0);
        m_watchedKey = TodayKey();
        theApp.m_pNewsStore->Watch(m_watchedKey, new CFieldWatcher(m_listener.get(), kNewsRow, 0));
    }
    // Looks at the other kEntries minus 1 items in order after the current one, wrapping round.
    // When all of them are empty, the current item stays.
    for (int step = 1; step < kEntries; ++step) {
        int i = (m_current + step) % kEntries;
        if (!m_items[i].IsEmpty()) {
            m_current = i;
            break;
        }
    }
    m_nextRotation = now + m_period;
}

void CTicker::Paint(CDC* target, int left, int top, int right, int bottom) {
    int w = right - left, h = bottom - top;
    if (!target || w <= 0 || h <= 0) return;
    CDC memory;
    if (!memory.CreateCompatibleDC(target)) return;
    CBitmap picture;
    // Drawing goes to an off-screen bitmap, so the target receives the finished picture in a
    // single BitBlt.
    if (!picture.CreateCompatibleBitmap(target, w, h)) return;
    CBitmap* oldBitmap = memory.SelectObject(&picture);
    memory.FillSolidRect(0, 0, w, h, kBlack);

    LOGFONT lf{};
    // The font scales with the screen. At 192 dots per inch the height is MulDivRound(14, 192, 96)
    // = 28 and the width is 10.
    lf.lfHeight = MulDivRound(14, GetScreenDpiY(), 96);
    lf.lfWidth = MulDivRound(5, GetScreenDpiX(), 96);
    lf.lfWeight = 400;
    lf.lfCharSet = 0;
    lf.lfOutPrecision = 6;
    lf.lfClipPrecision = 0;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = 0x22;
    std::wcsncpy(lf.lfFaceName, L"Courier", LF_FACESIZE - 1);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = memory.SelectObject(&font);
    COLORREF oldBk = memory.SetBkColor(kBlack);
    COLORREF oldText = memory.SetTextColor(kWhite);

    const CTickerItem& it = m_items[m_current >= 0 && m_current < kEntries ? m_current : 0];
    if (it.IsNews()) {
        RECT r{0, 0, w, h};
        memory.DrawText(it.m_newsText, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else if (!it.IsEmpty()) {
        const int language = theApp.m_settings.m_nLanguage;
        int x = 0;
        // Each field draws its white label and a space, when it has a label, then its cyan value
        // and two spaces. Drawing stops once x reaches the band's width, and any text past that
        // edge falls outside the bitmap.
        for (std::size_t i = 0; i < it.m_fields.size() && x < w; ++i) {
            CString label = FieldLabel(it.m_fields[i], language);
            if (!label.IsEmpty()) {
                CString text = label + L" ";
                CSize size = memory.GetTextExtent(text);
                memory.SetTextColor(kWhite);
                memory.TextOut(x, (h - size.cy) / 2, text);
                x += size.cx;
            }
            CString value = (i < it.m_values.size() ? it.m_values[i] : CString()) + L"  ";
            CSize size = memory.GetTextExtent(value);
            memory.SetTextColor(kCyan);
            memory.TextOut(x, (h - size.cy) / 2, value);
            x += size.cx;
        }
    }
    // The old colours, font and bitmap are put back, so nothing created here is still selected
    // when memory, font and picture go out of scope.
    memory.SetTextColor(oldText);
    memory.SetBkColor(oldBk);
    memory.SelectObject(oldFont);
    target->BitBlt(left, top, w, h, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
}

void CTicker::OpenNewsStory() {
    if (!theApp.m_bConnected || !theApp.m_pNewsStore) return;
    const CTickerItem& it = m_items[m_current >= 0 && m_current < kEntries ? m_current : 0];
    if (!it.IsNews() || it.m_news.m_code.IsEmpty()) return;  // no headline has arrived in this slot yet
    // The story reaches the story dialog through the session's dispatch.
    theApp.m_pNewsStore->RequestStory(it.m_news);
    theApp.m_stack.Flush();
}
