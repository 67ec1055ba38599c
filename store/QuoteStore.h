// Serves list pages the derived fields of option symbols. It watches each
// option's quote record item in the real-time store, cuts every new record
// text at the field positions of the option's security record, computes the
// derived fields by the same engine as the real-time store (with the quote
// store's few differences) and calls the pages' observers.
//
// When a record's strike no longer matches its symbol the record item has
// passed to another symbol: the store drops its watch and asks for the
// security record again. A re-fetch that brings the same record base is
// accepted as it is, so a strike printed differently from the code cannot
// make the store ask again and again.
#pragma once

#include "platform/CString.h"
#include "store/FieldSet.h"
#include "store/PageListener.h"
#include "store/QuoteField.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFieldWatcher;
class CRealTimeStore;
class CSecurity;
class CSecurityStore;
class CStoreContext;

class CQuoteStore : public PageListener {
public:
    CQuoteStore(CStoreContext* ctx, CSecurityStore* securities, CRealTimeStore* realTime);
    ~CQuoteStore() override;
    CQuoteStore(const CQuoteStore&) = delete;
    CQuoteStore& operator=(const CQuoteStore&) = delete;

    void Watch(const CString& symbol, int field, CFieldWatcher* watcher);
    void Unwatch(const CString& symbol, int field, const PageListener* listener, unsigned row, unsigned column);

    void OnFieldValue(unsigned short row, unsigned short column, const CString& key, int field, int changeFlag,
                      const CString& text) override;
    int OnRecord(unsigned short row, unsigned short column) override;

    const std::vector<int>* GetFieldCodes(const CString& symbol) const;
    CString CutField(const CString& symbol, int code, const CString& text) const;
    void SetFieldText(const CString& symbol, int field, std::wstring_view text, int changeFlag);
    CString GetFieldText(const CString& symbol, int field) const;
    void GetSourceCodes(const CString& symbol, int field, std::vector<int>& out) const;
    // target 0: every field the code feeds.
    void UpdateDerived(const CString& symbol, int code, std::wstring_view V, int flag, std::wstring_view P,
                       int target = 0);

    // Set false by the application once it is no longer connected.
    void SetConnected(bool connected) { m_connected = connected; }
    // The stores it was given are about to go (or have gone) first: forget
    // them, so that destruction touches nothing else.
    void DetachStores() { m_securities = nullptr; m_realTime = nullptr; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetRefetchCount() const { return m_refetches; }

private:
    friend class CQuoteSource;
    struct Row {
        CString symbol;
        CString record;                        // last record text
        std::wstring previous;                 // the one before (reused room)
        std::unique_ptr<CQuoteField> derived[128];                     // 128..255
        std::unordered_map<int, std::unique_ptr<CQuoteField>> others;  // any other number
        long watchedBase = -1;      // record base watched now, -1 none
        long long lastRefetch = -1000000;
        // Derived numbers the record offers, cached for the record seen last.
        const CSecurity* maskOf = nullptr;
        std::size_t maskCodes = 0;
        CCodeMask derivedMask;      // bit n - 128
        CQuoteField* Field(int n) const
        {
            if (n >= 128 && n <= 255) return derived[n - 128].get();
            auto it = others.find(n);
            return it == others.end() ? nullptr : it->second.get();
        }
    };
    struct Hash {
        std::size_t operator()(const std::wstring& s) const noexcept { return std::hash<std::wstring>()(s); }
    };
    static bool ServedByRealTime(int field)
    {
        return field == 141 || field == 142 || field == 143 || field == 175 || field == 189;
    }
    Row* RowOf(const CString& symbol) const;
    std::wstring_view Cut(const Row& row, const CSecurity* sec, int code, std::wstring_view text,
                          wchar_t* buf, int room) const;
    void WatchRecord(Row& row, int index, long base);
    static void KeepHistoryChain(Row& row, int field);
    const CCodeMask& DerivedMask(Row& row, const CSecurity* sec);

    CStoreContext* m_ctx;
    CSecurityStore* m_securities;
    CRealTimeStore* m_realTime;
    std::unordered_map<std::wstring, int, Hash> m_index;   // symbol -> row
    std::vector<std::unique_ptr<Row>> m_rows;
    bool m_connected = true;
    int m_refetches = 0;
};
