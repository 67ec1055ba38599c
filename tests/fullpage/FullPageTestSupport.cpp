#include "FullPageTestSupport.h"

#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/Time.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "res/ConvTables.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

TestHost::TestHost() {
    securities = std::make_unique<CSecurityStore>(&context);
    realTime = std::make_unique<CRealTimeStore>(1536, &context, securities.get());
}

TestHost::~TestHost() {
    realTime.reset();
    securities.reset();
}

void TestHost::Answer(const CString& code, const char* fields, long recordBase, const CString& page) {
    auto* rec = new CSecurity(code, 1, 0);
    rec->SetFields(code, recordBase, L"NAME " + code, L"名稱", 1, L"HKSE", 'S', ' ', page, code);
    rec->SetFieldCodeText(fields, std::strlen(fields));
    securities->OnSecurityRecord(rec, -1);
}

void TestHost::Refuse(const CString& code, int reason) {
    // The request's tag: the store numbers them from its next tag back.
    for (int tag = 300; tag < 600; ++tag) {
        if (!Pending(code)) return;
        securities->OnRefused(tag, reason);
    }
}

bool TestHost::Pending(const CString& code) const {
    return !securities->Find(code) && securities->GetPendingCount() > 0;
}

void TestHost::Push(const CString& key, int fieldCode, const CString& value) {
    realTime->SetValueByKey(key, fieldCode, value, 2);
}

std::string Narrow(const CString& s) { return WideToUtf8(s.str()); }

std::string Texts(const CGadgetList& list) {
    std::string out;
    for (CGadgetObj* g : list) out += Narrow(g->GetText()) + "|";
    return out;
}

void FullPageTest::SetUp() {
    char tmpl[] = "/tmp/kvpda-fullpage-XXXXXX";
    m_home = mkdtemp(tmpl);
    setenv("KVPDA_HOME", m_home.c_str(), 1);
    TestDriver::Reset();
    RegisterConversionTableResources();
    LoadConversionTables();
    ResetScreenDpiCache();
    host = std::make_unique<TestHost>();
    SetTextLanguage(1);
    PageHost::Set(host.get());
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0));
}

void FullPageTest::TearDown() {
    parent.DestroyWindow();
    PageHost::Set(nullptr);
    host.reset();
    SetTextLanguage(1);
    TestDriver::Reset();
    std::error_code ec;
    std::filesystem::remove_all(m_home, ec);
}

void FullPageTest::Create(CKvPDAFullPage& page, int width, int height) {
    ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, width, height}, &parent, 1));
    page.OnInitialUpdate();
}
