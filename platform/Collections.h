// Lists, arrays and hash maps with the framework's names and behaviour.
//
// CMap keeps the framework's layout: a table of buckets (17 unless
// InitHashTable says otherwise), each a chain with the newest entry first,
// and iteration walks bucket 0 upwards and each chain from its head. Code
// that writes files "in map order" depends on that order, so keep it.
//
// Keys hash as the framework hashed them: integers and pointers by their
// value shifted right by 4, strings by h = h * 33 + ch over the characters.
//
// An index out of range throws std::out_of_range, as the framework threw
// an invalid-argument exception; it never reads or writes out of bounds.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// An opaque place in a list or map.
struct __POSITION {};
using POSITION = __POSITION*;

#ifndef BEFORE_START_POSITION
// A non-null marker that GetStartPosition returns for a non-empty map, so iteration can begin
// before the first entry is known; NextAssoc recognises it and scans for the first non-empty
// bucket.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))
#endif

// ---------------------------------------------------------------------------
// Hashing
inline UINT HashKey(const wchar_t* key) {
    // A null key hashes to 0, the same as an empty string, and the sum wraps in unsigned
    // arithmetic. For example, L"ab" gives 97, then 97 * 33 + 98 = 3299, which is bucket 3299 % 17
    // = 1 in a default map.
    UINT h = 0;
    if (key)
        while (*key) h = (h << 5) + h + static_cast<UINT>(*key++);
    return h;
}
// Bytes are read as unsigned, so 0xA4 adds 164 rather than a negative value, and ASCII text hashes
// the same here as in the wchar_t form.
inline UINT HashKey(const char* key) {
    UINT h = 0;
    if (key)
        while (*key) h = (h << 5) + h + static_cast<UINT>(static_cast<unsigned char>(*key++));
    return h;
}
// Hashes the string's characters through whichever of the two overloads the type returned by
// GetString selects.
inline UINT HashKey(const CString& key) { return HashKey(key.GetString()); }
template <typename K>
inline UINT HashKey(const K& key) {
    if constexpr (std::is_pointer_v<K>) {
        // Pointers lose their low four bits, so addresses within the same 16-byte block hash
        // alike.
        return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key) >> 4);
    } else {
        // Other key types fail to compile here. Integers are converted to DWORD before the shift,
        // so keys 5 and 12 both hash to 0, and 16 and 31 both hash to 1.
        static_assert(std::is_integral_v<K> || std::is_enum_v<K>, "no HashKey for this key type");
        return static_cast<UINT>(static_cast<DWORD>(key)) >> 4;
    }
}

namespace collections_detail {
// Every range check in this file throws through here.
[[noreturn]] inline void ThrowIndex() { throw std::out_of_range("collection index out of range"); }
}  // namespace collections_detail

// ---------------------------------------------------------------------------
// CList: a doubly linked list; a POSITION stays valid until its node is
// removed.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    // Each element lives in its own heap node, and a POSITION is that node's address.
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    // nBlockSize is accepted and ignored, since nodes are allocated one at a time.
    explicit CList(INT_PTR nBlockSize = 10) {}
    // Copying is deleted because a memberwise copy would share the nodes, and both destructors
    // would free them.
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }

    // An empty list throws std::out_of_range from either end.
    TYPE& GetHead() { if (!m_head) collections_detail::ThrowIndex(); return m_head->data; }
    const TYPE& GetHead() const { if (!m_head) collections_detail::ThrowIndex(); return m_head->data; }
    TYPE& GetTail() { if (!m_tail) collections_detail::ThrowIndex(); return m_tail->data; }
    const TYPE& GetTail() const { if (!m_tail) collections_detail::ThrowIndex(); return m_tail->data; }

    // The value is moved out before Unlink deletes its node, so the returned object outlives the
    // node.
    TYPE RemoveHead() {
        if (!m_head) collections_detail::ThrowIndex();
        TYPE v = std::move(m_head->data);
        Unlink(m_head);
        return v;
    }
    TYPE RemoveTail() {
        if (!m_tail) collections_detail::ThrowIndex();
        TYPE v = std::move(m_tail->data);
        Unlink(m_tail);
        return v;
    }

    // Both ends go through InsertNode, where a null neighbour makes the new node the head or the
    // tail.
    POSITION AddHead(ARG_TYPE v) { return InsertNode(nullptr, m_head, v); }
    POSITION AddTail(ARG_TYPE v) { return InsertNode(m_tail, nullptr, v); }
    // Walking the other list from its tail while adding each element at the head keeps its order:
    // adding {1,2} to {3} gives {1,2,3}. A list added to itself is ignored, because the walk would
    // keep meeting the nodes it had just added.
    void AddHead(const CList* other) {
        if (!other || other == this) return;
        for (Node* n = other->m_tail; n; n = n->prev) AddHead(n->data);
    }
    void AddTail(const CList* other) {
        if (!other || other == this) return;
        for (Node* n = other->m_head; n; n = n->next) AddTail(n->data);
    }

    // Deletes every node, which invalidates every POSITION into this list.
    void RemoveAll() {
        Node* n = m_head;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    // Null on an empty list, so a GetNext loop ends at once.
    POSITION GetHeadPosition() const { return ToPos(m_head); }
    POSITION GetTailPosition() const { return ToPos(m_tail); }
    // Returns the element at pos and moves pos to the next one (or null).
    TYPE& GetNext(POSITION& pos) { Node* n = FromPos(pos); pos = ToPos(n->next); return n->data; }
    const TYPE& GetNext(POSITION& pos) const { Node* n = FromPos(pos); pos = ToPos(n->next); return n->data; }
    // Walks toward the head; pos becomes null after the first element, and a null pos throws.
    TYPE& GetPrev(POSITION& pos) { Node* n = FromPos(pos); pos = ToPos(n->prev); return n->data; }
    const TYPE& GetPrev(POSITION& pos) const { Node* n = FromPos(pos); pos = ToPos(n->prev); return n->data; }
    // pos must come from this list and name a node not yet removed; only null is checked.
    TYPE& GetAt(POSITION pos) { return FromPos(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return FromPos(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE v) { FromPos(pos)->data = v; }
    // Deletes the node, so pos and any copies of it become invalid.
    void RemoveAt(POSITION pos) { Unlink(FromPos(pos)); }

    // A null pos inserts at the head, so InsertBefore(nullptr, v) is the same as AddHead(v).
    POSITION InsertBefore(POSITION pos, ARG_TYPE v) {
        if (!pos) return AddHead(v);
        Node* n = FromPos(pos);
        return InsertNode(n->prev, n, v);
    }
    // A null pos inserts at the tail.
    POSITION InsertAfter(POSITION pos, ARG_TYPE v) {
        if (!pos) return AddTail(v);
        Node* n = FromPos(pos);
        return InsertNode(n, n->next, v);
    }

    // The first element equal to v after startAfter (from the head when null).
    POSITION Find(ARG_TYPE v, POSITION startAfter = nullptr) const {
        // Compares with TYPE's operator==; a non-null startAfter must be a valid position in this
        // list.
        Node* n = startAfter ? FromPos(startAfter)->next : m_head;
        for (; n; n = n->next)
            if (n->data == v) return ToPos(n);
        return nullptr;
    }
    // Walks from the head, so the cost grows with index; an index outside 0 .. count - 1 gives
    // null rather than throwing.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= m_count) return nullptr;
        Node* n = m_head;
        while (index-- > 0) n = n->next;
        return ToPos(n);
    }

private:
    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    // Null throws; any other value is taken as a node of this list without further checks.
    static Node* FromPos(POSITION p) {
        if (!p) collections_detail::ThrowIndex();
        return reinterpret_cast<Node*>(p);
    }
    // Constructs the element from ARG_TYPE, for example a CString from an LPCTSTR in CStringList,
    // then splices it between prev and next.
    POSITION InsertNode(Node* prev, Node* next, ARG_TYPE v) {
        Node* n = new Node{next, prev, TYPE(v)};
        if (prev) prev->next = n; else m_head = n;
        if (next) next->prev = n; else m_tail = n;
        ++m_count;
        return ToPos(n);
    }
    // Patches both neighbours, moving the head or tail when n was at an end, then frees n.
    void Unlink(Node* n) {
        if (n->prev) n->prev->next = n->next; else m_head = n->next;
        if (n->next) n->next->prev = n->prev; else m_tail = n->prev;
        --m_count;
        delete n;
    }

    // Head and tail are both null exactly when m_count is 0.
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

// ---------------------------------------------------------------------------
// CArray: a growable array.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_v.empty(); }
    // -1 when the array is empty.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialised; nGrowBy is only a hint.
    void SetSize(INT_PTR n, INT_PTR nGrowBy = -1) {
        // A negative size throws; shrinking drops elements from the end.
        if (n < 0) collections_detail::ThrowIndex();
        m_v.resize(static_cast<std::size_t>(n));
    }
    void FreeExtra() { m_v.shrink_to_fit(); }
    void RemoveAll() { m_v.clear(); }

    const TYPE& GetAt(INT_PTR i) const { return m_v[Check(i)]; }
    TYPE& GetAt(INT_PTR i) { return m_v[Check(i)]; }
    void SetAt(INT_PTR i, ARG_TYPE v) { m_v[Check(i)] = v; }
    TYPE& ElementAt(INT_PTR i) { return m_v[Check(i)]; }
    const TYPE& ElementAt(INT_PTR i) const { return m_v[Check(i)]; }
    TYPE& operator[](INT_PTR i) { return m_v[Check(i)]; }
    const TYPE& operator[](INT_PTR i) const { return m_v[Check(i)]; }
    // Null, rather than a pointer to no elements, when the array is empty.
    TYPE* GetData() { return m_v.empty() ? nullptr : m_v.data(); }
    const TYPE* GetData() const { return m_v.empty() ? nullptr : m_v.data(); }

    // Grows to i + 1 when needed: on a 2-element array, SetAtGrow(5, v) leaves 6 elements, with 2
    // to 4 value-initialised.
    void SetAtGrow(INT_PTR i, ARG_TYPE v) {
        if (i < 0) collections_detail::ThrowIndex();
        if (i >= GetSize()) m_v.resize(static_cast<std::size_t>(i) + 1);
        m_v[static_cast<std::size_t>(i)] = v;
    }
    // Returns the new element's index, which is the old size.
    INT_PTR Add(ARG_TYPE v) {
        m_v.push_back(TYPE(v));
        return GetSize() - 1;
    }
    // Returns the index where the appended elements start. An array appended to itself goes
    // through a copy, because std::vector may not insert a range of its own elements.
    INT_PTR Append(const CArray& src) {
        INT_PTR old = GetSize();
        if (&src == this) {
            std::vector<TYPE> copy(m_v);
            m_v.insert(m_v.end(), copy.begin(), copy.end());
        } else {
            m_v.insert(m_v.end(), src.m_v.begin(), src.m_v.end());
        }
        return old;
    }
    // Copying an array onto itself does nothing.
    void Copy(const CArray& src) { if (&src != this) m_v = src.m_v; }

    // Inserting past the end grows the array first, as the framework did.
    void InsertAt(INT_PTR i, ARG_TYPE v, INT_PTR count = 1) {
        // A negative index or count throws; count 0 inserts nothing but can still pad the array.
        if (i < 0 || count < 0) collections_detail::ThrowIndex();
        // v is copied first because it may refer to an element of this array, which the resize or
        // insert can move.
        TYPE copy(v);
        // For example, on 3 elements, InsertAt(5, v, 2) first pads to 5, then inserts two copies
        // at 5, leaving 7.
        if (i > GetSize()) m_v.resize(static_cast<std::size_t>(i));
        m_v.insert(m_v.begin() + i, static_cast<std::size_t>(count), copy);
    }
    void InsertAt(INT_PTR i, const CArray* src) {
        if (!src || i < 0) collections_detail::ThrowIndex();
        // Copied first so src may be this same array.
        std::vector<TYPE> copy(src->m_v);
        if (i > GetSize()) m_v.resize(static_cast<std::size_t>(i));
        m_v.insert(m_v.begin() + i, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        // The whole range i .. i + count - 1 must exist; otherwise it throws and nothing is
        // removed.
        if (i < 0 || count < 0 || i + count > GetSize()) collections_detail::ThrowIndex();
        m_v.erase(m_v.begin() + i, m_v.begin() + i + count);
    }

    // Standard iteration for our own code.
    auto begin() { return m_v.begin(); }
    auto end() { return m_v.end(); }
    auto begin() const { return m_v.begin(); }
    auto end() const { return m_v.end(); }

private:
    // Valid indexes are 0 .. GetSize() - 1; everything else throws.
    std::size_t Check(INT_PTR i) const {
        if (i < 0 || i >= GetSize()) collections_detail::ThrowIndex();
        return static_cast<std::size_t>(i);
    }
    std::vector<TYPE> m_v;
};

// ---------------------------------------------------------------------------
// CMap: the framework's chained hash map (see the top of this file).
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    // nHashValue keeps the full hash, so iteration can find the entry's bucket without rehashing
    // the key.
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

    // nBlockSize is ignored; entries are allocated one at a time.
    explicit CMap(INT_PTR nBlockSize = 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return m_hashSize; }

    // Sets the bucket count; only takes effect while the map is empty.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE) {
        // A non-empty map keeps its buckets, since its entries sit at hash % the old size; a size
        // of 0 is refused because buckets are chosen modulo it.
        if (m_count != 0 || hashSize == 0) return;
        m_table.clear();
        m_hashSize = hashSize;
        // With bAllocNow FALSE, the table stays empty until the first insertion allocates it at
        // this size.
        if (bAllocNow) m_table.assign(hashSize, nullptr);
    }

    // Copies the value out; rValue is left untouched when the key is absent.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT h;
        CAssoc* a = GetAssocAt(key, h);
        if (!a) return FALSE;
        rValue = a->value;
        return TRUE;
    }
    // The value of key, or null; the pointer stays valid until the key goes.
    VALUE* PLookupValue(ARG_KEY key) {
        UINT h;
        CAssoc* a = GetAssocAt(key, h);
        return a ? &a->value : nullptr;
    }
    // The value of key, added value-initialised when missing.
    VALUE& operator[](ARG_KEY key) {
        UINT h;
        // GetAssocAt fills h even when the table is empty, so a new entry can reuse it.
        CAssoc* a = GetAssocAt(key, h);
        if (!a) {
            if (m_table.empty()) m_table.assign(m_hashSize, nullptr);
            // The new entry goes to the front of its chain, which gives the newest-first order
            // within a bucket; L"ab" (hash 3299) goes to bucket 1 of 17.
            a = new CAssoc{m_table[h % m_hashSize], h, KEY(key), VALUE()};
            m_table[h % m_hashSize] = a;
            ++m_count;
        }
        return a->value;
    }
    // Adds the key if it is missing, then assigns the value.
    void SetAt(ARG_KEY key, ARG_VALUE v) { (*this)[key] = v; }

    BOOL RemoveKey(ARG_KEY key) {
        if (m_table.empty()) return FALSE;
        UINT h = HashKey(key);
        // pp points at the link that reaches the current entry, so the head and inner entries
        // unlink the same way.
        CAssoc** pp = &m_table[h % m_hashSize];
        for (CAssoc* a = *pp; a; pp = &a->pNext, a = a->pNext) {
            if (a->key == key) {
                *pp = a->pNext;
                delete a;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    // m_hashSize is kept, so the next insertion rebuilds the table at the same bucket count.
    void RemoveAll() {
        for (CAssoc* head : m_table) {
            while (head) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        m_table.clear();
        m_count = 0;
    }

    // Null for an empty map, so a loop on pos ends at once.
    POSITION GetStartPosition() const { return m_count == 0 ? nullptr : BEFORE_START_POSITION; }
    // Copies out the entry at pos and advances pos, which is null after the last entry. pos must
    // name an entry still in the map: removing the entry just returned is fine, but removing the
    // next one is not.
    void GetNextAssoc(POSITION& pos, KEY& rKey, VALUE& rValue) const {
        CAssoc* a = NextAssoc(pos);
        rKey = a->key;
        rValue = a->value;
    }

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& h) const {
        h = HashKey(key);
        if (m_table.empty()) return nullptr;
        for (CAssoc* a = m_table[h % m_hashSize]; a; a = a->pNext)
            if (a->key == key) return a;
        return nullptr;
    }
    CAssoc* NextAssoc(POSITION& pos) const {
        // A null pos or an empty table throws.
        if (!pos || m_table.empty()) collections_detail::ThrowIndex();
        CAssoc* a = reinterpret_cast<CAssoc*>(pos);
        if (pos == BEFORE_START_POSITION) {
            a = nullptr;
            // Takes the head of the first non-empty bucket.
            for (UINT b = 0; b < m_hashSize && !a; ++b) a = m_table[b];
            if (!a) collections_detail::ThrowIndex();
        }
        CAssoc* next = a->pNext;
        // At the end of a chain, scans forward from the bucket after this entry's own for the next
        // non-empty head; next stays null if none remains.
        if (!next) {
            for (UINT b = a->nHashValue % m_hashSize + 1; b < m_hashSize && !next; ++b) next = m_table[b];
        }
        pos = reinterpret_cast<POSITION>(next);
        return a;
    }

    // One chain head per bucket; empty before the first insertion and after RemoveAll.
    std::vector<CAssoc*> m_table;
    // Buckets are chosen by hash % m_hashSize, and this value holds even while m_table is empty.
    UINT m_hashSize = 17;
    INT_PTR m_count = 0;
};

// ---------------------------------------------------------------------------
// The framework's named collections.
class CStringList : public CList<CString, LPCTSTR> {
public:
    // nBlockSize is passed on and has no effect.
    explicit CStringList(INT_PTR nBlockSize = 10) : CList<CString, LPCTSTR>(nBlockSize) {}
    using CList<CString, LPCTSTR>::AddHead;
    using CList<CString, LPCTSTR>::AddTail;
    // The using declarations keep the LPCTSTR and list overloads visible beside these; a CString
    // is passed on as its GetString pointer, from which the list constructs its own element.
    POSITION AddHead(const CString& s) { return CList<CString, LPCTSTR>::AddHead(s.GetString()); }
    POSITION AddTail(const CString& s) { return CList<CString, LPCTSTR>::AddTail(s.GetString()); }
};

class CStringArray : public CArray<CString, LPCTSTR> {
public:
    using CArray<CString, LPCTSTR>::Add;
    // Forwards the same way as CStringList and returns the new index.
    INT_PTR Add(const CString& s) { return CArray<CString, LPCTSTR>::Add(s.GetString()); }
};

using CPtrList = CList<void*, void*>;
using CPtrArray = CArray<void*, void*>;
using CDWordArray = CArray<DWORD, DWORD>;
using CWordArray = CArray<WORD, WORD>;
using CByteArray = CArray<BYTE, BYTE>;
using CUIntArray = CArray<UINT, UINT>;
using CMapStringToPtr = CMap<CString, LPCTSTR, void*, void*>;
using CMapStringToString = CMap<CString, LPCTSTR, CString, LPCTSTR>;
using CMapWordToPtr = CMap<WORD, WORD, void*, void*>;
using CMapPtrToPtr = CMap<void*, void*, void*, void*>;
using CMapPtrToWord = CMap<void*, void*, WORD, WORD>;
