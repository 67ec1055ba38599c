// The watchers of one stored value, in the order they were added. Owns them.
//
// Callbacks may unwatch or watch the very value being delivered: while a walk
// is in progress a removed watcher is only detached
// and freed when the outermost walk ends; watchers added during a walk are
// appended and not called by that walk.
//
// A page may put thousands of cells on one value. Past a few watchers the
// list keeps an index of its live watchers by (listener, row, column), and a
// watcher removed by those is only detached and freed with the others at the
// next sweep (once the detached outnumber the live, or after a walk), so that
// watching and unwatching n cells costs time linear in n.
#pragma once

#include "store/FieldWatcher.h"
#include "store/PageListener.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CWatcherList {
public:
    CWatcherList() = default;
    ~CWatcherList() { Clear(); }
    CWatcherList(const CWatcherList&) = delete;
    CWatcherList& operator=(const CWatcherList&) = delete;

    // Appends unless a live watcher with the same listener, row and column is
    // there; 1 when appended, 0 for a duplicate (the caller deletes it).
    int Add(CFieldWatcher* w) {
        if (Find(w->GetListener(), w->GetRow(), w->GetColumn())) return 0;
        m_list.push_back(w);
        ++m_live;
        if (m_index) m_index->emplace(KeyOf(w), w);
        else if (m_list.size() > kIndexFrom) BuildIndex();
        return 1;
    }
    // Removes and deletes every matching watcher; true when one was removed.
    bool Remove(const PageListener* listener, unsigned row, unsigned column) {
        if (!m_index)
            return RemoveWhere([&](const CFieldWatcher* x) { return x->Matches(listener, row, column); }) > 0;
        // Live watchers never repeat a key: at most one matches.
        auto it = m_index->find(Key{listener, static_cast<unsigned short>(row), static_cast<unsigned short>(column)});
        if (it == m_index->end()) return false;
        CFieldWatcher* x = it->second;
        m_index->erase(it);
        --m_live;
        x->Detach();
        m_dirty = true;
        if (!m_walking && m_list.size() > 2 * static_cast<std::size_t>(m_live) + kIndexFrom) Sweep();
        return true;
    }
    // Removes every watcher of one listener (whatever row and column);
    // returns how many.
    int RemoveListener(const PageListener* listener) {
        return RemoveWhere([&](const CFieldWatcher* x) { return x->GetListener() == listener; });
    }
    void Clear() {
        for (CFieldWatcher* x : m_list) delete x;
        m_list.clear();
        m_live = 0;
        m_index.reset();
    }
    int GetCount() const { return m_live; }
    bool IsEmpty() const { return m_live == 0; }
    bool IsWalking() const { return m_walking > 0; }
    const CFieldWatcher* Find(const PageListener* listener, unsigned row, unsigned column) const {
        if (m_index) {
            auto it =
                m_index->find(Key{listener, static_cast<unsigned short>(row), static_cast<unsigned short>(column)});
            return it == m_index->end() ? nullptr : it->second;
        }
        for (CFieldWatcher* x : m_list)
            if (!x->IsDetached() && x->Matches(listener, row, column)) return x;
        return nullptr;
    }

    // Calls OnFieldValue on every live watcher in order. The list must stay
    // alive during the walk (owners check IsWalking before freeing it).
    void Notify(const CString& symbol, int field, int changeFlag, const CString& value) {
        ++m_walking;
        const std::size_t n = m_list.size();
        for (std::size_t i = 0; i < n; ++i) {
            CFieldWatcher* x = m_list[i];
            PageListener* l = x->GetListener();
            if (l && !x->IsDetached())
                l->OnFieldValue(x->GetRow(), x->GetColumn(), symbol, field, changeFlag, value);
        }
        if (--m_walking == 0 && m_dirty) Sweep();
    }
    // Calls OnRecord on every live watcher in order (same rules).
    void NotifyRecord() {
        ++m_walking;
        const std::size_t n = m_list.size();
        for (std::size_t i = 0; i < n; ++i) {
            CFieldWatcher* x = m_list[i];
            PageListener* l = x->GetListener();
            if (l && !x->IsDetached()) l->OnRecord(x->GetRow(), x->GetColumn());
        }
        if (--m_walking == 0 && m_dirty) Sweep();
    }

    // Brackets a delivery made outside Notify (a value given at once on
    // watching): removals inside it only detach.
    void BeginWalk() { ++m_walking; }
    void EndWalk() { if (--m_walking == 0 && m_dirty) Sweep(); }

private:
    // The index's key: what makes two watchers the same.
    struct Key {
        const PageListener* listener;
        unsigned short row, column;
        bool operator==(const Key& o) const { return listener == o.listener && row == o.row && column == o.column; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            const std::size_t tags = static_cast<std::size_t>(k.row) << 16 | k.column;
            return std::hash<const void*>()(k.listener) ^ (tags * static_cast<std::size_t>(0x9E3779B97F4A7C15ull));
        }
    };
    static Key KeyOf(const CFieldWatcher* w) { return Key{w->GetListener(), w->GetRow(), w->GetColumn()}; }
    // Short lists are searched in place, with no allocation.
    static constexpr std::size_t kIndexFrom = 16;
    void BuildIndex() {
        m_index = std::make_unique<std::unordered_map<Key, CFieldWatcher*, KeyHash>>();
        for (CFieldWatcher* x : m_list)
            if (!x->IsDetached()) m_index->emplace(KeyOf(x), x);
    }

    // Removes every live watcher that pick chooses: only detached during a
    // walk (freed when it ends), deleted at once otherwise; returns how many.
    template <typename Pick>
    int RemoveWhere(Pick pick) {
        int n = 0;
        for (std::size_t i = 0; i < m_list.size(); ++i) {
            CFieldWatcher* x = m_list[i];
            if (x->IsDetached() || !pick(x)) continue;
            ++n;
            --m_live;
            if (m_index) m_index->erase(KeyOf(x));
            if (m_walking || m_index) {
                x->Detach();
                m_dirty = true;
            } else {
                delete x;
                m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
                --i;
            }
        }
        if (m_index && m_dirty && !m_walking) Sweep();
        return n;
    }
    void Sweep() {
        std::size_t j = 0;
        for (std::size_t i = 0; i < m_list.size(); ++i) {
            if (!m_list[i]->IsDetached()) m_list[j++] = m_list[i];
            else delete m_list[i];
        }
        m_list.resize(j);
        m_dirty = false;
    }

    std::vector<CFieldWatcher*> m_list;
    std::unique_ptr<std::unordered_map<Key, CFieldWatcher*, KeyHash>> m_index;  // live watchers, past kIndexFrom
    int m_live = 0;
    int m_walking = 0;
    bool m_dirty = false;
};
