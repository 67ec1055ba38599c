// The stores' session: forwards their requests to the connection's request
// senders and flushes the port's send ring.
#pragma once

#include "net/OXLSockBase.h"
#include "net/SessionBase.h"
#include "store/StoreSession.h"

#include <string>

// Adapts the stores' request interface to a live session and port, either of which may be null.
// With no session every sender returns 0 and sends nothing; with no port Flush does nothing.
class CSessionLink : public CStoreSession {
public:
    CSessionLink(CSessionBase* session, COXLSockBase* port) : m_session(session), m_port(port) {}

    int SendFieldRegistration(unsigned short firstId, std::string_view symbol, std::string_view fields,
                              char kind) override
    {
        if (!m_session) return 0;
        // The session takes NUL-terminated text, which a string_view need not be, so symbol and
        // fields are first copied into the member strings. The pointers passed stay valid only
        // until the next send reuses those strings.
        m_key.assign(symbol);
        m_list.assign(fields);
        return m_session->SendFieldRegistration(firstId, m_key.c_str(), m_list.c_str(), kind);
    }
    int SendFieldDeregistration(unsigned short firstId, unsigned short count) override
    {
        return m_session ? m_session->SendFieldDeregistration(firstId, count) : 0;
    }
    void SetRequestTag(unsigned short tag) override { if (m_session) m_session->SetRequestTag(tag); }
    int SendSecurityRequest(std::string_view symbol) override
    {
        if (!m_session) return 0;
        m_key.assign(symbol);
        return m_session->SendSecurityRequest(m_key.c_str());
    }
    void Flush() override { if (m_port) m_port->Flush(); }

private:
    CSessionBase* m_session;
    COXLSockBase* m_port;
    std::string m_key, m_list;
};
