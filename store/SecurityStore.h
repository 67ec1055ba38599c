// One security record per symbol code, asked for from the server with
// "RQRF" under tags 300..599 and answered through the watchers' OnRecord.
// Unanswered requests are sent again every 10 seconds (at most 11 a tick).
#pragma once

#include "platform/CString.h"
#include "store/Security.h"
#include "store/Subscription.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class CStoreContext;
class PageListener;

class CSecurityStore {
public:
    explicit CSecurityStore(CStoreContext* ctx);
    ~CSecurityStore();
    CSecurityStore(const CSecurityStore&) = delete;
    CSecurityStore& operator=(const CSecurityStore&) = delete;

    // Takes the watcher; answers at once when the record (or a refusal) is
    // held, else queues it and asks the server unless a request for the
    // symbol is in flight already.
    void Subscribe(const CString& symbol, CFieldWatcher* watcher);
    // Sends expired requests again; called on every tick while connected.
    void Resubscribe();
    // A "DQRF" reply under tag: takes ownership of the record.
    void OnSecurityRecord(CSecurity* record, int tag);
    // The security request under tag was refused (1 not available, 2 not
    // found).
    void OnRefused(int tag, int reason);
    void CancelListener(const PageListener* listener);

    CSecurity* Find(const CString& code) const;
    bool Contains(const CString& code) const { return Find(code) != nullptr; }
    void Remove(const CString& code);
    void Ensure(const CString& code);
    void Clear();

    int GetNextTag() const { return m_nextTag; }
    int GetOutstanding() const { return m_outstanding; }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    std::size_t GetRecordCount() const { return m_records.size(); }

private:
    struct Hash {
        std::size_t operator()(const std::wstring& s) const noexcept { return std::hash<std::wstring>()(s); }
    };
    void Send(const CString& symbol, int tag);
    void AdvanceTag() { if (++m_nextTag > 599) m_nextTag = 300; }
    void Answered() { if (--m_outstanding < 0 || m_pending.empty()) m_outstanding = 0; }

    CStoreContext* m_ctx;
    int m_nextTag = 300;
    int m_outstanding = 0;
    std::list<CSubscription*> m_pending;
    std::unordered_map<std::wstring, CSecurity*, Hash> m_records;
    // Records taken out by Remove stay alive until the store goes, so that a
    // caller still holding one never reads freed memory.
    std::vector<std::unique_ptr<CSecurity>> m_removed;
};
