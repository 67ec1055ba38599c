// The news store's senders forwarded to the session of the connection.
#pragma once

#include "store/NewsSession.h"

class CSessionBase;

class CNewsSessionAdapter : public CNewsSession {
public:
    // The session may be null here and set later through SetSessionBase; GetSessionBase reports
    // the current one.
    explicit CNewsSessionAdapter(CSessionBase* session = nullptr) : m_session(session) {}
    void SetSessionBase(CSessionBase* session) { m_session = session; }
    CSessionBase* GetSessionBase() const { return m_session; }

    void SetRequestTag(WORD tag) override;
    int SendNewsListRequest(int group, char ch, LONG number) override;
    int SendNewsRegistration(BYTE number, const char* text) override;
    int SendNewsBodyRequest(char language, LONG newsTime, WORD group, const char* code) override;

private:
    // Not owned: nothing in this class deletes it, so the caller keeps it alive while it is set.
    CSessionBase* m_session;
};
