// Shared by the futures, option, rank and search page tests: a page host
// with real security and real-time stores (no session: nothing is sent,
// replies are handed to the stores by the test), a temporary data folder,
// a parent window, and helpers that answer the store as the server would.
#pragma once

#include "pages/KvPDAPage.h"
#include "pages/PageHost.h"
#include "PageParent.h"
#include "platform/ui/DC.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TestDriver.h"
#include "res/ChainDialogs.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"
#include "tests/GridDrag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct OpenedPage {
    int kind;
    CString name, symbol;
};

class ChainHost : public PageHost {
public:
    int connected = 1;
    int language = 1;
    CString gridSize = L"SMALL";
    CStoreContext ctx;
    std::unique_ptr<CSecurityStore> securities;
    std::unique_ptr<CRealTimeStore> realtime;
    std::vector<CString> status;
    std::vector<OpenedPage> opened;
    int openResult = 1;
    int menuRebuilds = 0;

    void MakeStores() {
        securities = std::make_unique<CSecurityStore>(&ctx);
        realtime = std::make_unique<CRealTimeStore>(1536, &ctx, securities.get());
    }
    void DropStores() {
        realtime.reset();
        securities.reset();
    }
    int IsConnected() const override { return connected; }
    CSecurityStore* GetSecurityStore() override { return securities.get(); }
    CRealTimeStore* GetRealTimeStore() override { return realtime.get(); }
    int GetLanguage() const override { return language; }
    CString GetGridSize() const override { return gridSize; }
    void SetStatusText(const CString& text) override { status.push_back(text); }
    int OpenPage(int kind, const CString& name, const CString& symbol) override {
        opened.push_back({kind, name, symbol});
        return openResult;
    }
    void RebuildPageMenus() override { ++menuRebuilds; }
};

class ChainTest : public ::testing::Test {
protected:
    ChainHost host;
    CWnd parent;
    std::string home;

    void SetUp() override {
        char tmpl[] = "/tmp/kvpda-chain-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("KVPDA_HOME", home.c_str(), 1);
        TestDriver::Reset();
        host.MakeStores();
        ASSERT_NO_FATAL_FAILURE(OpenPageParent(host, parent));
    }
    void TearDown() override {
        ClosePageParent(parent);
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    // Creates the page's window and loads its settings by name.
    void Open(CKvPDAPage& page, const wchar_t* name) {
        ASSERT_TRUE(page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1));
        page.OnInitialUpdate();
        page.SetPageName(name);
        ASSERT_TRUE(page.LoadSettings(name));
        TestDriver::Pump();
    }
    void Write(const char* name, const std::string& bytes) {
        std::ofstream f(home + "/" + name, std::ios::binary);
        f << bytes;
    }
    std::string Read(const char* name) {
        std::ifstream f(home + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The tag of the request the store sent last.
    int LastTag() const {
        int t = host.securities->GetNextTag() - 1;
        return t < 300 ? 599 : t;
    }
    // A record as the server sends it: type letter, offered codes (options:
    // "NN" and code/position groups), record base.
    void Answer(const CString& code, wchar_t type, const char* codes, long recordBase = 0) {
        auto* s = new CSecurity(code, 1, 0);
        s->SetFields(code, recordBase, L"NAME " + code, L"", 2, L"HKFE", type, L' ', L"QUOTE.FPG", L"");
        s->SetFieldCodeText(codes, std::strlen(codes));
        host.securities->OnSecurityRecord(s, LastTag());
    }
    void Refuse(int reason) { host.securities->OnRefused(LastTag(), reason); }
    // Repaints the page (drawn texts must be recorded) and gives where a
    // text went, in the page's client pixels; an empty rectangle (and a
    // failure) when it was not drawn.
    static CRect DrawnOnPage(CWnd& page, const wchar_t* text) {
        TextLog::Clear();
        page.Invalidate();
        TestDriver::Pump();
        CPoint origin(0, 0);
        page.ClientToScreen(&origin);
        for (const DrawnText& t : TextLog::Entries())
            if (t.onScreen && t.text == text) return t.rect - origin;
        ADD_FAILURE() << "not drawn";
        return CRect();
    }
    // A page's columns dragged to widths (column, width) as the user drags
    // them, then its column dialog run: the field added before the chosen
    // item `before` (-1: at the end), and OK. The widths of the columns then.
    template <class Page>
    std::vector<int> DragThenAddField(Page& page, const std::vector<std::pair<int, int>>& drags, const wchar_t* field,
                                      int before) {
        for (auto [column, width] : drags) DragColumnTo(*page.GetGrid(), column, width);
        TestDriver::WhenModal([&](CWnd* dlg) {
            auto* avail = static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_AVAILABLE));
            avail->SetCurSel(avail->FindStringExact(-1, field));
            static_cast<CListBox*>(dlg->GetDlgItem(IDC_FIELD_CHOSEN))->SetCurSel(before);
            TestDriver::TapText(L"Add");
            TestDriver::TapText(L"OK");
        });
        page.EditColumns();
        std::vector<int> widths;
        for (int c = 0; c < page.GetGrid()->GetColumnCount(); ++c) widths.push_back(page.GetGrid()->GetColumnWidth(c));
        return widths;
    }
    // A derived value as the store computes it (the item must be requested).
    void Derived(const CString& symbol, int field, const CString& value, int flag = 2) {
        host.realtime->SetDerivedValue(symbol, field, value.str(), flag);
    }
};
