/*
 * Keeps one Row per watched option symbol, holding the latest text of the symbol's quote record
 * item and the fields pages watch. The first Watch of a symbol appends a Row and watches the
 * record item ("#" plus nine digits) in the real-time store, with this store as listener and the
 * Row's index as the watcher row; rows are only appended, so that index stays valid. Each record
 * text reaching OnFieldValue is cut per field code at the security record's positions and passed,
 * with the previous record's cut, to CDerivedFields. The engine then writes back through
 * CQuoteSource into the Row's fields and notifies their observers. Five field numbers bypass the
 * rows and are watched in the real-time store under the security's code.
 */
#include "store/QuoteStore.h"

#include "store/DerivedFields.h"
#include "store/FieldWatcher.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"

#include <algorithm>
#include <cwchar>

namespace {

// Base 42 gives "#000000042"; a negative base is keyed as 0. The form matches the key
// CRealTimeStore::AddRecordItems creates for the same number.
CString RecordKey(long base)
{
    wchar_t key[16];
    std::swprintf(key, 16, L"#%09ld", base < 0 ? 0L : base);
    return CString(key);
}

} // namespace

// The derived engine's view of one option row.
class CQuoteSource : public CDerivedSource {
public:
    CQuoteSource(CQuoteStore* st, CQuoteStore::Row& row, const CSecurity* sec, int target)
        : m_st(st), m_row(row), m_sec(sec), m_target(target) {}
    bool HasBase(int code) override { return m_sec->OffersCode(code); }
    // Answers from the row's cached mask, so a derived number counts as present when the record
    // can produce it, watched or not.
    bool HasDerived(int n) override { return n >= 128 && n <= 255 && m_st->DerivedMask(m_row, m_sec).Has(n - 128); }
    std::wstring_view BaseText(int code) override
    {
        // Four buffers in rotation keep the last four returned views valid at once; the fifth call
        // overwrites the first.
        m_next = (m_next + 1) % 4;
        return m_st->Cut(m_row, m_sec, code, m_row.record.str(), m_bufs[m_next], CFieldText::kRoom);
    }
    std::wstring_view DerivedText(int n) override
    {
        if (n >= 128 && n <= 255)
            if (CQuoteField* f = m_row.derived[n - 128].get()) return f->m_text.str();
        return {};
    }
    void SetDerived(int n, std::wstring_view text, int flag) override
    {
        // With a target, only that number is written, so computing a newly watched field does not
        // re-notify the row's other fields.
        if (m_target && n != m_target) return;
        CQuoteField* f = m_row.Field(n);
        // Numbers without a field in the row are dropped; only watched fields and those made by
        // KeepHistoryChain hold text.
        if (!f) return;
        f->m_text.str().assign(text.data(), text.size());
        f->m_observers.Notify(m_row.symbol, n, flag, f->m_text);
    }
    const CSecurity* Security() override { return m_sec; }
    void GetClock(int& hour, int& minute, int& zone) override { ClockOf(m_st->m_ctx, hour, minute, zone); }

private:
    CQuoteStore* m_st;
    CQuoteStore::Row& m_row;
    const CSecurity* m_sec;
    int m_target;
    wchar_t m_bufs[4][CFieldText::kRoom];
    int m_next = 0;
};

CQuoteStore::CQuoteStore(CStoreContext* ctx, CSecurityStore* securities, CRealTimeStore* realTime)
    : m_ctx(ctx), m_securities(securities), m_realTime(realTime) {}

CQuoteStore::~CQuoteStore()
{
    // The securities store forgets this listener only while connected.
    if (m_connected && m_securities) m_securities->CancelListener(this);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = *m_rows[i];
        // Each record watch is dropped with the row index and column 0 it was made with.
        if (m_realTime && row.watchedBase >= 0)
            m_realTime->Unwatch(RecordKey(row.watchedBase), kRecordField, this, static_cast<unsigned>(i), 0);
    }
    m_rows.clear();
    m_index.clear();
}

CQuoteStore::Row* CQuoteStore::RowOf(const CString& symbol) const
{
    auto it = m_index.find(symbol.str());
    return it == m_index.end() ? nullptr : m_rows[static_cast<std::size_t>(it->second)].get();
}

const CCodeMask& CQuoteStore::DerivedMask(Row& row, const CSecurity* sec)
{
    // Rebuilt when the security pointer or its number of codes changes; otherwise the cached bits
    // are reused across updates.
    if (row.maskOf != sec || row.maskCodes != sec->GetFieldCodes().size()) {
        std::vector<int> numbers;
        FillDerivedFields(row.symbol, sec->GetFieldCodes(), numbers);
        row.derivedMask = CCodeMask();
        for (int n : numbers) row.derivedMask.Set(n - 128);
        row.maskOf = sec;
        row.maskCodes = sec->GetFieldCodes().size();
    }
    return row.derivedMask;
}

// A trade-history entry moves down from the entries before it and from the
// last trade; only fields the store keeps hold text, so keep those too
// (without observers).
void CQuoteStore::KeepHistoryChain(Row& row, int field)
{
    static const int chain[10] = {133, 134, 135, 136, 137, 170, 171, 172, 173, 174};
    // The search starts at the second entry, so watching the first adds nothing. Watching 171
    // creates 133 to 137 and 170 where missing, each without observers.
    const int* at = std::find(chain + 1, chain + 10, field);
    if (at == chain + 10) return;
    for (const int* p = chain; p < at; ++p)
        if (!row.derived[*p - 128]) row.derived[*p - 128] = std::make_unique<CQuoteField>();
}

void CQuoteStore::WatchRecord(Row& row, int index, long base)
{
    if (!m_realTime) return;
    // AddRecordItems creates and registers the record item before Watch looks it up; if it could
    // not be created, Watch finds nothing, deletes the watcher and returns a negative value.
    m_realTime->AddRecordItems(base, 1);
    // watchedBase is set before Watch, whose immediate delivery can reach OnFieldValue and change
    // it; a failed Watch resets it to -1 only while it still holds this base.
    row.watchedBase = base;
    if (m_realTime->Watch(RecordKey(base), kRecordField, new CFieldWatcher(this, static_cast<unsigned>(index), 0)) < 0 &&
        row.watchedBase == base)
        row.watchedBase = -1;
}

void CQuoteStore::Watch(const CString& symbol, int field, CFieldWatcher* watcher)
{
    // The store owns the watcher from here: every path that does not keep it deletes it, including
    // an unknown symbol.
    if (!watcher) return;
    const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
    if (!sec) {
        delete watcher;
        return;
    }
    if (ServedByRealTime(field)) {
        if (m_realTime) m_realTime->Watch(sec->GetCode(), field, watcher);
        else delete watcher;
        return;
    }
    Row* row = RowOf(symbol);
    // First field of this symbol: the Row is appended under the next index and its record item
    // watched; the field has no value until record text arrives.
    if (!row) {
        auto fresh = std::make_unique<Row>();
        fresh->symbol = symbol;
        auto f = std::make_unique<CQuoteField>();
        f->m_observers.Add(watcher);
        if (field >= 128 && field <= 255) fresh->derived[field - 128] = std::move(f);
        else fresh->others[field] = std::move(f);
        KeepHistoryChain(*fresh, field);
        const int index = static_cast<int>(m_rows.size());
        m_index.emplace(symbol.str(), index);
        m_rows.push_back(std::move(fresh));
        WatchRecord(*m_rows.back(), index, sec->GetRecordBase());
        return;
    }
    if (CQuoteField* f = row->Field(field)) {
        // A watcher Add refuses is deleted. An accepted one gets the held text at once with flag
        // 0, bracketed by BeginWalk and EndWalk as a notification is.
        if (!f->m_observers.Add(watcher)) {
            delete watcher;
            return;
        }
        f->m_observers.BeginWalk();
        if (!watcher->IsDetached() && watcher->GetListener())
            watcher->GetListener()->OnFieldValue(watcher->GetRow(), watcher->GetColumn(), symbol, field, 0, f->m_text);
        f->m_observers.EndWalk();
        return;
    }
    auto f = std::make_unique<CQuoteField>();
    f->m_observers.Add(watcher);
    if (field >= 128 && field <= 255) row->derived[field - 128] = std::move(f);
    else row->others[field] = std::move(f);
    KeepHistoryChain(*row, field);
    // A field new to an existing row is computed now from the held record: each source code's cut
    // is passed as both new and previous value, flag 0, with the field as target.
    std::vector<int> sources;
    GetSourceCodes(symbol, field, sources);
    for (int code : sources) {
        wchar_t buf[CFieldText::kRoom];
        std::wstring_view sub = Cut(*row, sec, code, row->record.str(), buf, CFieldText::kRoom);
        UpdateDerived(symbol, code, sub, 0, sub, field);
    }
}

void CQuoteStore::Unwatch(const CString& symbol, int field, const PageListener* listener, unsigned row, unsigned column)
{
    const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
    if (!sec) return;
    if (ServedByRealTime(field)) {
        if (m_realTime) m_realTime->Unwatch(sec->GetCode(), field, listener, row, column);
        return;
    }
    if (Row* r = RowOf(symbol))
        if (CQuoteField* f = r->Field(field)) f->m_observers.Remove(listener, row, column);
}

// GetCodeGroupNumbers holds the start offset of each code's group in the order of the codes; a
// group ends where the next starts, the last at the end of text. Example: offsets {0, 5, 12} and
// the code at index 1 give text[5, 12). A group shorter than two characters, or not wholly inside
// text, gives an empty view. The cut is trimmed of spaces and tabs, loses parentheses and slashes,
// and is copied into buf up to room characters; the view points into buf.
std::wstring_view CQuoteStore::Cut(const Row& row, const CSecurity* sec, int code, std::wstring_view text,
                                   wchar_t* buf, int room) const
{
    if (!sec) return {};
    const int i = sec->IndexOfCode(code);
    const std::vector<int>& pos = sec->GetCodeGroupNumbers();
    if (i < 0 || static_cast<std::size_t>(i) >= pos.size()) return {};
    const long start = pos[static_cast<std::size_t>(i)];
    const long end = static_cast<std::size_t>(i) + 1 < pos.size() ? pos[static_cast<std::size_t>(i) + 1]
                                                                  : static_cast<long>(text.size());
    if (!(start < end - 1) || end - 1 >= static_cast<long>(text.size()) || start < 0) return {};
    std::wstring_view sub = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    while (!sub.empty() && (sub.front() == L' ' || sub.front() == L'\t')) sub.remove_prefix(1);
    while (!sub.empty() && (sub.back() == L' ' || sub.back() == L'\t')) sub.remove_suffix(1);
    int n = 0;
    for (wchar_t c : sub) {
        if (c == L'(' || c == L')' || c == L'\\' || c == L'/') continue;
        if (n >= room) break;
        buf[n++] = c;
    }
    return std::wstring_view(buf, static_cast<std::size_t>(n));
}

CString CQuoteStore::CutField(const CString& symbol, int code, const CString& text) const
{
    const Row* row = RowOf(symbol);
    const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
    std::wstring_view t;
    // A single space asks for the symbol's held record; a symbol without a row then gives an empty
    // text.
    if (text.str() == L" ") {
        if (!row) return CString();
        t = row->record.str();
    } else {
        t = text.str();
    }
    if (!sec) return CString();
    wchar_t buf[CFieldText::kRoom];
    // Cut reads only sec and the text; an empty Row is passed when the symbol has no row.
    Row empty;
    std::wstring_view sub = Cut(row ? *row : empty, sec, code, t, buf, CFieldText::kRoom);
    return CString(std::wstring(sub));
}

const std::vector<int>* CQuoteStore::GetFieldCodes(const CString& symbol) const
{
    const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
    return sec ? &sec->GetFieldCodes() : nullptr;
}

void CQuoteStore::SetFieldText(const CString& symbol, int field, std::wstring_view text, int flag)
{
    Row* row = RowOf(symbol);
    CQuoteField* f = row ? row->Field(field) : nullptr;
    if (!f) return;
    f->m_text.str().assign(text.data(), text.size());
    f->m_observers.Notify(row->symbol, field, flag, f->m_text);
}

CString CQuoteStore::GetFieldText(const CString& symbol, int field) const
{
    // Numbers below 128 are base codes, which this store does not keep as fields.
    if (field >= 0 && field < 128) return CString();
    if (ServedByRealTime(field)) {
        const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
        return m_realTime && sec ? m_realTime->GetValueText(sec->GetCode(), field) : CString();
    }
    const Row* row = RowOf(symbol);
    const CQuoteField* f = row ? row->Field(field) : nullptr;
    return f ? f->m_text : CString();
}

void CQuoteStore::GetSourceCodes(const CString& symbol, int field, std::vector<int>& out) const
{
    const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
    if (!sec) return;
    CCodeMask offered;
    // Source codes are limited to those the symbol's security record offers.
    for (int c : sec->GetFieldCodes()) offered.Set(c);
    GetSourceFieldsFor(field, offered, out, true);
}

void CQuoteStore::UpdateDerived(const CString& symbol, int code, std::wstring_view V, int flag, std::wstring_view P,
                                int target)
{
    Row* row = RowOf(symbol);
    const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr;
    if (!row || !sec) return;
    CQuoteSource src(this, *row, sec, target);
    CDerivedFields::Update(src, code, V, flag, P, true);
}

void CQuoteStore::OnFieldValue(unsigned short rowIndex, unsigned short, const CString&, int, int flag,
                               const CString& text)
{
    if (rowIndex >= m_rows.size()) return;
    Row& row = *m_rows[rowIndex];
    const CSecurity* sec = m_securities ? m_securities->Find(row.symbol) : nullptr;
    if (!sec) return;
    // Does the record still belong to this symbol? Its strike, without the
    // call and put letters, must occur in the symbol code.
    wchar_t buf[CFieldText::kRoom];
    std::wstring_view strike = Cut(row, sec, 'S', text.str(), buf, CFieldText::kRoom);
    wchar_t sb[CFieldText::kRoom];
    std::size_t sn = 0;
    for (wchar_t c : strike)
        if (c != L'C' && c != L'P') sb[sn++] = c;
    const std::wstring_view s(sb, sn);
    if (!s.empty() && std::wstring_view(row.symbol.str()).find(s) == std::wstring_view::npos) {
        // Not this symbol's record any more: the text is dropped, and the
        // security record is fetched again, at most once a minute (a server
        // that keeps answering with the same record would otherwise be asked
        // on every update).
        const long long now = m_ctx ? m_ctx->GetTime() : 0;
        // lastRefetch starts far in the past, so the first mismatch always re-fetches.
        if (now - row.lastRefetch < 60) return;
        // The old record watch is dropped, then the security record is removed and subscribed
        // again with a watcher on the same row; its OnRecord callback watches the new record base.
        if (m_realTime && row.watchedBase >= 0)
            m_realTime->Unwatch(RecordKey(row.watchedBase), kRecordField, this, rowIndex, 0);
        row.watchedBase = -1;
        row.lastRefetch = now;
        ++m_refetches;
        const CString symbol = row.symbol;
        m_securities->Remove(symbol);
        m_securities->Subscribe(symbol, new CFieldWatcher(this, rowIndex, 0));
        return;
    }
    // The swap moves the old record into previous and reuses previous's room for the new text.
    row.previous.swap(row.record.str());
    row.record.str().assign(text.str());
    const std::wstring& old = row.previous;
    // With target 0, each code of the record runs the engine on its new and previous cut, so every
    // derived field it feeds is written and notified.
    CQuoteSource src(this, row, sec, 0);
    for (int code : sec->GetFieldCodes()) {
        wchar_t nb[CFieldText::kRoom], ob[CFieldText::kRoom];
        std::wstring_view V = Cut(row, sec, code, row.record.str(), nb, CFieldText::kRoom);
        std::wstring_view P = Cut(row, sec, code, old, ob, CFieldText::kRoom);
        CDerivedFields::Update(src, code, V, flag, P, true);
    }
}

int CQuoteStore::OnRecord(unsigned short rowIndex, unsigned short)
{
    if (rowIndex >= m_rows.size()) return 0;
    Row& row = *m_rows[rowIndex];
    const CSecurity* sec = m_securities ? m_securities->Find(row.symbol) : nullptr;
    // A refused or unavailable record ends without a watch; otherwise the base the record now
    // names is watched, and AddRecordItems skips an item already held.
    if (!sec || !sec->IsAvailable()) return 0;
    WatchRecord(row, rowIndex, sec->GetRecordBase());
    return 1;
}
