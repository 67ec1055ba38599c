// Converts between records and the protocol's fixed-width texts. Sends
// through the envelope framer with the record's tag; parses received frames
// into records and answers damaged frames and unknown classes itself.
#pragma once

#include "net/WireRecord.h"

class CEnvelopeFramer;

class CWireCodec {
public:
    explicit CWireCodec(CEnvelopeFramer* framer) : m_pFramer(framer) {}
    virtual ~CWireCodec();
    CWireCodec(const CWireCodec&) = delete;
    CWireCodec& operator=(const CWireCodec&) = delete;

    // 1 when framed and stored in the send ring (or when the type formats to
    // nothing), 0 when the send ring had no room.
    int Send(const CWireRecord& record);
    // 1 with a record in `record`, 0 when nothing complete is there. A
    // damaged frame, or one that yields no record, is answered and dropped
    // and the next one read, up to kMaxSkippedFrames per call: a flood of
    // damage neither stalls the socket nor holds the caller.
    static constexpr int kMaxSkippedFrames = 2000;
    int Receive(CWireRecord& record);

    int GetSendSpace() const;
    int IsInputWaiting() const;

    // Text of a record; returns its length, 0 for a type that is not sent.
    // `text` must have room for kMaxFrameText + 1 bytes.
    virtual int FormatRecord(const CWireRecord& record, char* text);
    // Parses a received text of `length` bytes; 1 when understood. A message
    // of several items yields its first item here and keeps the rest for
    // the next Receive calls.
    virtual int ParseMessage(const char* text, CWireRecord& record, int length);

    // Type of a received class (and sub-letter); WT_NONE when unknown,
    // and `knownClass` says whether the three letters name a class.
    static BYTE TypeOfText(const char* text, int length, bool* knownClass);

    void SetOwnsFramer(int owns) { m_bOwnsFramer = owns; }
    CEnvelopeFramer* GetFramer() const { return m_pFramer; }

    DWORD GetChecksumErrors() const { return m_dwChecksumErrors; }
    DWORD GetEnvelopeErrors() const { return m_dwEnvelopeErrors; }
    DWORD GetOutOfSequence() const { return m_dwOutOfSequence; }
    DWORD GetFramesReceived() const { return m_dwFramesReceived; }
    int GetQueuedCount() const;

private:
    int NextPending(CWireRecord& record);
    void SendStatus(char code, const char* text);

    CEnvelopeFramer* m_pFramer;
    int m_bOwnsFramer = 0;
    // Further items of the last multi-item message, cut lazily: the message
    // text is kept and `m_nPendingPos` points at the next item.
    BYTE m_nPendingType = WT_NONE;
    WORD m_wPendingTag = 0;
    int m_nPendingPos = 0;
    int m_nPendingLength = 0;
    char m_pending[kMaxFrameText + 1];
    DWORD m_dwChecksumErrors = 0;
    DWORD m_dwEnvelopeErrors = 0;
    DWORD m_dwOutOfSequence = 0;
    DWORD m_dwFramesReceived = 0;
};
