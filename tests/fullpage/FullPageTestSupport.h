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

// Page files as a hostile author may write them, as the format allows:
// - three symbol boxes of key "K" that each follow "K", and a cell of "K";
// - a tree of `levels` levels under one box, each level's two boxes sharing
//   a key and following the key of the level above (2 x levels + 1 boxes),
//   and a cell on the root and on the last level;
// - one symbol box and `cells` cells of its last trade.
// Each box asks for "00005".
std::string FollowCyclePageFile();
std::string FollowTreePageFile(int levels);
std::string CellsPageFile(int cells);
// The most cells whose page file stays within `bytes`.
int CellsWithin(std::size_t bytes);
