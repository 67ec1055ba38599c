// Turns the port's byte stream into whole messages and back. Every message
// travels as SOH, a four-digit sequence number, a two-character tag (base
// 95), the text, a two-digit hex checksum and EOT CR. "GDT", "DFT" and "DDT"
// carry a three-digit payload length, so their payload may hold EOT CR.
//
// A frame whose declared length does not end on a good checksum and EOT CR
// (a length longer than its data swallows what follows it) is damage like
// any other: the bytes after its SOH are read again from the next SOH, so
// the frames it swallowed still come through.
#pragma once

#include "platform/Types.h"

#include <vector>

class COXLSockPort;

class CEnvelopeFramer {
public:
    enum { FRAME_NONE = 0, FRAME_GOOD = 1, FRAME_CHECKSUM = 2, FRAME_SEQUENCE = 3, FRAME_ENVELOPE = 4 };
    static constexpr int kBufferSize = 10240;

    explicit CEnvelopeFramer(COXLSockPort* port) : m_pPort(port) {}
    virtual ~CEnvelopeFramer() = default;
    CEnvelopeFramer(const CEnvelopeFramer&) = delete;
    CEnvelopeFramer& operator=(const CEnvelopeFramer&) = delete;

    int ReadFrame();
    // Copies the text of the complete frame and a NUL; the text may be binary,
    // so its length is GetFrameLength() - 7.
    int TakeFrame(char* buffer);
    int GetFrameLength() const { return m_bComplete ? m_nLength : 0; }
    // Text of the complete frame in place (valid until the next ReadFrame/TakeFrame).
    const char* PeekText() const { return m_bComplete ? reinterpret_cast<const char*>(m_buffer + 7) : nullptr; }
    void DropFrame();

    int WriteFrame(WORD tag, const char* text, int length);
    int WriteText(const char* text);
    void ResetSequence(int receive, int send);

    WORD GetReceivedTag() const { return m_wReceivedTag; }
    int GetSendSpace() const;
    int GetWaitingBytes() const;
    void Flush();

    DWORD GetFramesSent() const { return m_dwSent; }
    DWORD GetFramesReceived() const { return m_dwReceived; }
    int GetExpectedSequence() const { return m_nExpected; }
    int GetSendSequence() const { return m_nSendSequence; }
    COXLSockPort* GetPort() const { return m_pPort; }

    // Frames a text into `out` (room >= length + 11); returns the frame length.
    static int BuildFrame(BYTE* out, int sequence, WORD tag, const char* text, int length);
    static BYTE Checksum(const BYTE* bytes, int n);

    // Feeds one byte to the assembler; returns a FRAME_ result (FRAME_NONE
    // while incomplete). Bytes taken back after damage are read first.
    int PushByte(BYTE b);
    // Feeds bytes as PushByte would one at a time, but moves the plain runs
    // (before SOH, inside a text, inside a binary payload) in bulk. Stops
    // after the byte that completes or breaks a frame; `used` tells how many
    // bytes were taken.
    int PushBytes(const BYTE* bytes, int n, int& used);

private:
    int Assemble(BYTE b);
    int Finish();
    // A declared-length frame failed: its bytes from the next SOH are read
    // again before anything new. Returns result.
    int Resync(int heldLength, int result);
    // Reads the bytes taken back until a frame completes or breaks, or none
    // are left.
    int DrainReplay();
    int ReplayCount() const { return static_cast<int>(m_replay.size() - m_replayPos); }

    DWORD m_dwSent = 0;
    DWORD m_dwReceived = 0;
    COXLSockPort* m_pPort;
    WORD m_wReceivedTag = 0;
    int m_nExpected = 0;
    int m_nSendSequence = 0;
    int m_nLength = 0;
    int m_bComplete = 0;
    int m_nExpectedLength = 0;
    BYTE m_buffer[kBufferSize];
    std::vector<BYTE> m_replay;
    std::size_t m_replayPos = 0;
};
