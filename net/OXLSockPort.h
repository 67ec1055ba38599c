// One non-blocking TCP connection with its two rings. Nothing blocks on the
// network: bytes move only when somebody reads, flushes or polls, and a lost
// connection only clears the connected flag. Socket failures that are not a
// lost connection go to "oxlsock.log" in the data folder.
#pragma once

#include "net/OXLSockBase.h"
#include "platform/Winsock.h"

#include <cstdint>

class ISessionSink;

class COXLSockPort : public COXLSockBase {
public:
    // Client side: both rings of the given size.
    explicit COXLSockPort(int ringSize) : COXLSockBase(ringSize) {}
    COXLSockPort(int sendSize, int receiveSize) : COXLSockBase(sendSize, receiveSize) {}
    ~COXLSockPort() override;

    const char* GetVersion() const override { return "OXL Sock v2.02"; }
    const char* GetClassName() const override { return "COXLSockPort"; }

    // "host" or "host:port" (default 4200; the port is the decimal value of
    // its text). Returns the connected flag: only a failed look-up, socket
    // or select fails; a dial not yet answered or refused counts as
    // connected until the first read or write finds it out.
    int Connect(const char* text) override;
    int Close() override;
    int Read(void* buffer, int n) override;
    int Write(const void* bytes, int n) override;
    void Flush() override { SendData(); }
    void Poll() override { LoadData(); }
    int IsConnected() const override { return m_bConnected; }

    int GetSendSpace() const { return m_send.GetFreeSpace(); }
    int GetReceiveCount() const { return m_receive.GetCount(); }

    // One byte from the receive ring; pumps the socket when the ring is empty.
    bool ReadByte(BYTE& b) {
        if (m_receive.ReadByte(b)) return true;
        LoadData();
        return m_receive.ReadByte(b);
    }

    // Received bytes in place (pumping the socket when none wait); the
    // caller skips what it used with SkipReceived.
    int PeekReceived(const BYTE*& p) {
        int n = m_receive.PeekContiguous(p);
        if (n > 0) return n;
        LoadData();
        return m_receive.PeekContiguous(p);
    }
    void SkipReceived(int n) { m_receive.Skip(n); }

    // Listening side (the stand-in server and tests; the client never listens).
    // The first call binds and listens on 127.0.0.1 unless `anyAddress`;
    // later calls try to accept for up to `seconds` (0 = one try) and hand
    // over a connected port that the caller owns, or nullptr.
    COXLSockPort* Listen(const char* text, int seconds, bool anyAddress = false);

    SOCKET GetSocket() const { return m_socket; }
    // Puts bytes into the receive ring as if they had come from the socket
    // (benchmarks and tests of the layers above); returns the bytes stored.
    int FeedReceived(const void* bytes, int n) { return m_receive.Write(bytes, n); }
    // Where "The Send Buffer is full" goes (the status line).
    void SetSink(ISessionSink* sink) { m_pSink = sink; }

    // Appends one stamped line to "oxlsock.log"; a log past kMaxLogBytes is
    // started again.
    void WriteLog(const char* fmt, int value);
    static constexpr std::int64_t kMaxLogBytes = 1024 * 1024;

protected:
    void LoadData();
    void SendData();

private:
    SOCKET m_socket = INVALID_SOCKET;
    int m_bConnected = 0;
    COXLSockPort* m_pAccepted = nullptr;
    int m_bClient = 0;
    ISessionSink* m_pSink = nullptr;
};
