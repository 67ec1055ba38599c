// Hands the session's real-time and security replies to the stores. The
// application forwards these calls of its session sink here (or derives its
// sink from this one); the stores may be replaced at every logon.
#pragma once

#include "net/SessionSink.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"

#include <cstring>

class CStoreSink : public ISessionSink {
public:
    void SetStores(CRealTimeStore* realTime, CSecurityStore* securities)
    {
        m_realTime = realTime;
        m_securities = securities;
    }

    void OnFieldValueByKey(const char* symbol, char code, const char* value, int flag) override
    {
        if (m_realTime && symbol && value)
            m_realTime->SetValueByKey8(symbol, static_cast<unsigned char>(code), value, flag);
    }
    void OnFieldValueBySlot(WORD id, const char* value, int flag) override
    {
        if (m_realTime && value) m_realTime->SetValueBySlot8(id, value, flag);
    }
    void OnSecurityRecord(const WireDQRF& record, WORD tag) override
    {
        if (m_securities) m_securities->OnSecurityRecord(CSecurity::FromWire(record), tag);
    }
    void OnSecurityRefused(WORD tag, int reason) override
    {
        if (m_securities) m_securities->OnRefused(tag, reason);
    }

protected:
    CRealTimeStore* m_realTime = nullptr;
    CSecurityStore* m_securities = nullptr;
};
