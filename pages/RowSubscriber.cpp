/*
 * Ties page rows to the host's data stores and holds the lists' number and field-name helpers.
 * Each store is reached through Securities, RealTime or Quotes, which give null without a host or
 * connection, so every caller stops there. Symbols go through Key before any store call. Watch
 * sends option records to the quote store and others to the real-time store, and Unwatch picks the
 * store by the same test. The number helpers group digits and read volumes. CListFieldNames
 * snapshots the host's monitor item numbers, sorted, for field naming.
 */
#include "pages/RowSubscriber.h"

#include "platform/ui/Geometry.h"
#include "pages/ChainCommon.h"
#include "pages/PageHost.h"
#include "pages/SettingsText.h"
#include "platform/PriceFormat.h"
#include "platform/TextHelpers.h"
#include "store/FieldSet.h"
#include "store/FieldWatcher.h"
#include "store/MonitorItem.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <algorithm>
#include <cwctype>

namespace {

PageHost* Host() { return PageHost::Get(); }

// False without a host, which makes each store getter below give null.
bool Connected() {
    PageHost* h = Host();
    return h && h->IsConnected();
}

CSecurityStore* Securities() { return Connected() ? Host()->GetSecurityStore() : nullptr; }
CRealTimeStore* RealTime() { return Connected() ? Host()->GetRealTimeStore() : nullptr; }
CQuoteStore* Quotes() { return Connected() ? Host()->GetQuoteStore() : nullptr; }

bool Contains(const std::vector<int>& v, int n) { return std::find(v.begin(), v.end(), n) != v.end(); }

}  // namespace

// ---------------------------------------------------------------------------
// Keys

CString CRowSubscriber::Key(const CString& symbol) {
    // The wire pads a code to its 10 characters; the stores file records and
    // values under the code without the padding.
    CString s = symbol.Left(10);
    // Upper-casing and trimming come after the ten-character cut, so leading spaces count toward
    // the ten.
    s.MakeUpper();
    s.Trim();
    return s;
}

// Unlike Key, nothing is cut.
CString CRowSubscriber::Clean(const CString& symbol) {
    CString s = symbol;
    s.Trim();
    s.MakeUpper();
    return s;
}

// Both sides are trimmed and compared case-insensitively without copying, so " hsi " matches
// "HSI". Unlike Key, no ten-character cut is made.
bool CRowSubscriber::SameSymbol(const CString& delivered, const CString& rowSymbol) {
    // Compared in place (this runs for every value that arrives).
    auto trimmed = [](const CString& s) {
        std::wstring_view v(s.GetString(), static_cast<std::size_t>(s.GetLength()));
        while (!v.empty() && std::iswspace(v.front())) v.remove_prefix(1);
        while (!v.empty() && std::iswspace(v.back())) v.remove_suffix(1);
        return v;
    };
    std::wstring_view a = trimmed(delivered), b = trimmed(rowSymbol);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Subscriptions

bool CRowSubscriber::Subscribe(int row, const CString& symbol) const {
    // Each call hands the store a new CFieldWatcher for the row with tag 0. It returns false
    // without a store, for an empty key or for a negative row.
    CSecurityStore* store = Securities();
    CString key = Key(symbol);
    if (!store || key.IsEmpty() || row < 0) return false;
    store->Subscribe(key, new CFieldWatcher(m_listener, static_cast<unsigned>(row), 0));
    return true;
}

// No row is taken: the cancel is keyed by m_listener alone.
void CRowSubscriber::CancelPending() const {
    if (CSecurityStore* store = Securities()) store->CancelListener(m_listener);
}

CSecurity* CRowSubscriber::Lookup(const CString& symbol) {
    CSecurityStore* store = Securities();
    CString key = Key(symbol);
    return store && !key.IsEmpty() ? store->Find(key) : nullptr;
}

// An unknown symbol gives null silently. A known but unavailable one also gives null, after its
// refusal is shown in the status line.
CSecurity* CRowSubscriber::AvailableRecord(const CString& symbol) {
    CSecurity* record = Lookup(symbol);
    if (!record) return nullptr;
    if (!record->IsAvailable()) {
        ReportRefusal(*record, symbol);
        return nullptr;
    }
    return record;
}

void CRowSubscriber::OpenQuotePage(const CString& symbol) {
    PageHost* h = Host();
    if (!h || symbol.IsEmpty()) return;
    CSecurity* record = Lookup(symbol);
    if (!record) return;
    CString key = Key(symbol);
    // The record's own extra text names the page first; "QUOTE.FPG" is tried only when that open
    // fails.
    if (!h->OpenPage(PAGE_FULLPAGE, record->GetExtraText(), key)) h->OpenPage(PAGE_FULLPAGE, L"QUOTE.FPG", key);
}

bool CRowSubscriber::IsOption(const CSecurity& record) { return record.GetTypeName() == L"Option"; }

// For an option, the quote store's codes for the key are used when it has them, else the record's
// own.
std::vector<int> CRowSubscriber::OfferedDerived(const CString& key, const CSecurity& record) {
    std::vector<int> out;
    if (IsOption(record)) {
        const std::vector<int>* codes = nullptr;
        if (CQuoteStore* q = Quotes()) codes = q->GetFieldCodes(key);
        FillDerivedFields(key, codes ? *codes : record.GetFieldCodes(), out);
    } else {
        CFieldSet set(key, &record);
        out = set.GetExtraFields();
    }
    return out;
}

bool CRowSubscriber::Watch(const CString& symbol, int field, int row, int tag) const {
    CString key = Key(symbol);
    CSecurity* record = Lookup(symbol);
    // Row and tag are cast to unsigned for the watcher, hence the negative checks.
    if (!record || !record->IsAvailable() || row < 0 || tag < 0) return false;
    auto watcher = [&] { return new CFieldWatcher(m_listener, static_cast<unsigned>(row), static_cast<unsigned>(tag)); };
    if (IsOption(*record)) {
        CQuoteStore* q = Quotes();
        // An option may watch only a derived field that its offered list holds.
        if (!q || field < kFirstDerivedField || field > kLastDerivedField) return false;
        if (!Contains(OfferedDerived(key, *record), field)) return false;
        q->Watch(key, field, watcher());
        return true;
    }
    CRealTimeStore* rt = RealTime();
    if (!rt) return false;
    // Fields at or above kFirstFileField are tested first, then the derived range. Any other field
    // returns false without a watch.
    if (field >= kFirstFileField) {
        if (!rt->RequestFileField(key, field)) return false;
    } else if (field >= kFirstDerivedField && field <= kLastDerivedField) {
        if (!Contains(OfferedDerived(key, *record), field)) return false;
        rt->RequestField(key, field);
    } else {
        return false;
    }
    // A negative result from the store's Watch counts as failure.
    return rt->Watch(key, field, watcher()) >= 0;
}

// Unlike Watch, availability is not checked, so a record that has become unavailable can still be
// unwatched. Nothing is done without a record or for a negative row or tag.
void CRowSubscriber::Unwatch(const CString& symbol, int field, int row, int tag) const {
    CString key = Key(symbol);
    CSecurity* record = Lookup(symbol);
    if (!record || row < 0 || tag < 0) return;
    if (IsOption(*record)) {
        if (CQuoteStore* q = Quotes()) q->Unwatch(key, field, m_listener, static_cast<unsigned>(row), static_cast<unsigned>(tag));
    } else if (CRealTimeStore* rt = RealTime()) {
        rt->Unwatch(key, field, m_listener, static_cast<unsigned>(row), static_cast<unsigned>(tag));
    }
}

// ---------------------------------------------------------------------------
// Refusals

CString CRowSubscriber::RefusalText(int reason, const CString& symbol, int language) {
    // The symbol is trimmed and upper-cased before it goes into the text.
    return RefusedSymbolText(language, reason, Clean(symbol));
}

void CRowSubscriber::ReportRefusal(const CSecurity& record, const CString& symbol) {
    if (PageHost* h = Host()) h->SetStatusText(RefusalText(record.GetReason(), symbol, h->GetLanguage()));
}

// ---------------------------------------------------------------------------
// Number texts

namespace listtext {

namespace {
// Inserts "," before every group of three digits counted leftwards from
// position end (exclusive) down to position begin.
CString Group(const CString& t, int begin, int end) {
    // Example: Group("-1234567", 1, 8) inserts at 5 and then at 2, giving "-1,234,567". Working
    // from the right keeps the earlier positions valid.
    std::wstring s = t.GetString();
    for (int n = end - 3; n > begin; n -= 3) s.insert(static_cast<std::size_t>(n), 1, L',');
    return CString(s.c_str());
}
}  // namespace

CString GroupDigits(const CString& value) {
    CString out;
    GroupDigits(value, out);
    return out;
}

// The trimmed text is returned unchanged when it is empty, already has a comma, or holds anything
// but digits and dots, so "-1234" stays ungrouped. "1234567.5" gains commas at 4 and then 1:
// "1,234,567.5".
void GroupDigits(const CString& value, CString& out) {
    std::wstring_view v(value.GetString(), static_cast<std::size_t>(value.GetLength()));
    while (!v.empty() && std::iswspace(v.front())) v.remove_prefix(1);
    while (!v.empty() && std::iswspace(v.back())) v.remove_suffix(1);
    std::wstring& o = out.str();
    o.assign(v.data(), v.size());
    if (v.empty() || v.find(L',') != std::wstring_view::npos) return;
    for (wchar_t c : v)
        if (!std::iswdigit(c) && c != L'.') return;
    std::size_t dot = v.find(L'.');
    std::size_t end = dot == std::wstring_view::npos ? v.size() : dot;
    // Inserted from the right, in place (the buffer keeps its room).
    for (std::size_t n = end; n > 3; n -= 3) o.insert(n - 3, 1, L',');
}

// The text is not trimmed, and a minus sign is allowed among the checked characters. "-1234.5"
// becomes "-1,234.5" because begin skips the leading sign.
CString FormatThousands(const CString& text) {
    if (text.Find(L',') >= 0) return text;
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::iswdigit(text[i]) && text[i] != L'.' && text[i] != L'-') return text;
    int dot = text.Find(L'.');
    int end = dot < 0 ? text.GetLength() : dot;
    int begin = !text.IsEmpty() && text[0] == L'-' ? 1 : 0;
    return Group(text, begin, end);
}

double ParseVolume(const CString& text) {
    // The number from the text's start, read as a price is ("1,000" is a
    // thousand, "1.5K" fifteen hundred; whole digits alone would make them 1
    // and 1,000). A "K" or "k" anywhere multiplies by 1000, an "M" or "m" by
    // 1,000,000; both when both occur.
    double v = CPriceFormat::ParseNumber(std::wstring_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
    if (text.FindOneOf(L"Kk") >= 0) v *= 1000;
    if (text.FindOneOf(L"Mm") >= 0) v *= 1000000;
    return v;
}

bool HasDigit(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i)
        if (std::iswdigit(text[i])) return true;
    return false;
}

}  // namespace listtext

// ---------------------------------------------------------------------------
// Field names

CListFieldNames::CListFieldNames() {
    // Without a host or monitor items the list stays empty. Otherwise it holds every item key in
    // ascending order.
    if (PageHost* h = Host())
        if (const auto* items = h->GetMonitorItems()) {
            POSITION pos = items->GetStartPosition();
            while (pos) {
                int key = 0;
                CMonitorItem* item = nullptr;
                items->GetNextAssoc(pos, key, item);
                m_items.push_back(key);
            }
            std::sort(m_items.begin(), m_items.end());
        }
}

int CListFieldNames::GetLanguage() { return HostLanguage(); }

CString CListFieldNames::ConvertBig5ToGb(const CString& text) { return ::ConvertBig5ToGb(text); }

// Returns false, leaving out untouched, without a host, without items, for an unknown field or for
// a null item.
bool CListFieldNames::GetMonitorItemText(int field, int which, CString& out) {
    PageHost* h = Host();
    const auto* items = h ? h->GetMonitorItems() : nullptr;
    CMonitorItem* item = nullptr;
    if (!items || !items->Lookup(field, item) || !item) return false;
    out = item->GetText(which);
    return true;
}

// An index out of range gives -1, which MonitorFields takes as the end of the list.
int CListFieldNames::GetMonitorItemNumber(int k) {
    return k >= 0 && static_cast<std::size_t>(k) < m_items.size() ? m_items[static_cast<std::size_t>(k)] : -1;
}

// Each call builds a fresh context, so the monitor item list is read again every time.
CString CListFieldNames::Name(int field) {
    CListFieldNames ctx;
    CString out;
    GetFieldName(out, field, ctx.GetLanguage(), &ctx);
    return out;
}

// The fixed run 128 to 209 without 143 comes first, 81 numbers. The host's item numbers follow in
// ascending order, skipping any from 128 to 255, so items numbered 210 to 255 are never added.
std::vector<int> CListFieldNames::MonitorFields() {
    std::vector<int> out;
    for (int n = 128; n <= 209; ++n)
        if (n != 143) out.push_back(n);
    CListFieldNames ctx;
    for (int k = 0;; ++k) {
        int n = ctx.GetMonitorItemNumber(k);
        if (n < 0) break;
        if (n >= 128 && n <= 255) continue;
        out.push_back(n);
    }
    return out;
}
