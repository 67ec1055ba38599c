/*
 * Tests the broker name table against small files written into a scratch reference home:
 * Broker_C.Txt feeds index 0 and Broker_E.Txt index 1 of GetBrokerName and GetCount. The Chinese
 * file is read by words, the English one by fixed columns, and each name comes back padded to a
 * fixed width, while a number without a name comes back as its digits and a shorter run of blanks.
 * Further tests cover reloading over loaded names, binary and cut-off input, the shipped files,
 * and CReferenceTables handing each downloaded reference file to its own table.
 */
#include "store/BrokerNameTable.h"

#include "RefTestHome.h"
#include "store/NewsStore.h"
#include "store/ProductList.h"
#include "store/ReferenceTables.h"
#include "store/TradingCalendar.h"
#include "NewsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Big5: A4A4 is U+4E2D, B0EA is U+570B.
const char kBig5Name[] = "\xa4\xa4\xb0\xea";
// The expected wide form of kBig5Name, against which names read from the Chinese file are
// compared.
const wchar_t kWideName[] = L"\u4e2d\u570b";

TEST(BrokerNames, ChineseFileLoadsSingleNumbersPairsAndRuns) {
    RefTestHome home;
    home.Write("Broker_C.Txt", std::string("  1234/6 ") + kBig5Name + "\r\n"
                               "\r\n"
                               "2001 2002 ABCD\n"
                               "3001 Name With Blanks\n"
                               "1234 5678 ABC DEF\n"
                               "4001/2 Falling\n"
                               "5005/3 Descending\n"
                               "x99 Bad\n"
                               "7000/x Bad\n");
    CBrokerNameTable t;
    t.Load();
    // A Chinese name comes back padded to eight characters: the two wide characters plus six
    // blanks.
    for (WORD n : {1235, 1236}) EXPECT_EQ(t.GetBrokerName(n, 0), CString(kWideName) + L"      ") << n;
    // A number with no name comes back as its digits followed by four blanks, without padding to
    // eight.
    EXPECT_EQ(t.GetBrokerName(1237, 0), L"1237    ");
    EXPECT_EQ(t.GetBrokerName(2001, 0), L"ABCD    ");
    EXPECT_EQ(t.GetBrokerName(2002, 0), L"ABCD    ");
    // Three words and more: the first two are numbers named by the third
    // word; a second word that is no number names nothing.
    EXPECT_EQ(t.GetBrokerName(3001, 2), L"With    ");
    // 0 is never named, so it comes back as "0" plus four blanks, five characters wide.
    EXPECT_EQ(t.GetBrokerName(0, 0), L"0    ");
    EXPECT_EQ(t.GetBrokerName(1234, 0), L"ABC     ");
    EXPECT_EQ(t.GetBrokerName(5678, 0), L"ABC     ");
    // 4001/2: digit 2 is above 1, so 4001 and 4002. 5005/3: below, nothing.
    EXPECT_EQ(t.GetBrokerName(4002, 0), L"Falling ");
    EXPECT_EQ(t.GetBrokerName(5005, 0), L"5005    ");
    // Nine numbers: 1234 to 1236 from the run, 2001 and 2002, 3001, 5678 (1234 is only renamed),
    // and 4001 and 4002.
    EXPECT_EQ(t.GetCount(0), 3 + 2 + 1 + 1 + 2);
    // No English file was written, so index 1 holds nothing.
    EXPECT_EQ(t.GetCount(1), 0);
}

// The first number starts at column 0, the second at column 9 and the name at column 18, as the
// ruler shows; the name is cut or padded to 19 characters.
TEST(BrokerNames, EnglishFileByColumns) {
    RefTestHome home;
    //             0         1         2
    //             0123456789012345678901234567890123456789
    home.Write("Broker_E.Txt", "1234/6   2000     ABC Securities Limited Hong Kong\n"
                               "         3000     Only The Second\r\n"
                               "4000              Only The First\n"
                               "5000     5001\n"
                               "short\n"
                               "\n");
    CBrokerNameTable t;
    t.Load();
    // 25 characters cut to 19.
    EXPECT_EQ(t.GetBrokerName(1235, 1), L"ABC Securities Limi");
    EXPECT_EQ(t.GetBrokerName(2000, 1), L"ABC Securities Limi");
    EXPECT_EQ(t.GetBrokerName(3000, 1), L"Only The Second    ");
    EXPECT_EQ(t.GetBrokerName(4000, 1), L"Only The First     ");
    // A line whose name column is empty names nothing, so 5000 comes back as its digits plus
    // fifteen blanks.
    EXPECT_EQ(t.GetBrokerName(5000, 1), L"5000               ");
    // An unnamed number in English is its digits plus fifteen blanks, so 9 comes back sixteen
    // characters wide.
    EXPECT_EQ(t.GetBrokerName(9, 1), L"9               ");
    // Six numbers: 1234 to 1236 and 2000 from the first line, plus 3000 and 4000; the "5000 5001"
    // line, "short" and the empty line add none.
    EXPECT_EQ(t.GetCount(1), 6);
}

// A reload merges into the loaded names instead of starting over: 100 is renamed, 200 from the old
// file stays and 300 is added.
TEST(BrokerNames, ReloadAddsAndReplacesAndMissingFileKeepsNames) {
    RefTestHome home;
    home.Write("Broker_C.Txt", "100 Old\n200 Kept\n");
    CBrokerNameTable t;
    t.Load();
    home.SetModifiedTime("Broker_C.Txt", 1300000000);
    home.Write("Broker_C.Txt", "100 New\n300 Added\n");
    home.SetModifiedTime("Broker_C.Txt", 1300000000);
    EXPECT_TRUE(t.ReloadIfOwnFile(L"Broker_C.Txt"));
    EXPECT_FALSE(t.ReloadIfOwnFile(L"broker_c.txt"));
    EXPECT_FALSE(t.ReloadIfOwnFile(L"TimeTable.conf"));
    EXPECT_EQ(t.GetBrokerName(100, 0), L"New     ");
    EXPECT_EQ(t.GetBrokerName(200, 0), L"Kept    ");
    EXPECT_EQ(t.GetBrokerName(300, 0), L"Added   ");
    // The file time kept for the Chinese file is the one set on it before the reload.
    EXPECT_EQ(t.GetChineseFileTime(), 1300000000u);
    std::remove(home.Path("Broker_C.Txt").c_str());
    // Loading with the file gone keeps every name already loaded.
    t.Load();
    EXPECT_EQ(t.GetCount(0), 3);
}

// Good lines after the binary block must still load, including 65535, the top of a WORD; numbers
// past that limit, lines of hundreds and thousands of characters and a last line without an end
// are only required not to crash.
TEST(BrokerNames, BinaryAndTruncatedFilesNeverCrash) {
    RefTestHome home;
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
    home.Write("Broker_C.Txt", junk + "\n100 Good\n65535/9 Edge\n99999 TooBig\n" + std::string(600, 'x') + " 5\n12");
    home.Write("Broker_E.Txt", junk + "\n200               Good\n" + std::string(5000, '1') + "\n300    ");
    CBrokerNameTable t;
    t.Load();
    EXPECT_EQ(t.GetBrokerName(100, 0), L"Good    ");
    EXPECT_EQ(t.GetBrokerName(65535, 0), L"Edge    ");
    EXPECT_EQ(t.GetBrokerName(200, 1), L"Good               ");
}

TEST(BrokerNames, ShippedFilesOfTheStandInServer) {
    RefTestHome home;
    home.Write("Broker_C.Txt", ShippedFile("Broker_C.Txt"));
    home.Write("Broker_E.Txt", ShippedFile("Broker_E.Txt"));
    CBrokerNameTable t;
    t.Load();
    ASSERT_GT(t.GetCount(0), 0);
    ASSERT_GT(t.GetCount(1), 0);
    // Every number the English file names has a Chinese name too.
    EXPECT_EQ(t.GetBrokerName(1003, 1), L"Pearl Securities   ");
    EXPECT_EQ(t.GetBrokerName(2042, 1), L"Dragon Securities  ");
    EXPECT_EQ(t.GetBrokerName(3011, 1), L"South Securities   ");
    EXPECT_NE(t.GetBrokerName(1003, 0).Find(L"\u8b49\u5238"), -1);  // "securities" in Chinese
}

TEST(BrokerNames, ReferenceHookReloadsEachTableOnDownload) {
    RefTestHome home;
    CBrokerNameTable brokers;
    CTradingCalendar calendar;
    CProductList products;
    FakeNewsContext context;
    CNewsStore news(&context);
    CReferenceTables tables;
    // The tables point at objects the test owns; the news store is reached through a getter called
    // at each dispatch, so replacing the getter later changes which store the next call sees.
    tables.m_pBrokerNames = &brokers;
    tables.m_pCalendar = &calendar;
    tables.m_pProducts = &products;
    tables.m_getNewsStore = [&] { return &news; };
    for (const char* f : {"Broker_C.Txt", "Broker_E.Txt", "TimeTable.conf", "LME.conf", "newsgroupname.txt"})
        home.Write(f, ShippedFile(f));
    // A current copy reloads nothing but the group names.
    EXPECT_FALSE(tables.OnReferenceFile(EReferenceFile::BrokerNames, "Broker_C.Txt", FALSE));
    EXPECT_FALSE(tables.OnReferenceFile(EReferenceFile::TimeTable, "TimeTable.conf", FALSE));
    EXPECT_EQ(brokers.GetCount(1), 0);
    EXPECT_EQ(calendar.GetRowCount(), 0);
    EXPECT_TRUE(tables.OnReferenceFile(EReferenceFile::BrokerNames, "Broker_E.Txt", TRUE));
    EXPECT_TRUE(tables.OnReferenceFile(EReferenceFile::TimeTable, "TimeTable.conf", TRUE));
    EXPECT_TRUE(tables.OnReferenceFile(EReferenceFile::ProductList, "LME.conf", TRUE));
    EXPECT_TRUE(tables.OnReferenceFile(EReferenceFile::NewsGroupNames, "newsgroupname.txt", FALSE));
    EXPECT_FALSE(tables.OnReferenceFile(EReferenceFile::MonitorItems, "MonitorDBItem.cfg", TRUE));
    EXPECT_GT(brokers.GetCount(1), 0);
    EXPECT_GT(calendar.GetRowCount(), 1);
    EXPECT_GT(products.GetCount(), 0);
    CString name;
    EXPECT_TRUE(news.GetGroupName(TRUE, 1, name));
    // With no news store to hand, the group names cannot be reloaded and the call reports false
    // even when flagged.
    tables.m_getNewsStore = [] { return static_cast<CNewsStore*>(nullptr); };
    EXPECT_FALSE(tables.OnReferenceFile(EReferenceFile::NewsGroupNames, "newsgroupname.txt", TRUE));
}

}  // namespace
