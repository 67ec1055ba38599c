// Test support of the connection tests: a temporary data folder, a raw
// loopback peer that the test drives byte by byte, frames built by hand
// from the envelope rules (independent of the client's framer), and a
// recording session sink.
#pragma once

#include "net/LogonHost.h"
#include "net/LogonSettings.h"
#include "net/ProtocolStack.h"
#include "net/SessionSink.h"

#include <functional>
#include <string>
#include <vector>

// A fresh data folder in KVPDA_HOME for one test; removed afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;

private:
    std::string m_path;
};

// A listening loopback socket and, once accepted, one connection to it.
class RawPeer {
public:
    RawPeer();
    ~RawPeer();
    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Waits up to `ms` for the client's connection (a pending one replaces
    // the current one).
    bool Accept(int ms = 2000);
    bool Connected() const { return m_conn >= 0; }
    void Send(const std::string& bytes);
    // Everything that has arrived within `ms` (stops early once bytes came
    // and nothing more follows for 30 ms).
    std::string Receive(int ms = 200);
    // Receives until `count` frames (SOH ... EOT CR) have arrived, or `ms`.
    std::vector<std::string> ReceiveFrames(std::size_t count, int ms = 2000);
    void Close();
    void Reset();  // RST instead of FIN
    void StopListening();

    std::string pending;  // bytes received but not yet taken as frames

private:
    int m_listen = -1;
    int m_conn = -1;
    int m_port = 0;
};

// A frame as the server sends it: SOH, "%04d", tag in base 95, text,
// checksum "%02x" of -(sum of SOH..text) & 0xFF, EOT CR.
std::string HandFrame(int sequence, int tag, const std::string& text);
// The text of a received frame (between the tag and the checksum).
std::string FrameText(const std::string& frame);
int FrameSequence(const std::string& frame);
int FrameTag(const std::string& frame);

// Texts of a file download as the server sends them: the file's description
// ("DFV"), the start of a transfer ("BOD"), one block ("DDT", `counter` its
// running digit) and the end ("EOD").
std::string Dfv(long time, unsigned size, const std::string& name);
std::string Bod(int transfer, unsigned size, const std::string& name);
std::string Ddt(int transfer, char counter, const std::string& payload);
std::string Eod(int transfer);

struct SinkCall {
    std::string what;
    std::string a;
    std::string b;
    int n = 0;
};

class RecordingSink : public ISessionSink {
public:
    std::vector<SinkCall> calls;
    std::vector<CString> status;
    int language = 1;
    std::function<void()> onStory;  // runs inside the story call (a dialog)

    std::vector<SinkCall> Of(const std::string& what) const;
    bool HasStatus(const wchar_t* part) const;

    void SetStatusText(const CString& text) override { status.push_back(text); }
    int GetLanguage() const override { return language; }
    void SetAutoReconnect(BOOL on) override { calls.push_back({"autoreconnect", "", "", on}); }
    void OnHello(const BYTE* body, int length) override { calls.push_back({"hello", "", "", length}); }
    void OnLogonSuccess() override { calls.push_back({"logon", "", "", 0}); }
    void OnServerTime(LONGLONG serverClock, LONGLONG local) override {
        calls.push_back({"time", std::to_string(serverClock), std::to_string(local), 0});
    }
    void OnFieldValueByKey(const char* symbol, char code, const char* value, int flag) override {
        calls.push_back({"key", std::string(symbol) + "/" + code, value, flag});
    }
    void OnFieldValueBySlot(WORD id, const char* value, int flag) override {
        calls.push_back({"slot", std::to_string(id), value, flag});
    }
    void OnSecurityRecord(const WireDQRF& r, WORD tag) override { calls.push_back({"security", r.code, r.englishName, tag}); }
    void OnSecurityRefused(WORD tag, int reason) override { calls.push_back({"refused", "", "", tag * 10 + reason}); }
    void OnNewsList(const WireNews& e) override { calls.push_back({"newslist", e.headline, e.search, e.endFlag}); }
    void OnNewsItem(const WireNews& e) override { calls.push_back({"newsitem", e.headline, e.search, e.endFlag}); }
    void OnNewsStory(char lang, const std::string& text) override {
        calls.push_back({"story", std::string(1, lang), text, 0});
        if (onStory) onStory();
    }
    void OnNewsSearchResult(const WireNews& e, const char* date) override {
        calls.push_back({"search", e.headline, date, 0});
    }
    void OnSeriesReply(const char* text, WORD tag) override { calls.push_back({"series", text, "", tag}); }
    void OnCompanyInfo(const std::string& text) override { calls.push_back({"company", text, "", 0}); }
    void OnReferenceFile(EReferenceFile kind, const char* base, BOOL downloaded) override {
        calls.push_back({"file", base, "", downloaded});
    }
};

// The owner of a logon for tests: settings set directly, the stack, and a
// recording sink.
class TestLogonHost : public ILogonHost {
public:
    CLogonSettings settings;
    CProtocolStack stack;
    RecordingSink sink;
    int readyCount = 0;
    int disconnects = 0;
    bool connected = false;

    const CLogonSettings& GetLogonSettings() const override { return settings; }
    CProtocolStack& GetProtocolStack() override { return stack; }
    ISessionSink* GetSessionSink() override { return &sink; }
    BOOL IsConnected() const override { return connected; }
    void Disconnect() override {
        ++disconnects;
        connected = false;
    }
    void OnLogonReady() override { ++readyCount; }
};

// Free loopback port (bound and released).
int FreePort();
// A loopback port bound without listening for as long as it lives: a dial
// there is refused, and no other socket of the machine (a parallel test's
// listener, or the dial's own ephemeral end) can take the port meanwhile.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};
// Runs `step` until `done` or `ms` of real time pass.
bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step, int ms = 3000);
