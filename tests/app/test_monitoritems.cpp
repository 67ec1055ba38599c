// The monitor item set "MonitorDBItem.cfg" (a file the server sends).
#include "AppFixture.h"

#include "store/MonitorItem.h"

// Each case gives a line, whether ParseLine should accept it and, for accepted lines only, the key
// it should yield.
TEST(MonitorItem, a_line_is_a_number_and_four_tab_texts) {
    struct Case {
        const char* line;
        bool ok;
        int key;
    } cases[] = {
        {"142\tA\tB\tC\tD", true, 142},
        {"7\t\t\t\t", true, 7},           // empty texts are texts
        {"9\tA\tB\tC\tD\tE", true, 9},    // the fourth runs to the end
        {"142\tA\tB\tC", false, 0},       // three texts
        {"\tA\tB\tC\tD", false, 0},       // no number
        {"x12\tA\tB\tC\tD", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int key = 0;
        CMonitorItem item;
        EXPECT_EQ(CMonitorItem::ParseLine(c.line, key, item), c.ok) << c.line;
        if (c.ok) { EXPECT_EQ(key, c.key) << c.line; }
    }
    int key = 0;
    CMonitorItem item;
    // A sixth field is no error: its tab stays inside the fourth text, so GetText(3) reads "D\tE".
    ASSERT_TRUE(CMonitorItem::ParseLine("9\tA\tB\tC\tD\tE", key, item));
    EXPECT_EQ(item.GetText(0), L"A");
    EXPECT_EQ(item.GetText(3), L"D\tE");
}

TEST_F(AppTest, loading_twice_keeps_exactly_the_second_files_items_and_the_later_duplicate) {
    WriteData("MonitorDBItem.cfg", "1\ta\tb\tc\td\n2\te\tf\tg\th\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.m_monitorItems.GetCount(), 2);
    // The second file has CRLF endings, key 3 twice and two lines without a leading number, one of
    // them 600 characters long.
    std::string second = "3\tx\ty\tz\tw\r\n3\tX\tY\tZ\tW\r\nbroken line\n" + std::string(600, 'q') + "\n";
    WriteData("MonitorDBItem.cfg", second);
    theApp.LoadMonitorItems();
    // One item: keys 1 and 2 from the first load are gone, the unparsed lines are skipped and both
    // key-3 lines share one entry.
    EXPECT_EQ(theApp.m_monitorItems.GetCount(), 1);
    CMonitorItem* item = nullptr;
    ASSERT_TRUE(theApp.m_monitorItems.Lookup(3, item));
    // The later key-3 line wins, and GetText(3) is "W" without the "\r".
    EXPECT_EQ(item->GetText(0), L"X");
    EXPECT_EQ(item->GetText(3), L"W");
}

TEST_F(AppTest, a_missing_monitor_item_file_leaves_the_set_empty) {
    // No file is written before Start, so loading finds nothing.
    ASSERT_TRUE(Start());
    EXPECT_EQ(theApp.m_monitorItems.GetCount(), 0);
}
