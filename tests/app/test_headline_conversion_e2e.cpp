// A headline the stand-in sends in Big5, shown after a user's first start in
// Simplified Chinese: on the news page and in its story, every Traditional
// character of it comes out in the form a Simplified reader writes, read
// back from the texts drawn, with a picture of each.
#include "AppFixture.h"

#include "pages/NewsPage.h"
#include "pages/NewsStory.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/ui/DC.h"
#include "platform/ui/TestDriver.h"
#include "res/NewsDialogs.h"

#include <string>

namespace {

class HeadlineConversionE2E : public StandInAppTest {
protected:
    void TearDown() override {
        NewsStory::CloseAll();
        TextLog::Enable(false);
        StandInAppTest::TearDown();
    }
    static CKVPDANewsPage* NewsPage() {
        CPageEntry* e = theApp.FindPageEntry(CString(L"News01"));
        return e ? dynamic_cast<CKVPDANewsPage*>(e->m_pPage) : nullptr;
    }
    // The drawn texts, one after the other.
    static std::string Drawn() {
        std::string all;
        for (const DrawnText& d : TextLog::Entries()) all += WideToUtf8(d.text.str()) + " | ";
        return all;
    }
};

}  // namespace

TEST_F(HeadlineConversionE2E, a_traditional_headline_shows_simplified_after_a_first_start_in_simplified_chinese) {
    StartServer(Options());
    Provision(Address());
    WriteProfileInt(L"General", L"Language", 2);
    TextLog::Enable(true);
    ASSERT_TRUE(Start());
    ASSERT_EQ(theApp.m_settings.m_nLanguage, 2);
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; })) << theApp.m_statusText.GetString();
    ASSERT_EQ(theApp.OpenNewsPage(), 1);
    CKVPDANewsPage* page = NewsPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(RunUntil([&] { return page->IsWatching() && page->GetHeadlineCount() == 2; }, 200));

    m_server->PushHeadlineNow("旅遊 淨利 証券 委託 佔 妳");
    const CString simplified = L"旅游 净利 证券 委托 占 你";
    TextLog::Clear();
    ASSERT_TRUE(RunUntil([&] { return !TextLog::Find(simplified).empty(); }, 100)) << Drawn();
    EXPECT_EQ(page->GetHeadlineCount(), 3);
    for (const wchar_t* traditional : {L"遊", L"淨", L"証", L"託", L"佔", L"妳"})
        EXPECT_TRUE(TextLog::Find(traditional).empty()) << WideToUtf8(traditional) << " drawn: " << Drawn();
    theApp.m_statusText.Empty();
    TestDriver::Pump();
    TestDriver::SaveScreen("headline_conversion_news_language2");

    // Its story (the headline alone) in the story dialog.
    CString story;
    TestDriver::WhenModal([&](CWnd* dlg) {
        dlg->GetDlgItemText(IDC_NEWS_BODY_TEXT, story);
        TestDriver::SaveScreen("headline_conversion_story_language2");
        dlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    page->OpenStory(0);
    ASSERT_TRUE(RunUntil([&] { return !story.IsEmpty(); }, 200));
    EXPECT_EQ(story.Find(simplified), 0) << WideToUtf8(story.str());
}
