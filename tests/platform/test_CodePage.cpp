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
