#include "NetTestSupport.h"

#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Feeds bytes to the assembler; returns the first non-zero result (or 0).
int Feed(CEnvelopeFramer& f, const std::string& bytes) {
    for (unsigned char c : bytes) {
        int r = f.PushByte(c);
        if (r != CEnvelopeFramer::FRAME_NONE) return r;
    }
    return CEnvelopeFramer::FRAME_NONE;
}

// Feeds a frame `chunk` bytes at a time; the first non-zero result (or 0).
int FeedInChunks(CEnvelopeFramer& f, const std::string& frame, int chunk) {
    int r = 0;
    for (std::size_t i = 0; i < frame.size() && r == 0; i += static_cast<std::size_t>(chunk))
        r = Feed(f, frame.substr(i, static_cast<std::size_t>(chunk)));
    return r;
}

std::string Take(CEnvelopeFramer& f) {
    int len = f.GetFrameLength() - 7;
    char buf[CEnvelopeFramer::kBufferSize];
    EXPECT_EQ(f.TakeFrame(buf), 1);
    return std::string(buf, static_cast<std::size_t>(len));
}

}  // namespace

// Frames written by hand from the envelope rules. Checksum: the two's
// complement of the 8-bit sum of SOH through the last text byte.
TEST(EnvelopeFramer, builds_known_answer_frames) {
    struct Case {
        int seq;
        WORD tag;
        std::string text;
        std::string frame;
    } cases[] = {
        // tag 300 = 3 * 95 + 15 -> '#' (3 + 32), '/' (15 + 32).
        // head 0x01 '0' '0' '0' '0' '#' '/' sums to 275, "RQRF0005      " to 704;
        // 979 mod 256 = 211, 256 - 211 = 45 = 0x2d.
        {0, 300, "RQRF0005      ", std::string("\x01") + "0000#/RQRF0005      2d\x04\r"},
        // tag 800 = 8 * 95 + 40 -> '(' (8 + 32), 'H' (40 + 32); sum 619, 619 mod 256 = 107, 256 - 107 = 149 = 0x95.
        {0, 800, "RQRE", std::string("\x01") + "0000(HRQRE95\x04\r"},
        // "\x01" "0007" two blanks = 264, "EOD03" = 315; 579 mod 256 = 67, 256 - 67 = 189 = 0xbd.
        {7, 0, "EOD03", std::string("\x01") + "0007  EOD03bd\x04\r"},
        // sum 1288, mod 256 = 8, 256 - 8 = 248 = 0xf8.
        {0, 0, "DUP T01012024000000", std::string("\x01") + "0000  DUP T01012024000000f8\x04\r"},
    };
    for (const auto& c : cases) {
        BYTE out[64];
        int n = CEnvelopeFramer::BuildFrame(out, c.seq, c.tag, c.text.data(), static_cast<int>(c.text.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), c.frame) << c.text;
        EXPECT_EQ(n, static_cast<int>(c.text.size()) + 11);

        CEnvelopeFramer f(nullptr);
        f.ResetSequence(c.seq, -1);
        EXPECT_EQ(Feed(f, c.frame), CEnvelopeFramer::FRAME_GOOD) << c.text;
        EXPECT_EQ(f.GetReceivedTag(), c.tag);
        EXPECT_EQ(f.GetFrameLength(), static_cast<int>(c.text.size()) + 7);
        EXPECT_EQ(Take(f), c.text);
    }
}

TEST(EnvelopeFramer, skips_bytes_before_soh_and_handles_sequences) {
    struct Case {
        int expected;
        int seq;
        int result;
        int nextExpected;
    } cases[] = {
        {0, 0, CEnvelopeFramer::FRAME_GOOD, 1},
        {3, 5, CEnvelopeFramer::FRAME_SEQUENCE, 6},
        {9999, 9999, CEnvelopeFramer::FRAME_GOOD, 0},
        {4, 0, CEnvelopeFramer::FRAME_SEQUENCE, 1},
    };
    for (const auto& c : cases) {
        CEnvelopeFramer f(nullptr);
        f.ResetSequence(c.expected, -1);
        EXPECT_EQ(Feed(f, "junk\x04\r\x02" + HandFrame(c.seq, 0, "HKKE")), c.result);
        EXPECT_EQ(f.GetExpectedSequence(), c.nextExpected);
        EXPECT_EQ(Take(f), "HKKE");  // out of sequence is still delivered
    }
}

TEST(EnvelopeFramer, drops_bad_checksums_and_accepts_dots_and_upper_case) {
    std::string good = HandFrame(0, 0, "DQRNxhello");
    std::string bad = good;
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    CEnvelopeFramer f(nullptr);
    EXPECT_EQ(Feed(f, bad), CEnvelopeFramer::FRAME_CHECKSUM);
    EXPECT_EQ(f.GetFrameLength(), 0);

    std::string dots = good;
    dots[dots.size() - 4] = '.';
    dots[dots.size() - 3] = '.';
    EXPECT_EQ(Feed(f, dots), CEnvelopeFramer::FRAME_GOOD);
    EXPECT_EQ(Take(f), "DQRNxhello");

    std::string upper = HandFrame(1, 0, "DQRNxhellp");
    for (std::size_t i = upper.size() - 4; i < upper.size() - 2; ++i) upper[i] = static_cast<char>(toupper(upper[i]));
    EXPECT_EQ(Feed(f, upper), CEnvelopeFramer::FRAME_GOOD);
}

TEST(EnvelopeFramer, cr_below_position_ten_is_an_envelope_error) {
    CEnvelopeFramer f(nullptr);
    // SOH 0000 tag, 'A' at 7, EOT at 8, CR at 9.
    EXPECT_EQ(Feed(f, std::string("\x01") + "0000  A\x04\r"), CEnvelopeFramer::FRAME_ENVELOPE);
    // The next good frame still comes through.
    EXPECT_EQ(Feed(f, HandFrame(0, 0, "EOD01")), CEnvelopeFramer::FRAME_GOOD);
}

TEST(EnvelopeFramer, reads_a_ddt_payload_with_eot_cr_and_nul_to_its_declared_length) {
    std::string payload("ab\x04\rc\0d\x04\r", 8);
    std::string text = std::string("DDT010008") + payload;  // transfer 01, counter '0', length 008
    std::string frame = HandFrame(0, 0, text);
    ASSERT_EQ(frame.size(), payload.size() + 20);
    for (int chunk : {1, 3, 1000}) {
        CEnvelopeFramer f(nullptr);
        ASSERT_EQ(FeedInChunks(f, frame, chunk), CEnvelopeFramer::FRAME_GOOD) << chunk;
        EXPECT_EQ(Take(f), text);
    }
}

// A declared length at or below the bytes held when the EOT CR comes ends
// the frame there: it is finished like a text frame (checksum before the
// EOT CR, sequence, tag).
TEST(EnvelopeFramer, declared_length_reached_by_the_bytes_held_completes_the_frame) {
    struct Case {
        std::string text;
    } cases[] = {
        {"DDT010000xxxxxxxxxx"},  // declares 20 bytes, holds 30
        {"DDT010001x"},           // declares exactly the 21 bytes held
        {"GDTx000"},              // the shortest of each class
        {"DFT01  0yy"},
    };
    for (const Case& c : cases) {
        CEnvelopeFramer f(nullptr);
        EXPECT_EQ(Feed(f, HandFrame(0, 7, c.text)), CEnvelopeFramer::FRAME_GOOD) << c.text;
        EXPECT_EQ(f.GetReceivedTag(), 7);
        EXPECT_EQ(Take(f), c.text);
        // A damaged checksum is still found.
        std::string bad = HandFrame(1, 7, c.text);
        bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
        EXPECT_EQ(Feed(f, bad), CEnvelopeFramer::FRAME_CHECKSUM) << c.text;
    }
}

// At its declared length the frame is complete whatever its last two bytes:
// the EOT CR inside the payload sets the length, "zz" stands where the
// closing EOT CR would, and the checksum before it is good.
TEST(EnvelopeFramer, the_last_two_bytes_of_a_declared_length_are_not_checked) {
    std::string text("DDT010006ab\x04\rcd", 15);
    std::string frame = HandFrame(0, 0, text);
    frame.replace(frame.size() - 2, 2, "zz");
    for (int chunk : {1, 1000}) {
        CEnvelopeFramer f(nullptr);
        EXPECT_EQ(FeedInChunks(f, frame, chunk), CEnvelopeFramer::FRAME_GOOD) << chunk;
        EXPECT_EQ(Take(f), text);
        EXPECT_EQ(Feed(f, HandFrame(1, 0, "EOD01")), CEnvelopeFramer::FRAME_GOOD);  // the next frame follows
        EXPECT_EQ(Take(f), "EOD01");
    }
}

TEST(EnvelopeFramer, loses_an_over_long_frame_and_waits_for_the_next_soh) {
    CEnvelopeFramer f(nullptr);
    std::string longText(CEnvelopeFramer::kBufferSize + 100, 'x');
    EXPECT_EQ(Feed(f, HandFrame(0, 0, "DQRN " + longText)), CEnvelopeFramer::FRAME_NONE);
    EXPECT_EQ(Feed(f, HandFrame(1, 0, "EOD02")), CEnvelopeFramer::FRAME_SEQUENCE);
    EXPECT_EQ(Take(f), "EOD02");
}

TEST(EnvelopeFramer, writes_through_the_port_and_numbers_frames_with_wrap) {
    TempHome home;
    RawPeer peer;
    COXLSockPort port(4096);
    ASSERT_TRUE(port.Connect(peer.Address().c_str()));
    ASSERT_TRUE(peer.Accept());
    CEnvelopeFramer f(&port);
    f.ResetSequence(-1, 9999);
    EXPECT_EQ(f.WriteFrame(800, "RQRE", 4), 1);
    EXPECT_EQ(f.WriteFrame(1, "EOD01", 5), 1);
    auto frames = peer.ReceiveFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(FrameSequence(frames[0]), 9999);
    EXPECT_EQ(frames[0].substr(5, 2), "(H");
    EXPECT_EQ(FrameSequence(frames[1]), 0);
    EXPECT_EQ(frames[1], HandFrame(0, 1, "EOD01"));
    EXPECT_EQ(f.GetFramesSent(), 2u);

    // Frames from the peer are read through the port.
    peer.Send("noise" + HandFrame(0, 5, "HKKE"));
    int r = 0;
    WaitUntil([&] { return r != 0; }, [&] { r = f.ReadFrame(); });
    EXPECT_EQ(r, CEnvelopeFramer::FRAME_GOOD);
    EXPECT_EQ(f.GetReceivedTag(), 5);
    EXPECT_EQ(f.ReadFrame(), CEnvelopeFramer::FRAME_GOOD);  // not taken yet
}

TEST(EnvelopeFramer, write_without_room_sends_nothing_and_keeps_the_sequence) {
    TempHome home;
    COXLSockPort port(64);  // not connected: a flush cannot make room
    CEnvelopeFramer f(&port);
    std::string text(60, 'x');
    EXPECT_EQ(f.WriteFrame(0, text.data(), static_cast<int>(text.size())), 0);
    EXPECT_EQ(f.GetSendSequence(), 0);
    EXPECT_EQ(port.GetSendSpace(), 63);
    EXPECT_EQ(f.WriteFrame(0, "EOD01", 5), 1);
    EXPECT_EQ(f.GetSendSequence(), 1);
}

namespace {

struct Outcome {
    int result;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

std::string RandomStream(std::mt19937& rng) {
    std::string s;
    for (int i = 0; i < 40; ++i) {
        switch (rng() % 7) {
        case 0: s += std::string(rng() % 20, static_cast<char>(rng())); break;  // junk, SOH, CR...
        case 1: {
            std::string payload(rng() % 40, '\0');
            for (auto& c : payload) c = static_cast<char>(rng() % 6 == 0 ? (rng() % 2 ? 4 : 13) : rng());
            char head[16];
            std::snprintf(head, sizeof head, "DDT%02u%c%03zu", static_cast<unsigned>(rng() % 100), '0' + static_cast<char>(rng() % 10), payload.size());
            s += HandFrame(static_cast<int>(rng() % 10000), static_cast<int>(rng() % 9025), head + payload);
            break;
        }
        case 2: s += HandFrame(i, 0, "DQRN " + std::string(rng() % 11000, 'x')); break;  // sometimes over-long
        case 3: {
            std::string f = HandFrame(i, 1, "DUPUi00012 1.5~.");
            f[rng() % f.size()] = static_cast<char>(rng());
            s += f;
            break;
        }
        default: s += HandFrame(static_cast<int>(rng() % 10000), 2, "EOD0" + std::to_string(rng() % 10)); break;
        }
    }
    return s;
}

std::vector<Outcome> ByteByByte(const std::string& s) {
    CEnvelopeFramer f(nullptr);
    std::vector<Outcome> out;
    for (unsigned char c : s) {
        int r = f.PushByte(c);
        if (r == CEnvelopeFramer::FRAME_NONE) continue;
        std::string text;
        if (f.GetFrameLength() > 0) text = Take(f);
        out.push_back({r, text});
    }
    return out;
}

}  // namespace

// The framer takes runs of bytes in bulk from the ring; the frames, errors
// and texts must be exactly those of reading one byte per call.
TEST(EnvelopeFramer, bulk_reading_matches_reading_one_byte_per_call) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        std::string s = RandomStream(rng);
        std::vector<Outcome> expected = ByteByByte(s);

        CEnvelopeFramer f(nullptr);
        std::vector<Outcome> chunked;
        std::size_t off = 0;
        while (off < s.size()) {
            int n = static_cast<int>(std::min<std::size_t>(1 + rng() % 3000, s.size() - off));
            int used = 0;
            int r = f.PushBytes(reinterpret_cast<const BYTE*>(s.data() + off), n, used);
            ASSERT_LE(used, n);
            off += static_cast<std::size_t>(used);
            if (r == CEnvelopeFramer::FRAME_NONE) continue;
            std::string text;
            if (f.GetFrameLength() > 0) text = Take(f);
            chunked.push_back({r, text});
        }
        ASSERT_EQ(chunked.size(), expected.size()) << round;
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(chunked[i] == expected[i]) << round << "/" << i;
    }
}

TEST(EnvelopeFramer, reads_frames_from_the_receive_ring_across_its_wrap) {
    TempHome home;
    COXLSockPort port(101);  // small: frames wrap around its end
    CEnvelopeFramer f(&port);
    std::vector<std::string> got;
    for (int i = 0; i < 50; ++i) {
        std::string frame = HandFrame(i, 0, "EOD" + std::to_string(10 + i));
        ASSERT_EQ(port.FeedReceived(frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
        ASSERT_EQ(f.ReadFrame(), CEnvelopeFramer::FRAME_GOOD);
        got.push_back(Take(f));
    }
    EXPECT_EQ(got[49], "EOD59");
    EXPECT_EQ(port.GetReceiveCount(), 0);
}
