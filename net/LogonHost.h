// What the logon state machine needs of its owner (the application): the
// settings, the protocol stack it fills, the sink of the new session (also
// the status line), and the replacement of the stores at Ready.
#pragma once

#include "platform/Types.h"

class CLogonSettings;
class CProtocolStack;
class ISessionSink;

class ILogonHost {
public:
    virtual ~ILogonHost() = default;
    virtual const CLogonSettings& GetLogonSettings() const = 0;
    virtual CProtocolStack& GetProtocolStack() = 0;
    virtual ISessionSink* GetSessionSink() = 0;
    // Whether the application believes itself connected, and its disconnect
    // (pages release their data, stores are deleted, then the stack).
    virtual BOOL IsConnected() const { return FALSE; }
    virtual void Disconnect() {}
    // Ready: replace the stores with fresh ones, each old one deleted first:
    // security store, real-time store (capacity 1536), chart data manager,
    // news store, quote store.
    virtual void OnLogonReady() {}
};
