// A client session on a loopback peer that plays the server by hand.
#pragma once

#include "NetTestSupport.h"

#include "net/EnvelopeFramer.h"
#include "net/NetFiles.h"
#include "net/OXLSockPort.h"
#include "net/Session.h"
#include "net/WireCodec.h"
#include "platform/Time.h"

struct SessionRig {
    TempHome home;
    RawPeer peer;
    CProtocolStack stack;
    RecordingSink sink;
    int seq = 0;  // the server's own frame numbers

    explicit SessionRig(bool manualClock = true) {
        if (manualClock) ProgramClock::UseManual(ProgramClock::FromUtc(2026, 3, 2, 1, 30, 0));
        stack.m_pSockPort = new COXLSockPort(500000);
        stack.m_pSockPort->SetSink(&sink);
        stack.m_pSockPort->Connect(peer.Address().c_str());
        peer.Accept();
        stack.BuildSession(&sink);
    }
    ~SessionRig() { ProgramClock::UseReal(); }

    CSession& session() { return *stack.m_pSession; }

    void Send(const std::string& text, int tag = 0) { peer.Send(HandFrame(seq++, tag, text)); }
    // Several messages in one write, so that one poll sees them all.
    void SendAll(const std::vector<std::string>& texts) {
        std::string all;
        for (const auto& t : texts) all += HandFrame(seq++, 0, t);
        peer.Send(all);
    }
    // A file of the data folder, last changed long before any server time used here.
    void OldFile(const std::string& name, const std::string& bytes) {
        home.Write(name, bytes);
        NetFiles::SetTimes(home.File(name), 1500000000);
    }
    // Polls the session until the sink has `n` calls of `what` (or 1 s).
    bool PollFor(const std::string& what, std::size_t n = 1) {
        return WaitUntil([&] { return sink.Of(what).size() >= n; }, [&] { stack.Poll(); }, 1500);
    }
    // Polls for a while so that everything sent is handled.
    void Settle(int ms = 60) {
        WaitUntil([] { return false; }, [&] { stack.Poll(); }, ms);
    }
    // Up to n frames from the client, polling it meanwhile; waits `ms` for
    // them all (so a short wait also shows that no more come).
    std::vector<std::string> Texts(std::size_t n, int ms = 3000) {
        std::vector<std::string> out;
        WaitUntil([&] { return out.size() >= n; },
                  [&] {
                      stack.Poll();
                      for (const auto& f : peer.ReceiveFrames(n - out.size(), 10)) out.push_back(FrameText(f));
                  },
                  ms);
        return out;
    }
    void Hello() {
        Send("HHI" + std::string("HOST    ") + "4200" + " 12" + "5" + std::string(43, 'a') + "  7" +
             "000100020003000400050006");
        PollFor("logon");
        Texts(8);  // HNI and the seven queries
    }
};
