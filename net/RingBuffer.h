// A byte ring that never blocks: it holds at most size - 1 bytes (one byte
// is always kept free so that head == tail means empty).
#pragma once

#include "platform/Types.h"

class CRingBuffer {
public:
    // A size below 2 is raised to 2, so the ring is always usable.
    explicit CRingBuffer(int size);
    ~CRingBuffer();
    CRingBuffer(const CRingBuffer&) = delete;
    CRingBuffer& operator=(const CRingBuffer&) = delete;

    int Write(const void* bytes, int n);
    int Read(void* buffer, int n);
    int Peek(void* buffer, int n) const;
    int Skip(int n);
    void Clear() { m_head = m_tail = 0; }

    int GetCount() const { int c = m_head - m_tail; return c < 0 ? c + m_size : c; }
    int GetFreeSpace() const { return m_size - 1 - GetCount(); }
    int GetSize() const { return m_size; }

    // The bytes that can be read without a wrap: pointer and count (0 when
    // empty). Read them in place, then Skip what was used.
    int PeekContiguous(const BYTE*& p) const {
        p = m_data + m_tail;
        return m_head >= m_tail ? m_head - m_tail : m_size - m_tail;
    }

    // One byte, for the framer's byte-at-a-time reading.
    bool ReadByte(BYTE& b) {
        if (m_head == m_tail) return false;
        b = m_data[m_tail];
        if (++m_tail == m_size) m_tail = 0;
        return true;
    }

private:
    BYTE* m_data = nullptr;
    int m_head = 0;
    int m_tail = 0;
    int m_size = 0;
};
