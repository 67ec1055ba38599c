/*
 * Checks CRingBuffer's capacity rule, the wrap-around of Write, Peek, Read, Skip and ReadByte
 * across the end of storage, and how it handles degenerate sizes and lengths.
 */
#include "net/RingBuffer.h"

#include <gtest/gtest.h>

#include <string>

TEST(RingBuffer, holds_one_byte_less_than_its_size) {
    // One slot always stays empty, so a ring of size 8 holds 7 bytes. A write is cut to the free
    // space and returns the count it took.
    CRingBuffer r(8);
    EXPECT_EQ(r.GetFreeSpace(), 7);
    EXPECT_EQ(r.Write("0123456789", 10), 7);
    EXPECT_EQ(r.GetCount(), 7);
    EXPECT_EQ(r.GetFreeSpace(), 0);
    EXPECT_EQ(r.Write("x", 1), 0);
}

TEST(RingBuffer, wraps_reads_and_writes_across_the_end) {
    struct Case {
        int size, pre, write, read;
    } cases[] = {{8, 5, 6, 6}, {8, 7, 7, 3}, {16, 15, 15, 15}, {5, 3, 4, 4}};
    // pre bytes are written and skipped first so the indices start near the end. For {8,5,6,6},
    // the six bytes land at indices 5, 6, 7, 0, 1, 2.
    for (const auto& c : cases) {
        CRingBuffer r(c.size);
        char junk[32] = {};
        r.Write(junk, c.pre);
        r.Skip(c.pre);
        std::string in;
        for (int i = 0; i < c.write; ++i) in += static_cast<char>('a' + i);
        ASSERT_EQ(r.Write(in.data(), c.write), c.write);
        char peek[32] = {}, out[32] = {};
        ASSERT_EQ(r.Peek(peek, c.read), c.read);
        ASSERT_EQ(r.Read(out, c.read), c.read);
        EXPECT_EQ(std::string(peek, static_cast<std::size_t>(c.read)), in.substr(0, static_cast<std::size_t>(c.read)));
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(c.read)), in.substr(0, static_cast<std::size_t>(c.read)));
        EXPECT_EQ(r.GetCount(), c.write - c.read);
    }
}

TEST(RingBuffer, reads_no_more_than_it_holds_and_survives_silly_sizes) {
    for (int size : {0, -5, 1, 2}) {
        // Sizes below 2 still give a ring that holds one byte. A negative length writes nothing.
        CRingBuffer r(size);
        EXPECT_GE(r.GetSize(), 2);
        EXPECT_EQ(r.Write("ab", 2), 1);
        char out[4];
        EXPECT_EQ(r.Read(out, 4), 1);
        EXPECT_EQ(r.Read(out, 4), 0);
        EXPECT_EQ(r.Skip(3), 0);
        EXPECT_EQ(r.Write("ab", -1), 0);
    }
}

TEST(RingBuffer, reads_single_bytes_in_order_across_the_end) {
    CRingBuffer r(4);
    // Writing and skipping two bytes makes the next three land at indices 2, 3 and 0.
    r.Write("xy", 2);
    r.Skip(2);
    r.Write("abc", 3);
    std::string got;
    BYTE b;
    while (r.ReadByte(b)) got += static_cast<char>(b);
    EXPECT_EQ(got, "abc");
}
