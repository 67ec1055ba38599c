// Every page kind and dialog, after a cold start in each language, upright
// and turned, at 96 and 192 dpi, against the stand-in: a picture of each to
// be looked at; the named controls' texts checked to fit them, and every
// text that reaches past the window it is drawn in listed beside the
// pictures.
#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "chart/ChartControls.h"
#include "chart/KvPDAChartPage.h"
#include "chart/KvPDAIntradayPage.h"
#include "fullpage/DemoPages.h"
#include "fullpage/KvPDAFpgHkexs.h"
#include "fullpage/KvPDAFullPage.h"
#include "pages/KvPDARankPage.h"
#include "pages/MonitorPage.h"
#include "pages/KvPDASearch.h"
#include "pages/NewsPage.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenScale.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/WindowDC.h"
#include "res/ChartDialogs.h"
#include "res/NewsDialogs.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Monitor page file written as Stocks.mon with three symbol rows; the "monitor" step below waits
// until the cell at column 3, row 2 of its grid has text.
const char kStocksMon[] =
    "[General]\nColNumber=3\nBkColor=8454143\nIsBestFit=1\n"
    "[Symbol]\nROW0=00005\nROW1=00700\nROW2=13456\n"
    "[UnifyType]\nSYMBOL=60\nUNIFY0=142,110\nUNIFY1=133,60\nUNIFY2=140,60\n";

// One survey run. The language is written to the profile before start and checked after it. The
// dpi also picks the screen size: 480x640 at 192, 240x320 otherwise.
struct SurveyCase {
    int language;  // 0 Traditional, 1 English, 2 Simplified
    int dpi;
};

// Builds the language-and-dpi suffix used in test names, picture names and the cut-text file; {2,
// 192} gives "sc_192". The language must be 0 to 2, or the lookup reads past the table.
std::string Tag(const SurveyCase& c) {
    static const char* const names[3] = {"tc", "en", "sc"};
    return std::string(names[c.language]) + "_" + std::to_string(c.dpi);
}

// Returns an empty text when there is no grid or the cell lies outside its rows or columns, so the
// ready checks can poll a page whose grid is not yet filled without failing. The grid is indexed
// column first.
CString CellText(CKVGrid* grid, int column, int row) {
    if (!grid || row >= grid->GetRowCount() || column >= grid->GetColumnCount()) return CString();
    return grid->GetCell(column, row)->GetText();
}

// The width of a text in a window's own font.
int WidthIn(CWnd* wnd, const CString& text) {
    // Measures with the window's own font, so the width matches what the control draws. The
    // previous font is put back before the DC is released.
    CClientDC dc(wnd);
    CFont* old = dc.SelectObject(wnd->GetFont());
    const int w = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return w;
}

// The innermost shown window under a screen point, topmost first.
CWnd* WindowAt(CWnd* wnd, CPoint p) {
    // Walks the children from GW_CHILD through GW_HWNDNEXT, skipping hidden ones, and descends
    // into the first whose window rectangle holds the point. When no child holds it, the window
    // itself is the answer.
    for (CWnd* c = wnd->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        if (!c->IsWindowVisible()) continue;
        CRect r;
        c->GetWindowRect(&r);
        if (r.PtInRect(p)) return WindowAt(c, p);
    }
    return wnd;
}

// Parameterised over the six SurveyCase values below. Each case cold-starts the whole program, so
// pictures and cut texts belong to one language and density.
class SurveyE2E : public StandInAppTest, public ::testing::WithParamInterface<SurveyCase> {
protected:
    // Logging is switched off before the base teardown. The environment and the screen and dpi
    // caches are cleared afterwards, so the next case starts from the default screen.
    void TearDown() override {
        TextLog::Enable(false);
        StandInAppTest::TearDown();
        unsetenv("KVPDA_DPI");
        unsetenv("KVPDA_SCREEN");
        ResetDeviceScreen();
        Screen::Instance().Reset();
        ResetScreenDpiCache();
    }
    void ColdStart(const SurveyCase& c) {
        // The density and screen size must be set, and every cache reset, before Start, because
        // the program reads them at startup.
        setenv("KVPDA_DPI", std::to_string(c.dpi).c_str(), 1);
        setenv("KVPDA_SCREEN", c.dpi == 192 ? "480x640" : "240x320", 1);
        ResetDeviceScreen();
        Screen::Instance().Reset();
        ResetScreenDpiCache();
        TestDriver::Reset();
        // Without copy options, copy_file fails with an exception if the target already exists, so
        // the home directory must not hold these files yet.
        for (const char* f : {"Index.mon", "Forex.mon"})
            std::filesystem::copy_file(StandInDataDir() + "/pages/" + f, m_home + "/" + f);
        WriteData("Stocks.mon", kStocksMon);
        WriteData("ticker.conf", "[Record]\n02800=133,140\n");
        // The home path is widened one char per wide char, which carries ASCII paths over
        // unchanged.
        ASSERT_TRUE(WriteDemoPageFiles(CString(std::wstring(m_home.begin(), m_home.end()).c_str())));
        StartServer(Options());
        Provision(Address());
        WriteProfileInt(L"General", L"Language", c.language);
        ASSERT_TRUE(Start());
        ASSERT_EQ(theApp.m_settings.m_nLanguage, c.language);
        // Logging starts only once connected; CutTexts clears the log again before each screen
        // anyway.
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
        TextLog::Enable(true);
    }
    // Repaints every window, then lists each text drawn on the screen that
    // reaches past the window under it (a column scrolled partly out of a
    // list, a control's text past its edge), to be looked at. The ticker
    // band scrolls by design and is left out. (A text clipped inside its
    // window does not show here: the log keeps the clipped rectangle.)
    std::vector<std::string> CutTexts(const std::string& screen) {
        // Clearing, then repainting every top-level window with all its children, leaves the log
        // holding only this screen's draws.
        TextLog::Clear();
        for (CWnd* top : TestDriver::TopLevelWindows())
            top->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        TestDriver::Pump();
        CRect band;
        theApp.m_pMainView->GetBandRect(band);
        theApp.m_pMainView->ClientToScreen(&band);
        std::vector<std::string> cut;
        const std::vector<DrawnText> drawn = TextLog::Entries();
        for (const DrawnText& d : drawn) {
            if (!d.onScreen || CString(d.text).Trim().IsEmpty() || d.rect.IsRectEmpty()) continue;
            // Any text that even partly overlaps the ticker band is skipped.
            if (CRect i; i.IntersectRect(&d.rect, &band)) continue;
            std::vector<CWnd*> tops = TestDriver::TopLevelWindows();
            CWnd* under = nullptr;
            // Probes one pixel inside the text's left edge at its vertical centre, so the window
            // found is the one the text starts in.
            const CPoint probe(d.rect.left + 1, d.rect.CenterPoint().y);
            // The top-level list is searched from its end; the first window whose rectangle holds
            // the probe is searched down to its innermost child.
            for (auto it = tops.rbegin(); it != tops.rend() && !under; ++it) {
                CRect r;
                (*it)->GetWindowRect(&r);
                if (r.PtInRect(probe)) under = WindowAt(*it, probe);
            }
            std::string why;
            if (under) {
                CRect client;
                under->GetClientRect(&client);
                under->ClientToScreen(&client);
                // One pixel of slack on each side. With a client of 10..110, a text at 9..111
                // passes, while 8..111 is listed.
                if (d.rect.left < client.left - 1 || d.rect.right > client.right + 1)
                    why += " past its window (" + std::to_string(d.rect.left) + ".." + std::to_string(d.rect.right) +
                           " in " + std::to_string(client.left) + ".." + std::to_string(client.right) + ")";
            }
            // Each entry gives the screen name, the text, the reason, and the font face, height
            // and weight it was drawn with.
            if (!why.empty()) cut.push_back(screen + ": \"" + WideToUtf8(d.text.str()) + "\" " + why + " [" + WideToUtf8(d.face.str()) + " " + std::to_string(d.height) + " " + std::to_string(d.weight) + "]");
        }
        return cut;
    }
    void Shot(const std::string& what) {
        // For example, "survey_stock_portrait_sc_192".
        const std::string name = "survey_" + what + "_" + (Screen::Instance().IsLandscape() ? "landscape" : "portrait") +
                                 "_" + Tag(GetParam());
        // The cut texts are collected from a fresh repaint before the picture is saved, so both
        // record the same screen.
        for (const std::string& c : CutTexts(name)) m_cut.push_back(c);
        TestDriver::SaveScreen(name.c_str());
    }
    // Runs the loop a fixed number of steps; the predicate never holds, so it always runs to the
    // limit.
    void Settle(int steps = 12) { RunUntil([] { return false; }, steps); }

    // Every page and dialog in the present orientation.
    void EveryPage() {
        const SurveyCase c = GetParam();
        // Each maker returns a callable that opens the page when its step runs. The names are
        // literals, so capturing the pointers by value stays valid.
        auto fullPage = [this](const wchar_t* name, const wchar_t* symbol) {
            return [=] { return theApp.OpenFullPage(name, symbol); };
        };
        // The two makers differ only in the page type they expect; the check fails while the
        // current page is of another type.
        auto listed = [](int column, int row) {
            return [=] {
                auto* list = dynamic_cast<CKvPDAMonitorPage*>(theApp.m_pCurrentPage);
                return list && !CellText(list->GetGrid(), column, row).IsEmpty();
            };
        };
        auto filled = [](int column, int row) {
            return [=] {
                auto* list = dynamic_cast<CKvPDARankPage*>(theApp.m_pCurrentPage);
                return list && !CellText(list->GetGrid(), column, row).IsEmpty();
            };
        };
        struct Step {
            const char* name;
            std::function<int()> open;
            std::function<bool()> ready;
        };
        // A step without a ready check relies on the full-page wait below (where it applies) and
        // on a longer settle.
        const Step steps[] = {
            {"stock", fullPage(L"HKEXS.FPG", L"700"), nullptr},
            {"quote", fullPage(L"QUOTE.FPG", L"00700"), nullptr},
            {"marketdepth", fullPage(L"MARKETD.FPG", L""), nullptr},
            {"countlist", fullPage(L"HKEXT.FPG", L""), nullptr},
            {"pagefile", fullPage(L"HSIFUT.fpg", L""), nullptr},
            {"monitor", [] { return theApp.OpenMonitorPage(L"Stocks", L""); }, listed(3, 2)},
            {"index", [] { return theApp.OpenMonitorPage(L"Index", L""); }, listed(2, 0)},
            {"forex", [] { return theApp.OpenMonitorPage(L"Forex", L""); }, listed(2, 0)},
            {"futures", [] { return theApp.OpenFuturesPage(L"", L"HSI"); }, nullptr},
            {"option", [] { return theApp.OpenOptionPage(L"", L"HSIOZ6"); }, nullptr},
            {"rank1", [] { return theApp.OpenRankPage(L"Rank1"); }, filled(4, 1)},
            {"rank2", [] { return theApp.OpenRankPage(L"Rank2"); }, filled(4, 1)},
            {"rank3", [] { return theApp.OpenRankPage(L"Rank3"); }, filled(4, 1)},
            {"rank4", [] { return theApp.OpenRankPage(L"Rank4"); }, filled(4, 1)},
            {"portfolio", [] { return theApp.OpenPortfolioPage(); }, nullptr},
            {"alert", [] { return theApp.OpenAlertPage(); }, nullptr},
            {"search", [] { return theApp.OpenSearchPage(); }, nullptr},
            {"newssearch", [] { return theApp.OpenNewsSearchPage(); }, nullptr},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            ASSERT_EQ(step.open(), 1);
            if (step.ready) {
                EXPECT_TRUE(RunUntil(step.ready, 400)) << "never filled";
            }
            if (auto* full = dynamic_cast<CKvPDAFullPage*>(theApp.m_pCurrentPage)) {
                // A full page's values come in over a few replies: until a
                // couple of seconds pass with no new one.
                int filled = -1, still = 0;
                // n counts filled value gadgets but is forced to 0 while L.Trade is empty. The
                // count must stay the same and above zero for 30 polls in a row. For example, with
                // n going 5, 12, 12, …, the count of still polls restarts at 12 and passes once 31
                // equal readings are seen.
                EXPECT_TRUE(RunUntil([&] {
                    int n = 0;
                    for (CGadgetObj* g : *full->GetActiveList())
                        n += g->GetKind() == GADGET_ITEM && !g->GetText().IsEmpty();
                    for (CGadgetObj* g : *full->GetActiveList())
                        if (g->GetKind() == GADGET_ITEM && g->m_key == L"L.Trade" && g->GetText().IsEmpty()) n = 0;
                    still = n > 0 && n == filled ? still + 1 : 0;
                    filled = n;
                    return still >= 30;
                }, 1000)) << "no values";
            }
            // Steps with a ready check settle 25 steps; the rest get 60.
            Settle(step.ready ? 25 : 60);
            Shot(step.name);
            // The extra list checks run while the page is still current, before it is deleted.
            if (std::string(step.name) == "stock") StockDropList();
            if (std::string(step.name) == "search") {
                auto* search = dynamic_cast<CKvPDASearch*>(theApp.m_pCurrentPage);
                ASSERT_NE(search, nullptr);
                ExpectListFits(&search->GetTypeCombo(), "search type list", "search_types_open");
            }
            // Every page except the alert page is deleted before the next step opens its own.
            if (std::string(step.name) != "alert") theApp.OnDeletePage();
            TestDriver::Pump();
        }
        // The news list and a story.
        ASSERT_EQ(theApp.OpenNewsPage(), 1);
        auto* news = dynamic_cast<CKVPDANewsPage*>(theApp.m_pCurrentPage);
        ASSERT_NE(news, nullptr);
        EXPECT_TRUE(RunUntil([news] { return news->GetHeadlineCount() > 0; }, 400));
        Settle();
        Shot("news");
        bool story = false;
        // The handler is registered before OpenStory because it runs while the story dialog is
        // modal. It takes the picture and closes the dialog with IDOK.
        TestDriver::WhenModal([&](CWnd* dlg) {
            story = true;
            Shot("story");
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
        news->OpenStory(0);
        EXPECT_TRUE(RunUntil([&] { return story; }, 200));
        theApp.OnDeletePage();
        // The chart on two symbols, its symbol box whole; the study dialog
        // on BOLL.
        for (const wchar_t* symbol : {L"00941", L"00005"}) {
            ASSERT_EQ(theApp.OpenChartPage(symbol), 1);
            auto* chart = dynamic_cast<CKvPDAChartPage*>(theApp.FindPage(L"Chart01"));
            ASSERT_NE(chart, nullptr);
            EXPECT_TRUE(RunUntil([chart] {
                return !chart->IsWaiting() && chart->GetPageSeries() && chart->GetPageSeries()->GetCount() > 0;
            }, 400));
            Settle();
            CString shown;
            chart->GetSymbolEdit()->GetWindowText(shown);
            EXPECT_EQ(shown, CString(symbol));
            // A reserve of 1 lets the text use the box's margins.
            ExpectTextFits(chart->GetSymbolEdit(), shown, "chart symbol box", 1);  // its margins give way
            Shot(std::string("chart_") + WideToUtf8(std::wstring(symbol)));
        }
        auto* chart = dynamic_cast<CKvPDAChartPage*>(theApp.FindPage(L"Chart01"));
        // Choosing the BOLL overlay and sending the selection change lets the chart settle with it
        // before the study dialog opens.
        chart->GetCombo(CKvPDAChartPage::ID_OVERLAY)->SetCurSel(OVERLAY_BOLL);
        chart->SendMessage(WM_COMMAND, MAKEWPARAM(CKvPDAChartPage::ID_OVERLAY, CBN_SELCHANGE), 0);
        Settle();
        bool dialog = false;
        TestDriver::WhenModal([&](CWnd* dlg) {
            dialog = true;
            // Picks the BOLL entry in the dialog's study list and sends the change, so the dialog
            // shows that study's edit boxes before they are measured.
            auto* study = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_CHART_STUDY));
            if (study) {
                for (int i = 0; i < study->GetCount(); ++i) {
                    CString t;
                    study->GetLBText(i, t);
                    if (t == L"BOLL") study->SetCurSel(i);
                }
                dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CHART_STUDY, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(study->GetSafeHwnd()));
                TestDriver::Pump();
            }
            // Only the visible boxes among the first three edit ids are measured.
            for (int id = IDC_CHART_EDIT_FIRST; id < IDC_CHART_EDIT_FIRST + 3; ++id) {
                CWnd* edit = dlg->GetDlgItem(id);
                if (!edit || !edit->IsWindowVisible()) continue;
                CString t;
                edit->GetWindowText(t);
                ExpectTextFits(edit, t, "study dialog box", EditReserve());
            }
            Shot("study_dialog");
            // Cancel closes the dialog without changing the chart.
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        theApp.OnChartSetting();
        EXPECT_TRUE(dialog);
        theApp.OnDeletePage();
        // The intraday page: its date box and its go button.
        ASSERT_EQ(theApp.OpenIntradayPage(L"00005"), 1);
        auto* intraday = dynamic_cast<CKvPDAIntradayPage*>(theApp.FindPage(L"Intraday01"));
        ASSERT_NE(intraday, nullptr);
        EXPECT_TRUE(RunUntil([intraday] { return intraday->GetTradeCount() > 0; }, 400));
        Settle();
        Shot("intraday");
        CString date;
        intraday->GetDatePicker()->GetWindowText(date);
        // The date box draws beside a drop button, so the drop reserve applies.
        ExpectTextFits(intraday->GetDatePicker(), date, "intraday date box", DropReserve());
        CWnd* go = TestDriver::FindById(intraday, CKvPDAIntradayPage::ID_GO);
        ASSERT_NE(go, nullptr);
        CString label;
        go->GetWindowText(label);
        ExpectTextFits(go, label, "intraday go button", 0);  // its margins give way
        theApp.OnDeletePage();
        // The settings dialog.
        bool settings = false;
        TestDriver::WhenModal([&](CWnd* dlg) {
            settings = true;
            Shot("settings_dialog");
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        theApp.OnSetting();
        EXPECT_TRUE(settings);
        (void)c;
    }
    // The room a control leaves its text: its client width less the margins
    // it draws the text inside (and its drop button).
    static int DropReserve() { return GetSystemMetrics(SM_CXVSCROLL) + ui::Px(2) + 2 * ui::Px(3); }
    // Two inner margins, one on each side of an edit box.
    static int EditReserve() { return 2 * ui::Px(2); }
    void ExpectTextFits(CWnd* wnd, const CString& text, const char* what, int reserved) {
        CRect client;
        wnd->GetClientRect(&client);
        // An advance ends in the last glyph's own side bearing: a pixel over
        // still shows all its ink (two at 192 dpi).
        const int room = client.Width() - reserved + ui::Px(1);
        EXPECT_LE(WidthIn(wnd, text), room) << what << " \"" << WideToUtf8(text.str()) << "\" "
                                            << (Screen::Instance().IsLandscape() ? "landscape" : "portrait");
    }
    // A drop list: every entry whole in the open list; a picture of it open.
    // (The closed box narrows a chosen entry wider than itself.)
    void ExpectListFits(CComboBox* combo, const char* what, const std::string& shot) {
        // The list is opened so its own client width can be measured. Each entry must fit inside
        // two side margins plus a pixel of slack; then the list is pictured and closed again.
        combo->ShowDropDown(TRUE);
        TestDriver::Pump();
        HWND drop = GetDroppedComboList(combo->m_hWnd);
        // Fails here if the combo opened no drop list window.
        ASSERT_NE(drop, nullptr);
        CRect list;
        ::GetClientRect(drop, &list);
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString t;
            combo->GetLBText(i, t);
            EXPECT_LE(WidthIn(combo, t), list.Width() - 2 * ui::Px(3) + ui::Px(1))
                << what << " open, \"" << WideToUtf8(t.str()) << "\" "
                << (Screen::Instance().IsLandscape() ? "landscape" : "portrait");
        }
        Shot(shot);
        combo->ShowDropDown(FALSE);
        TestDriver::Pump();
    }
    void StockDropList() {
        // Called only right after the stock step, while the stock page is current.
        auto* stock = dynamic_cast<CKvPDAFpgHkexs*>(theApp.m_pCurrentPage);
        ASSERT_NE(stock, nullptr);
        ExpectListFits(&stock->m_sections, "stock section list", "stock_sections_open");
    }

    // Collects cut texts across both orientations and every page; it is written to a file at the
    // end of the test.
    std::vector<std::string> m_cut;
};

TEST_P(SurveyE2E, every_page_and_dialog_in_both_orientations_shows_its_texts_whole) {
    const SurveyCase c = GetParam();
    // The statistics screen is pictured before any page opens, in portrait only.
    ColdStart(c);
    // With no page open, the statistics screen.
    ASSERT_EQ(theApp.m_pCurrentPage, nullptr);
    Settle();
    Shot("statistics");
    for (int turn = 0; turn < 2; ++turn) {
        EveryPage();
        // An ASSERT failing inside EveryPage returns only from that helper; this check stops the
        // test as well.
        if (HasFatalFailure()) return;
        // The second pass runs every page again in the turned orientation.
        Screen::Instance().Rotate();
        TestDriver::Pump();
        Settle();
    }
    // The list of texts not shown whole, beside the pictures.
    std::string path = "survey_cut_" + Tag(c) + ".txt";
    // The file goes beside the pictures in the build directory when KVPDA_BINARY_DIR is set and
    // not empty, otherwise in the working directory.
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) path = std::string(b) + "/" + path;
    std::ofstream out(path);
    for (const std::string& line : m_cut) out << line << "\n";
}

// Six cases: the three languages at 96 and at 192 dpi. Tag names each one, for example "tc_96",
// which keeps every case name unique.
INSTANTIATE_TEST_SUITE_P(Screens, SurveyE2E,
                         ::testing::Values(SurveyCase{0, 96}, SurveyCase{1, 96}, SurveyCase{2, 96}, SurveyCase{0, 192},
                                           SurveyCase{1, 192}, SurveyCase{2, 192}),
                         [](const ::testing::TestParamInfo<SurveyCase>& i) { return Tag(i.param); });

}  // namespace
