/*
 * Frames and unframes text messages on a socket port: SOH, a four-digit decimal sequence, a
 * two-character tag, the text, two hex checksum characters, EOT and CR. Assemble takes bytes one
 * at a time, whether from PushByte or in runs from PushBytes, which ReadFrame feeds from the
 * port's receive ring. A finished frame sets m_bComplete and blocks all further input until
 * TakeFrame copies the text out. Texts starting GDT, DFT or DDT declare a length, and the frame
 * then ends at that length instead of at EOT CR. Bytes taken back after a checksum failure wait in
 * a replay queue, which is drained before any new input.
 */
#include "net/EnvelopeFramer.h"

#include "net/OXLSockPort.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr BYTE SOH = 0x01;
constexpr BYTE EOT = 0x04;
constexpr BYTE CR = 0x0D;

int HexValue(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// The negated byte sum, so the summed bytes plus the checksum come to zero modulo 256. For
// example, bytes summing to 0x05 give 0xFB.
BYTE CEnvelopeFramer::Checksum(const BYTE* bytes, int n) {
    BYTE sum = 0;
    for (int i = 0; i < n; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
    return static_cast<BYTE>(-sum);
}

// out must hold length plus 11 bytes. Only the last four decimal digits of sequence are written,
// and the tag is written as two base-95 printable characters. For example, tag 200 gives 2+32
// ('"') and 10+32 ('*').
int CEnvelopeFramer::BuildFrame(BYTE* out, int sequence, WORD tag, const char* text, int length) {
    out[0] = SOH;
    out[1] = static_cast<BYTE>('0' + (sequence / 1000) % 10);
    out[2] = static_cast<BYTE>('0' + (sequence / 100) % 10);
    out[3] = static_cast<BYTE>('0' + (sequence / 10) % 10);
    out[4] = static_cast<BYTE>('0' + sequence % 10);
    out[5] = static_cast<BYTE>(tag / 95 + 32);
    out[6] = static_cast<BYTE>(tag % 95 + 32);
    if (length > 0) std::memcpy(out + 7, text, static_cast<std::size_t>(length));
    int n = 7 + length;
    BYTE sum = Checksum(out, n);
    static const char hex[] = "0123456789abcdef";
    out[n++] = static_cast<BYTE>(hex[sum >> 4]);
    out[n++] = static_cast<BYTE>(hex[sum & 15]);
    out[n++] = EOT;
    out[n++] = CR;
    return n;
}

// Only the counters and the flag are reset; the bytes stay in m_buffer, which Resync reads after a
// failed Finish.
void CEnvelopeFramer::DropFrame() {
    m_nLength = 0;
    m_bComplete = 0;
    m_nExpectedLength = 0;
}

int CEnvelopeFramer::ReadFrame() {
    if (m_bComplete) return FRAME_GOOD;
    // Replayed bytes are assembled before anything new is taken from the port.
    if (int r = DrainReplay(); r != FRAME_NONE) return r;
    if (!m_pPort) return FRAME_NONE;
    // The bytes are taken exactly as if read one by one, but straight from
    // the receive ring, and never past the end of the frame.
    const BYTE* p;
    int n;
    while ((n = m_pPort->PeekReceived(p)) > 0) {
        int used = 0;
        int r = PushBytes(p, n, used);
        // Only the bytes PushBytes used are removed from the ring; the rest wait until the
        // complete frame has been taken.
        m_pPort->SkipReceived(used);
        if (r != FRAME_NONE) return r;
    }
    return FRAME_NONE;
}

// Feeds queued bytes to Assemble until one gives a result or completes a frame, and empties the
// queue once every byte is consumed.
int CEnvelopeFramer::DrainReplay() {
    int r = FRAME_NONE;
    while (r == FRAME_NONE && m_replayPos < m_replay.size() && !m_bComplete) r = Assemble(m_replay[m_replayPos++]);
    if (m_replayPos >= m_replay.size()) {
        m_replay.clear();
        m_replayPos = 0;
    }
    if (r != FRAME_NONE) return r;
    return m_bComplete ? FRAME_GOOD : FRAME_NONE;
}

// Queues again the failed frame's bytes from its first SOH after index 0, ahead of replay bytes
// not yet read, so that a frame swallowed by a wrong declared length is assembled again. With no
// later SOH, the bytes are lost.
int CEnvelopeFramer::Resync(int heldLength, int result) {
    // m_buffer still holds the frame's bytes (dropping only resets counts).
    std::vector<BYTE> again;
    for (int i = 1; i < heldLength; ++i) {
        if (m_buffer[i] == SOH) {
            again.assign(m_buffer + i, m_buffer + heldLength);
            break;
        }
    }
    if (!again.empty()) {
        again.insert(again.end(), m_replay.begin() + static_cast<std::ptrdiff_t>(m_replayPos), m_replay.end());
        m_replay = std::move(again);
        m_replayPos = 0;
    }
    return result;
}

// used reports how many input bytes were consumed; after any result other than none, the caller
// passes the rest again later.
int CEnvelopeFramer::PushBytes(const BYTE* bytes, int n, int& used) {
    used = 0;
    if (m_bComplete) return FRAME_GOOD;
    if (int r = DrainReplay(); r != FRAME_NONE) return r;
    while (used < n) {
        const BYTE* p = bytes + used;
        int left = n - used;
        if (m_nLength == 0) {
            // Nothing assembled: everything up to the next SOH is dropped.
            const void* soh = std::memchr(p, SOH, static_cast<std::size_t>(left));
            if (!soh) {
                used = n;
                return FRAME_NONE;
            }
            // Bytes before the SOH count as used but are not kept.
            used += static_cast<int>(static_cast<const BYTE*>(soh) - p);
            Assemble(SOH);
            ++used;
            continue;
        }
        int room = kBufferSize - m_nLength;
        int run;
        if (m_nExpectedLength > 0) {
            // A binary payload: copy up to the last byte, which finishes it.
            run = m_nExpectedLength - m_nLength - 1;
        } else {
            // A text: copy up to the next CR, which is the only byte that can end it.
            const void* cr = std::memchr(p, CR, static_cast<std::size_t>(left));
            run = cr ? static_cast<int>(static_cast<const BYTE*>(cr) - p) : left;
        }
        if (run > left) run = left;
        if (run >= room) {
            // Over-long: the buffer fills without an end; lost, as byte by byte.
            used += room;
            DropFrame();
            continue;
        }
        if (run > 0) {
            std::memcpy(m_buffer + m_nLength, p, static_cast<std::size_t>(run));
            m_nLength += run;
            used += run;
            continue;
        }
        // A run of 0 means this byte is the CR or the last payload byte; Assemble takes it alone,
        // so its end checks run on it.
        int r = Assemble(bytes[used++]);
        if (r != FRAME_NONE) return r;  // bytes taken back are read at the next call
    }
    return FRAME_NONE;
}

int CEnvelopeFramer::PushByte(BYTE b) {
    if (m_bComplete) return FRAME_GOOD;
    // While bytes are queued, a new byte goes to the end of the queue, so the input order is kept.
    if (ReplayCount() > 0) {
        m_replay.push_back(b);
        return DrainReplay();
    }
    return Assemble(b);
}

int CEnvelopeFramer::Assemble(BYTE b) {
    if (m_bComplete) return FRAME_GOOD;
    // Outside a frame, every byte but SOH is ignored.
    if (m_nLength == 0) {
        if (b == SOH) {
            m_buffer[0] = SOH;
            m_nLength = 1;
            m_nExpectedLength = 0;
        }
        return FRAME_NONE;
    }
    m_buffer[m_nLength++] = b;

    if (m_nExpectedLength > 0) {
        if (m_nLength >= m_nExpectedLength) {
            // Complete at its declared length, whatever its last two bytes.
            // A checksum that fails means the length was wrong and may have
            // swallowed the frames after it: they are read again.
            const int held = m_nLength;
            int r = Finish();
            return r == FRAME_CHECKSUM ? Resync(held, r) : r;
        }
    } else if (b == CR && m_buffer[m_nLength - 2] == EOT) {
        int crPos = m_nLength - 1;
        // A frame with an empty text has its CR at index 10 (7 header bytes, 2 checksum
        // characters, EOT), so an earlier CR cannot end a frame.
        if (crPos < 10) {
            DropFrame();
            return FRAME_ENVELOPE;
        }
        const BYTE* text = m_buffer + 7;
        int textLen = m_nLength - 7;
        int lenPos = -1, extra = 0;
        // The length field is three characters at lenPos: leading blanks, then digits. For
        // example, " 42" after GDT gives 42 + 18 = 60.
        if (std::memcmp(text, "GDT", 3) == 0) lenPos = 4, extra = 18;
        else if (std::memcmp(text, "DFT", 3) == 0) lenPos = 5, extra = 19;
        else if (std::memcmp(text, "DDT", 3) == 0) lenPos = 6, extra = 20;
        // Other texts, and texts too short for the field, finish at this EOT CR as plain text.
        if (lenPos >= 0 && textLen >= lenPos + 3) {
            int p = lenPos, end = lenPos + 3, len = 0;
            while (p < end && text[p] == ' ') ++p;
            while (p < end && text[p] >= '0' && text[p] <= '9') len = len * 10 + (text[p++] - '0');
            m_nExpectedLength = len + extra;
            // The bytes held already reach the declared length: the frame
            // is complete as it stands, at this EOT CR.
            if (m_nLength >= m_nExpectedLength) return Finish();
            // Otherwise the EOT CR were payload bytes, and reading goes on to the declared length.
            return FRAME_NONE;
        }
        return Finish();
    }

    if (m_nLength >= kBufferSize) {
        // Over-long: lost; wait for the next SOH.
        DropFrame();
    }
    return FRAME_NONE;
}

int CEnvelopeFramer::Finish() {
    int total = m_nLength;
    int textEnd = total - 4;  // first checksum character
    if (textEnd < 7) {
        DropFrame();
        return FRAME_ENVELOPE;
    }
    BYTE c1 = m_buffer[textEnd], c2 = m_buffer[textEnd + 1];
    // A '.' in either checksum position skips the check.
    if (c1 != '.' && c2 != '.') {
        BYTE sum = Checksum(m_buffer, textEnd);
        int h = HexValue(c1), l = HexValue(c2);
        if (h < 0 || l < 0 || ((h << 4) | l) != sum) {
            DropFrame();
            return FRAME_CHECKSUM;
        }
    }
    // The text is NUL-terminated in place and m_nLength now ends at the text; TakeFrame copies
    // from index 7 up to it.
    m_buffer[textEnd] = 0;
    m_nLength = textEnd;
    m_nExpectedLength = 0;
    // The inverse of BuildFrame's tag encoding; WriteText answers with this tag.
    m_wReceivedTag = static_cast<WORD>((m_buffer[5] - 32) * 95 + (m_buffer[6] - 32));
    m_bComplete = 1;

    int number = 0;
    for (int i = 1; i <= 4; ++i) {
        BYTE d = m_buffer[i];
        if (d < '0' || d > '9') return FRAME_SEQUENCE;  // not decimal: expected number unchanged
        number = number * 10 + (d - '0');
    }
    bool inOrder = number == m_nExpected;
    // The next expected number follows the received one even when it was out of order, and wraps
    // from 9999 to 0.
    m_nExpected = (number + 1) % 10000;
    return inOrder ? FRAME_GOOD : FRAME_SEQUENCE;
}

// Returns 0 without a complete frame. buffer needs room for the text plus a NUL, at most
// kBufferSize - 11 text bytes.
int CEnvelopeFramer::TakeFrame(char* buffer) {
    if (!m_bComplete) return 0;
    int n = m_nLength - 7;
    std::memcpy(buffer, m_buffer + 7, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    DropFrame();
    ++m_dwReceived;
    return 1;
}

int CEnvelopeFramer::WriteFrame(WORD tag, const char* text, int length) {
    // The 11 bytes are the envelope: SOH, four digits, two tag characters, two checksum
    // characters, EOT and CR.
    if (!m_pPort || length < 0 || length > kBufferSize - 11) return 0;
    int need = length + 11;
    // When space is short, the port is flushed once and checked again before giving up.
    if (m_pPort->GetSendSpace() < need) {
        m_pPort->Flush();
        if (m_pPort->GetSendSpace() < need) return 0;
    }
    BYTE frame[kBufferSize];
    int n = BuildFrame(frame, m_nSendSequence, tag, text, length);
    int written = m_pPort->Write(frame, n);
    // The sequence advances even after a short write, and wraps from 9999 to 0. The result is 1
    // only when the whole frame was written.
    m_nSendSequence = m_nSendSequence >= 9999 ? 0 : m_nSendSequence + 1;
    ++m_dwSent;
    m_pPort->Flush();
    return written == n ? 1 : 0;
}

int CEnvelopeFramer::WriteText(const char* text) {
    return WriteFrame(m_wReceivedTag, text, static_cast<int>(std::strlen(text)));
}

// A negative argument leaves that counter unchanged.
void CEnvelopeFramer::ResetSequence(int receive, int send) {
    if (receive >= 0) m_nExpected = receive;
    if (send >= 0) m_nSendSequence = send;
}

int CEnvelopeFramer::GetSendSpace() const { return m_pPort ? m_pPort->GetSendSpace() : 0; }
// Bytes still queued for replay count as waiting.
int CEnvelopeFramer::GetWaitingBytes() const { return ReplayCount() + (m_pPort ? m_pPort->GetReceiveCount() : 0); }
void CEnvelopeFramer::Flush() {
    if (m_pPort) m_pPort->Flush();
}
