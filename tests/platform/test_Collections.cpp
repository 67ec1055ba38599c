/*
 * Tests the list, array and map containers. For the list: positions stay valid across other
 * removals, and an empty list throws std::out_of_range. For the array: growth and bounds checks.
 * For the maps: iteration order, which follows the hash (buckets upward, newest first within a
 * bucket), and an InitHashTable that changes nothing once the map holds an entry.
 */
#include "platform/Collections.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CollectionsTest, ListKeepsOrderAndPositionsSurviveOtherRemovals) {
    CList<int, int> list;
    POSITION p1 = list.AddTail(1);
    list.AddTail(2);
    POSITION p3 = list.AddTail(3);
    list.AddHead(0);
    // The 1 is removed while p3 still points at the 3, and the two inserts around it then use p3.
    list.RemoveAt(p1);
    list.InsertAfter(p3, 4);
    list.InsertBefore(p3, 25);
    std::vector<int> seen;
    for (POSITION p = list.GetHeadPosition(); p;) seen.push_back(list.GetNext(p));
    // Traced: 0,1,2,3 after AddHead; dropping 1, putting 4 after 3 and 25 before it gives
    // 0,2,25,3,4.
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 25, 3, 4}));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(p3), 3);
    EXPECT_EQ(list.GetAt(list.FindIndex(2)), 25);
    // Positions count from zero at the head, so index 5 of five elements is past the end and gives
    // null.
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.Find(4), list.GetTailPosition());
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 4);
    std::vector<int> back;
    for (POSITION p = list.GetTailPosition(); p;) back.push_back(list.GetPrev(p));
    EXPECT_EQ(back, (std::vector<int>{3, 25, 2}));
}

TEST(CollectionsTest, EmptyListAccessThrowsInsteadOfReadingFreedMemory) {
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_THROW(list.RemoveHead(), std::out_of_range);
    EXPECT_THROW(list.GetHead(), std::out_of_range);
    list.AddTail(CString(L"a"));
    list.AddTail(L"b");
    EXPECT_EQ(list.GetTail(), L"b");
    EXPECT_NE(list.Find(L"a"), nullptr);
}

TEST(CollectionsTest, ArrayGrowsInsertsAndChecksBounds) {
    CArray<int, int> a;
    a.Add(1);
    a.Add(3);
    a.InsertAt(1, 2);
    a.InsertAt(5, 9);  // past the end: grows with zeros first
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[5], 9);
    // Before this the array is 1,2,3,0,0,9; removing slots 3 and 4 drops the two zeros and leaves
    // 1,2,3,9.
    a.RemoveAt(3, 2);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.GetAt(3), 9);
    // Growing to index 6 makes the size 7, so the upper bound is 6.
    a.SetAtGrow(6, 7);
    EXPECT_EQ(a.GetUpperBound(), 6);
    a.SetSize(2);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_THROW(a.GetAt(2), std::out_of_range);
    EXPECT_THROW(a.ElementAt(-1), std::out_of_range);
    // Removing two elements from index 1 of a two-element array would reach index 2, one past the
    // end.
    EXPECT_THROW(a.RemoveAt(1, 2), std::out_of_range);
    CStringArray s;
    s.Add(L"x");
    s.Add(CString(L"y"));
    EXPECT_EQ(s[1], L"y");
}

TEST(CollectionsTest, MapOfIntegersIteratesBucketsUpwardNewestFirst) {
    // Integer keys hash to key >> 4, bucket = hash % 17: 1, 2, 3 share
    // bucket 0 (newest first), 16 -> bucket 1, 17 * 16 = 272 -> bucket 0.
    CMap<int, int, int, int> m;
    m.SetAt(16, 160);
    m.SetAt(1, 10);
    m.SetAt(2, 20);
    m.SetAt(3, 30);
    m.SetAt(272, 2720);
    std::vector<int> keys;
    for (POSITION p = m.GetStartPosition(); p;) {
        int k, v;
        m.GetNextAssoc(p, k, v);
        EXPECT_EQ(v, k * 10);
        keys.push_back(k);
    }
    // Bucket 0's chain gives 272, 3, 2, 1, newest first, and bucket 1 then gives 16.
    EXPECT_EQ(keys, (std::vector<int>{272, 3, 2, 1, 16}));
    // Replacing a value keeps its place; removing and adding moves it to the head.
    m[2] = 20;
    EXPECT_TRUE(m.RemoveKey(1));
    EXPECT_FALSE(m.RemoveKey(1));
    m.SetAt(1, 10);
    keys.clear();
    for (POSITION p = m.GetStartPosition(); p;) {
        int k, v;
        m.GetNextAssoc(p, k, v);
        keys.push_back(k);
    }
    // Re-added, 1 heads bucket 0, while 2 was only reassigned and keeps its place behind 3.
    EXPECT_EQ(keys, (std::vector<int>{1, 272, 3, 2, 16}));
}

TEST(CollectionsTest, StringMapHashesTimes33) {
    // "A" = 65 -> bucket 65 % 17 = 14, "B" -> 15, "C" -> 16, "D" = 68 -> 0;
    // "AB" = 65 * 33 + 66 = 2211 -> 2211 % 17 = 1.
    EXPECT_EQ(HashKey(L"AB"), 2211u);
    CMapStringToString m;
    for (const wchar_t* k : {L"A", L"B", L"C", L"D", L"AB"}) m.SetAt(k, CString(k) + L"!");
    std::vector<CString> keys;
    for (POSITION p = m.GetStartPosition(); p;) {
        CString k, v;
        m.GetNextAssoc(p, k, v);
        EXPECT_EQ(v, k + L"!");
        keys.push_back(k);
    }
    // Visiting buckets upward puts D (bucket 0) and AB (bucket 1) ahead of A, B and C.
    EXPECT_EQ(keys, (std::vector<CString>{L"D", L"AB", L"A", L"B", L"C"}));
    CString v;
    EXPECT_TRUE(m.Lookup(L"AB", v));
    // Keys compare with case, so "ab" is not found.
    EXPECT_FALSE(m.Lookup(L"ab", v));
    m.RemoveAll();
    EXPECT_EQ(m.GetCount(), 0);
    EXPECT_EQ(m.GetStartPosition(), nullptr);
}

TEST(CollectionsTest, InitHashTableChangesTheBucketCountOnlyWhileEmpty) {
    CMapWordToPtr m;
    m.InitHashTable(7);
    EXPECT_EQ(m.GetHashTableSize(), 7u);
    int x = 0;
    m.SetAt(5, &x);
    m.InitHashTable(31);
    // With an entry present the second call is ignored, and key 5 is still found in the seven
    // buckets.
    EXPECT_EQ(m.GetHashTableSize(), 7u);
    void* p = nullptr;
    EXPECT_TRUE(m.Lookup(5, p));
    EXPECT_EQ(p, &x);
}
