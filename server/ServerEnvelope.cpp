/*
 * Frames the server's outgoing texts and splits incoming bytes back into checked frames. Build
 * writes the head, tag, text, checksum and EOT CR pair. Feed adds bytes to one buffer and drops
 * any that come before the first SOH. Next then takes frames from the front of that buffer one at
 * a time. Next finds a frame's end from the length carried in GDT, DFT and DDT texts, whose bodies
 * are binary, and otherwise from the first EOT CR. The expected sequence number and the junk count
 * persist across calls.
 */
#include "server/ServerEnvelope.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::uint8_t CServerEnvelope::Checksum(std::string_view bytes)
{
    unsigned sum = 0;
    for (unsigned char c : bytes) sum += c;
    // Subtracting from zero gives the two's complement, so the sum of the bytes plus the checksum
    // is 0 mod 256. For example, a sum of 0x1234 keeps 0x34 and yields 0xCC.
    return static_cast<std::uint8_t>((0u - sum) & 0xFF);
}

void CServerEnvelope::EncodeTag(unsigned tag, char out[2])
{
    tag &= 0xFFFF;
    // Two base-95 digits offset into printable ASCII: tag 200 gives 200/95 = 2 → '"' and 200%95 =
    // 10 → '*'.
    out[0] = static_cast<char>(tag / 95 + 32);
    out[1] = static_cast<char>(tag % 95 + 32);
}

unsigned CServerEnvelope::DecodeTag(char hi, char lo)
{
    int v = (static_cast<unsigned char>(hi) - 32) * 95 + (static_cast<unsigned char>(lo) - 32);
    return static_cast<unsigned>(v) & 0xFFFF;
}

std::string CServerEnvelope::Build(int sequence, unsigned tag, std::string_view text)
{
    std::string f;
    f.reserve(text.size() + 11);
    char head[8];
    // The modulo keeps exactly four digits, so sequence 10000 is written as "0000".
    std::snprintf(head, sizeof head, "%c%04d", SOH, sequence % 10000);
    f.append(head, 5);
    char t[2];
    EncodeTag(tag, t);
    f.append(t, 2);
    f.append(text.data(), text.size());
    char sum[3];
    // The sum covers everything appended so far, from SOH through the last text byte.
    std::snprintf(sum, sizeof sum, "%02x", Checksum(f));
    f.append(sum, 2);
    f.push_back(EOT);
    f.push_back(CR);
    return f;
}

void CServerEnvelope::Feed(const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // Until a frame has begun, every non-SOH byte is counted as junk and thrown away.
        if (m_buffer.empty() && bytes[i] != SOH) {
            ++m_junk;
            continue;
        }
        m_buffer.push_back(bytes[i]);
    }
}

namespace {
// Payload length of the classes whose body is binary, or -1.
long LengthCarried(const std::string& frame)
{
    // frame[0] is SOH, text starts at 7
    if (frame.size() < 10) return -1;
    std::string_view text(frame.data() + 7, frame.size() - 7);
    int at = -1, extra = 0;
    // extra is every frame byte apart from the payload: 7 head bytes, the class and its count, and
    // 4 trailing bytes. For GDT that is 7 + 7 + 4 = 18.
    if (text.substr(0, 3) == "GDT") { at = 4; extra = 18; }
    else if (text.substr(0, 3) == "DFT") { at = 5; extra = 19; }
    else if (text.substr(0, 3) == "DDT") { at = 6; extra = 20; }
    if (at < 0 || text.size() < static_cast<std::size_t>(at + 3)) return -1;
    long len = 0;
    int i = at;
    while (i < at + 3 && text[i] == ' ') ++i;
    while (i < at + 3 && text[i] >= '0' && text[i] <= '9') len = len * 10 + (text[i++] - '0');
    // Worked example: a GDT text "GDT  12…" reads the count field " 12" as 12, so the whole frame
    // is 30 bytes.
    return len + extra;
}
}

CServerEnvelope::Result CServerEnvelope::Next(std::string& text, unsigned& tag)
{
    // Drop anything before SOH that Feed kept (after a taken frame).
    while (!m_buffer.empty()) {
        std::size_t soh = m_buffer.find(SOH);
        if (soh == std::string::npos) { m_junk += m_buffer.size(); m_buffer.clear(); return Incomplete; }
        if (soh > 0) { m_junk += soh; m_buffer.erase(0, soh); }

        std::size_t end = std::string::npos;  // one past the frame
        long carried = LengthCarried(m_buffer);
        // A carried length is trusted over any EOT CR, because a binary body may contain that
        // pair.
        if (carried > 0) {
            if (m_buffer.size() < static_cast<std::size_t>(carried)) {
                // A frame this long could never be accepted, so only its SOH is dropped and the
                // search resumes at the next SOH.
                if (static_cast<std::size_t>(carried) > MaxFrame) { m_buffer.erase(0, 1); continue; }
                return Incomplete;
            }
            end = static_cast<std::size_t>(carried);
        } else {
            // The search starts at 1 so the SOH at position 0 is never taken as part of the pair.
            std::size_t eot = m_buffer.find("\x04\r", 1);
            if (eot == std::string::npos) {
                // No frame that starts more than the longest frame before the
                // end can still be completed: those bytes go at once.
                if (m_buffer.size() > MaxFrame) {
                    m_junk += m_buffer.size() - MaxFrame;
                    m_buffer.erase(0, m_buffer.size() - MaxFrame);
                    continue;
                }
                return Incomplete;
            }
            end = eot + 2;
            if (end > MaxFrame) {
                // An over-long frame is lost; so is every start too far from
                // this end pair. Wait for the next SOH after them.
                std::size_t drop = std::max<std::size_t>(1, end - MaxFrame);
                m_junk += drop;
                m_buffer.erase(0, drop);
                continue;
            }
        }
        std::string frame = m_buffer.substr(0, end);
        m_buffer.erase(0, end);
        // SOH + 4 + 2 + checksum 2 + EOT CR = 11 bytes at least
        if (frame.size() < 11) return EnvelopeError;
        std::size_t textEnd = frame.size() - 4;
        char c1 = frame[textEnd], c2 = frame[textEnd + 1];
        // A '.' in either checksum position turns off the check for that frame.
        if (c1 != '.' && c2 != '.') {
            char want[3];
            std::snprintf(want, sizeof want, "%02x", Checksum(std::string_view(frame.data(), textEnd)));
            if (want[0] != c1 || want[1] != c2) return BadChecksum;
        }
        tag = DecodeTag(frame[5], frame[6]);
        text.assign(frame, 7, textEnd - 7);
        bool digits = true;
        int seq = 0;
        for (int i = 1; i <= 4; ++i) {
            char d = frame[i];
            if (d < '0' || d > '9') { digits = false; break; }
            seq = seq * 10 + (d - '0');
        }
        // A numeric sequence always resynchronises the expected value, so after one gap the frames
        // that follow are counted as Good again. For example, expecting 5 and getting 7 returns
        // OutOfSequence and then expects 8.
        if (digits && seq == m_expected) {
            m_expected = (seq + 1) % 10000;
            return Good;
        }
        if (digits) m_expected = (seq + 1) % 10000;
        return OutOfSequence;
    }
    return Incomplete;
}
