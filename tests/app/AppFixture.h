// A fresh application on a temporary data folder, headless, with a manual
// clock: each test starts the program, drives it and ends it.
#pragma once

#include "app/KVPDAApp.h"
#include "pages/KvPDAPage.h"
#include "server/QuoteServer.h"
#include "tests/StandInFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A page that counts the operations it gets and follows the standard bodies.
class CCountingPage : public CKvPDAPage {
public:
    int starts = 0, stops = 0, polls = 0, seconds = 0, minutes = 0, layouts = 0, loads = 0;
    int LoadSettings(CString) override { ++loads; return 1; }
    void StartData() override { ++starts; }
    void StopData() override { ++stops; }
    void OnPoll() override { ++polls; }
    void OnSecondTick() override { ++seconds; }
    void OnMinuteTick() override { ++minutes; }
    void RestartData() override { StandardRestartData(); }
    void ReleaseData() override { StandardReleaseData(); }
    void ShowPage() override { StandardShowPage(); }
    void HidePage() override { StandardHidePage(); }
    void OnLayoutChanged(int, int, int, int) override { ++layouts; }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a counting page for every page kind (or the given ones).
    void RegisterAllKinds();
    // Starts the program (InitInstance); false when it refused to start.
    bool Start();
    // Ends it as the run loop does (ExitInstance, then the documents).
    void Stop();
    // The file in the data folder as bytes ("" when missing).
    std::string ReadData(const char* name) const;
    void WriteData(const char* name, const std::string& bytes) const;
    bool Exists(const std::string& name) const;
    // Every name in the data folder that starts with name + ".bak".
    std::vector<std::string> Copies(const std::string& name) const;
    CCountingPage* Page(const wchar_t* name) const;
    // A screen pixel of the connection icon (3 pixels in, 9 across) and of
    // the band (its left end).
    COLORREF IconPixel() const;
    COLORREF BandPixel() const;

    std::string m_home;
    bool m_running = false;
};

// The program against the stand-in quote server over loopback, both clocks
// at the stand-in's start.
class StandInAppTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in's options, on a free port or the one given.
    static CServerOptions Options(int port = 0) { return StandInOptions(StandInDataDir(), port); }
    // Starts the server (m_port then holds its port).
    void StartServer(const CServerOptions& o);
    // The settings a first start finds: the three servers, the password and
    // Language 1.
    void Provision(const CString& server, const CString& password = L"12345678");
    CString Address() const { return LoopbackAddress(m_port); }
    // Runs the program (and the server) in 80 ms steps until done.
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 3000);
    // A new program object on the same data folder, not started yet.
    static void Renew();
    // The stand-in again on its port, and a new program object (Renew).
    void RestartServerAndRenew() {
        m_server.reset();
        StartServer(Options(m_port));
        Renew();
    }

    std::unique_ptr<CQuoteServer> m_server;
    int m_port = 0;
    int m_steps = 0;
};
