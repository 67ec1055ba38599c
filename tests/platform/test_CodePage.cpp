#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

TEST(CodePageTest, AnsiCodePageFollowsTheLanguage) {
    EXPECT_EQ(CodePageForLanguage(0), CP_BIG5);
    EXPECT_EQ(CodePageForLanguage(1), CP_BIG5);
    EXPECT_EQ(CodePageForLanguage(2), CP_GB2312);
    SetACP(CP_GB2312);
    EXPECT_EQ(AnsiToWide("\xB9\xFA", 2), L"国");
    SetACP(CP_BIG5);
    EXPECT_EQ(AnsiToWide("\xB0\xEA", 2), L"國");
    EXPECT_EQ(WideToAnsi(L"國A", 2), "\xB0\xEA" "A");
}

TEST(CodePageTest, BadBytesAndUnencodableCharactersNeverCrash) {
    // A lead byte with no trail, and a byte that is not Big5 at all.
    std::wstring w = MultiByteToWide(CP_BIG5, "A\xB0", 2);
    EXPECT_EQ(w, L"A\xFFFD");
    w = MultiByteToWide(CP_BIG5, "\xFF" "B", 2);
    EXPECT_EQ(w, L"\xFFFD" L"B");
    EXPECT_EQ(WideToMultiByte(CP_BIG5, L"a\x0E01z", 3), "a?z");  // Thai has no Big5 form
    EXPECT_EQ(MultiByteToWide(CP_BIG5, nullptr, 5), L"");
    // Long text crosses the converter's internal buffer.
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "\xB0\xEA";
    EXPECT_EQ(MultiByteToWide(CP_BIG5, big.data(), big.size()), std::wstring(5000, L'國'));
}

TEST(CodePageTest, ConvertersWorkOnEveryThread) {
    std::wstring a, b;
    std::thread t1([&] { a = MultiByteToWide(CP_GB2312, "\xB9\xFA", 2); });
    std::thread t2([&] { b = MultiByteToWide(CP_BIG5, "\xB0\xEA", 2); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, L"国");
    EXPECT_EQ(b, L"國");
}

TEST(CodePageTest, Utf8StrictAndLossy) {
    std::wstring w;
    EXPECT_TRUE(Utf8ToWide("\xE5\x9C\x8B\xF0\x9F\x98\x80", 7, w));
    EXPECT_EQ(w, std::wstring(L"國") + static_cast<wchar_t>(0x1F600));
    EXPECT_EQ(WideToUtf8(w), "\xE5\x9C\x8B\xF0\x9F\x98\x80");
    const char* bad[] = {"\xC0\xAF", "\xED\xA0\x80", "\xE5\x9C", "\xFF", "\xF4\x90\x80\x80"};
    for (const char* b : bad) EXPECT_FALSE(Utf8ToWide(b, std::strlen(b), w)) << b;
    EXPECT_EQ(Utf8ToWideLossy("a\xFF" "b", 3), L"a\xFFFD" L"b");
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

// Bad Big5 from the server: one replacement character for each bad sequence,
// nothing after it lost, whatever the ANSI code page.
TEST(CodePageTest, BadBig5BecomesOneReplacementEachAndKeepsWhatFollows) {
    struct Case {
        std::string bytes;
        std::wstring want;
    };
    const Case cases[] = {
        {"\xA4\x40" "AB", L"一AB"},                  // good
        {"AB\xA4", L"AB\xFFFD"},                     // a lone lead byte at the end
        {"\xA4 X", L"\xFFFD X"},                     // a lead byte before a blank
        {"\xA4\x30\xA4\x40", L"\xFFFD" L"0一"},      // a trail byte out of range
        {"\x80" "A\xFF" "B", L"\xFFFD" L"A\xFFFD" L"B"},  // bytes that start nothing
        {"\xFA\x40" "A", L"\xFFFD" L"A"},            // a pair above the table (private use)
        {"\x81\x40" "A", L"\xFFFD" L"A"},            // a pair below it
        {"\xA3\xFE\x40", L"\xFFFD" L"@"},            // an unassigned pair; the '@' after it stays
    };
    for (UINT acp : {CP_BIG5, CP_GB2312}) {
        SetACP(acp);
        for (const Case& c : cases) EXPECT_EQ(Big5ToWide(c.bytes.data(), c.bytes.size()), c.want) << acp;
    }
    SetACP(CP_BIG5);
}
