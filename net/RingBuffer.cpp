/*
 * Copies bytes in and out of the ring in at most two memcpy pieces: first from the index to the
 * end of the array, then the rest from its start. Write moves the head, Skip moves the tail, and
 * Read is a Peek followed by a Skip of exactly what was copied.
 */
#include "net/RingBuffer.h"

#include <cstring>
#include <new>

CRingBuffer::CRingBuffer(int size) {
    // Size 2 is the smallest ring that can hold a byte, since one slot always stays free.
    if (size < 2) size = 2;
    m_data = new BYTE[static_cast<std::size_t>(size)];
    m_size = size;
}

CRingBuffer::~CRingBuffer() { delete[] m_data; }

int CRingBuffer::Write(const void* bytes, int n) {
    int free = GetFreeSpace();
    // Extra bytes are dropped; callers learn this from the returned count.
    if (n > free) n = free;
    if (n <= 0) return 0;
    const BYTE* src = static_cast<const BYTE*>(bytes);
    int first = m_size - m_head;
    if (first > n) first = n;
    std::memcpy(m_data + m_head, src, static_cast<std::size_t>(first));
    if (n > first) std::memcpy(m_data, src + first, static_cast<std::size_t>(n - first));
    // Example: size 8, tail 3, head 6, writing 4 (free 4): 2 bytes go to slots 6 and 7, 2 to slots
    // 0 and 1, and the head becomes 10 - 8 = 2.
    m_head += n;
    if (m_head >= m_size) m_head -= m_size;
    return n;
}

int CRingBuffer::Peek(void* buffer, int n) const {
    int count = GetCount();
    if (n > count) n = count;
    if (n <= 0) return 0;
    BYTE* dst = static_cast<BYTE*>(buffer);
    int first = m_size - m_tail;
    if (first > n) first = n;
    std::memcpy(dst, m_data + m_tail, static_cast<std::size_t>(first));
    if (n > first) std::memcpy(dst + first, m_data, static_cast<std::size_t>(n - first));
    return n;
}

int CRingBuffer::Skip(int n) {
    int count = GetCount();
    if (n > count) n = count;
    if (n <= 0) return 0;
    m_tail += n;
    if (m_tail >= m_size) m_tail -= m_size;
    return n;
}

int CRingBuffer::Read(void* buffer, int n) {
    n = Peek(buffer, n);
    return Skip(n);
}
