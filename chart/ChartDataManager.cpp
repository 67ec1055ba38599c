/*
 * Keeps chart bar series per symbol and period, fetches them from the server in slot-numbered
 * batches and keeps the newest bar live from the real-time store. A page's request lands in a
 * CChartSymbolEntry, which holds a live series and at most one dated series and opens a
 * CChartRequest under a free slot. The reply arrives as DS/DT text lines. OnSeriesReply routes
 * them by slot into ParseRecords, and FinishSlot merges the collected bars at the oldest end,
 * notifies observers and asks for the next older batch while more are wanted. OnTick resends
 * overdue requests and frees series retired since the last tick. OnMinuteTick adds a flat bar when
 * a new period begins, and real-time field values come back through a listener into UpdateLiveBar.
 */
#include "chart/ChartDataManager.h"

#include "chart/ChartContext.h"
#include "chart/ChartTime.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "store/FieldSet.h"
#include "store/FieldWatcher.h"
#include "store/PageListener.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "store/TradingCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

// One outstanding series request, by its slot.
struct CChartRequest {
    // Key into m_requests and part of the request tag; -1 before a slot is given.
    int slot = -1;
    CString symbol;
    int type = 0;
    std::vector<std::unique_ptr<CChartBar>> received;  // in arrival order
    int decimals = 0;
    std::int64_t refresh = 0;  // monotonic seconds
    std::int64_t to = 0;       // server clock
    // 1 asks for the newest bars, 0 for bars ending at `to`; this chooses the request text form in
    // SendRequestText.
    int latest = 1;
    // Bars asked for on the first send of a newest-bars request; a resend asks a whole batch
    // instead.
    int bars = CChartDataManager::kBatch;
    std::unique_ptr<CChartBar> pending;  // the 8-hour bar being built
};

// One symbol and period key: its live series and at most one dated series.
class CChartSymbolEntry {
public:
    CChartSymbolEntry(CChartDataManager* m, const CString& symbol, int type) : mgr(m), symbol(symbol), type(type) {}
    ~CChartSymbolEntry();

    CChartSeries* Live() const { return Find(0); }
    CChartSeries* Dated() const { return Find(1); }
    // Matches on the dated flag: 0 finds the live series, 1 the dated one; the first match wins.
    CChartSeries* Find(int dated) const {
        for (auto& s : series)
            if (s->IsDated() == dated) return s.get();
        return nullptr;
    }
    // Lets FinishSlot find which series a reply slot feeds; after Retire the series is no longer
    // in the list, so its slot is not found.
    CChartSeries* BySlot(int slot) const {
        for (auto& s : series)
            if (s->m_slot == slot) return s.get();
        return nullptr;
    }
    // Pointer identity only; used after observers ran to see whether the series was swapped out
    // meanwhile.
    bool Holds(const CChartSeries* p) const {
        for (auto& s : series)
            if (s.get() == p) return true;
        return false;
    }
    void Retire(CChartSeries* s);

    int AddRequester(CFieldWatcher* w, int n);
    int AddDatedRequester(CFieldWatcher* w, std::int64_t t, int n);
    // A newcomer to a series already held: told at once whether more bars
    // are on their way for it, then an observer.
    int Join(CChartSeries* s, CFieldWatcher* w, int n);
    int Reload(int n);
    void WatchLiveFields();
    void UpdateLiveBar(int field, int change, const CString& value);
    void OnMinuteTick();

    CChartDataManager* mgr;
    // 0 after the minute pass adds a flat bar, until the first live price sets that bar's open.
    int openSet = 1;
    // Start of the current period, from which IsNewBarDue measures; set through BoundaryStart.
    std::int64_t periodStart = 0;
    // Set once the live series first gets bars; until then the minute pass adds nothing.
    int live = 0;
    CString symbol;
    int type;
    std::vector<std::unique_ptr<CChartSeries>> series;
    std::vector<int> watched;  // live fields watched in the real-time store
    // Set once the live fields were chosen, also when none were, so the choice is made once; an
    // option of a non-0 period leaves it unset.
    bool watching = false;
};

namespace {

// Forwards real-time field values to the manager, dropping the column; the row carries the period
// key letter set in WatchLiveFields.
class CManagerListener : public PageListener {
public:
    explicit CManagerListener(CChartDataManager* m) : m_mgr(m) {}
    void OnFieldValue(unsigned short row, unsigned short, const CString& symbol, int field, int change,
                      const CString& value) override {
        m_mgr->ApplyFieldValue(row, symbol, field, change, value);
    }

private:
    CChartDataManager* m_mgr;
};

// The start of the period now lies in, where the minute pass measures from.
// Minute 30 belongs to the second half hour, the one a bar added then is
// stamped for: counted in the first, the pass a minute later would find
// thirty minutes gone and add a second bar of the same half hour.
std::int64_t BoundaryStart(int type, std::int64_t now) {
    return type == PERIOD_30MIN ? NextBarTime(type, now) - 1800 : PeriodStart(type, now);
}

// The symbol followed by the period's key letter, so each symbol and period pair has its own
// entry; the letter goes through unsigned char so a high byte is not sign-extended.
std::wstring KeyOf(const CString& symbol, int type) {
    std::wstring k(symbol.GetString());
    k.push_back(static_cast<wchar_t>(static_cast<unsigned char>(PeriodKeyLetter(type))));
    return k;
}

// The series code as request bytes: printable ASCII without blanks only, so
// a code from the server can never change the shape of the request.
bool SeriesCodeBytes(const CString& code, std::string& out) {
    out.clear();
    // An empty code or one over 64 characters is refused before any byte is copied.
    if (code.IsEmpty() || code.GetLength() > 64) return false;
    for (int i = 0; i < code.GetLength(); ++i) {
        wchar_t c = code[i];
        if (c <= 0x20 || c >= 0x7F) return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

// A decimal integer after a two-letter head; false when there are no digits.
bool ParseSlot(const char* text, std::size_t length, std::size_t& pos, long& slot) {
    bool negative = false;
    // One optional sign right after the head; the caller starts parsing just past the two letters.
    if (pos < length && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    std::size_t start = pos;
    long v = 0;
    while (pos < length && text[pos] >= '0' && text[pos] <= '9') {
        // Digits past the ninth are consumed but no longer added, so v cannot overflow:
        // "DT1234567890" gives 123456789, which the caller then finds out of slot range.
        if (v < 100000000) v = v * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    slot = negative ? -v : v;
    return true;
}

// strchr also finds the terminating zero, so the c != 0 test keeps a NUL byte from counting as a
// flag.
bool IsFlagLetter(char c) { return std::strchr(" *ABDPUXY", c) != nullptr && c != 0; }

// A value token's number: up to 8 hexadecimal digits as a signed 32-bit value.
bool ParseHex32(const char* p, std::size_t n, double& out) {
    // More than 8 digits would not fit 32 bits. The digits are read as two's complement, so
    // "FFFFFFFF" gives -1 and "0000012C" gives 300.
    if (n == 0 || n > 8) return false;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = p[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    out = static_cast<double>(static_cast<std::int32_t>(v));
    return true;
}

// A close above this drops its record; any other price above it becomes 0, and a live price above
// it is ignored.
constexpr double kAbsurdPrice = 1.0e9;

}  // namespace

// ---------------------------------------------------------------------------

CChartDataManager::CChartDataManager(CChartContext* context)
    : m_pContext(context), m_pListener(std::make_unique<CManagerListener>(this)) {}

// Runs while m_pListener is still alive: each entry's destructor unwatches its fields through that
// listener, and members are destroyed only after this body.
CChartDataManager::~CChartDataManager() {
    m_requests.clear();
    m_entries.clear();
    m_retired.clear();
}

CChartSymbolEntry::~CChartSymbolEntry() {
    // Unwatches with the same listener and row letter the fields were watched with; nothing to
    // undo if watching never began.
    CRealTimeStore* rt = mgr->GetContext() ? mgr->GetContext()->GetRealTimeStore() : nullptr;
    if (rt && watching)
        for (int f : watched) rt->Unwatch(symbol, f, mgr->GetListener(), static_cast<unsigned char>(PeriodKeyLetter(type)), 0);
}

std::int64_t CChartDataManager::Now() const { return ChartNow(); }
// Whole seconds of the monotonic clock, the unit of the request refresh deadlines.
std::int64_t CChartDataManager::NowMonotonic() const { return ProgramClock::MonotonicMs() / 1000; }

// Moves the series out of its entry into m_retired instead of freeing it. A caller still holding
// the pointer, as FinishSlot does across NotifyObservers, stays valid until OnTick clears the
// list. Its outstanding request is dropped, so late reply lines for that slot are ignored.
void CChartDataManager::Retire(CChartSeries* s) {
    for (auto& e : m_entries) {
        auto& v = e.second->series;
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == s) {
                if (s->m_slot >= 0) DropRequest(s->m_slot);
                s->m_slot = -1;
                m_retired.push_back(std::move(*it));
                v.erase(it);
                return;
            }
    }
}

void CChartSymbolEntry::Retire(CChartSeries* s) { mgr->Retire(s); }

void CChartDataManager::DropRequest(int slot) {
    m_requests.erase(slot);
    // Later record lines of the same reply then find no current slot and are skipped.
    if (m_currentSlot == slot) m_currentSlot = -1;
}

int CChartDataManager::AllocSlotId() {
    // Lowest free slot first; -1 once all kSlots are taken, which makes SendNewRequest fail.
    for (int s = 0; s < kSlots; ++s)
        if (!m_requests.count(s)) return s;
    return -1;
}

CChartSymbolEntry* CChartDataManager::FindEntry(const CString& symbol, int type) const {
    auto it = m_entries.find(KeyOf(symbol, type));
    return it == m_entries.end() ? nullptr : it->second.get();
}

CChartSymbolEntry* CChartDataManager::GetEntry(const CString& symbol, int type) {
    auto& slot = m_entries[KeyOf(symbol, type)];
    // Creates the entry on first use; FindEntry never creates one.
    if (!slot) slot = std::make_unique<CChartSymbolEntry>(this, symbol, type);
    return slot.get();
}

CChartSeries* CChartDataManager::FindSeries(const CString& symbol, int type, int dated) const {
    CChartSymbolEntry* e = FindEntry(symbol, type);
    return e ? e->Find(dated) : nullptr;
}

bool CChartDataManager::SendRequestText(const CChartRequest& req, bool again) {
    // Returns false without sending when the security is not in the store, its series code is
    // unfit, or the text reaches 1024 bytes; the session's own result is not looked at.
    CSecurityStore* store = m_pContext ? m_pContext->GetSecurityStore() : nullptr;
    CSecurity* sec = store ? store->Find(req.symbol) : nullptr;
    std::string code;
    if (!sec || !SeriesCodeBytes(sec->GetSeriesCode(), code)) return false;
    std::string bars;
    char head[32];
    if (req.latest) {
        // A request sent again asks for a whole batch.
        std::snprintf(head, sizeof head, "#%d  *****", again ? kBatch : std::clamp(req.bars, 1, kBatch));
        bars = head;
    } else {
        // A dated request asks for a fixed 50 bars ending at req.to, whatever req.bars holds.
        bars = "#50 " + EncodeChartTime(req.type, req.to);
    }
    std::snprintf(head, sizeof head, "DR%02d ", req.slot);
    // For slot 3 and 30 newest bars this gives "DR03 <code> <period letter> #30  ***** <field
    // set>".
    std::string text = head + code + " " + PeriodWireLetter(req.type) + " " + bars + " " + PeriodFieldSet(req.type);
    if (text.size() >= 1024) return false;
    // The tag is kTagBase plus the slot; OnSeriesReply routes by the slot written in the reply
    // text, not by the tag.
    m_pContext->SendHistoryRequest(static_cast<WORD>(kTagBase + req.slot), text.c_str());
    return true;
}

bool CChartDataManager::SendNewRequest(CChartSymbolEntry* entry, CChartSeries* series, int bars, bool latest,
                                       std::int64_t to) {
    CSecurityStore* store = m_pContext ? m_pContext->GetSecurityStore() : nullptr;
    CSecurity* sec = store ? store->Find(entry->symbol) : nullptr;
    std::string code;
    // Checked before a slot is taken, so a failing symbol holds no slot; unlike a resend,
    // availability is also required here.
    if (!sec || !sec->IsAvailable() || !SeriesCodeBytes(sec->GetSeriesCode(), code)) return false;
    int slot = AllocSlotId();
    if (slot < 0) return false;
    auto req = std::make_unique<CChartRequest>();
    req->slot = slot;
    req->symbol = entry->symbol;
    req->type = entry->type;
    // If no reply finishes the request by this deadline, OnTick sends it again.
    req->refresh = NowMonotonic() + kRefreshSeconds;
    req->latest = latest ? 1 : 0;
    req->to = to;
    req->bars = bars;
    CChartRequest& r = *req;
    m_requests[slot] = std::move(req);
    // Binds the series to the slot; FinishSlot finds it back through BySlot.
    series->m_slot = slot;
    // A send that found no room is sent again by the refresh.
    SendRequestText(r);
    return true;
}

// ---- requests ----------------------------------------------------------------

int CChartDataManager::RequestSeries(const CString& symbol, int type, CFieldWatcher* watcher, int bars) {
    // An out-of-range period is refused. On this and the other refusal paths the watcher passed in
    // is deleted here, so the caller must not use it after such a 0 return.
    if (type < 0 || type >= PERIOD_COUNT) { delete watcher; return 0; }
    return GetEntry(symbol, type)->AddRequester(watcher, bars);
}

int CChartDataManager::RequestSeriesAt(const CString& symbol, int type, CFieldWatcher* watcher, std::int64_t time,
                                       int bars) {
    if (type < 0 || type >= PERIOD_COUNT) { delete watcher; return 0; }
    return GetEntry(symbol, type)->AddDatedRequester(watcher, time, bars);
}

// Only an existing entry can be reloaded; 0 when there is none.
int CChartDataManager::ReloadSeries(const CString& symbol, int type, int bars) {
    CChartSymbolEntry* e = FindEntry(symbol, type);
    return e ? e->Reload(bars) : 0;
}

// Removes that listener's row and column from every series of every entry, live and dated alike.
void CChartDataManager::RemoveObserver(const PageListener* listener, unsigned row, unsigned column) {
    for (auto& e : m_entries)
        for (auto& s : e.second->series) s->RemoveObserver(listener, row, column);
}

int CChartSymbolEntry::AddRequester(CFieldWatcher* w, int n) {
    // Fewer than one bar counts as one.
    if (n < 1) n = 1;
    if (CChartSeries* s = Live()) {
        if (s->GetCount() == 0 && s->m_slot < 0) {
            // An empty series whose request ended: ask again.
            s->m_wanted = static_cast<std::uint32_t>(n);
            s->m_requestTime = mgr->Now();
            // On failure the watcher is deleted, and the empty series stays without a slot for the
            // next requester to try again.
            if (!mgr->SendNewRequest(this, s, n, true, 0)) { delete w; return 0; }
            return s->AddObserver(w);
        }
        return Join(s, w, n);
    }
    auto s = std::make_unique<CChartSeries>(symbol, type, 0);
    s->m_requestTime = mgr->Now();
    s->m_wanted = static_cast<std::uint32_t>(n);
    // No slot, or a symbol whose record is not held: nothing is kept.
    if (!mgr->SendNewRequest(this, s.get(), n, true, 0)) { delete w; return 0; }
    CChartSeries* p = s.get();
    series.push_back(std::move(s));
    return p->AddObserver(w);
}

int CChartSymbolEntry::Join(CChartSeries* s, CFieldWatcher* w, int n) {
    // Complete when enough bars are held, for period 0 (which FinishSlot never pages back), or
    // when no request is out. Otherwise the wanted count rises to n and the newcomer hears
    // partial. For example, with 40 bars held, n at 100 and a slot out, m_wanted becomes at least
    // 100 and the newcomer gets SERIES_PARTIAL.
    if (static_cast<std::uint32_t>(s->GetCount()) >= static_cast<std::uint32_t>(n) || type == 0 || s->m_slot < 0) {
        s->NotifyOne(w, SERIES_COMPLETE);
    } else {
        s->m_wanted = std::max(s->m_wanted, static_cast<std::uint32_t>(n));
        s->NotifyOne(w, SERIES_PARTIAL);
    }
    return s->AddObserver(w);
}

int CChartSymbolEntry::AddDatedRequester(CFieldWatcher* w, std::int64_t t, int n) {
    if (n < 1) n = 1;
    if (CChartSeries* s = Dated()) {
        // The same target when the end time matches exactly; for period 0, any time on the same
        // local day counts as the same.
        bool same = s->m_datedTo == t;
        if (type == 0) {
            ChartLocalTime a = ChartLocalFields(s->m_datedTo), b = ChartLocalFields(t);
            same = a.year == b.year && a.month == b.month && a.day == b.day;
        }
        if (same) return Join(s, w, n);
        // Another date: the old dated series goes.
        Retire(s);
    }
    auto s = std::make_unique<CChartSeries>(symbol, type, 1);
    s->m_requestTime = mgr->Now();
    s->m_wanted = static_cast<std::uint32_t>(n);
    s->m_datedTo = t;
    // The clock offset is taken off t before sending; ParseRecords adds it to record times of the
    // periods it shifts.
    std::int64_t offset = mgr->GetContext() ? mgr->GetContext()->AddClockOffset(0) : 0;
    // On failure no dated series is kept, and the old one with another date is already retired.
    if (!mgr->SendNewRequest(this, s.get(), n, false, t - offset)) { delete w; return 0; }
    CChartSeries* p = s.get();
    series.push_back(std::move(s));
    return p->AddObserver(w);
}

// Replaces the live series with a fresh one. Observers move over, and the request asks for at
// least as many bars as the old series held. The new series is kept even if the send failed, so a
// later AddRequester finds it empty and without a slot and asks again. Returns 1 only when the
// request went out.
int CChartSymbolEntry::Reload(int n) {
    std::vector<CFieldWatcher*> kept;
    if (CChartSeries* old = Live()) {
        kept = old->TakeObservers();
        n = std::max(n, old->GetCount());
        // Retired, not freed, so the old series stays valid for a caller inside a notification
        // until the next OnTick.
        Retire(old);
    }
    if (n < 1) n = 1;
    auto s = std::make_unique<CChartSeries>(symbol, type, 0);
    s->m_requestTime = mgr->Now();
    s->m_wanted = static_cast<std::uint32_t>(n);
    int sent = mgr->SendNewRequest(this, s.get(), n, true, 0) ? 1 : 0;
    for (CFieldWatcher* w : kept) s->AddObserver(w);
    series.push_back(std::move(s));
    return sent;
}

// ---- replies -----------------------------------------------------------------

void CChartDataManager::OnSeriesReply(const char* text, WORD) {
    // Reply lines start with DS or DT and a slot number. A line naming another slot first finishes
    // the previous slot. DS lines only switch the slot, a DT line with '+' after the slot carries
    // records, and any other DT line ends the slot. In "DT03+ R…" the slot is 3, '+' sits at index
    // 4 and records are parsed from index 6.
    if (!text) return;
    std::size_t length = std::strlen(text);
    if (length < 2) return;
    bool ds = text[0] == 'D' && text[1] == 'S';
    bool dt = text[0] == 'D' && text[1] == 'T';
    if (!ds && !dt) return;
    std::size_t pos = 2;
    long slot = 0;
    if (!ParseSlot(text, length, pos, slot)) return;
    // Out of range, -2 differs from -1 and from every real slot, so it still finishes the previous
    // slot, and its own records are skipped.
    int s = slot >= 0 && slot < kSlots ? static_cast<int>(slot) : -2;  // -2: no such slot
    if (s != m_currentSlot) {
        if (m_currentSlot >= 0) FinishSlot(m_currentSlot);
        m_currentSlot = s;
    }
    if (ds) return;
    if (pos >= length || text[pos] != '+') {
        if (m_currentSlot >= 0) FinishSlot(m_currentSlot);
        m_currentSlot = -1;
        return;
    }
    // Records for a slot whose request was dropped or never made are ignored.
    if (m_currentSlot < 0 || !m_requests.count(m_currentSlot)) return;
    ParseRecords(text, length, pos + 1 < length ? pos + 2 : pos + 1);
}

// Adds each 'R' record of one line to the current slot's request. Records are split at " R". A
// record is R, the encoded time, then blank-separated tokens, each a field letter, hex digits and
// a last scale or flag character.
void CChartDataManager::ParseRecords(const char* text, std::size_t length, std::size_t pos) {
    CChartRequest& req = *m_requests[m_currentSlot];
    std::int64_t offset = m_pContext ? m_pContext->AddClockOffset(0) : 0;
    // A record far in the future is dropped; a bar may still be stamped as
    // far ahead as the one the minute pass would add now (a week's end is up
    // to seven days away), and a day more.
    std::int64_t now = Now();
    std::int64_t latestAllowed = std::max(now + 2 * 86400, NextBarTime(req.type, now) + 86400);
    while (pos < length && text[pos] == 'R') {
        const char* next = nullptr;
        for (std::size_t i = pos + 1; i + 1 < length; ++i)
            if (text[i] == ' ' && text[i + 1] == 'R') { next = text + i; break; }
        std::size_t end = next ? static_cast<std::size_t>(next - text) : length;
        // At most 255 characters of a record are read.
        std::size_t n = std::min<std::size_t>(end - pos, 255);
        std::string rec(text + pos, n);
        // Skips the blank before the next R.
        pos = end + 1;

        // A record with no blank after its time has no values and is skipped.
        std::size_t space = rec.find(' ', 1);
        if (space == std::string::npos) continue;
        std::int64_t t = DecodeChartTime(rec.data() + 1, space - 1);
        double v[7] = {0, 0, 0, 0, 0, 0, 0};  // C H L O V T I
        char tFlag = ' ';
        wchar_t fFlag = L' ';
        std::size_t p = space + 1;
        while (p < rec.size()) {
            std::size_t q = rec.find(' ', p);
            if (q == std::string::npos) q = rec.size();
            std::size_t len = q - p;
            if (len > 0) {
                const char* tok = rec.data() + p;
                char last = tok[len - 1];
                // A token ending in a flag letter is a flag: F and T tokens set the two flags, and
                // any other such token is ignored.
                if (IsFlagLetter(last)) {
                    if (tok[0] == 'F') fFlag = static_cast<unsigned char>(last);
                    else if (tok[0] == 'T') tFlag = last;
                } else if (len >= 3) {
                    double raw = 0;
                    // The hex digits lie between the field letter and the last character.
                    // "C0000012C2" is 0x12C = 300 scaled by 10^-2, a close of 3.00 with 2
                    // decimals. A last 'M' multiplies by a million and 'T' by a thousand; any
                    // other character leaves the value as is.
                    if (ParseHex32(tok + 1, len - 2, raw)) {
                        double scale = 1.0;
                        if (last >= '0' && last <= '9') scale = std::pow(10.0, -(last - '0'));
                        else if (last == 'M') scale = 1.0e6;
                        else if (last == 'T') scale = 1.0e3;
                        double value = raw * scale;
                        switch (tok[0]) {
                        // The last close read sets the series' decimals; a close with M or T scale
                        // gives 0.
                        case 'C': v[0] = value; req.decimals = last >= '0' && last <= '9' ? last - '0' : 0; break;
                        case 'H': v[1] = value; break;
                        case 'L': v[2] = value; break;
                        case 'O': v[3] = value; break;
                        case 'V': v[4] = value; break;
                        case 'T': v[5] = value; break;
                        case 'I': v[6] = value; break;
                        default: break;
                        }
                    }
                }
            }
            p = q + 1;
        }
        double close = v[0];
        // A record without a positive close within kAbsurdPrice is dropped whole.
        if (!(close > 0) || close > kAbsurdPrice) continue;
        // Prices below zero or beyond reason count as absent.
        for (int k = 1; k < 4; ++k)
            if (v[k] < 0 || v[k] > kAbsurdPrice) v[k] = 0;
        for (int k = 4; k < 7; ++k)
            if (v[k] < 0) v[k] = 0;
        // Once kMaxReplyBars bars are held, further records of this reply are dropped.
        if (static_cast<int>(req.received.size()) >= kMaxReplyBars) continue;
        auto make = [&](std::int64_t time) {
            return std::make_unique<CChartBar>(time, v[3], close, v[1], v[2], v[4], v[5], v[6], tFlag, fFlag);
        };
        // Periods 8 to 11 keep the record time as sent, period 12 builds 8-hour bars, and all
        // other periods are moved by the clock offset before the future check.
        if (req.type >= 8 && req.type <= 11) {
            if (t > latestAllowed) continue;
            req.received.push_back(make(t));
        } else if (req.type == 12) {
            if (t > latestAllowed) continue;
            // A record inside the pending 8-hour bar folds into it: a higher high, a lower nonzero
            // low, and close, volume and turnover from the newer record, while the open stays the
            // first record's.
            if (req.pending && t <= req.pending->GetTime()) {
                CChartBar& b = *req.pending;
                if (v[1] > b.GetHigh()) b.SetHigh(v[1]);
                if (v[2] > 0 && (b.GetLow() == 0 || v[2] < b.GetLow())) b.SetLow(v[2]);
                b.SetClose(close);
                b.SetVolume(v[4]);
                b.SetTurnover(v[5]);
                continue;
            }
            if (req.pending) req.received.push_back(std::move(req.pending));
            ChartLocalTime f = ChartLocalFields(t);
            // Stamped with the end of its 8-hour block of the local day: a record at 13:20 has
            // hour 13, 13 / 8 = 1, so the stamp is midnight plus 16 hours.
            std::int64_t end = ChartFromLocal(f.year, f.month, f.day, 0, 0, 0) + static_cast<std::int64_t>(f.hour / 8 + 1) * 8 * 3600;
            req.pending = make(end);
        } else {
            std::int64_t shifted = t + offset;
            if (shifted > latestAllowed) continue;
            req.received.push_back(make(shifted));
        }
    }
}

// Closes a slot once its reply has ended. It moves the collected bars into the series and notifies
// observers. It then asks for the next older batch while more are wanted and the batch came full.
void CChartDataManager::FinishSlot(int slot) {
    auto it = m_requests.find(slot);
    if (it == m_requests.end()) return;
    CChartRequest& req = *it->second;
    CChartSymbolEntry* entry = FindEntry(req.symbol, req.type);
    CChartSeries* s = entry ? entry->BySlot(slot) : nullptr;
    if (!s) {
        // The series it was for is gone (reloaded): the bars have nowhere to go.
        DropRequest(slot);
        return;
    }
    if (req.received.empty() && !req.pending) {
        // Nothing came: the request keeps its slot and its refresh asks
        // again; whatever comes then, older bars follow until a batch falls
        // short.
        s->m_wanted = 0xFFFFFFFFu;
        return;
    }
    // The first bars of a live series start live updates: fields are watched and the minute pass
    // measures from the current period.
    if (!s->IsDated() && s->GetCount() == 0) {
        entry->WatchLiveFields();
        entry->periodStart = BoundaryStart(entry->type, Now());
        entry->live = 1;
    }
    // k counts completed bars only; the pending 8-hour bar is added after.
    int k = static_cast<int>(req.received.size());
    s->SetDecimals(req.decimals);
    std::vector<std::unique_ptr<CChartBar>> bars = std::move(req.received);
    if (req.pending) bars.push_back(std::move(req.pending));
    int type = req.type;
    // Freed before observers are told, so the series shows no request out when they look.
    DropRequest(slot);
    s->m_slot = -1;

    // Every record is a bar: trades and ticks of one second each stay. A
    // reply out of time order is put in order (records of one time keep
    // theirs), so the series stays oldest first.
    std::stable_sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) { return a->GetTime() < b->GetTime(); });
    int received = static_cast<int>(bars.size());

    // Merge at the oldest end, from the newest received bar.
    bool folded = false;
    // An empty series takes every bar, newest first, so after all prepends the oldest is in front.
    if (s->GetCount() == 0) {
        for (auto b = bars.rbegin(); b != bars.rend(); ++b) s->PrependBar(b->release());
    } else {
        bool accepted = false;
        // Bars newer than the first held bar are skipped until one is identical to it (not added
        // again) or older (added). From then on every older bar is prepended. Skipped bars are
        // freed with the vector.
        for (auto b = bars.rbegin(); b != bars.rend(); ++b) {
            CChartBar* o = s->GetFirstBar();
            if (accepted) {
                s->PrependBar(b->release());
                continue;
            }
            if (CChartBar::IsSame(**b, *o)) {
                accepted = true;
            } else if ((*b)->GetTime() < o->GetTime()) {
                s->PrependBar(b->release());
                accepted = true;
            } else if (type == 12 && (*b)->GetTime() == o->GetTime()) {
                if ((*b)->GetHigh() > o->GetHigh()) o->SetHigh((*b)->GetHigh());
                if ((*b)->GetLow() > 0 && (o->GetLow() == 0 || (*b)->GetLow() < o->GetLow())) o->SetLow((*b)->GetLow());
                o->SetOpen((*b)->GetOpen());
                folded = true;
                accepted = true;
            }
        }
    }
    if (folded) s->Refold();

    bool more = static_cast<std::uint32_t>(s->GetCount()) < s->m_wanted;
    // Partial only while more bars are wanted, this reply filled a batch and the period pages
    // back; otherwise complete.
    s->NotifyObservers(more && received >= kBatch && type != 0 ? SERIES_PARTIAL : SERIES_COMPLETE);
    // A watcher may have reloaded the series meanwhile.
    if (!entry->Holds(s)) return;

    // For period 12, two finished 8-hour bars are enough to count as full.
    bool full = k >= kBatch || (type == 12 && k >= 2);
    if (full && more && type != 0 && s->GetFirstBar()) {
        // The next batch ends at the oldest bar held, with the clock offset taken off as for a
        // dated request.
        s->m_requestTime = s->GetFirstBar()->GetTime();
        std::int64_t offset = m_pContext ? m_pContext->AddClockOffset(0) : 0;
        if (SendNewRequest(entry, s, kBatch, false, s->m_requestTime - offset)) return;
    }
    // Reached when no older batch was asked for or the ask failed; every count is then marked
    // wanted, as when nothing came.
    s->m_wanted = 0xFFFFFFFFu;
}

// ---- the clock -----------------------------------------------------------------

void CChartDataManager::OnTick() {
    // Series retired since the last tick are freed here, one tick after Retire parked them.
    m_retired.clear();
    std::int64_t now = NowMonotonic();
    CSecurityStore* store = m_pContext ? m_pContext->GetSecurityStore() : nullptr;
    for (auto& r : m_requests) {
        CChartRequest& req = *r.second;
        // Only requests past their deadline whose security is still in the store are sent again,
        // each with a new deadline.
        if (req.refresh >= now || !store || !store->Find(req.symbol)) continue;
        req.refresh = now + kRefreshSeconds;
        // The answer starts again from nothing, so a late copy of the first
        // answer cannot double the bars.
        req.received.clear();
        req.pending.reset();
        // A line of another slot then does not finish this cleared request as if nothing had come.
        if (m_currentSlot == req.slot) m_currentSlot = -1;
        SendRequestText(req, true);
    }
}

void CChartDataManager::OnMinuteTick() {
    for (auto& e : m_entries) e.second->OnMinuteTick();
}

// Adds a flat bar when a new period has begun in trading time, for live entries only.
void CChartSymbolEntry::OnMinuteTick() {
    CChartSeries* s = Live();
    if (!live || !s) return;
    std::int64_t now = mgr->Now();
    if (!IsNewBarDue(type, periodStart, now)) return;
    CChartContext* ctx = mgr->GetContext();
    CSecurityStore* store = ctx ? ctx->GetSecurityStore() : nullptr;
    CSecurity* sec = store ? store->Find(symbol) : nullptr;
    if (!sec) return;
    const CTradingCalendar* cal = ctx->GetCalendar();
    // Without a calendar the time counts as trading. Other results skip the bar and leave
    // periodStart unchanged, so the next pass checks again.
    int trading = cal ? cal->IsTradingTime(symbol, sec->GetMarket(), now, 0) : 2;
    if (trading != 1 && trading != 2) return;
    // The period that has begun starts on its boundary, not at this pass: a
    // pass that comes late shifts no later bar.
    periodStart = BoundaryStart(type, now);
    CChartBar* n = s->GetLastBar();
    if (!n) return;
    // The next live price sets this bar's open.
    openSet = 0;
    double c = n->GetClose();
    // Open, close, high and low all take the last close, while volume, turnover and open interest
    // carry over. After a last close of 10.00, the new bar is 10.00 four times, stamped
    // NextBarTime.
    s->AppendBar(new CChartBar(NextBarTime(type, now), c, c, c, c, n->GetVolume(), n->GetTurnover(), n->GetOpenInterest()));
    s->NotifyObservers(SERIES_APPENDED);
}

// ---- live fields ---------------------------------------------------------------

void CChartSymbolEntry::WatchLiveFields() {
    // Chooses which real-time fields feed the live bar and watches them with the period's key
    // letter as row.
    if (watching) return;
    CChartContext* ctx = mgr->GetContext();
    CSecurityStore* store = ctx ? ctx->GetSecurityStore() : nullptr;
    CRealTimeStore* rt = ctx ? ctx->GetRealTimeStore() : nullptr;
    if (!store || !rt) return;
    CFieldSet set(symbol, store);
    const CSecurity* sec = store->Find(symbol);
    std::vector<int> fields;
    if (type == 0) {
        // Period 0 takes only the trade field 59, and only when the security offers it.
        if (set.Offers(59)) fields.push_back(59);
    } else {
        // Options of other periods get no live fields, and watching stays unset.
        if (sec && sec->GetTypeName() == L"Option") return;
        const std::vector<int>& d = set.GetExtraFields();
        auto has = [&](int f) { return std::find(d.begin(), d.end(), f) != d.end(); };
        // Price comes from 133 when offered, else 129; volume 147 and turnover 148 are added when
        // offered, and open interest 155 for periods 8 to 10.
        fields.push_back(has(133) ? 133 : 129);
        if (has(147)) fields.push_back(147);
        if (has(148)) fields.push_back(148);
        if (type >= 8 && type <= 10 && has(155)) fields.push_back(155);
    }
    watching = true;
    if (fields.empty()) return;
    rt->RequestFields(symbol, fields);
    // The row lets ApplyFieldValue tell which period's entry a value belongs to.
    unsigned row = static_cast<unsigned char>(PeriodKeyLetter(type));
    for (int f : fields) {
        rt->Watch(symbol, f, new CFieldWatcher(mgr->GetListener(), row, 0));
        watched.push_back(f);
    }
}

// A value goes to the first entry whose key letter and symbol match; if none matches, the watch on
// that field is ended.
void CChartDataManager::ApplyFieldValue(int row, const CString& symbol, int field, int change, const CString& value) {
    for (auto& e : m_entries) {
        CChartSymbolEntry& entry = *e.second;
        if (static_cast<unsigned char>(PeriodKeyLetter(entry.type)) == row && entry.symbol == symbol) {
            entry.UpdateLiveBar(field, change, value);
            return;
        }
    }
    if (CRealTimeStore* rt = m_pContext ? m_pContext->GetRealTimeStore() : nullptr)
        rt->Unwatch(symbol, field, m_pListener.get(), static_cast<unsigned>(row), 0);
}

// Applies one real-time field value to the live series: field 59 adds trades for period 0, prices
// add ticks or update the newest bar, and volume, turnover and open interest replace the newest
// bar's values.
void CChartSymbolEntry::UpdateLiveBar(int field, int change, const CString& value) {
    CChartSeries* s = Live();
    if (!s) return;
    CChartBar* n = s->GetLastBar();
    if (field == 59) {
        if (type != 0) return;
        // "hh:mm" T-flag volume(6..10) price(11..17) F-flag: 19 characters.
        if (value.GetLength() != 19 || value[2] != L':') return;
        int hour = WideToInt(value.Left(2));
        int minute = WideToInt(value.Mid(3, 2));
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
        double volume = ParseDecimal(value.Mid(6, 5));
        double price = ParseDecimal(value.Mid(11, 7));
        if (!(price > 0)) return;
        // The trade is stamped today at hh:mm local time, moved by the clock offset.
        std::int64_t now = mgr->Now();
        ChartLocalTime f = ChartLocalFields(now);
        std::int64_t offset = mgr->GetContext() ? mgr->GetContext()->AddClockOffset(0) : 0;
        std::int64_t t = ChartFromLocal(f.year, f.month, f.day, hour, minute, 0) + offset;
        // Every trade of an update is a trade, two alike in one minute too.
        // A first value or a refresh names the newest trade again (the trade
        // text has no seconds): the same minute, price, volume and side add
        // nothing.
        if (change != 2 && n && n->GetTime() >= t && n->GetTime() < t + 60 &&
            std::fabs(n->GetClose() - price) < 0.00001 && std::fabs(n->GetVolume() - volume) < 0.00001 &&
            n->GetFFlag() == value[18])
            return;
        // Each trade becomes its own bar holding only close, volume and the two flags.
        s->AppendBar(new CChartBar(t, 0.0, price, 0.0, 0.0, volume, 0.0, 0.0, static_cast<char>(value[5]), value[18]));
        s->NotifyObservers(SERIES_APPENDED);
        return;
    }
    // Every other field changes the newest bar, so there must be one.
    if (!n) return;
    CString text = value;
    // Thousands separators are taken out before parsing.
    text.Remove(L',');
    double v = ParseDecimal(text);
    if (field == 129 || field == 133) {
        if (!(v > 0) || v > kAbsurdPrice) return;
        // Periods 1 and 2 add one bar per new price, carrying volume, turnover and open interest
        // over; period 1 skips any unchanged price.
        if (type == 1 || type == 2) {
            if (type == 1 && v == n->GetClose()) return;
            // A first value or a refresh of the newest tick's price is that
            // tick again.
            if (type == 2 && change != 2 && v == n->GetClose()) return;
            wchar_t mark = L' ';
            // An A or B in the value text becomes the bar's F flag.
            if (type == 2) mark = text.Find(L'A') >= 0 ? L'A' : text.Find(L'B') >= 0 ? L'B' : L' ';
            s->AppendBar(new CChartBar(mgr->Now(), 0.0, v, 0.0, 0.0, n->GetVolume(), n->GetTurnover(), n->GetOpenInterest(),
                                       ' ', mark));
            s->NotifyObservers(SERIES_APPENDED);
            return;
        }
        // Periods 0 and 11 take no price updates.
        if (type == 0 || type == 11) return;
        // After a minute pass made a 10.00 bar, a price of 10.05 sets close and high to 10.05 and
        // leaves the low at 10.00; with openSet at 0 it also sets the open to 10.05.
        n->SetClose(v);
        if (n->GetHigh() == 0 || n->GetHigh() < v) n->SetHigh(v);
        if (n->GetLow() == 0 || n->GetLow() > v) n->SetLow(v);
        if (!openSet) {
            openSet = 1;
            n->SetOpen(v);
        }
        s->FoldBar(n);
        s->NotifyObservers(SERIES_CHANGED);
        return;
    }
    // Volume and turnover replace the bar's values rather than add to them; periods 0 and 11
    // ignore them.
    if ((field == 147 || field == 148) && type >= 1 && type <= 12 && type != 11) {
        if (!(v > 0)) return;
        if (field == 147) n->SetVolume(v);
        else n->SetTurnover(v);
        s->FoldBar(n);
        s->NotifyObservers(SERIES_CHANGED);
        return;
    }
    // Open interest only for periods 8 to 10, the same periods that watch field 155.
    if (field == 155 && type >= 8 && type <= 10) {
        if (!(v > 0)) return;
        n->SetOpenInterest(v);
        s->FoldBar(n);
        s->NotifyObservers(SERIES_CHANGED);
    }
}
