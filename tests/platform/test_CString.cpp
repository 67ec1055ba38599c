/*
 * Tests the wide CString's Format: %s is wide while %S and %hs are narrow, exact decimal halves
 * round away from zero, integer length modifiers cut to their type, and missing arguments print as
 * empty or zero. It then covers slicing, search, buffer access, trimming, case-free comparison,
 * replacement and UTF-8 stream output.
 */
#include "platform/CString.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(CStringFormat, ProtocolRegistrationFormatPadsAndCuts) {
    CString s;
    // "RAR%c%5hu%-10.10s%s." : letter, tag in 5, symbol cut/padded to 10.
    s.Format(L"RAR%c%5hu%-10.10s%s.", L'i', static_cast<unsigned short>(800), L"00005.HKABCDEFG", CString(L"!#"));
    // 800 in %5hu is padded with two blanks. The 15-character symbol is cut to its first ten
    // characters, 00005.HKAB.
    EXPECT_EQ(s, CString(L"RARi  80000005.HKAB!#."));
}

TEST(CStringFormat, WideAndNarrowStringRules) {
    CString s;
    s.Format(L"[%s|%S|%hs|%ls|%c|%C]", L"wide", "narrow", "h", L"l", L'W', 'n');
    EXPECT_EQ(s, CString(L"[wide|narrow|h|l|W|n]"));
}

TEST(CStringFormat, ExactHalvesRoundAwayFromZero) {
    struct Case { double v; const wchar_t* fmt; const wchar_t* want; };
    const Case cases[] = {
        {0.125, L"%.2f", L"0.13"},
        {-0.125, L"%.2f", L"-0.13"},
        {2.5, L"%.0f", L"3"},
        {0.0, L"%.3f", L"0.000"},
        {1.005, L"%.2f", L"1.00"},  // 1.005 is below the half in binary
        {99.995, L"%8.2f", L"  100.00"},  // 99.995 is just above the half
        {12.3456, L"%.3f", L"12.346"},
    };
    for (const auto& c : cases) {
        CString s;
        s.Format(c.fmt, c.v);
        EXPECT_EQ(s, CString(c.want)) << c.v;
    }
}

TEST(CStringFormat, IntegerLengthsCutLikeTheirTypes) {
    CString s;
    // 65537 through %hu keeps its low 16 bits, 1, and %04X pads 0xAB to 00AB.
    s.Format(L"%d %u %hu %ld %04X %I64d", -1, 4294967295u, 65537, 1234567890123LL, 0xAB, 9000000000LL);
    EXPECT_EQ(s, CString(L"-1 4294967295 1 1234567890123 00AB 9000000000"));
}

TEST(CStringFormat, MissingArgumentsDoNotCrash) {
    CString s;
    s.Format(L"%s %d %f");
    // %s gives nothing while %d and %f give zero, each after the blank before it.
    EXPECT_EQ(s, CString(L" 0 0.000000"));
}

TEST(CString, BufferAndSlicing) {
    CString s(L"Hello World");
    EXPECT_EQ(s.Left(5), CString(L"Hello"));
    EXPECT_EQ(s.Right(5), CString(L"World"));
    EXPECT_EQ(s.Mid(6, 100), CString(L"World"));
    // A start past the end yields an empty string rather than failing.
    EXPECT_EQ(s.Mid(20), CString(L""));
    EXPECT_EQ(s.Find(L"World"), 6);
    EXPECT_EQ(s.ReverseFind(L'o'), 7);
    wchar_t* b = s.GetBuffer(32);
    b[2] = L'\0';
    // With no length, ReleaseBuffer stops at the NUL written at index 2, so the string becomes He.
    s.ReleaseBuffer();
    EXPECT_EQ(s, CString(L"He"));
    CString t(L"  a,b  ");
    t.Trim();
    EXPECT_EQ(t, CString(L"a,b"));
    EXPECT_EQ(CString(L"abc").CompareNoCase(L"ABC"), 0);
    CString r(L"a.b.c");
    EXPECT_EQ(r.Replace(L".", L"::"), 2);
    EXPECT_EQ(r, CString(L"a::b::c"));
}

TEST(CStringStreamTest, WritesUtf8SoFailuresShowTheCharacters) {
    std::ostringstream os;
    os << CString(L"國A");
    EXPECT_EQ(os.str(), "\xE5\x9C\x8B" "A");
}
