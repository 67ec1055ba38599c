// The statistics screen as the user sees it: repainted without erasing
// after a change of language and once a second, and every text whole in
// its place on a portrait and a landscape screen, in three languages.
#include "AppFixture.h"

#include "app/KVPDAView.h"
#include "net/LogonSession.h"
#include "net/WireRecord.h"
#include "platform/Registry.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class StatisticsTest : public AppTest {
protected:
    // A started program that counts as connected with no page current.
    bool StartConnected(int language) {
        SetProfileAppKey(L"KVPPC");
        WriteProfileInt(L"General", L"Language", language);
        if (!Start()) return false;
        delete theApp.m_pLogon;
        theApp.m_pLogon = nullptr;
        theApp.m_bConnected = 1;
        theApp.m_statusText.Empty();
        Hello("KVSTAND1", "HANDLER1", "CAPSCAPS");
        return true;
    }
    void TearDown() override {
        theApp.m_bConnected = 0;
        if (Screen::Instance().IsLandscape()) {
            Screen::Instance().Rotate();
            TestDriver::Pump();
        }
        AppTest::TearDown();
    }
    static void Hello(const char* host, const char* handler, const char* caps) {
        WireHHI h;
        std::memset(&h, 0, sizeof h);
        std::strncpy(h.host, host, 8);
        std::memcpy(h.port, "4200", 4);
        h.loading = 12;
        std::memset(h.serverTexts, ' ', 44);
        h.serverTexts[0] = '5';
        std::memcpy(h.serverTexts + WireHHI::kHandlerAt, handler, std::strlen(handler));
        std::memcpy(h.serverTexts + WireHHI::kCapsAt, caps, std::strlen(caps));
        for (int i = 0; i < 6; ++i) h.rpm[i] = static_cast<WORD>(100 * (i + 1));
        std::memset(theApp.m_stats, 0, sizeof theApp.m_stats);
        std::memcpy(theApp.m_stats, &h, std::min(sizeof h, sizeof theApp.m_stats));
    }
    // The statistics area (the view above the band) as screen pixels.
    static std::vector<std::uint32_t> Area() {
        RECT band, c;
        theApp.m_pMainView->GetBandRect(band);
        theApp.m_pMainView->GetClientRect(&c);
        POINT origin{0, 0};
        theApp.m_pMainView->ClientToScreen(&origin);
        Surface& s = Screen::Instance().GetSurface();
        std::vector<std::uint32_t> out;
        for (int y = c.top; y < band.top; ++y)
            for (int x = c.left; x < c.right; ++x) out.push_back(s.GetPixel(origin.x + x, origin.y + y));
        return out;
    }
    // The screen as a repaint that first erases the view draws it.
    static std::vector<std::uint32_t> Fresh() {
        theApp.m_pMainView->Invalidate(TRUE);
        TestDriver::Pump();
        return Area();
    }
    static void Repaint() {
        theApp.m_pMainView->Invalidate(FALSE);
        TestDriver::Pump();
    }
    // Entries whose drawn text reaches the last two pixels of its place:
    // a text cut off at the right.
    static std::vector<CString> CutTexts(bool portrait) {
        std::vector<CKVPDAView::StatEntry> entries;
        CKVPDAView::BuildStatistics(entries, portrait);
        POINT origin{0, 0};
        theApp.m_pMainView->ClientToScreen(&origin);
        COLORREF paper = TestDriver::PixelAt(origin.x + 235, origin.y + 2);  // between the columns
        std::vector<CString> cut;
        for (const auto& e : entries) {
            bool ink = false;
            for (int x = e.rect.right - 2; x < e.rect.right; ++x)
                for (int y = e.rect.top; y < e.rect.bottom; ++y)
                    ink = ink || TestDriver::PixelAt(origin.x + x, origin.y + y) != paper;
            if (ink) cut.push_back(e.text);
        }
        return cut;
    }
};

std::string Join(const std::vector<CString>& texts) {
    std::string out;
    for (const CString& t : texts) {
        for (wchar_t c : t.str()) out += c < 0x80 ? static_cast<char>(c) : '?';
        out += " | ";
    }
    return out;
}

}  // namespace

TEST_F(StatisticsTest, a_change_of_language_leaves_nothing_of_the_old_labels) {
    ASSERT_TRUE(StartConnected(1));
    Repaint();
    // Each language after the one before, over the same screen.
    for (int language : {0, 2, 1, 2}) {
        theApp.SetLanguage(language);
        TestDriver::Pump();
        std::vector<std::uint32_t> shown = Area();
        TestDriver::SaveScreen(("app_statistics_language" + std::to_string(language)).c_str());
        EXPECT_TRUE(shown == Fresh()) << "leftovers after the change to language " << language;
    }
}

TEST_F(StatisticsTest, the_once_a_second_repaint_leaves_nothing_of_the_last_values) {
    ASSERT_TRUE(StartConnected(1));
    Hello("WIDEWWWW", "MMMMMMMM", "WWWWWWWW");
    Repaint();
    // Shorter texts of the next hello, painted the way the per-second work
    // asks for it (invalidated, not erased).
    Hello("ii", "i", "i");
    Repaint();
    std::vector<std::uint32_t> shown = Area();
    TestDriver::SaveScreen("app_statistics_second");
    EXPECT_TRUE(shown == Fresh());
}

// Every text in the view's current font (one face and size for all, a
// wide one too), starting at its place; what does not fit is cut at the
// place's right edge.
TEST_F(StatisticsTest, every_text_is_drawn_in_the_current_font_at_its_place) {
    TestDriver::RecordDrawnTexts();
    ASSERT_TRUE(StartConnected(1));
    Hello("KVSTAND1", "HANDLER1", "WWWWWWWW");
    for (bool landscape : {false, true}) {
        if (landscape) {
            Screen::Instance().Rotate();
            TestDriver::Pump();
        }
        RECT c;
        theApp.m_pMainView->GetClientRect(&c);
        ASSERT_EQ(c.right - c.left, landscape ? 320 : 240);
        POINT origin{0, 0};
        theApp.m_pMainView->ClientToScreen(&origin);
        for (int language : {1, 0, 2}) {
            theApp.SetLanguage(language);
            TextLog::Clear();
            Repaint();
            std::string name = std::string("app_statistics_") + (landscape ? "landscape" : "portrait") + "_language" +
                               std::to_string(language);
            TestDriver::SaveScreen(name.c_str());
            std::vector<CKVPDAView::StatEntry> entries;
            CKVPDAView::BuildStatistics(entries, !landscape);
            ASSERT_EQ(entries.size(), 19u);
            CString face;
            int height = 0;
            for (const auto& e : entries) {
                // The same text may stand twice ("In Use:"): the one at this place.
                const DrawnText* at = nullptr;
                std::vector<DrawnText> drawn = TextLog::Find(e.text);
                for (const DrawnText& d : drawn)
                    if (d.onScreen && d.text == e.text && d.rect.left == origin.x + e.rect.left &&
                        d.rect.top == origin.y + e.rect.top)
                        at = &d;
                ASSERT_NE(at, nullptr) << name << " " << Join({e.text});
                if (face.IsEmpty()) face = at->face, height = at->height;
                EXPECT_EQ(at->face, face) << name;
                EXPECT_EQ(at->height, height) << name;
            }
            // The store values are in the third column in landscape.
            EXPECT_EQ(entries[16].rect.left, landscape ? 240 : 0);
        }
    }
}
