// The envelope as the stand-in quote server writes and reads it. Written
// from the message tables on its own, apart from the client's framer, so a
// mistake made the same way on both sides cannot hide.
//
//   SOH | sequence "%04d" | tag (2 chars, base 95 + 32) | text | checksum | EOT CR
//
// The checksum is two lower-case hex digits of the two's complement of the
// 8-bit sum of every byte from SOH through the last text byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CServerEnvelope {
public:
    enum Result { Incomplete = 0, Good = 1, BadChecksum = 2, OutOfSequence = 3, EnvelopeError = 4 };

    static constexpr char SOH = 0x01;
    static constexpr char EOT = 0x04;
    static constexpr char CR = 0x0D;
    static constexpr std::size_t MaxFrame = 10240;

    // Two's complement of the 8-bit sum of the bytes.
    static std::uint8_t Checksum(std::string_view bytes);
    static void EncodeTag(unsigned tag, char out[2]);
    static unsigned DecodeTag(char hi, char lo);
    // A whole frame: head, text, checksum and end pair.
    static std::string Build(int sequence, unsigned tag, std::string_view text);

    // Incoming side: bytes are fed in, frames are taken out one by one.
    void Feed(const char* bytes, std::size_t n);
    // Next frame from the bytes fed so far. On Good or OutOfSequence the text
    // and tag are set; BadChecksum and EnvelopeError drop the frame.
    Result Next(std::string& text, unsigned& tag);

    void ResetExpected(int sequence) { m_expected = sequence; }
    int Expected() const { return m_expected; }
    std::size_t JunkBytes() const { return m_junk; }
    std::size_t Buffered() const { return m_buffer.size(); }

private:
    std::string m_buffer;  // starts at SOH once a frame has begun
    int m_expected = 0;
    std::size_t m_junk = 0;  // bytes dropped while waiting for SOH
};
