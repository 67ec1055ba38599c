/*
 * Caches real-time values in three fixed-capacity slot rings: base codes 33 to 127 (record items
 * included), derived numbers 128 to 255, and file numbers above 255. Each item is also reachable
 * from its symbol's CRealTimeSymbol. Requests create items and queue server registrations, batched
 * into runs of consecutive slots, which are sent when a run breaks or on OnTick. Answers arrive by
 * id through SetValueBySlot: base slots below the capacity, file slots from it up. The new text is
 * stored, watchers are told, and the derived engine runs over the symbol's derived items through
 * CRealTimeSource. Purge frees unneeded items and sends releases, but waits while m_busy shows a
 * notification in progress. OnTick drives purging, timeouts, sending and the generation count that
 * decides freshness.
 */
#include "store/RealTimeStore.h"

#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "store/DerivedFields.h"
#include "store/FieldNumbers.h"
#include "store/FieldWatcher.h"
#include "store/PageListener.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"
#include "store/StoreSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

// The items of one symbol, indexed by field number, so that the derived
// update finds its neighbours without building keys.
struct CRealTimeSymbol {
    explicit CRealTimeSymbol(const CString& s) : symbol(s) {}
    CString symbol;
    // Indexed by field - 32; CreateBase takes only 33 to 127, so entry 0 stays null.
    CRealTimeItem* base[96] = {};                 // fields 32..127
    // CreateDerived allocates the 128 entries, all null, for the symbol's first derived item.
    std::unique_ptr<CRealTimeItem*[]> derived;    // fields 128..255, made on first use
    std::vector<CRealTimeItem*> files;
    // Counts of held base and derived items; with both zero and no file items, DropSymbolIfEmpty
    // frees the entry.
    int baseCount = 0;
    int derivedCount = 0;
    // Cached result of Protected, valid while protectSerial equals the store's m_serial.
    CCodeMask protect;
    unsigned protectSerial = 0;
};

namespace {

constexpr int kBaseWatch = 0, kDerivedWatch = 1, kFileWatch = 2;

// Below 128 is base (record items included), 128 to 255 derived, above 255 file.
int TableOf(int field) { return field < 128 ? kBaseWatch : field <= 255 ? kDerivedWatch : kFileWatch; }

// Which base codes add derived number n (reverse of DerivedFieldsOfCode).
struct Reverse {
    // of[n - 128] has bit c set when DerivedFieldsOfCode(c) lists n; built once, on first use.
    CCodeMask of[128];
    Reverse()
    {
        for (int c = 0; c < 128; ++c)
            for (const unsigned char* p = DerivedFieldsOfCode(c); *p; ++p) of[*p - 128].Set(c);
    }
};
const Reverse& ReverseTable()
{
    static const Reverse r;
    return r;
}

// Widens the server's 8-bit text (Big5) into a reused wide string; plain
// ASCII needs no conversion (and, once the string has room, no allocation).
void Widen(std::string_view in, std::wstring& out)
{
    // One byte of 0x80 or above sends the whole text through ServerTextToCString; otherwise each
    // byte is widened as it is into the reused string.
    for (unsigned char c : in)
        if (c >= 0x80) {
            out = ServerTextToCString(in.data(), in.size()).str();
            return;
        }
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = static_cast<unsigned char>(in[i]);
}

// Writes at most room bytes: ASCII text is copied character by character, other text goes through
// WideToAnsi and is then cut to room.
void Narrow(const CString& in, std::string& out, std::size_t room)
{
    const std::wstring& w = in.str();
    bool ascii = true;
    for (wchar_t c : w)
        if (c >= 0x80) { ascii = false; break; }
    if (ascii) {
        out.resize(std::min(w.size(), room));
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(w[i]);
    } else {
        out = WideToAnsi(w.c_str(), w.size());
        if (out.size() > room) out.resize(room);
    }
}

// Counts nested notifications on m_busy; Purge only records that it is wanted while the count is
// not zero.
struct BusyScope {
    int& n;
    explicit BusyScope(int& c) : n(c) { ++n; }
    ~BusyScope() { --n; }
};

} // namespace

// What a load (the derived update of held base items when a field is asked
// for) did to the derived items: each item it set, by number, with its text
// before the load, in the order first set. The watchers are told afterwards,
// once per item and only when its text changed: a watcher that already holds
// the text is not told it again for every newcomer of the same field.
struct CDerivedLoad {
    // One bit per number 128 to 255, so only the text before a number's first change in the load
    // is remembered.
    unsigned long long seen[2] = {0, 0};
    // The first `count` entries are this load's; the rest are room kept
    // from an earlier load.
    std::vector<std::pair<int, std::wstring>> before;
    std::size_t count = 0;
    void Remember(int n, const std::wstring& text)
    {
        // Numbers outside 128 to 255 and numbers already seen are ignored; an entry left from an
        // earlier load is overwritten to reuse its string's room.
        const int i = n - 128;
        if (i < 0 || i > 127 || ((seen[i >> 6] >> (i & 63)) & 1ULL)) return;
        seen[i >> 6] |= 1ULL << (i & 63);
        if (count < before.size()) {
            before[count].first = n;
            before[count].second.assign(text);
        } else {
            before.emplace_back(n, text);
        }
        ++count;
    }
};

namespace {

// Every cell that subscribes to a held field runs a load: the loads' lists
// are kept for the next, so a page of thousands of cells opens without
// a list and its texts made and dropped for each. Loads nest (a watcher
// told may subscribe again): each takes its own from the pool.
class CDerivedLoadLease {
public:
    CDerivedLoadLease()
    {
        // Takes the last pooled load, clearing its bits and count but keeping its strings, or
        // makes a new one when the pool is empty.
        auto& pool = Pool();
        if (pool.empty()) {
            m_load = std::make_unique<CDerivedLoad>();
            return;
        }
        m_load = std::move(pool.back());
        pool.pop_back();
        m_load->seen[0] = m_load->seen[1] = 0;
        m_load->count = 0;
    }
    ~CDerivedLoadLease()
    {
        auto& pool = Pool();
        // At most eight loads are kept per thread; any more are freed here.
        if (pool.size() < 8) pool.push_back(std::move(m_load));
    }
    CDerivedLoadLease(const CDerivedLoadLease&) = delete;
    CDerivedLoadLease& operator=(const CDerivedLoadLease&) = delete;
    CDerivedLoad& operator*() { return *m_load; }

private:
    static std::vector<std::unique_ptr<CDerivedLoad>>& Pool()
    {
        thread_local std::vector<std::unique_ptr<CDerivedLoad>> pool;
        return pool;
    }
    std::unique_ptr<CDerivedLoad> m_load;
};

}  // namespace

// The derived engine's view of one symbol of the real-time store.
class CRealTimeSource : public CDerivedSource {
public:
    CRealTimeSource(CRealTimeStore* st, CRealTimeSymbol* s, CDerivedLoad* load = nullptr)
        : m_st(st), m_s(s), m_load(load) {}
    // Code 32 is excluded, as in CreateBase; a missing base item reads as an empty view.
    bool HasBase(int code) override { return code > 32 && code < 128 && m_s->base[code - 32]; }
    bool HasDerived(int n) override { return n >= 128 && n <= 255 && m_s->derived && m_s->derived[n - 128]; }
    std::wstring_view BaseText(int code) override
    {
        return HasBase(code) ? std::wstring_view(m_s->base[code - 32]->m_value.str()) : std::wstring_view();
    }
    std::wstring_view DerivedText(int n) override
    {
        return HasDerived(n) ? std::wstring_view(m_s->derived[n - 128]->m_value.str()) : std::wstring_view();
    }
    void SetDerived(int n, std::wstring_view text, int flag) override
    {
        if (!HasDerived(n)) return;
        CRealTimeItem* d = m_s->derived[n - 128];
        // Inside a load, the text before the change is remembered and the watchers are left for
        // NotifyLoaded; outside one they are told now.
        if (m_load) m_load->Remember(n, d->m_value.str());
        d->m_value.str().assign(text.data(), text.size());
        if (!m_load) d->m_watchers.Notify(d->m_symbol, d->m_field, flag, d->m_value);
    }
    void CopyDerived(int n, int from, int flag) override
    {
        if (!HasDerived(n)) return;
        CRealTimeItem* d = m_s->derived[n - 128];
        if (m_load) m_load->Remember(n, d->m_value.str());
        // Copies another derived item's text, or clears it when that item is not held.
        if (HasDerived(from)) d->m_value.str().assign(m_s->derived[from - 128]->m_value.str());
        else d->m_value.str().clear();
        if (!m_load) d->m_watchers.Notify(d->m_symbol, d->m_field, flag, d->m_value);
    }
    const CSecurity* Security() override
    {
        // Looked up once per source, also when the symbol has no security record.
        if (!m_looked) {
            m_sec = m_st->m_securities ? m_st->m_securities->Find(m_s->symbol) : nullptr;
            m_looked = true;
        }
        return m_sec;
    }
    void GetClock(int& hour, int& minute, int& zone) override { ClockOf(m_st->m_ctx, hour, minute, zone); }

private:
    CRealTimeStore* m_st;
    CRealTimeSymbol* m_s;
    CDerivedLoad* m_load;
    const CSecurity* m_sec = nullptr;
    bool m_looked = false;
};

CRealTimeStore::CRealTimeStore(int capacity, CStoreContext* ctx, CSecurityStore* securities)
    : m_ctx(ctx), m_securities(securities)
{
    // Each ring gets the same capacity. m_countdown holds the base ids first, then the file ids,
    // which start at the base capacity.
    if (capacity < 1) capacity = 1;
    m_baseCapacity = m_derivedCapacity = m_fileCapacity = capacity;
    m_countdown.assign(static_cast<std::size_t>(2 * capacity), 0);
    m_baseSlots.assign(static_cast<std::size_t>(capacity), nullptr);
    m_derivedSlots.assign(static_cast<std::size_t>(capacity), nullptr);
    m_fileSlots.assign(static_cast<std::size_t>(capacity), nullptr);
    // The first timeout pass runs one time unit after construction.
    m_nextTimeoutCheck = (ctx ? ctx->GetTime() : 0) + 1;
    m_keyScratch.reserve(32);
    m_sendScratch.reserve(64);
}

CRealTimeStore::~CRealTimeStore()
{
    // Every item is owned by its ring slot, derived items included; the symbol entries, which only
    // point at items, are freed after.
    for (auto* ring : {&m_baseSlots, &m_derivedSlots, &m_fileSlots})
        for (CRealTimeItem*& it : *ring) {
            delete it;
            it = nullptr;
        }
    for (auto& kv : m_symbols) delete kv.second;
}

// ---------------------------------------------------------------- lookup

CRealTimeSymbol* CRealTimeStore::Symbol(const CString& symbol) const
{
    auto it = m_symbols.find(symbol.str());
    return it == m_symbols.end() ? nullptr : it->second;
}

CRealTimeSymbol* CRealTimeStore::MakeSymbol(const CString& symbol)
{
    if (CRealTimeSymbol* s = Symbol(symbol)) return s;
    CRealTimeSymbol* s = new CRealTimeSymbol(symbol);
    m_symbols.emplace(symbol.str(), s);
    return s;
}

void CRealTimeStore::DropSymbolIfEmpty(CRealTimeSymbol* s)
{
    // The entry is kept while any item of the symbol remains.
    if (s->baseCount || s->derivedCount || !s->files.empty()) return;
    m_symbols.erase(s->symbol.str());
    delete s;
}

CRealTimeItem* CRealTimeStore::ItemOf(CRealTimeSymbol* s, int field) const
{
    if (!s) return nullptr;
    if (field >= 32 && field < 128) return s->base[field - 32];
    if (field >= 128 && field <= 255) return s->derived ? s->derived[field - 128] : nullptr;
    // File items are found by a linear scan of the symbol's list.
    if (field > 255)
        for (CRealTimeItem* f : s->files)
            if (f->m_field == field) return f;
    return nullptr;
}

CRealTimeItem* CRealTimeStore::FindItem(const CString& symbol, int field) const
{
    return ItemOf(Symbol(symbol), field);
}

int CRealTimeStore::Find(const CString& symbol, int field) const
{
    CRealTimeItem* it = FindItem(symbol, field);
    return it ? it->m_slot : -1;
}

const CRealTimeItem* CRealTimeStore::GetBaseItem(int slot) const
{
    return slot >= 0 && slot < m_baseCapacity ? m_baseSlots[static_cast<std::size_t>(slot)] : nullptr;
}

// ---------------------------------------------------------------- items

int CRealTimeStore::FreeSlot(std::vector<CRealTimeItem*>& ring, int& last, int used)
{
    const int cap = static_cast<int>(ring.size());
    // The slot after the last filled one is tried first; a full ring needs
    // no search (the last filled slot itself is never taken again at once).
    if (used >= cap - 1 && (used >= cap || ring[static_cast<std::size_t>(last)] == nullptr)) return -1;
    for (int k = 1; k < cap; ++k) {
        int s = (last + k) % cap;
        if (!ring[static_cast<std::size_t>(s)]) {
            // The purge walks skip the last filled slot; once that mark moves
            // on, an older item there can be looked at again.
            const CRealTimeItem* skipped = ring[static_cast<std::size_t>(last)];
            if (skipped && !IsFresh(skipped)) m_purgeDirty = true;
            last = s;
            return s;
        }
    }
    return -1;
}

void CRealTimeStore::NoMemory()
{
    if (!m_ctx) return;
    // Language 1 gets the English text; any other value gets the other text.
    if (m_ctx->GetLanguage() == 1) m_ctx->SetStatusText(L" Not enough memory, please close some pages");
    else m_ctx->SetStatusText(L" 記憶体不足, 請關閉一些顯示頁");
}

CRealTimeItem* CRealTimeStore::CreateBase(const CString& symbol, int field)
{
    // Field 32 is excluded, so base[0] is never filled.
    if (field < 33 || field > 127) return nullptr;
    int slot = FreeSlot(m_baseSlots, m_lastBaseSlot, m_baseUsed);
    if (slot < 0) return nullptr;
    CRealTimeItem* it = new (std::nothrow) CRealTimeItem(slot, symbol, field);
    // An allocation failure shows a status text and leaves the slot free.
    if (!it) { NoMemory(); return nullptr; }
    CRealTimeSymbol* s = MakeSymbol(symbol);
    it->m_owner = s;
    it->m_generation = m_generation;
    s->base[field - 32] = it;
    ++s->baseCount;
    m_baseSlots[static_cast<std::size_t>(slot)] = it;
    ++m_baseUsed;
    // m_itemCount counts base and file items only; derived items do not count toward the purge
    // thresholds.
    ++m_itemCount;
    // Makes the next OnTick mark the purge dirty, once the new item has stopped being fresh.
    m_createdInGeneration = true;
    return it;
}

CRealTimeItem* CRealTimeStore::CreateDerived(const CString& symbol, int field)
{
    if (field < 128 || field > 255) return nullptr;
    // The derived ring's used count is m_derivedCount.
    int slot = FreeSlot(m_derivedSlots, m_lastDerivedSlot, m_derivedCount);
    if (slot < 0) return nullptr;
    CRealTimeItem* it = new (std::nothrow) CRealTimeItem(slot, symbol, field);
    if (!it) { NoMemory(); return nullptr; }
    CRealTimeSymbol* s = MakeSymbol(symbol);
    if (!s->derived) {
        s->derived.reset(new CRealTimeItem*[128]);
        std::fill(s->derived.get(), s->derived.get() + 128, nullptr);
    }
    it->m_owner = s;
    it->m_generation = m_generation;
    s->derived[field - 128] = it;
    ++s->derivedCount;
    m_derivedSlots[static_cast<std::size_t>(slot)] = it;
    ++m_derivedCount;
    m_createdInGeneration = true;
    return it;
}

CRealTimeItem* CRealTimeStore::CreateFile(const CString& symbol, int field)
{
    int slot = FreeSlot(m_fileSlots, m_lastFileSlot, m_fileUsed);
    if (slot < 0) return nullptr;
    CRealTimeItem* it = new (std::nothrow) CRealTimeItem(slot, symbol, field);
    if (!it) { NoMemory(); return nullptr; }
    CRealTimeSymbol* s = MakeSymbol(symbol);
    it->m_owner = s;
    it->m_generation = m_generation;
    s->files.push_back(it);
    m_fileSlots[static_cast<std::size_t>(slot)] = it;
    ++m_fileUsed;
    ++m_itemCount;
    m_createdInGeneration = true;
    return it;
}

void CRealTimeStore::FreeItem(CRealTimeItem* it)
{
    CRealTimeSymbol* s = it->m_owner;
    // Undoes the bookkeeping of the matching Create call, then frees the symbol entry if this was
    // its last item; on return the item, and possibly its symbol, are gone.
    const int table = TableOf(it->m_field);
    if (table == kBaseWatch) {
        m_baseSlots[static_cast<std::size_t>(it->m_slot)] = nullptr;
        s->base[it->m_field - 32] = nullptr;
        --s->baseCount;
        --m_baseUsed;
        --m_itemCount;
    } else if (table == kDerivedWatch) {
        m_derivedSlots[static_cast<std::size_t>(it->m_slot)] = nullptr;
        s->derived[it->m_field - 128] = nullptr;
        --s->derivedCount;
        --m_derivedCount;
    } else {
        m_fileSlots[static_cast<std::size_t>(it->m_slot)] = nullptr;
        s->files.erase(std::find(s->files.begin(), s->files.end(), it));
        --m_fileUsed;
        --m_itemCount;
    }
    delete it;
    DropSymbolIfEmpty(s);
}

void CRealTimeStore::MaybePurgeOnInsert()
{
    // A burst of inserts purges at once above 400 items; OnTick purges above 300 on each tick.
    if (m_itemCount > 400) Purge(300);
}

// ---------------------------------------------------------------- requests

void CRealTimeStore::RequestField(const CString& symbol, int field)
{
    RequestFieldList(symbol, &field, 1);
}

void CRealTimeStore::RequestFields(const CString& symbol, const std::vector<int>& fields)
{
    RequestFieldList(symbol, fields.data(), fields.size());
}

namespace {

// An ordered list of distinct numbers below 256 that needs no heap.
struct FieldList {
    // Holds numbers in the order first added; duplicates and numbers outside 0 to 255 are ignored.
    int n[256];
    int count = 0;
    unsigned long long seen[4] = {0, 0, 0, 0};
    bool Has(int f) const { return (seen[f >> 6] >> (f & 63)) & 1ULL; }
    void Add(int f)
    {
        if (f < 0 || f > 255 || Has(f)) return;
        seen[f >> 6] |= 1ULL << (f & 63);
        n[count++] = f;
    }
};

} // namespace

// Turns the asked numbers into derived items to create and base codes to register. Example: asking
// for one trade-history entry adds the last trade (when offered), the entries before it, the entry
// itself, and every offered base code the engine reads for it. A base number is kept only when the
// record offers it; numbers above 255 are ignored here.
void CRealTimeStore::RequestFieldList(const CString& symbol, const int* fields, std::size_t count)
{
    // The codes the symbol's record offers; without a record, none.
    CCodeMask offered;
    if (const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr)
        for (int c : sec->GetFieldCodes()) offered.Set(c);
    // The derived numbers the record makes possible include the last trade
    // exactly when an offered code adds it.
    const CCodeMask& addsLast = ReverseTable().of[Field::kLast - kFirstDerivedField];
    const bool offersLast = (offered.bits[0] & addsLast.bits[0]) || (offered.bits[1] & addsLast.bits[1]);

    FieldList derived, base;
    // Reused scratch for the source codes of each derived number.
    static thread_local std::vector<int> sources;
    for (std::size_t i = 0; i < count; ++i) {
        const int n = fields[i];
        if (n > 255 || n < 0) continue;
        if (n > 127) {
            // A trade-history entry moves down from the entries before it, so
            // those must exist for it ever to take a value.
            // So must the last trade (133) where the symbol offers it: '3' and
            // 'L' move its text in as the newest entry.
            const int* at = std::find(std::begin(kTradeHistory), std::end(kTradeHistory), n);
            if (at != std::end(kTradeHistory)) {
                if (offersLast) derived.Add(Field::kLast);
                for (const int* p = kTradeHistory; p < at; ++p) derived.Add(*p);
            }
            derived.Add(n);
            sources.clear();
            GetSourceFieldsFor(n, offered, sources);
            for (int c : sources) base.Add(c);
        } else if (offered.Has(n)) {
            base.Add(n);
        }
    }
    CRealTimeSymbol* s = Symbol(symbol);
    for (int i = 0; i < derived.count; ++i)
        if (!ItemOf(s, derived.n[i]) && CreateDerived(symbol, derived.n[i]) && !s) s = Symbol(symbol);
    CDerivedLoadLease lease;
    CDerivedLoad& load = *lease;
    for (int i = 0; i < base.count; ++i) {
        const int c = base.n[i];
        if (CRealTimeItem* it = FindItem(symbol, c)) {
            // A held base item feeds the derived items at once, as a load
            // (flag 0) with no previous value, so that a new derived item
            // has its text before its first watcher comes.
            BusyScope busy(m_busy);
            RunDerived(it, 0, std::wstring_view(), &load);
            continue;
        }
        // A base item not yet held is created and queued for registration; its value, and the
        // derived update it drives, come when the server answers by slot.
        if (CRealTimeItem* it = CreateBase(symbol, c)) {
            QueueBase(it->m_slot, symbol, c);
            MaybePurgeOnInsert();
        }
    }
    // Watchers of derived items changed by the loads are told only after every held base item has
    // run, once per item.
    NotifyLoaded(symbol, load);
}

void CRealTimeStore::NotifyLoaded(const CString& symbol, const CDerivedLoad& load)
{
    if (load.count == 0) return;
    // Looked up again: a purge on insert may have freed an item since.
    CRealTimeSymbol* s = Symbol(symbol);
    if (!s) return;
    BusyScope busy(m_busy);
    for (std::size_t i = 0; i < load.count; ++i) {
        const auto& [n, before] = load.before[i];
        CRealTimeItem* it = ItemOf(s, n);
        // An item whose text ended as it began is not told again.
        if (it && it->m_value.str() != before) StoreAndNotify(it, 0);
    }
}

bool CRealTimeStore::RequestFileField(const CString& symbol, int field)
{
    // Only numbers above 255 not yet held create an item; true means one was created and queued.
    if (field < 256 || FindItem(symbol, field)) return false;
    CRealTimeItem* it = CreateFile(symbol, field);
    if (!it) return false;
    // A file item's id is the base capacity plus its file slot, the id SetValueBySlot expects for
    // its answer.
    QueueFile(m_baseCapacity + it->m_slot, symbol, field);
    MaybePurgeOnInsert();
    return true;
}

void CRealTimeStore::AddRecordItems(long firstId, int count)
{
    // Ids outside nine digits are skipped and held items left alone; the first item that cannot be
    // created stops the loop.
    if (count > m_baseCapacity) count = m_baseCapacity;
    for (int i = 0; i < count; ++i) {
        long id = firstId + i;
        if (id < 0 || id > 999999999L) continue;
        wchar_t key[16];
        // Same key form as CQuoteStore's record key: id 42 gives "#000000042".
        std::swprintf(key, 16, L"#%09ld", id);
        CString symbol(key);
        if (FindItem(symbol, kRecordField)) continue;
        CRealTimeItem* it = CreateBase(symbol, kRecordField);
        if (!it) return;
        QueueRecord(it->m_slot, id);
        MaybePurgeOnInsert();
    }
}

// ---------------------------------------------------------------- watching

int CRealTimeStore::Watch(const CString& symbol, int field, CFieldWatcher* watcher)
{
    // Takes ownership of the watcher, which is deleted when the item is not held. Returns the
    // item's slot, or -1.
    if (!watcher) return -1;
    CRealTimeItem* it = FindItem(symbol, field);
    if (!it) {
        delete watcher;
        return -1;
    }
    const int held = it->m_slot;
    if (it->m_watchers.Find(watcher->GetListener(), watcher->GetRow(), watcher->GetColumn())) {
        // The same watcher again: it is given the value, then deleted.
        DeliverAtOnce(it, watcher);
        delete watcher;
        return held;
    }
    // A new watcher is added first, then given its value: a listener that
    // unwatches from inside that first delivery really removes it.
    it->m_watchers.Add(watcher);
    switch (TableOf(field)) {
    case kBaseWatch: ++m_baseWatchers; break;
    case kDerivedWatch: ++m_derivedWatchers; break;
    default: ++m_fileWatchers; break;
    }
    ++m_totalWatchers;
    DeliverAtOnce(it, watcher);
    return held;
}

bool CRealTimeStore::ContractMonth(const CString& symbol, CString& out)
{
    // Works only on symbols IsFuturesMonthSymbol accepts. The last two characters of the trimmed
    // symbol are a month letter, looked up in g_futuresMonthLetters, and a year digit.
    if (!IsFuturesMonthSymbol(symbol)) return false;
    CString s = symbol;
    s.TrimRight();
    wchar_t L = s[s.GetLength() - 2], c = s[s.GetLength() - 1];
    int d = c - L'0';
    std::tm t{};
    if (m_ctx) m_ctx->GetLocalTime(t);
    int year = t.tm_year + 1900;
    // The year is the first one, at or after the current year, that ends in the digit: with the
    // current year ending in 7 and digit 5, the decade's 5 is past, so ten years are added.
    int Y = year - year % 10 + d;
    if (d < year % 10) Y += 10;
    int m = static_cast<int>(std::wcschr(g_futuresMonthLetters, L) - g_futuresMonthLetters);
    static const wchar_t* months[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                        L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    wchar_t buf[16];
    // Any language other than 1 gets a numeric month, a dash and the year; language 1 gets a month
    // name and two-digit year.
    if (m_ctx && m_ctx->GetLanguage() != 1) std::swprintf(buf, 16, L"%02d-%02d", m + 1, Y % 100);
    else std::swprintf(buf, 16, L"%ls %02d", months[m], Y % 100);
    out = buf;
    return true;
}

void CRealTimeStore::DeliverAtOnce(CRealTimeItem* it, CFieldWatcher* w)
{
    // Held busy so that no purge can free the item or watcher during the callback.
    BusyScope busy(m_busy);
    const int table = TableOf(it->m_field);
    it->m_watchers.BeginWalk();
    auto give = [&](const CString& value) {
        if (w->IsDetached() || !w->GetListener()) return;
        w->GetListener()->OnFieldValue(w->GetRow(), w->GetColumn(), it->m_symbol, it->m_field, 0, value);
    };
    // An empty stored text is not delivered, except for file items, which always answer.
    if (table == kFileWatch || !it->m_value.IsEmpty()) give(it->m_value);
    // For these derived numbers, the text from the security record or the contract month is
    // delivered after any stored text.
    if (table == kDerivedWatch) {
        const int n = it->m_field;
        const CSecurity* sec = m_securities ? m_securities->Find(it->m_symbol) : nullptr;
        if (sec && n == Field::kMarket) give(sec->GetShortName());
        else if (sec && n == Field::kName) give(sec->GetName(m_ctx));
        else if (sec && n == Field::kDescription) give(sec->GetDescription());
        else if (sec && n == Field::kProductType) give(sec->GetTypeName());
        else if (n == Field::kFutureMonth) {
            CString month;
            if (ContractMonth(it->m_symbol, month)) give(month);
        }
    }
    it->m_watchers.EndWalk();
}

int CRealTimeStore::Unwatch(const CString& symbol, int field, const PageListener* listener, unsigned row,
                            unsigned column)
{
    CRealTimeItem* it = FindItem(symbol, field);
    if (!it) return -1;
    // Counters change only when a watcher was removed, and the purge is then marked dirty; any
    // held item gives 1, even when nothing matched.
    if (it->m_watchers.Remove(listener, row, column)) {
        switch (TableOf(field)) {
        case kBaseWatch: --m_baseWatchers; break;
        case kDerivedWatch: --m_derivedWatchers; break;
        default: --m_fileWatchers; break;
        }
        --m_totalWatchers;
        m_purgeDirty = true;
    }
    return 1;
}

CString CRealTimeStore::GetValueText(const CString& symbol, int field) const
{
    CRealTimeItem* it = FindItem(symbol, field);
    if (!it) return CString();
    // These four numbers answer from the security record when it is found; otherwise the stored
    // text is returned.
    if (field == Field::kMarket || field == Field::kName || field == Field::kDescription ||
        field == Field::kProductType) {
        if (const CSecurity* sec = m_securities ? m_securities->Find(symbol) : nullptr) {
            if (field == Field::kMarket) return sec->GetShortName();
            if (field == Field::kName) return sec->GetName(m_ctx);
            if (field == Field::kDescription) return sec->GetDescription();
            return sec->GetTypeName();
        }
    }
    return it->m_value;
}

// ---------------------------------------------------------------- values

void CRealTimeStore::StoreAndNotify(CRealTimeItem* it, int flag)
{
    it->m_watchers.Notify(it->m_symbol, it->m_field, flag, it->m_value);
}

void CRealTimeStore::RunDerived(CRealTimeItem* base, int flag, std::wstring_view previous, CDerivedLoad* load)
{
    CRealTimeSymbol* s = base->m_owner;
    // Nothing runs when the symbol holds no derived item.
    if (!s || !s->derived || s->derivedCount == 0) return;
    CRealTimeSource src(this, s, load);
    CDerivedFields::Update(src, base->m_field, base->m_value.str(), flag, previous);
}

int CRealTimeStore::SetValueBySlot(int id, const CString& value, int flag)
{
    if (id < 0) return 0;
    // Ids below the base capacity address base slots; ids from the capacity to twice it address
    // file slots.
    if (id < m_baseCapacity) {
        CRealTimeItem* it = m_baseSlots[static_cast<std::size_t>(id)];
        if (!it) return 0;
        // A zero countdown marks the answer as received, so TimeoutPass stops counting it.
        m_countdown[static_cast<std::size_t>(id)] = 0;
        BusyScope busy(m_busy);
        CFieldText previous;
        // The previous text is copied only when derived items may read it.
        if (it->m_owner && it->m_owner->derivedCount) previous.Add(it->m_value.str());
        it->m_value = value;
        // The base item's watchers are told before the derived update, with the same flag.
        StoreAndNotify(it, flag);
        RunDerived(it, flag, previous.View());
        return 1;
    }
    if (id < 2 * m_baseCapacity) {
        CRealTimeItem* it = m_fileSlots[static_cast<std::size_t>(id - m_baseCapacity)];
        if (!it) return 0;
        m_countdown[static_cast<std::size_t>(id)] = 0;
        BusyScope busy(m_busy);
        it->m_value = value;
        StoreAndNotify(it, flag);
        return 1;
    }
    return 0;
}

int CRealTimeStore::SetValueByKey(const CString& symbol, int code, const CString& value, int flag)
{
    // Only base codes: the key names the item, whose slot then takes the value.
    if (code < 33 || code > 127) return 0;
    CRealTimeItem* it = FindItem(symbol, code);
    return it ? SetValueBySlot(it->m_slot, value, flag) : 0;
}

int CRealTimeStore::SetValueBySlot8(int id, std::string_view value, int flag)
{
    if (id < 0 || id >= 2 * m_baseCapacity) return 0;
    const bool file = id >= m_baseCapacity;
    CRealTimeItem* it = file ? m_fileSlots[static_cast<std::size_t>(id - m_baseCapacity)]
                             : m_baseSlots[static_cast<std::size_t>(id)];
    if (!it) return 0;
    m_countdown[static_cast<std::size_t>(id)] = 0;
    BusyScope busy(m_busy);
    CFieldText previous;
    // As in SetValueBySlot, but the 8-bit text is widened into the item's own string, and file
    // items run no derived update.
    if (!file && it->m_owner && it->m_owner->derivedCount) previous.Add(it->m_value.str());
    Widen(value, it->m_value.str());
    StoreAndNotify(it, flag);
    if (!file) RunDerived(it, flag, previous.View());
    return 1;
}

int CRealTimeStore::SetValueByKey8(std::string_view symbol, int code, std::string_view value, int flag)
{
    if (code < 33 || code > 127) return 0;
    // The key is widened into a reused string and looked up directly in the symbol map, so no
    // CString is built.
    Widen(symbol, m_keyScratch);
    auto found = m_symbols.find(m_keyScratch);
    if (found == m_symbols.end()) return 0;
    CRealTimeItem* it = found->second->base[code - 32];
    return it ? SetValueBySlot8(it->m_slot, value, flag) : 0;
}

void CRealTimeStore::SetDerivedValue(const CString& symbol, int field, std::wstring_view text, int flag)
{
    // Only derived numbers: the text is stored and watchers told, with no engine run.
    CRealTimeItem* it = field >= 128 && field <= 255 ? FindItem(symbol, field) : nullptr;
    if (!it) return;
    BusyScope busy(m_busy);
    it->m_value.str().assign(text.data(), text.size());
    StoreAndNotify(it, flag);
}

CString CRealTimeStore::GetDerivedText(int slot) const
{
    if (slot < 0 || slot >= m_derivedCapacity) return CString();
    CRealTimeItem* it = m_derivedSlots[static_cast<std::size_t>(slot)];
    return it ? it->m_value : CString();
}

// ---------------------------------------------------------------- registrations

void CRealTimeStore::Flush()
{
    if (CStoreSession* s = m_ctx ? m_ctx->GetSession() : nullptr) s->Flush();
}

void CRealTimeStore::QueueBase(int slot, const CString& symbol, int code)
{
    // A countdown of 30 marks the answer as awaited. The run grows while slots follow one another
    // for the same symbol; any break sends the pending run first.
    m_countdown[static_cast<std::size_t>(slot)] = 30;
    if (!m_baseRunCodes.empty()) {
        if (slot == m_baseRunNextSlot && symbol.str() == m_baseRunSymbol.str()) {
            // Codes are below 128, so each fits in one char of the run.
            m_baseRunCodes.push_back(static_cast<char>(code));
            m_baseRunNextSlot = slot + 1;
            return;
        }
        SendBaseRun();
    }
    m_baseRunCodes.assign(1, static_cast<char>(code));
    m_baseRunSymbol = symbol;
    m_baseRunFirstSlot = slot;
    m_baseRunNextSlot = slot + 1;
}

void CRealTimeStore::SendBaseRun()
{
    if (m_baseRunCodes.empty()) return;
    if (CStoreSession* s = m_ctx ? m_ctx->GetSession() : nullptr) {
        Narrow(m_baseRunSymbol, m_sendScratch, 1024);
        // At most 300 codes go out, and the symbol is cut to 1024 bytes.
        const std::string_view codes = std::string_view(m_baseRunCodes).substr(0, 300);
        s->SendFieldRegistration(static_cast<unsigned short>(m_baseRunFirstSlot), m_sendScratch, codes, 'E');
        s->Flush();
    }
    m_baseRunCodes.clear();
}

void CRealTimeStore::QueueRecord(int slot, long id)
{
    m_countdown[static_cast<std::size_t>(slot)] = 30;
    // The record run grows only when both slot and record id follow the last ones.
    if (m_recordCount > 0 && slot == m_recordNextSlot && id == m_recordNextId) {
        ++m_recordCount;
        ++m_recordNextSlot;
        ++m_recordNextId;
        return;
    }
    SendRecordRun();
    m_recordCount = 1;
    m_recordFirstSlot = slot;
    m_recordNextSlot = slot + 1;
    m_recordFirstId = id;
    m_recordNextId = id + 1;
}

void CRealTimeStore::SendRecordRun()
{
    if (m_recordCount <= 0) return;
    if (CStoreSession* s = m_ctx ? m_ctx->GetSession() : nullptr) {
        char key[16], count[16];
        std::snprintf(key, sizeof key, "#%09ld", m_recordFirstId);
        // The count is sent zero-padded to six digits: 3 gives " 000003".
        std::snprintf(count, sizeof count, " %6.6lu", static_cast<unsigned long>(m_recordCount));
        s->SendFieldRegistration(static_cast<unsigned short>(m_recordFirstSlot), key, count, 'E');
        s->Flush();
    }
    m_recordCount = 0;
}

void CRealTimeStore::QueueFile(int id, const CString& symbol, int number)
{
    m_countdown[static_cast<std::size_t>(id)] = 30;
    if (!m_fileRunNumbers.empty()) {
        if (id == m_fileRunNextId && symbol.str() == m_fileRunSymbol.str()) {
            m_fileRunNumbers.push_back(number);
            m_fileRunNextId = id + 1;
            return;
        }
        FlushFileRun();
    }
    m_fileRunNumbers.assign(1, number);
    m_fileRunSymbol = symbol;
    m_fileRunFirstId = id;
    m_fileRunNextId = id + 1;
}

void CRealTimeStore::FlushFileRun()
{
    if (m_fileRunNumbers.empty()) return;
    CStoreSession* s = m_ctx ? m_ctx->GetSession() : nullptr;
    std::string symbol;
    Narrow(m_fileRunSymbol, symbol, 1024);
    std::string text;
    int first = m_fileRunFirstId, inText = 0;
    auto send = [&]() {
        if (s) {
            s->SendFieldRegistration(static_cast<unsigned short>(first), symbol, text, 'I');
            s->Flush();
        }
        // The next message starts at the id of its own first number, also
        // when numbers of four digits made this one hold fewer than 100.
        first += inText;
        inText = 0;
        text.clear();
    };
    // Each number takes at least three digits, so 100 three-digit numbers fill 300 characters,
    // which triggers the send.
    for (int n : m_fileRunNumbers) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d", n);
        text += buf;
        ++inText;
        if (text.size() > 299) send();
    }
    if (!text.empty()) send();
    m_fileRunNumbers.clear();
}

void CRealTimeStore::AddRelease(int id)
{
    // Consecutive ids join one release run; a gap sends the pending run first.
    if (m_releaseCount > 0 && id == m_releaseLast + 1) {
        m_releaseLast = id;
        ++m_releaseCount;
        return;
    }
    SendReleaseRun();
    m_releaseFirst = m_releaseLast = id;
    m_releaseCount = 1;
}

void CRealTimeStore::SendReleaseRun()
{
    if (m_releaseCount <= 0) return;
    if (CStoreSession* s = m_ctx ? m_ctx->GetSession() : nullptr) {
        // Released as the first id and a count.
        s->SendFieldDeregistration(static_cast<unsigned short>(m_releaseFirst),
                                   static_cast<unsigned short>(m_releaseCount));
        s->Flush();
    }
    m_releaseCount = 0;
}

// ---------------------------------------------------------------- protection

bool CRealTimeStore::InPendingRun(const CRealTimeItem* it) const
{
    // An item whose registration still sits in an unsent run counts as pending; file items are
    // matched by their file id.
    if (it->m_field > 255) {
        const int id = m_baseCapacity + it->m_slot;
        return !m_fileRunNumbers.empty() && id >= m_fileRunFirstId && id < m_fileRunNextId;
    }
    if (m_recordCount > 0 && it->m_slot >= m_recordFirstSlot && it->m_slot < m_recordNextSlot) return true;
    return !m_baseRunCodes.empty() && it->m_slot >= m_baseRunFirstSlot && it->m_slot < m_baseRunNextSlot;
}

// The base codes of a symbol that its watched (or just requested) derived
// fields read or hang on.
const CCodeMask& CRealTimeStore::Protected(CRealTimeSymbol* s)
{
    // Computed once per m_serial, which Purge and TimeoutPass raise before their walks.
    if (s->protectSerial == m_serial) return s->protect;
    s->protectSerial = m_serial;
    s->protect = CCodeMask();
    if (!s->derived || s->derivedCount == 0) return s->protect;
    CCodeMask offered;
    const CSecurity* sec = m_securities ? m_securities->Find(s->symbol) : nullptr;
    if (sec) {
        for (int c : sec->GetFieldCodes()) offered.Set(c);
    } else {
        // Without a security record, every held base code counts as offered.
        for (int c = 33; c < 128; ++c)
            if (s->base[c - 32]) offered.Set(c);
    }
    std::vector<int> sources;
    for (int n = 128; n <= 255; ++n) {
        CRealTimeItem* d = s->derived[n - 128];
        // Watched, or just asked for and about to be watched.
        if (!d || (d->m_watchers.IsEmpty() && !IsFresh(d))) continue;
        if (n == Field::kTimeGmt || n == Field::kTimeLocal || n == Field::kMarket || n == Field::kName ||
            n == Field::kDescription || n == Field::kProductType || n == Field::kFutureMonth) {
            // These hang on every base item of the symbol.
            s->protect.bits[0] = s->protect.bits[1] = ~0ULL;
            return s->protect;
        }
        // Each code that adds n, and each offered code the engine reads for n, is protected.
        const CCodeMask& r = ReverseTable().of[n - 128];
        s->protect.bits[0] |= r.bits[0];
        s->protect.bits[1] |= r.bits[1];
        sources.clear();
        GetSourceFieldsFor(n, offered, sources);
        for (int c : sources) s->protect.Set(c);
    }
    return s->protect;
}

bool CRealTimeStore::IsNeeded(CRealTimeItem* it)
{
    // An item is needed when it is watched or walked, fresh, in a pending run, protected by its
    // symbol's watched derived fields, or read by a fresh derived item.
    if (!it->m_watchers.IsEmpty() || it->m_watchers.IsWalking()) return true;
    if (IsFresh(it) || InPendingRun(it)) return true;
    if (it->m_field < 128 && it->m_owner && Protected(it->m_owner).Has(it->m_field)) return true;
    if (it->m_field < 128 && it->m_owner && it->m_owner->derived) {
        // A derived item that hangs on this one and was just asked for is
        // about to be watched: keep its base item.
        static thread_local std::vector<int> hang;
        hang.clear();
        FillDerivedFieldsAll(it->m_symbol, hang, it->m_field);
        for (int n : hang) {
            CRealTimeItem* d = it->m_owner->derived[n - 128];
            if (d && IsFresh(d)) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- purge and tick

void CRealTimeStore::Purge(int)
{
    // During a notification the purge is only marked wanted; OnTick runs it later.
    if (m_busy) {
        m_purgeWanted = true;
        return;
    }
    m_purgeWanted = false;
    // Skipped until something marks the purge dirty.
    if (!m_purgeDirty) return;
    ++m_serial;
    bool more = false;
    std::vector<int> hang;

    int freed = 0;
    const int cap = m_baseCapacity;
    const int lastBase = m_lastBaseSlot;
    // The walk starts after the last filled slot and ends before reaching it again, so that slot
    // is never freed here.
    for (int k = 1; k < cap; ++k) {
        const int slot = (lastBase + k) % cap;
        CRealTimeItem* it = m_baseSlots[static_cast<std::size_t>(slot)];
        if (!it || IsNeeded(it)) continue;
        CRealTimeSymbol* s = it->m_owner;
        if (s->derived) {
            hang.clear();
            FillDerivedFieldsAll(it->m_symbol, hang, it->m_field);
            // Unwatched derived items reading this base code are freed with it; the base slot then
            // joins the release run.
            for (int n : hang) {
                CRealTimeItem* d = s->derived[n - 128];
                if (d && d->m_watchers.IsEmpty() && !d->m_watchers.IsWalking()) FreeItem(d);
            }
        }
        AddRelease(slot);
        m_countdown[static_cast<std::size_t>(slot)] = 0;
        FreeItem(it);
        // At most 50 items per walk and call; when stopped early, the purge stays dirty for a
        // later call.
        if (++freed >= 50) { more = true; break; }
    }
    SendReleaseRun();

    freed = 0;
    const int lastFile = m_lastFileSlot;
    for (int k = 1; k < m_fileCapacity; ++k) {
        const int slot = (lastFile + k) % m_fileCapacity;
        CRealTimeItem* it = m_fileSlots[static_cast<std::size_t>(slot)];
        // Ring entries at or below 255 are skipped; only file items are released here.
        if (!it || it->m_field <= 255 || IsNeeded(it)) continue;
        AddRelease(m_baseCapacity + slot);
        m_countdown[static_cast<std::size_t>(m_baseCapacity + slot)] = 0;
        FreeItem(it);
        if (++freed >= 50) { more = true; break; }
    }
    SendReleaseRun();

    // Derived items of a symbol without base or file items hang on nothing
    // the walks above reach; free the unwatched ones here (nothing is sent
    // for derived items).
    freed = 0;
    for (int slot = 0; slot < m_derivedCapacity; ++slot) {
        CRealTimeItem* d = m_derivedSlots[static_cast<std::size_t>(slot)];
        if (!d || !d->m_watchers.IsEmpty() || d->m_watchers.IsWalking() || IsFresh(d)) continue;
        CRealTimeSymbol* s = d->m_owner;
        // Derived items of a symbol that still holds base or file items are left to the walks
        // above.
        if (s->baseCount || !s->files.empty()) continue;
        FreeItem(d);
        if (++freed >= 50) { more = true; break; }
    }
    if (!more) m_purgeDirty = false;
}

// Counts down, one step per pass, only base items still needed (watched or protected); at zero the
// registration is queued again and a slow-network status is shown. Example: 30 passes without an
// answer re-register the item. Record items are re-queued by the number after '#'.
void CRealTimeStore::TimeoutPass()
{
    ++m_serial;
    for (int id = 0; id < m_baseCapacity; ++id) {
        signed char& c = m_countdown[static_cast<std::size_t>(id)];
        if (c <= 0) continue;
        CRealTimeItem* it = m_baseSlots[static_cast<std::size_t>(id)];
        if (!it) continue;
        // Watched itself, or read by a watched derived field of its symbol.
        bool needed = !it->m_watchers.IsEmpty() || (it->m_owner && Protected(it->m_owner).Has(it->m_field));
        if (!needed || --c > 0) continue;
        const std::wstring& sym = it->m_symbol.str();
        if (!sym.empty() && sym[0] == L'#') QueueRecord(id, std::wcstol(sym.c_str() + 1, nullptr, 10));
        else QueueBase(id, it->m_symbol, it->m_field);
        if (m_ctx) m_ctx->SetStatusText(L"The network performance is low ");
    }
}

void CRealTimeStore::OnTick()
{
    // Purges when over 300 items, or when a purge was deferred while busy.
    if (m_itemCount > 300 || m_purgeWanted) Purge(300);
    const long long now = m_ctx ? m_ctx->GetTime() : 0;
    // At most one timeout pass per time unit.
    if (now >= m_nextTimeoutCheck) {
        TimeoutPass();
        m_nextTimeoutCheck = now + 1;
    }
    // Runs queued since the last tick are sent now: records, then base codes, then files.
    SendRecordRun();
    SendBaseRun();
    FlushFileRun();
    // Items made before this point are no longer fresh: let the next purge
    // look at them.
    ++m_generation;
    if (m_createdInGeneration) m_purgeDirty = true;
    m_createdInGeneration = false;
}
