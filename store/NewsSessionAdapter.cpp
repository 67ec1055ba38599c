/*
 * Forwards each news sender to the connection's session object. While no session is set,
 * SetRequestTag does nothing and every sender returns 0 without sending, so the store can run
 * before a connection exists.
 */
#include "store/NewsSessionAdapter.h"

#include "net/SessionBase.h"

void CNewsSessionAdapter::SetRequestTag(WORD tag) {
    if (m_session) m_session->SetRequestTag(tag);
}

int CNewsSessionAdapter::SendNewsListRequest(int group, char ch, LONG number) {
    return m_session ? m_session->SendNewsListRequest(group, ch, number) : 0;
}

int CNewsSessionAdapter::SendNewsRegistration(BYTE number, const char* text) {
    return m_session ? m_session->SendNewsRegistration(number, text) : 0;
}

int CNewsSessionAdapter::SendNewsBodyRequest(char language, LONG newsTime, WORD group, const char* code) {
    return m_session ? m_session->SendNewsBodyRequest(language, newsTime, group, code) : 0;
}
