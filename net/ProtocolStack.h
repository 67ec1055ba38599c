// The four protocol objects of one connection, created bottom up (port,
// framer, codec, session) and deleted top down (session, codec, framer,
// port). The application holds one stack; the logon state machine fills it.
//
// Teardown may be asked for from inside a running dispatch (a dialog opened
// by a reply lets the tick run again, and a lost connection there
// disconnects): the stack is then detached at once, the running dispatch is
// told to stop, and the objects are deleted when the outermost call on them
// has returned (at the next Poll, Teardown or the stack's destruction).
#pragma once

#include <vector>

class COXLSockPort;
class CEnvelopeFramer;
class CWireCodec;
class CSession;
class ISessionSink;

class CProtocolStack {
public:
    CProtocolStack() = default;
    ~CProtocolStack();
    CProtocolStack(const CProtocolStack&) = delete;
    CProtocolStack& operator=(const CProtocolStack&) = delete;

    COXLSockPort* m_pSockPort = nullptr;
    CEnvelopeFramer* m_pFramer = nullptr;
    CWireCodec* m_pCodec = nullptr;
    CSession* m_pSession = nullptr;

    // Replaces the framer, codec and session on the current port.
    void BuildSession(ISessionSink* sink);
    // Deletes session, codec, framer and port (deferred while in a call).
    void Teardown();
    // The session's poll, then any deferred deletion that is now safe.
    void Poll();
    // Flushes the port's send ring.
    void Flush();
    bool IsConnected() const;
    // True while a call on the session is on the stack.
    bool IsBusy() const;
    int GetDeferredCount() const { return static_cast<int>(m_graveyard.size()); }

private:
    struct Detached {
        COXLSockPort* port;
        CEnvelopeFramer* framer;
        CWireCodec* codec;
        CSession* session;
    };
    static void Delete(Detached& d);
    void Reap();

    std::vector<Detached> m_graveyard;
};
