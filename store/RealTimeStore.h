// The latest text of every field some consumer asked for: one item per
// (symbol, field) or record item, in three tables (base 33..127 and record
// items, derived 128..255, file 256 and up). Each table is a fixed ring of
// slots (the slot is the request id the server knows: base slot s is id s,
// file slot s is id capacity + s) plus a lookup by symbol.
//
// It creates the items a page needs, batches their registrations ("RAR"),
// takes the server's values by key or by id, recomputes the derived fields
// and calls every watcher. OnTick sends the batches, re-sends registrations
// unanswered for 30 seconds and purges unwatched items, releasing their ids
// ("RDR").
//
// Safety rules beyond the plain design: a purge never frees an item created
// since the last tick, an item whose id a pending registration holds, or a
// base item that a watched derived field of its symbol reads; a purge asked
// for while values are being delivered waits for the next tick; a listener
// may watch and unwatch from inside its callback.
#pragma once

#include "platform/CString.h"
#include "store/FieldSet.h"
#include "store/RealTimeItem.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFieldWatcher;
class CSecurityStore;
class CStoreContext;
class PageListener;

struct CRealTimeSymbol;
struct CDerivedLoad;

class CRealTimeStore {
public:
    CRealTimeStore(int capacity, CStoreContext* ctx, CSecurityStore* securities);
    ~CRealTimeStore();
    CRealTimeStore(const CRealTimeStore&) = delete;
    CRealTimeStore& operator=(const CRealTimeStore&) = delete;

    // Slot of the item in the table the number chooses, or -1.
    int Find(const CString& symbol, int field) const;
    void RequestField(const CString& symbol, int field);
    void RequestFields(const CString& symbol, const std::vector<int>& fields);
    bool RequestFileField(const CString& symbol, int field);
    void AddRecordItems(long firstId, int count);

    // Takes the watcher; the item's slot, or negative (watcher deleted).
    int Watch(const CString& symbol, int field, CFieldWatcher* watcher);
    int Unwatch(const CString& symbol, int field, const PageListener* listener, unsigned row, unsigned column);
    CString GetValueText(const CString& symbol, int field) const;

    // Server values. 0 when there is no such item (dropped).
    int SetValueByKey(const CString& symbol, int fieldCode, const CString& value, int changeFlag);
    int SetValueBySlot(int requestId, const CString& value, int changeFlag);
    // The same from the 8-bit texts of the wire, without building strings.
    int SetValueByKey8(std::string_view symbol, int fieldCode, std::string_view value, int changeFlag);
    int SetValueBySlot8(int requestId, std::string_view value, int changeFlag);

    void Purge(int ignored = 0);
    void OnTick();

    // Derived table: set an existing item's text (and notify); its text at
    // a slot.
    void SetDerivedValue(const CString& symbol, int field, std::wstring_view text, int changeFlag);
    CString GetDerivedText(int slot) const;

    // True while values are being delivered: the store must not be deleted
    // now (the owner defers a disconnect asked for from inside a listener).
    bool IsBusy() const { return m_busy > 0; }

    int GetCapacity() const { return m_baseCapacity; }
    int GetItemCount() const { return m_itemCount; }
    int GetDerivedCount() const { return m_derivedCount; }
    int GetTotalWatchers() const { return m_totalWatchers; }
    int GetBaseWatchers() const { return m_baseWatchers; }
    int GetDerivedWatchers() const { return m_derivedWatchers; }
    int GetFileWatchers() const { return m_fileWatchers; }
    int GetCountdown(int id) const { return id >= 0 && id < 2 * m_baseCapacity ? m_countdown[static_cast<std::size_t>(id)] : 0; }
    const CRealTimeItem* GetBaseItem(int slot) const;
    std::size_t GetSymbolCount() const { return m_symbols.size(); }

private:
    friend class CRealTimeSource;
    struct Hash {
        std::size_t operator()(const std::wstring& s) const noexcept { return std::hash<std::wstring>()(s); }
    };

    CRealTimeSymbol* Symbol(const CString& symbol) const;
    CRealTimeSymbol* MakeSymbol(const CString& symbol);
    void DropSymbolIfEmpty(CRealTimeSymbol* s);
    CRealTimeItem* FindItem(const CString& symbol, int field) const;
    CRealTimeItem* ItemOf(CRealTimeSymbol* s, int field) const;
    int FreeSlot(std::vector<CRealTimeItem*>& ring, int& last, int used);
    void RequestFieldList(const CString& symbol, const int* fields, std::size_t count);
    CRealTimeItem* CreateBase(const CString& symbol, int field);
    CRealTimeItem* CreateDerived(const CString& symbol, int field);
    CRealTimeItem* CreateFile(const CString& symbol, int field);
    void FreeItem(CRealTimeItem* item);
    void NoMemory();

    void StoreAndNotify(CRealTimeItem* item, int changeFlag);
    // With a load, the derived items are set without telling their watchers;
    // NotifyLoaded then tells those of each item whose text the load changed.
    void RunDerived(CRealTimeItem* base, int changeFlag, std::wstring_view previous, CDerivedLoad* load = nullptr);
    void NotifyLoaded(const CString& symbol, const CDerivedLoad& load);
    void DeliverAtOnce(CRealTimeItem* item, CFieldWatcher* watcher);
    bool ContractMonth(const CString& symbol, CString& out);

    // Registrations.
    void QueueBase(int slot, const CString& symbol, int code);
    void QueueRecord(int slot, long id);
    void QueueFile(int id, const CString& symbol, int number);
    void SendBaseRun();
    void SendRecordRun();
    void FlushFileRun();
    void AddRelease(int id);
    void SendReleaseRun();
    void Flush();
    void TimeoutPass();
    void MaybePurgeOnInsert();

    // What keeps an item alive beyond its own watchers.
    bool IsFresh(const CRealTimeItem* item) const { return item->m_generation == m_generation; }
    bool InPendingRun(const CRealTimeItem* item) const;
    const CCodeMask& Protected(CRealTimeSymbol* s);
    bool IsNeeded(CRealTimeItem* base);

    CStoreContext* m_ctx;
    CSecurityStore* m_securities;

    int m_itemCount = 0;
    int m_derivedCount = 0;
    int m_baseUsed = 0, m_fileUsed = 0;  // occupied slots of the base and file rings
    int m_baseCapacity, m_derivedCapacity, m_fileCapacity;
    int m_totalWatchers = 0, m_derivedWatchers = 0, m_baseWatchers = 0, m_fileWatchers = 0;
    long long m_nextTimeoutCheck = 0;
    std::vector<signed char> m_countdown;
    int m_lastBaseSlot = 0, m_lastDerivedSlot = 0, m_lastFileSlot = 0;

    int m_releaseFirst = 0, m_releaseLast = 0, m_releaseCount = 0;
    long m_recordFirstId = 0, m_recordNextId = 0;
    int m_recordCount = 0, m_recordFirstSlot = 0, m_recordNextSlot = 0;
    CString m_baseRunSymbol;
    std::string m_baseRunCodes;
    int m_baseRunFirstSlot = 0, m_baseRunNextSlot = 0;
    CString m_fileRunSymbol;
    std::vector<int> m_fileRunNumbers;
    int m_fileRunFirstId = 0, m_fileRunNextId = 0;

    std::unordered_map<std::wstring, CRealTimeSymbol*, Hash> m_symbols;
    std::vector<CRealTimeItem*> m_baseSlots, m_derivedSlots, m_fileSlots;

    unsigned m_generation = 1;   // advances at the end of every tick
    unsigned m_serial = 0;       // protection masks are valid for one pass
    int m_busy = 0;              // deliveries in progress
    bool m_purgeWanted = false;  // a purge asked for while busy
    // Something may have become purgeable since the last full purge: set by
    // an unwatch, by the tick that ends the freshness of new items and when
    // the last-filled mark leaves an older item; a new item alone never sets
    // it (it is fresh), so a page subscribing many items walks the rings
    // once, not once per item.
    bool m_purgeDirty = true;
    bool m_createdInGeneration = false;
    std::wstring m_keyScratch;   // 8-bit symbol widened without allocating
    std::string m_sendScratch;
};
