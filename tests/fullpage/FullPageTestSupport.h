// A page host with real security and real-time stores (no session: nothing
// is sent), a parent window for pages, and helpers that answer symbols and
// push values as the server would.
#pragma once

#include "fullpage/KvPDAFullPage.h"
#include "pages/PageHost.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class TestHost : public PageHost {
public:
    TestHost();
    ~TestHost() override;
    int connected = 1;
    int language = 1;
    std::vector<CString> statusTexts;
    struct Opened {
        int kind;
        CString name, symbol;
    };
    std::vector<Opened> opened;

    CStoreContext context;
    std::unique_ptr<CSecurityStore> securities;
    std::unique_ptr<CRealTimeStore> realTime;

    int IsConnected() const override { return connected; }
    CSecurityStore* GetSecurityStore() override { return connected ? securities.get() : nullptr; }
    CRealTimeStore* GetRealTimeStore() override { return connected ? realTime.get() : nullptr; }
    int GetLanguage() const override { return language; }
    void SetStatusText(const CString& text) override { statusTexts.push_back(text); }
    int OpenPage(int kind, const CString& name, const CString& symbol) override {
        opened.push_back({kind, name, symbol});
        return 1;
    }

    // Answers the pending request for code with a record offering these
    // base field codes (record base for "+n" cells).
    void Answer(const CString& code, const char* fields, long recordBase = 0, const CString& page = CString());
    // Refuses the pending request for code (1 not available, 2 not found).
    void Refuse(const CString& code, int reason);
    // Whether a request for code is pending.
    bool Pending(const CString& code) const;
    // A value pushed for (symbol or record key, field code) with change flag 2.
    void Push(const CString& key, int fieldCode, const CString& value);
};

// Tests of full pages: a host, a parent window, the clock and language at
// known values.
class FullPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the page's window (hidden) as the page manager does.
    void Create(CKvPDAFullPage& page, int width = 240, int height = 300);
    // The data folder of this test.
    std::string m_home;
    std::unique_ptr<TestHost> host;
    CWnd parent;
};

// The texts of a list's cells, for messages.
std::string Texts(const CGadgetList& list);
std::string Narrow(const CString& s);
