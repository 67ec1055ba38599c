/*
 * Tests the framing that wraps every server message and the reader that splits a byte stream back
 * into messages. A frame is SOH, a four-digit sequence number, a two-character tag, the text, a
 * two-digit hex checksum, then EOT CR. Build makes frames statically, while a CServerEnvelope
 * instance is fed raw bytes with Feed and gives one message per Next call. Next reports each frame
 * as Good, Incomplete, BadChecksum, EnvelopeError or OutOfSequence. Between calls the reader keeps
 * its buffered bytes, a junk count and the sequence number it expects next.
 */
#include "server/ServerEnvelope.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

// Sequence 0, tag 300, text "RQRF0005" and six blanks.
// Tag 300: 300 / 95 = 3 -> '#' (3 + 32 = 35), 300 % 95 = 15 -> '/' (47).
// Sum: SOH 1 + "0000" 192 + "#/" 82 + "RQRF" 315 + "0005" 197 + six blanks 192
//      = 979; 979 mod 256 = 211; 256 - 211 = 45 = 0x2d.
TEST(ServerEnvelope, builds_a_security_request_frame_byte_for_byte)
{
    EXPECT_EQ(CServerEnvelope::Build(0, 300, "RQRF0005      "), "\x01" "0000#/RQRF0005      2d\x04\r"s);
}

// Sequence 0, tag 0, "DUP T01012024000000": sum 1288, 1288 mod 256 = 8,
// 256 - 8 = 248 = 0xf8.
TEST(ServerEnvelope, builds_a_time_message_frame_byte_for_byte)
{
    EXPECT_EQ(CServerEnvelope::Build(0, 0, "DUP T01012024000000"), "\x01" "0000  DUP T01012024000000f8\x04\r"s);
}

// The fixed part is 11 bytes: SOH 1, sequence 4, tag 2, checksum 2, EOT CR 2. So "ABC" gives 14
// bytes, and sequence 10042 keeps only its last four digits, "0042".
TEST(ServerEnvelope, frame_is_text_length_plus_eleven_and_sequence_wraps_in_four_digits)
{
    std::string f = CServerEnvelope::Build(10000 + 42, 0, "ABC");
    EXPECT_EQ(f.size(), 14u);
    EXPECT_EQ(f.substr(1, 4), "0042");
}

TEST(ServerEnvelope, tags_use_base_95_offset_by_32)
{
    char t[2];
    CServerEnvelope::EncodeTag(800, t);  // 800 = 8 * 95 + 40 -> '(' 'H'
    EXPECT_EQ(t[0], '(');
    EXPECT_EQ(t[1], 'H');
    // 9024 is 94 * 95 + 94, the largest tag two characters can hold. Tag 0 encodes as two blanks,
    // as in the time frame above.
    for (unsigned tag : {0u, 1u, 94u, 95u, 300u, 599u, 650u, 751u, 798u, 800u, 9024u}) {
        CServerEnvelope::EncodeTag(tag, t);
        EXPECT_EQ(CServerEnvelope::DecodeTag(t[0], t[1]), tag);
    }
}

TEST(ServerEnvelope, reader_skips_junk_before_soh_and_counts_it)
{
    CServerEnvelope e;
    // "garbage" plus EOT CR is 9 bytes before the SOH, all skipped and all counted by JunkBytes.
    std::string in = "garbage\x04\r"s + CServerEnvelope::Build(0, 5, "HNI");
    e.Feed(in.data(), in.size());
    std::string text;
    unsigned tag = 0;
    EXPECT_EQ(e.Next(text, tag), CServerEnvelope::Good);
    EXPECT_EQ(text, "HNI");
    EXPECT_EQ(tag, 5u);
    EXPECT_EQ(e.JunkBytes(), 9u);
}

TEST(ServerEnvelope, reader_waits_for_a_frame_fed_one_byte_at_a_time)
{
    CServerEnvelope e;
    std::string f = CServerEnvelope::Build(0, 0, "RFVBroker_C.Txt");
    std::string text;
    unsigned tag = 0;
    // Every proper prefix must give Incomplete. A frame is only complete once its final CR has
    // arrived.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        e.Feed(&f[i], 1);
        ASSERT_EQ(e.Next(text, tag), CServerEnvelope::Incomplete) << i;
    }
    e.Feed(&f.back(), 1);
    EXPECT_EQ(e.Next(text, tag), CServerEnvelope::Good);
    EXPECT_EQ(text, "RFVBroker_C.Txt");
}

TEST(ServerEnvelope, reader_results_for_damaged_and_odd_frames)
{
    struct Case { const char* name; std::string bytes; CServerEnvelope::Result want; };
    std::string good = CServerEnvelope::Build(0, 0, "HNI");
    std::string badSum = good;
    // Changes one checksum digit to a different digit, so the sum no longer matches.
    badSum[badSum.size() - 4] = badSum[badSum.size() - 4] == '0' ? '1' : '0';
    std::string dots = good;
    // Two dots in place of both checksum digits are accepted as Good. They are not compared as
    // hex.
    dots[dots.size() - 4] = dots[dots.size() - 3] = '.';
    // A fresh reader expects sequence 0, so a frame numbered 5 is OutOfSequence. SOH "12" EOT CR
    // is shorter than the fixed envelope, so it is an EnvelopeError.
    const Case cases[] = {
        {"good", good, CServerEnvelope::Good},
        {"wrong checksum", badSum, CServerEnvelope::BadChecksum},
        {"dot checksum", dots, CServerEnvelope::Good},
        {"too short", "\x01" "12\x04\r"s, CServerEnvelope::EnvelopeError},
        {"later sequence", CServerEnvelope::Build(5, 0, "HNI"), CServerEnvelope::OutOfSequence},
    };
    for (const Case& c : cases) {
        CServerEnvelope e;
        e.Feed(c.bytes.data(), c.bytes.size());
        std::string text;
        unsigned tag = 0;
        EXPECT_EQ(e.Next(text, tag), c.want) << c.name;
    }
}

TEST(ServerEnvelope, out_of_sequence_frame_is_delivered_and_resynchronises)
{
    CServerEnvelope e;
    e.ResetExpected(3);
    std::string in = CServerEnvelope::Build(5, 0, "A") + CServerEnvelope::Build(6, 0, "B");
    e.Feed(in.data(), in.size());
    std::string text;
    unsigned tag = 0;
    // The frame is still delivered. The expected number then moves to one past the frame's own
    // number, 5 + 1 = 6, so frame 6 reads as Good.
    EXPECT_EQ(e.Next(text, tag), CServerEnvelope::OutOfSequence);
    EXPECT_EQ(text, "A");
    EXPECT_EQ(e.Expected(), 6);
    EXPECT_EQ(e.Next(text, tag), CServerEnvelope::Good);
    EXPECT_EQ(text, "B");
}

TEST(ServerEnvelope, sequence_9999_is_followed_by_0000)
{
    CServerEnvelope e;
    e.ResetExpected(9999);
    std::string in = CServerEnvelope::Build(9999, 0, "A") + CServerEnvelope::Build(0, 0, "B");
    e.Feed(in.data(), in.size());
    std::string text;
    unsigned tag = 0;
    EXPECT_EQ(e.Next(text, tag), CServerEnvelope::Good);
    EXPECT_EQ(e.Next(text, tag), CServerEnvelope::Good);
    // After 9999 the reader expects 0, and after frame 0 it expects 1.
    EXPECT_EQ(e.Expected(), 1);
}

TEST(ServerEnvelope, binary_data_frame_is_read_to_its_declared_length)
{
    // "DDT" + transfer "01" + counter '0' + length "005" + payload with EOT CR inside.
    std::string text = "DDT010005"s + "a\x04\rb\x00"s;
    std::string f = CServerEnvelope::Build(0, 0, text);
    ASSERT_EQ(f.size(), 5u + 20u);
    CServerEnvelope e;
    e.Feed(f.data(), f.size());
    std::string got;
    unsigned tag = 0;
    EXPECT_EQ(e.Next(got, tag), CServerEnvelope::Good);
    EXPECT_EQ(got, text);
}

TEST(ServerEnvelope, over_long_frame_is_dropped_and_the_next_one_read)
{
    std::string in = "\x01" + std::string(CServerEnvelope::MaxFrame + 10, 'x') + CServerEnvelope::Build(0, 0, "OK");
    CServerEnvelope e;
    e.Feed(in.data(), in.size());
    std::string text;
    unsigned tag = 0;
    CServerEnvelope::Result r;
    // Drains whatever error results the oversized frame causes, stopping at the first delivered
    // frame or when input runs out.
    while ((r = e.Next(text, tag)) != CServerEnvelope::Incomplete && r != CServerEnvelope::Good && r != CServerEnvelope::OutOfSequence) {}
    EXPECT_EQ(text, "OK");
}

TEST(ServerEnvelope, a_flood_of_starts_without_an_end_costs_little_and_loses_nothing_after_it)
{
    CServerEnvelope e;
    std::string text;
    unsigned tag = 0;
    // One MiB of SOH with no end pair arrives in 8192-byte feeds. The buffer must stay within
    // MaxFrame plus one feed, so stale starts are discarded as more arrive.
    std::string flood(1 << 20, '\x01');
    for (std::size_t at = 0; at < flood.size(); at += 8192) {
        e.Feed(flood.data() + at, 8192);
        ASSERT_EQ(e.Next(text, tag), CServerEnvelope::Incomplete);
        ASSERT_LE(e.Buffered(), CServerEnvelope::MaxFrame + 8192);
    }
    // Starts far from a later end pair, then a good frame.
    std::string tail = std::string(50000, '\x01') + "\x04\r"s + CServerEnvelope::Build(0, 0, "OK");
    e.Feed(tail.data(), tail.size());
    CServerEnvelope::Result r;
    while ((r = e.Next(text, tag)) != CServerEnvelope::Incomplete && r != CServerEnvelope::Good &&
           r != CServerEnvelope::OutOfSequence) {}
    EXPECT_EQ(text, "OK");
}
