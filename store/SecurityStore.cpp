/*
 * Keeps one security record per code, plus a queue of watchers waiting for one. Subscribe answers
 * at once from a held record, or else queues a subscription and sends at most one request per
 * symbol. Resubscribe re-sends expired entries. OnSecurityRecord and OnRefused store the result
 * and notify the entries they answer. Tags cycle through 300..599, and m_outstanding counts
 * unanswered requests, never going below zero.
 */
#include "store/SecurityStore.h"

#include "platform/CodePage.h"
#include "store/StoreContext.h"
#include "store/StoreSession.h"

CSecurityStore::CSecurityStore(CStoreContext* ctx) : m_ctx(ctx) {}

CSecurityStore::~CSecurityStore() { Clear(); }

CSecurity* CSecurityStore::Find(const CString& code) const
{
    auto it = m_records.find(code.str());
    return it == m_records.end() ? nullptr : it->second;
}

void CSecurityStore::Send(const CString& symbol, int tag)
{
    // Without a session the request is dropped, but the entry stays queued and is sent again once
    // it expires.
    CStoreSession* s = m_ctx ? m_ctx->GetSession() : nullptr;
    if (!s) return;
    std::string b = WideToAnsi(symbol.GetString(), static_cast<std::size_t>(symbol.GetLength()));
    if (b.size() > 1024) b.resize(1024);
    s->SetRequestTag(static_cast<unsigned short>(tag));
    s->SendSecurityRequest(b);
}

void CSecurityStore::Subscribe(const CString& symbol, CFieldWatcher* watcher)
{
    if (!watcher) return;
    // Any held record answers at once, including a refusal placeholder. Row and column are copied
    // first because the watcher is deleted before OnRecord.
    if (Find(symbol)) {
        if (PageListener* l = watcher->GetListener()) {
            unsigned short r = watcher->GetRow(), c = watcher->GetColumn();
            delete watcher;
            l->OnRecord(r, c);
        } else {
            delete watcher;
        }
        return;
    }
    bool inFlight = false;
    // Any queued entry for the symbol means a request is already out, so a new watcher joins it
    // without sending again.
    for (CSubscription* e : m_pending) {
        if (e->m_symbol.str() != symbol.str()) continue;
        inFlight = true;
        // Any identical watcher already waiting makes this one a duplicate.
        if (e->m_watcher->Matches(watcher->GetListener(), watcher->GetRow(), watcher->GetColumn())) {
            delete watcher;
            return;
        }
    }
    // The entry takes a tag even when nothing is sent; OnSecurityRecord still matches it by
    // symbol.
    CSubscription* e = new CSubscription(watcher, m_nextTag, symbol);
    m_pending.push_back(e);
    e->m_expiry = (m_ctx ? m_ctx->GetTime() : 0) + 10;
    if (!inFlight) {
        Send(symbol, e->m_tag);
        if (m_ctx && m_ctx->GetSession()) m_ctx->GetSession()->Flush();
        ++m_outstanding;
    }
    AdvanceTag();
}

void CSecurityStore::Resubscribe()
{
    if (m_pending.empty()) return;
    std::time_t now = m_ctx ? m_ctx->GetTime() : 0;
    int sent = 0;
    for (CSubscription* e : m_pending) {
        // Each re-sent entry takes a fresh tag, so an answer to its old tag can then only match by
        // symbol.
        if (sent >= 11) break;
        if (!(now > e->m_expiry)) continue;
        e->m_expiry = now + 10;
        e->m_tag = m_nextTag;
        Send(e->m_symbol, e->m_tag);
        ++m_outstanding;
        AdvanceTag();
        ++sent;
    }
    if (sent && m_ctx && m_ctx->GetSession()) m_ctx->GetSession()->Flush();
}

void CSecurityStore::OnSecurityRecord(CSecurity* record, int tag)
{
    if (!record) return;
    std::vector<CSubscription*> answered;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        CSubscription* e = *it;
        // Matching by tag or by code lets one reply answer every entry queued for that symbol.
        if (e->m_tag == tag || e->m_symbol.str() == record->GetCode().str()) {
            answered.push_back(e);
            it = m_pending.erase(it);
            Answered();
        } else {
            ++it;
        }
    }
    auto found = m_records.find(record->GetCode().str());
    if (found != m_records.end()) {
        // Replaced in place: callers that keep the pointer see the new data.
        *found->second = *record;
        delete record;
    } else {
        m_records.emplace(record->GetCode().str(), record);
    }
    // Watchers are told only after the record is stored, so an OnRecord that subscribes again is
    // answered at once.
    for (CSubscription* e : answered) {
        e->Notify();
        delete e;
    }
}

void CSecurityStore::OnRefused(int tag, int reason)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        CSubscription* e = *it;
        if (e->m_tag != tag) continue;
        auto found = m_records.find(e->m_symbol.str());
        // The unavailable placeholder keeps the reason, so later subscriptions are answered from
        // it without a new request.
        if (found != m_records.end()) *found->second = CSecurity(e->m_symbol, 0, reason);
        else m_records.emplace(e->m_symbol.str(), new CSecurity(e->m_symbol, 0, reason));
        // Erasing invalidates the iterator, so only the first entry with this tag is handled
        // before returning.
        m_pending.erase(it);
        Answered();
        e->Notify();
        delete e;
        return;
    }
}

void CSecurityStore::CancelListener(const PageListener* listener)
{
    // Entries are dropped without notice. A reply that arrives later is still stored as a record.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        CSubscription* e = *it;
        if (e->m_watcher && e->m_watcher->GetListener() == listener) {
            it = m_pending.erase(it);
            delete e;
            Answered();
        } else {
            ++it;
        }
    }
}

void CSecurityStore::Remove(const CString& code)
{
    auto it = m_records.find(code.str());
    if (it == m_records.end()) return;
    m_removed.emplace_back(it->second);
    m_records.erase(it);
}

void CSecurityStore::Ensure(const CString& code)
{
    if (!Find(code)) m_records.emplace(code.str(), new CSecurity(code, 1, 0));
}

void CSecurityStore::Clear()
{
    // Pending entries go without notification, and records set aside by Remove are freed here too.
    while (!m_pending.empty()) {
        CSubscription* e = m_pending.front();
        m_pending.pop_front();
        delete e;
    }
    for (auto& kv : m_records) delete kv.second;
    m_records.clear();
    m_removed.clear();
    m_outstanding = 0;
}
