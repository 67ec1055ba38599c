// The stock page inside the whole program against the stand-in quote
// server: opened on a symbol, every section filled with live values in
// both orientations and the three languages (each screen written as a PNG
// to be looked at), broker names, link codes into a warrant and back,
// a warrant without underlying, company information asked for and then
// shown from its file, the chart and intraday pages on the page's symbol,
// and the symbol history kept across Exit and the next start.
#include "AppFixture.h"

#include "app/KVPDAApp.h"
#include "fullpage/KvPDAFpgHkexs.h"
#include "pages/NewsStory.h"
#include "res/NewsDialogs.h"
#include "platform/TextHelpers.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/WindowDC.h"
#include "platform/ui/TestDriver.h"

#include <filesystem>
#include <string>

namespace {

std::string Narrow(const CString& s) { return std::string(s.str().begin(), s.str().end()); }

class StockE2E : public StandInAppTest {
protected:
    void TearDown() override {
        NewsStory::CloseAll();
        StandInAppTest::TearDown();
    }
    bool Connect() {
        StartServer(Options());
        Provision(Address());
        if (!Start()) return false;
        return RunUntil([] { return theApp.m_bConnected == 1; });
    }
    static CKvPDAFpgHkexs* Stock() { return dynamic_cast<CKvPDAFpgHkexs*>(theApp.FindPage(L"HKEXS.fpg")); }
    static CString Cell(CKvPDAFpgHkexs* p, const wchar_t* key) {
        for (CGadgetObj* g : *p->GetActiveList())
            if (g->GetKind() == GADGET_ITEM && g->m_key == key) return g->GetText();
        return CString(L"?");
    }
    static CString Caption(CKvPDAFpgHkexs* p, const wchar_t* key) {
        for (CGadgetObj* g : *p->GetActiveList())
            if (g->GetKind() == GADGET_PLAIN && g->m_key == key) return g->m_caption;
        return CString(L"?");
    }
    static int Filled(CKvPDAFpgHkexs* p) {
        int n = 0;
        for (CGadgetObj* g : *p->GetActiveList())
            if (g->GetKind() == GADGET_ITEM && !g->GetText().IsEmpty()) ++n;
        return n;
    }
    static void Choose(CKvPDAFpgHkexs* p, int entry) {
        p->m_sections.SetCurSel(entry);
        p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_SECTION, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(p->m_sections.GetSafeHwnd()));
    }
    static void PickLink(CKvPDAFpgHkexs* p, const wchar_t* code) {
        for (int i = 1; i < p->m_links.GetCount(); ++i) {
            CString t;
            p->m_links.GetLBText(i, t);
            if (t != code) continue;
            p->m_links.SetCurSel(i);
            p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_LINKS, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(p->m_links.GetSafeHwnd()));
            return;
        }
        ADD_FAILURE() << "no link code " << Narrow(code);
    }
    // What a section shows once its symbol's values are in.
    bool SectionFilled(CKvPDAFpgHkexs* p, int section) {
        switch (section) {
        case STOCK_SUMMARY:
            return !Cell(p, L"L.Trade").IsEmpty() && !Cell(p, L"BSQ1b").IsEmpty() && !Cell(p, L"P.E").IsEmpty() &&
                   !Cell(p, L"Lotb").IsEmpty();
        case STOCK_BROKER:
            return !Cell(p, L"1a").IsEmpty() && !Cell(p, L"20d").IsEmpty() && !Cell(p, L"Bid").IsEmpty();
        default:
            return !Cell(p, L"SMA10").IsEmpty() && !Cell(p, L"KD955").IsEmpty() && !Cell(p, L"news2").IsEmpty() &&
                   !Cell(p, L"CAPITAL").IsEmpty();
        }
    }
};

TEST_F(StockE2E, every_section_in_both_orientations_and_three_languages) {
    ASSERT_TRUE(Connect()) << Narrow(theApp.m_statusText);
    ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", L"700"), 1);
    CKvPDAFpgHkexs* page = Stock();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(theApp.m_pCurrentPage, page);
    ASSERT_TRUE(RunUntil([&] { return SectionFilled(page, STOCK_SUMMARY); }, 400)) << Narrow(theApp.m_statusText);
    EXPECT_EQ(Cell(page, L"Name"), CString(L"DRAGON NET"));
    // Link codes of 00700: its warrant, then the other stocks.
    ASSERT_TRUE(RunUntil([&] { return page->m_links.GetCount() > 2; }, 100));
    CString first;
    page->m_links.GetLBText(1, first);
    EXPECT_EQ(first, CString(L"13456"));

    static const char* const kSection[] = {"summary", "broker", "studies"};
    for (int turn = 0; turn < 2; ++turn) {
        for (int section = STOCK_SUMMARY; section <= STOCK_STUDIES; ++section) {
            for (int language : {1, 0, 2}) {
                theApp.SetLanguage(language);
                Choose(page, section);
                if (section == STOCK_BROKER && !page->m_bBrokerNamesShown && turn == 1)
                    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_NAMES, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(page->m_namesButton.GetSafeHwnd()));
                ASSERT_TRUE(RunUntil([&] { return SectionFilled(page, section); }, 400))
                    << kSection[section] << " language " << language << " turn " << turn << ": "
                    << Narrow(theApp.m_statusText);
                RunUntil([] { return false; }, 15);  // the red marks fade with the next second
                char name[96];
                std::snprintf(name, sizeof name, "stock_%s_%s_%s", kSection[section], turn ? "landscape" : "portrait",
                              language == 1 ? "en" : language == 0 ? "tc" : "sc");
                TestDriver::SaveScreen(name);
            }
        }
        Screen::Instance().Rotate();
        ASSERT_TRUE(RunUntil([&] { return page->GetLandscape() == (turn == 0 ? 1 : 0); }, 100));
        // The page follows the turn: the section and the symbol stay, the
        // extent is the new orientation's.
        EXPECT_EQ(page->GetActiveList(), page->SectionList(STOCK_STUDIES, theApp.m_settings.m_nLanguage));
        EXPECT_EQ(page->FirstSymbolGadget()->GetText(), CString(L"700"));
        EXPECT_EQ(page->m_extent.cx > page->m_extent.cy, turn == 0);
    }
    theApp.SetLanguage(1);
    ASSERT_TRUE(RunUntil([&] { return SectionFilled(page, STOCK_STUDIES); }, 400));

    // The studies are the server's daily values of the symbol.
    const double sma = ParseDecimal(Cell(page, L"SMA10"));
    EXPECT_GT(sma, 100.0);
    const double rsi = ParseDecimal(Cell(page, L"RSI9"));
    EXPECT_GE(rsi, 0.0);
    EXPECT_LE(rsi, 100.0);
}

TEST_F(StockE2E, warrants_company_information_chart_and_history) {
    ASSERT_TRUE(Connect()) << Narrow(theApp.m_statusText);
    ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", L"700"), 1);
    CKvPDAFpgHkexs* page = Stock();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([&] { return SectionFilled(page, STOCK_SUMMARY) && page->m_links.GetCount() > 2; }, 400));

    // Into the warrant by its link code: the fundamentals turn into warrant
    // figures, and back for a stock.
    PickLink(page, L"13456");
    ASSERT_TRUE(RunUntil([&] { return page->m_bWarrant == 1 && !Cell(page, L"P.E").IsEmpty(); }, 400))
        << Narrow(theApp.m_statusText);
    EXPECT_EQ(Caption(page, L"P.E"), CString(L"Strike"));
    EXPECT_EQ(Cell(page, L"P.E"), CString(L"420.000"));
    EXPECT_EQ(Cell(page, L"Yield%"), CString(L"10"));
    // The warrant links back to its underlying stock.
    ASSERT_TRUE(RunUntil([&] { return page->m_links.GetCount() == 2; }, 100));
    TestDriver::SaveScreen("stock_warrant_portrait_en");
    // While it shows the warrant the page is "HKEXW.FPG", and so is its
    // symbols file.
    EXPECT_EQ(page->GetPageName(), CString(L"HKEXW.FPG"));
    page->SaveSymbols();
    EXPECT_NE(ReadData("HKEXW.rec").find("stock=H13456\r\n[HISTSYMBOL]\r\nSYM0=13456\r\n"), std::string::npos)
        << ReadData("HKEXW.rec");
    PickLink(page, L"00700");
    ASSERT_TRUE(RunUntil([&] { return page->m_bWarrant == 0 && !Cell(page, L"P.E").IsEmpty(); }, 400));
    EXPECT_EQ(Caption(page, L"P.E"), CString(L"P.E"));

    // A warrant without underlying: its figures and links stay empty.
    page->FirstSymbolGadget()->CommitEditText(L"19999");
    ASSERT_TRUE(RunUntil([&] { return page->m_bWarrant == 1 && !Cell(page, L"L.Trade").IsEmpty(); }, 400));
    RunUntil([] { return false; }, 20);
    EXPECT_EQ(Cell(page, L"P.E"), CString());
    EXPECT_EQ(page->m_links.GetCount(), 1);
    TestDriver::SaveScreen("stock_orphan_warrant_portrait_en");

    // Company information: asked for the first time, kept, then shown from
    // its file.
    page->FirstSymbolGadget()->CommitEditText(L"5");
    ASSERT_TRUE(RunUntil([&] { return page->m_bWarrant == 0 && !Cell(page, L"L.Trade").IsEmpty(); }, 400));
    const std::string file = m_home + "/Company/EH5";
    int shown = 0;
    CString text;
    auto watch = [&] {
        TestDriver::WhenModal([&](CWnd* dlg) {
            ++shown;
            dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, text);
            if (shown == 2) TestDriver::SaveScreen("stock_company_information_en");
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
    };
    // The first time the text is asked for, and asked again while the first
    // answer is on its way; it arrives, is kept and shown.
    auto companyRequests = [&] {
        int n = 0;
        for (const std::string& r : m_server->Received()) n += r.find("RQRCEH5") != std::string::npos;
        return n;
    };
    watch();
    Choose(page, STOCK_BACKGROUND);
    EXPECT_EQ(page->m_sections.GetCurSel(), STOCK_SUMMARY);
    Choose(page, STOCK_BACKGROUND);
    ASSERT_TRUE(RunUntil([&] { return shown == 1 && std::filesystem::exists(file); }, 200))
        << Narrow(theApp.m_statusText);
    EXPECT_EQ(companyRequests(), 2);
    EXPECT_NE(ReadData("Company/EH5").find("PEARL BANK"), std::string::npos) << ReadData("Company/EH5");
    // The next time it comes from the file, without asking.
    watch();
    text.Empty();
    Choose(page, STOCK_BACKGROUND);
    ASSERT_TRUE(RunUntil([&] { return shown == 2; }, 20));
    EXPECT_EQ(companyRequests(), 2);
    EXPECT_EQ(text.Left(17), CString(L"PEARL BANK (00005"));
    EXPECT_NE(text.Find(L"Board lot: 500\r\n"), -1);

    // The chart and the intraday page open on the page's symbol.
    Choose(page, STOCK_CHART);
    EXPECT_NE(theApp.FindPage(L"Chart01"), nullptr);
    EXPECT_NE(theApp.m_pCurrentPage, page);
    ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", CString()), 1);
    EXPECT_EQ(theApp.m_pCurrentPage, page);
    Choose(page, STOCK_INTRADAY);
    EXPECT_NE(theApp.FindPage(L"Intraday01"), nullptr);
    ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", CString()), 1);

    // Exit keeps the symbol and the history; the next start restores both.
    theApp.OnAppExit();
    RunUntil([] { return false; }, 2);
    Stop();
    const std::string rec = ReadData("HKEXS.rec");
    EXPECT_NE(rec.find("stock=H5"), std::string::npos) << rec;
    EXPECT_NE(rec.find("[HISTSYMBOL]\r\nSYM0=5\r\nSYM1=19999\r\n"), std::string::npos) << rec;
    EXPECT_NE(ReadData("cache.conf").find("HKEXS"), std::string::npos) << ReadData("cache.conf");

    CKVPDAApp::RecreateForTest();
    TestDriver::Reset();
    ASSERT_TRUE(Start());
    page = Stock();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FirstSymbolGadget()->m_symbol, CString(L"H5"));
    ASSERT_GE(page->m_historySymbols.size(), 3u);
    EXPECT_EQ(page->m_historySymbols[0], CString(L"5"));
    EXPECT_EQ(page->m_history.GetCount(), static_cast<int>(page->m_historySymbols.size()));
}

}  // namespace

namespace {

// The stock page on a screen of another density.
class StockDpiE2E : public StockE2E {
protected:
    void TearDown() override {
        StockE2E::TearDown();
        unsetenv("KVPDA_DPI");
        unsetenv("KVPDA_SCREEN");
        ResetDeviceScreen();
        Screen::Instance().Reset();
        ResetScreenDpiCache();
    }
    static void UseScreen(int dpi, const char* size) {
        setenv("KVPDA_DPI", std::to_string(dpi).c_str(), 1);
        setenv("KVPDA_SCREEN", size, 1);
        ResetDeviceScreen();
        Screen::Instance().Reset();
        ResetScreenDpiCache();
        TestDriver::Reset();
    }
    // The width of a text in a font on a screen of that density.
    static int TextWidth(CWnd* wnd, LOGFONT lf, const CString& text, int dpi) {
        SetDeviceScreenDpi(dpi);
        CClientDC dc(wnd);
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc.SelectObject(&font);
        const int w = dc.GetTextExtent(text).cx;
        dc.SelectObject(old);
        SetDeviceScreenDpi(192);
        return w;
    }
};

// At 192 dpi every value of every section, portrait and landscape, is drawn
// exactly twice as wide as at 96 dpi, so none loses a character that shows
// at 96 dpi: the 52-week figure keeps its first digit. Cold start in
// Simplified Chinese, where "52周" heads that figure in portrait.
TEST_F(StockDpiE2E, every_value_at_192_dpi_is_drawn_as_at_96_dpi_twice_the_size) {
    UseScreen(192, "480x640");
    StartServer(Options());
    Provision(Address());
    WriteProfileInt(L"General", L"Language", 2);
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.m_settings.m_nLanguage, 2);
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", L"700"), 1);
    CKvPDAFpgHkexs* page = Stock();
    ASSERT_NE(page, nullptr);
    static const char* const kSection[] = {"summary", "broker", "studies"};
    for (int turn = 0; turn < 2; ++turn) {
        const bool landscape = turn == 1;  // the screen starts upright
        for (int section = STOCK_SUMMARY; section <= STOCK_STUDIES; ++section) {
            SCOPED_TRACE(std::string(kSection[section]) + (landscape ? " landscape" : " portrait"));
            Choose(page, section);
            ASSERT_TRUE(RunUntil([&] { return SectionFilled(page, section); }, 400)) << Narrow(theApp.m_statusText);
            RunUntil([] { return false; }, 15);
            int measured = 0;
            for (CGadgetObj* g : *page->GetActiveList()) {
                if (g->GetKind() != GADGET_ITEM || g->GetText().IsEmpty()) continue;
                // The layout's 96-dpi height, doubled exactly by the scaling.
                LOGFONT at96 = g->m_font;
                ASSERT_EQ(at96.lfHeight % 2, 0) << Narrow(g->m_key);
                at96.lfHeight /= 2;
                const int w192 = TextWidth(page, g->m_font, g->GetText(), 192);
                const int w96 = TextWidth(page, at96, g->GetText(), 96);
                EXPECT_EQ(w192, 2 * w96) << Narrow(g->m_key) << " " << Narrow(g->GetText());
                ++measured;
                if (g->m_key == L"52w") {
                    // Right-aligned: whole when it overruns its cell by no
                    // more than the first digit's own margin.
                    EXPECT_LE(w192 - (g->m_rect.right - g->m_rect.left), 2) << Narrow(g->GetText());
                }
            }
            EXPECT_GT(measured, 10);
            char name[80];
            std::snprintf(name, sizeof name, "stock_%s_%s_192_sc", kSection[section], landscape ? "landscape" : "portrait");
            TestDriver::SaveScreen(name);
        }
        Screen::Instance().Rotate();
        ASSERT_TRUE(RunUntil([&] { return page->GetLandscape() == (turn == 0 ? 1 : 0); }, 100));
    }
}

}  // namespace
