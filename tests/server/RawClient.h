// A tiny client for the server's tests: raw bytes for the login script,
// frames written by hand for the rest. It never shares code with the
// server's envelope, so one mistake cannot sit on both sides.
#pragma once

#include "server/QuoteServer.h"

#include <functional>
#include <string>
#include <vector>

struct RawFrame {
    int seq = -1;           // -1 when the digits were not digits
    unsigned tag = 0;
    std::string text;
    bool checksumOk = false;
};

class CRawClient {
public:
    ~CRawClient();
    bool Connect(int port);
    void SendRaw(const std::string& bytes);
    // Frames a text with the next sequence number of this client.
    void Send(const std::string& text, unsigned tag = 0);
    // Pumps the server and reads until the predicate holds or the time is up.
    bool WaitFor(CQuoteServer& server, const std::function<bool()>& done, int ms = 3000);
    // Reads until a frame whose text starts with the prefix has arrived.
    bool WaitForFrame(CQuoteServer& server, const std::string& prefix, RawFrame* out = nullptr, int ms = 3000);
    // Pumps for a while and collects whatever comes.
    void Drain(CQuoteServer& server, int ms);
    bool WaitClosed(CQuoteServer& server, int ms = 3000);
    // Plays the client side of the login script and waits for the hello.
    bool Logon(CQuoteServer& server, const std::string& answer = std::string("IZNG\x0B"),
               const std::string& password = "12345678");

    std::string& Raw() { return m_raw; }
    std::vector<RawFrame>& Frames() { return m_frames; }
    // Frames received so far whose text starts with the prefix.
    std::vector<RawFrame> Find(const std::string& prefix) const;
    bool IsClosed() const { return m_closed; }
    bool WasReset() const { return m_reset; }
    // From now on the bytes are frames.
    void SetFramed() { m_framed = true; }
    int m_seq = 0;

    static std::string Frame(int seq, unsigned tag, const std::string& text);

private:
    void ReadSome();
    void SplitFrames();
    int m_fd = -1;
    bool m_closed = false;
    bool m_reset = false;
    bool m_framed = false;
    std::string m_raw;     // unframed bytes (login script), or frame bytes not yet split
    std::vector<RawFrame> m_frames;
};
