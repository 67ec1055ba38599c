#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "platform/TextHelpers.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"
#include "res/ShellResources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void AppTest::SetUp() {
    char tmpl[] = "/tmp/kvpda-app-XXXXXX";
    m_home = mkdtemp(tmpl);
    // Set before the application object is rebuilt, so that object uses the new folder.
    setenv("KVPDA_HOME", m_home.c_str(), 1);
    TestDriver::Reset();
    RegisterConversionTableResources();
    RegisterShellResources();
    CKVPDAApp::RecreateForTest();
}

void AppTest::TearDown() {
    if (m_running) Stop();
    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    std::error_code ec;
    // Owner rights are restored first, so a folder whose rights a test took away can still be
    // removed. Errors are ignored.
    std::filesystem::permissions(m_home, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_home, ec);
}

void AppTest::RegisterAllKinds() {
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
        theApp.SetPageCreator(kind, [](const CString&) { return new CCountingPage; });
}

bool AppTest::Start() {
    // m_running records whether InitInstance succeeded, so TearDown stops only a started program.
    // Pump runs either way.
    m_running = theApp.InitInstance() != FALSE;
    TestDriver::Pump();
    return m_running;
}

void AppTest::Stop() {
    theApp.ExitInstance();
    theApp.CloseAllDocuments(TRUE);
    m_running = false;
    TestDriver::Pump();
}

std::string AppTest::ReadData(const char* name) const {
    std::ifstream f(m_home + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void AppTest::WriteData(const char* name, const std::string& bytes) const {
    std::ofstream f(m_home + "/" + name, std::ios::binary);
    f << bytes;
}

bool AppTest::Exists(const std::string& name) const { return std::filesystem::exists(m_home + "/" + name); }

std::vector<std::string> AppTest::Copies(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(m_home)) {
        const std::string n = e.path().filename().string();
        // rfind at position 0 is a prefix test: "a.ini" matches "a.ini.bak" and "a.ini.bak2".
        if (n.rfind(name + ".bak", 0) == 0) out.push_back(n);
    }
    return out;
}

CCountingPage* AppTest::Page(const wchar_t* name) const {
    CPageEntry* e = theApp.FindPageEntry(CString(name));
    return e ? dynamic_cast<CCountingPage*>(e->m_pPage) : nullptr;
}

COLORREF AppTest::IconPixel() const {
    RECT r;
    theApp.m_pMainView->GetIconRect(r);
    // Fixed offsets from the rect's top-left corner, converted to screen coordinates because
    // PixelAt reads the screen.
    POINT p{r.left + 9, r.top + 3};
    theApp.m_pMainView->ClientToScreen(&p);
    return TestDriver::PixelAt(p.x, p.y);
}

COLORREF AppTest::BandPixel() const {
    RECT r;
    theApp.m_pMainView->GetBandRect(r);
    POINT p{r.left + 2, r.bottom - 2};
    theApp.m_pMainView->ClientToScreen(&p);
    return TestDriver::PixelAt(p.x, p.y);
}

// fontconfig keeps its configuration (made once by FcInit) for the life of
// the process; the leak checker would report it at exit.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

void StandInAppTest::SetUp() {
    AppTest::SetUp();
    UseStandInClock();
}

void StandInAppTest::TearDown() {
    // The program ends before the server goes, and only then does the real clock return.
    AppTest::TearDown();
    m_server.reset();
    ProgramClock::UseReal();
}

void StandInAppTest::StartServer(const CServerOptions& o) {
    std::string error;
    m_server = StartStandIn(o, error);
    ASSERT_TRUE(m_server) << error;
    m_port = m_server->Port();
}

void StandInAppTest::Provision(const CString& server, const CString& password) {
    SetProfileAppKey(L"KVPPC");
    for (const wchar_t* key : {L"Server1", L"Server2", L"Server3"}) WriteProfileString(L"General", key, server);
    WriteProfileString(L"General", L"Password", password);
    WriteProfileInt(L"General", L"Language", 1);
}

void StandInAppTest::Renew() {
    // The same steps as SetUp but without a new folder, so the data folder and its files stay.
    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    RegisterConversionTableResources();
    RegisterShellResources();
    UseStandInClock();
}

bool StandInAppTest::RunUntil(const std::function<bool()>& done, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
        // The server runs both before and after each 80 ms clock step. At 80 ms a step, 250 steps
        // make 20 seconds.
        if (m_server) m_server->RunOnce(1);
        TestDriver::Advance(80);
        if (m_server) {
            m_server->RunOnce(0);
            // The server's time message every 20 seconds keeps the watch.
            if (++m_steps % 250 == 0 && m_server->LoggedOnCount() > 0) m_server->SendTimeNow();
        }
        // done is checked only after a step, so a condition that is already true still costs one
        // step.
        if (done()) return true;
    }
    return false;
}
