/*
 * Keeps teardown and rebuilding safe when they are asked for while a session call is still
 * running. A set whose session is in a call is detached into the graveyard and its session told to
 * stop. Reap frees each entry once that call has returned, and Poll, Teardown and the destructor
 * reap.
 */
#include "net/ProtocolStack.h"

#include "net/EnvelopeFramer.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"

CProtocolStack::~CProtocolStack() {
    Teardown();
    // Nothing may still run at destruction; free whatever is left.
    for (auto& d : m_graveyard) Delete(d);
    m_graveyard.clear();
}

// Deletes top down (session, codec, framer, port), then clears the entry so a second Delete on it
// frees nothing.
void CProtocolStack::Delete(Detached& d) {
    delete d.session;
    delete d.codec;
    delete d.framer;
    delete d.port;
    d = {};
}

// Only the session is checked, so an entry without a session is freed at once.
void CProtocolStack::Reap() {
    for (auto it = m_graveyard.begin(); it != m_graveyard.end();) {
        if (it->session && it->session->IsInCall()) {
            ++it;
        } else {
            Delete(*it);
            it = m_graveyard.erase(it);
        }
    }
}

void CProtocolStack::BuildSession(ISessionSink* sink) {
    // Replace the upper three, keep the port.
    Detached old{nullptr, m_pFramer, m_pCodec, m_pSession};
    m_pFramer = nullptr;
    m_pCodec = nullptr;
    m_pSession = nullptr;
    if (old.session && old.session->IsInCall()) {
        old.session->RequestStop();
        m_graveyard.push_back(old);
    } else {
        Delete(old);
    }
    // Built bottom up: each layer is handed the one below it.
    m_pFramer = new CEnvelopeFramer(m_pSockPort);
    m_pCodec = new CWireCodec(m_pFramer);
    m_pSession = new CSession(0, m_pCodec, sink);
}

void CProtocolStack::Teardown() {
    Detached d{m_pSockPort, m_pFramer, m_pCodec, m_pSession};
    m_pSockPort = nullptr;
    m_pFramer = nullptr;
    m_pCodec = nullptr;
    m_pSession = nullptr;
    if (d.session && d.session->IsInCall()) {
        d.session->RequestStop();
        m_graveyard.push_back(d);
    } else {
        Delete(d);
    }
    Reap();
}

void CProtocolStack::Poll() {
    if (m_pSession) m_pSession->Poll();
    Reap();
}

void CProtocolStack::Flush() {
    if (m_pSockPort) m_pSockPort->Flush();
}

bool CProtocolStack::IsConnected() const { return m_pSockPort && m_pSockPort->IsConnected(); }

// Graveyard entries count too, since their calls are still unwinding.
bool CProtocolStack::IsBusy() const {
    if (m_pSession && m_pSession->IsInCall()) return true;
    for (const auto& d : m_graveyard)
        if (d.session && d.session->IsInCall()) return true;
    return false;
}
