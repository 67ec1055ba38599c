// A client's logon to the stand-in quote server over loopback, driven by
// hand: the server pumped and the client's clock moved a second each pass.
#pragma once

#include "net/LogonHost.h"
#include "net/LogonSession.h"
#include "net/ProtocolStack.h"
#include "platform/Time.h"
#include "server/QuoteServer.h"

#include <chrono>

// Whether the logon reached its ready state within five seconds of real time.
inline bool RunLogonToReady(CQuoteServer& server, ILogonHost& host)
{
    CLogonSession logon(1, &host);
    logon.ChangeState(CLogonSession::STATE_INITIALISING);
    CProtocolStack& stack = host.GetProtocolStack();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (logon.GetState() != CLogonSession::STATE_READY && std::chrono::steady_clock::now() < until) {
        server.RunOnce(2);
        logon.Poll();
        if (stack.m_pSockPort) stack.Flush();
        ProgramClock::Advance(1000);
    }
    return logon.GetState() == CLogonSession::STATE_READY;
}
