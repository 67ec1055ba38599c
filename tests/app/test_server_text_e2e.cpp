// Chinese from the stand-in (sent in Big5 whatever the language) on every
// page, after a first start in Simplified and in Traditional Chinese, and
// across changes of language before and after the values arrive: read back
// from the texts the pages draw, with a picture of each page.
#include "AppFixture.h"

#include "app/Ticker.h"
#include "chart/KvPDAChartPage.h"
#include "fullpage/DemoPages.h"
#include "fullpage/KvPDAFpgHkexs.h"
#include "pages/NewsHistoryPage.h"
#include "pages/NewsPage.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"
#include "res/NewsDialogs.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A monitor list of two stocks and a warrant: name, last trade and the
// symbol's own name column.
const char kStocksMon[] =
    "[General]\nColNumber=3\nBkColor=8454143\nIsBestFit=1\n"
    "[Symbol]\nROW0=00005\nROW1=00700\nROW2=13456\n"
    "[UnifyType]\nSYMBOL=60\nUNIFY0=142,110\nUNIFY1=133,60\nUNIFY2=140,60\n";

// GB2312 proper: the part of GBK whose lead and trail bytes are 0xA1 and up.
bool InGb2312(wchar_t c) {
    const std::string b = WideToMultiByte(CP_GB2312, &c, 1);
    return b.size() == 2 && GbCellIndex(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1])) >= 0;
}
bool InBig5(wchar_t c) {
    const std::string b = WideToMultiByte(CP_BIG5, &c, 1);
    return b.size() == 2 && Big5CellIndex(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1])) >= 0;
}

class ServerTextE2E : public StandInAppTest {
protected:
    // A user's first run in this language: the registry holds it before
    // the program starts.
    void ColdStart(int language) {
        for (const char* f : {"Index.mon", "Forex.mon"})
            std::filesystem::copy_file(StandInDataDir() + "/pages/" + f, m_home + "/" + f);
        WriteData("Stocks.mon", kStocksMon);
        WriteData("ticker.conf", "[Record]\n02800=133,140\nNEWS\n");
        ASSERT_TRUE(WriteDemoPageFiles(CString(std::wstring(m_home.begin(), m_home.end()).c_str())));
        StartServer(Options());
        Provision(Address());
        WriteProfileInt(L"General", L"Language", language);
        TextLog::Enable(true);
        ASSERT_TRUE(Start());
        ASSERT_EQ(theApp.m_settings.m_nLanguage, language);
        ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    }
    void TearDown() override {
        TextLog::Enable(false);
        StandInAppTest::TearDown();
    }
    // Runs until some drawn text holds t; the texts drawn on the way are kept.
    ::testing::AssertionResult Shows(const CString& t, int steps = 500) {
        if (RunUntil([&] {
                Collect();
                return !TextLog::Find(t).empty();
            }, steps))
            return ::testing::AssertionSuccess();
        std::string drawn;
        for (const DrawnText& d : TextLog::Entries()) drawn += WideToUtf8(d.text.str()) + " | ";
        return ::testing::AssertionFailure() << "not drawn; drawn: " << drawn;
    }
    void Collect() {
        for (const DrawnText& d : TextLog::Entries()) m_drawn.insert(d.text.str());
    }
    static void ChooseSection(CKvPDAFpgHkexs* p, int entry) {
        p->m_sections.SetCurSel(entry);
        p->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_SECTION, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(p->m_sections.GetSafeHwnd()));
        TextLog::Clear();
    }
    void Picture(const std::string& name, bool close = true) {
        RunUntil([] { return false; }, 15);
        Collect();
        TestDriver::SaveScreen(("server_text_" + name).c_str());
        // At most 15 pages stay open: each goes once it is looked at (the
        // alert page stays, as it does at every start).
        if (close && name.rfind("alert", 0) != 0) theApp.OnDeletePage();
        TestDriver::Pump();
        TextLog::Clear();
    }
    // The drawn texts holding a character the language's code page lacks
    // (or a replacement character): garbage, or a Traditional character
    // left in Simplified Chinese.
    std::wstring Foreign(int language) const {
        std::set<wchar_t> bad;
        for (const std::wstring& t : m_drawn)
            for (wchar_t c : t)
                if (c >= 0x80 && (c == 0xFFFD || (language == 2 ? !InGb2312(c) : !InBig5(c)))) bad.insert(c);
        std::wstring out(bad.begin(), bad.end());
        for (const std::wstring& t : m_drawn)
            for (wchar_t c : t)
                if (bad.count(c)) {
                    out += L" | " + t;
                    break;
                }
        return out;
    }
    // Every page that shows server or file text, one after the other; each
    // text is one the page must show in this language.
    void EveryPage(int language) {
        auto pick = [&](const wchar_t* traditional, const wchar_t* simplified) {
            return CString(language == 2 ? simplified : traditional);
        };
        // The ticker band along the bottom, while no page shows a name: a
        // symbol and the headlines. Then it keeps the symbol alone, so that
        // what follows is drawn by the pages.
        EXPECT_TRUE(Shows(pick(L"盈富單位", L"盈富单位"), 800));
        EXPECT_TRUE(Shows(pick(L"明珠銀行回購股份", L"明珠银行回购股份"), 800));
        Picture("ticker_language" + std::to_string(language), false);
        WriteData("ticker.conf", "[Record]\n02800=133,140\n");
        theApp.m_pTicker->Stop();
        theApp.m_pTicker->Load();
        theApp.m_pTicker->Start();
        // Pages opened one after the other, each with the texts it must show
        // (Traditional, Simplified).
        struct Step {
            const char* picture;
            std::function<int()> open;
            std::vector<std::pair<const wchar_t*, const wchar_t*>> texts;
        };
        const Step steps[] = {
            {"monitor", [] { return theApp.OpenMonitorPage(L"Stocks", L""); },
             {{L"明珠銀行", L"明珠银行"}, {L"飛龍網絡", L"飞龙网络"}, {L"飛龍認購證", L"飞龙认购证"}}},
            {"index", [] { return theApp.OpenMonitorPage(L"Index", L""); }, {{L"恆生指數", L"恒生指数"}, {L"國企指數", L"国企指数"}}},
            {"forex", [] { return theApp.OpenMonitorPage(L"Forex", L""); }, {{L"歐元/美元", L"欧元/美元"}}},
            {"alert", [] { return theApp.OpenAlertPage(); }, {}},
            {"portfolio", [] { return theApp.OpenPortfolioPage(); }, {}},
            {"futures", [] { return theApp.OpenFuturesPage(L"", L"HSI"); }, {{L"恆指期貨", L"恒指期货"}}},
            {"option", [] { return theApp.OpenOptionPage(L"", L"HSIOZ6"); }, {{L"恆指期權", L"恒指期权"}}},
            {"rank", [] { return theApp.OpenRankPage(L"Rank1"); }, {{L"明珠銀行", L"明珠银行"}}},
            {"search", [] { return theApp.OpenSearchPage(); }, {{L"明珠銀行", L"明珠银行"}}},
        };
        for (const Step& step : steps) {
            ASSERT_EQ(step.open(), 1) << step.picture;
            for (const auto& [traditional, simplified] : step.texts)
                EXPECT_TRUE(Shows(pick(traditional, simplified))) << step.picture;
            Picture(std::string(step.picture) + "_language" + std::to_string(language));
        }
        ASSERT_EQ(theApp.OpenNewsPage(), 1);
        EXPECT_TRUE(Shows(pick(L"明珠銀行回購股份", L"明珠银行回购股份")));
        // The story of the newest headline, in the story dialog.
        CString story;
        TestDriver::WhenModal([&](CWnd* dlg) {
            dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, story);
            TestDriver::SaveScreen(("server_text_story_language" + std::to_string(language)).c_str());
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
        auto* news = dynamic_cast<CKVPDANewsPage*>(theApp.m_pCurrentPage);
        ASSERT_NE(news, nullptr);
        news->OpenStory(0);
        EXPECT_TRUE(RunUntil([&] { return !story.IsEmpty(); }, 200));
        EXPECT_NE(story.Find(pick(L"明珠銀行將回購", L"明珠银行将回购")), -1) << WideToUtf8(story.str());
        Picture("news_language" + std::to_string(language));
        // A search by a Chinese word.
        ASSERT_EQ(theApp.OpenNewsSearchPage(), 1);
        auto* search = dynamic_cast<CKvPDANewsHistory*>(theApp.m_pCurrentPage);
        ASSERT_NE(search, nullptr);
        search->GetKeywordEdit().SetWindowText(pick(L"銀行", L"银行"));
        TestDriver::TapWindow(TestDriver::FindById(search, CKvPDANewsHistory::IDC_SEARCH));
        EXPECT_TRUE(Shows(pick(L"明珠銀行回購股份", L"明珠银行回购股份")));
        Picture("newssearch_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenFullPage(L"QUOTE.FPG", L"00700"), 1);
        EXPECT_TRUE(Shows(pick(L"飛龍網絡", L"飞龙网络")));
        Picture("quote_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenFullPage(L"HKEXT.FPG", CString()), 1);
        Picture("countlist_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenFullPage(L"MARKETD.FPG", CString()), 1);
        Picture("marketdepth_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenFullPage(L"HSIFUT.fpg", CString()), 1);
        EXPECT_TRUE(Shows(pick(L"現價", L"现价")));
        Picture("pagefile_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenFullPage(L"HKEXS.FPG", L"700"), 1);
        auto* stock = dynamic_cast<CKvPDAFpgHkexs*>(theApp.FindPage(L"HKEXS.fpg"));
        ASSERT_NE(stock, nullptr);
        EXPECT_TRUE(Shows(pick(L"飛龍網絡", L"飞龙网络")));
        EXPECT_TRUE(Shows(pick(L"52週", L"52周")));
        Picture("stock_summary_language" + std::to_string(language), false);
        // The broker section with the names of the queue's brokers.
        ChooseSection(stock, STOCK_BROKER);
        stock->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STOCK_NAMES, BN_CLICKED),
                           reinterpret_cast<LPARAM>(stock->m_namesButton.GetSafeHwnd()));
        EXPECT_TRUE(Shows(pick(L"證券", L"证券")));
        Picture("stock_broker_language" + std::to_string(language), false);
        // The studies and news section: its labels (the stand-in's news
        // lines there are English).
        ChooseSection(stock, STOCK_STUDIES);
        EXPECT_TRUE(Shows(pick(L"52週高/低", L"52周高/低")));
        Picture("stock_studies_language" + std::to_string(language), false);
        // A warrant: its name and the warrant labels.
        ChooseSection(stock, STOCK_SUMMARY);
        stock->FirstSymbolGadget()->CommitEditText(L"13456");
        EXPECT_TRUE(Shows(pick(L"飛龍認購證", L"飞龙认购证")));
        EXPECT_TRUE(Shows(pick(L"換股價", L"换股价")));
        Picture("stock_warrant_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenChartPage(L"00005"), 1);
        auto* chart = dynamic_cast<CKvPDAChartPage*>(theApp.FindPage(L"Chart01"));
        ASSERT_NE(chart, nullptr);
        EXPECT_TRUE(RunUntil([chart] {
            return !chart->IsWaiting() && chart->GetPageSeries() && chart->GetPageSeries()->GetCount() > 0;
        }, 400));
        // A new chart page starts with no period chosen: the day's trades.
        EXPECT_TRUE(Shows(pick(L"當天)明珠銀行", L"当天)明珠银行")));
        Picture("chart_language" + std::to_string(language));
        ASSERT_EQ(theApp.OpenIntradayPage(L"00005"), 1);
        Picture("intraday_language" + std::to_string(language));
        EXPECT_EQ(Foreign(language), L"");
    }

    std::set<std::wstring> m_drawn;
};

}  // namespace

TEST_F(ServerTextE2E, a_first_start_in_simplified_chinese_shows_every_server_text_in_simplified) {
    ColdStart(2);
    EveryPage(2);
}

TEST_F(ServerTextE2E, a_first_start_in_traditional_chinese_shows_every_server_text_in_traditional) {
    ColdStart(0);
    EveryPage(0);
}

// The language changes before the names arrive (at once after the page
// opened), after they arrived, and back, on a list page and a full page.
TEST_F(ServerTextE2E, names_follow_changes_of_language_before_and_after_they_arrive) {
    ColdStart(0);
    const std::pair<int, const wchar_t*> switches[] = {
        {2, L"飞龙网络"}, {0, L"飛龍網絡"}, {1, L"DRAGON NET"}, {2, L"飞龙网络"}, {0, L"飛龍網絡"}};
    for (const std::function<int()>& open : std::vector<std::function<int()>>{
             [] { return theApp.OpenMonitorPage(L"Stocks", L""); },
             [] { return theApp.OpenFullPage(L"QUOTE.FPG", L"00700"); }}) {
        ASSERT_EQ(open(), 1);
        for (const auto& [language, name] : switches) {
            TextLog::Clear();
            theApp.SetLanguage(language);
            EXPECT_TRUE(Shows(name)) << language;
        }
    }
    EXPECT_EQ(Foreign(0).find(L'\xFFFD'), std::wstring::npos);
}
