// Abstract port: a receive ring, a send ring and a port number.
#pragma once

#include "net/RingBuffer.h"

// Holds a send ring and a receive ring, each sized at construction (one size for both or one per
// ring), and a port number that reads -1 until a derived port sets it. Derived ports implement the
// transport calls that move bytes between these rings and a connection.
class COXLSockBase {
public:
    explicit COXLSockBase(int ringSize) : COXLSockBase(ringSize, ringSize) {}
    COXLSockBase(int sendSize, int receiveSize) : m_send(sendSize), m_receive(receiveSize) {}
    virtual ~COXLSockBase() = default;
    COXLSockBase(const COXLSockBase&) = delete;
    COXLSockBase& operator=(const COXLSockBase&) = delete;

    virtual const char* GetVersion() const = 0;
    virtual const char* GetClassName() const = 0;
    virtual int Close() = 0;
    virtual int Read(void* buffer, int n) = 0;
    virtual int Write(const void* bytes, int n) = 0;
    virtual void Flush() = 0;
    virtual void Poll() = 0;
    virtual int IsConnected() const = 0;
    virtual int Connect(const char* text) = 0;

    int GetPortNumber() const { return m_nPort; }

protected:
    CRingBuffer m_send;
    CRingBuffer m_receive;
    DWORD m_dwSpare = 0;
    int m_nPort = -1;
};
