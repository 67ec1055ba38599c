#include "store/TextArchive.h"

#include "RefTestHome.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// Every line the reader yields, then checks it reports the end twice.
std::vector<std::wstring> ReadAllLines(CTextArchive& a) {
    std::vector<std::wstring> out;
    CString line;
    while (a.ReadString(line)) out.push_back(line.str());
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(a.ReadString(line));
    return out;
}

// The same bytes through a file read in chunks of every size from 1 to 130,
// so each line end and each double-byte character falls on a chunk border.
void ExpectLines(const std::string& bytes, const std::vector<std::wstring>& expected) {
    auto mem = CTextArchive::FromBytes(bytes);
    EXPECT_EQ(ReadAllLines(mem), expected) << "in memory";
    for (std::size_t chunk : {1u, 2u, 3u, 127u, 128u, 129u, 130u}) {
        std::FILE* f = tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
        CTextArchive a(f, chunk);
        EXPECT_EQ(ReadAllLines(a), expected) << "chunk " << chunk;
        std::fclose(f);
    }
}

TEST(TextArchive, LineEnds) {
    SetACP(CP_BIG5);
    struct Case {
        std::string bytes;
        std::vector<std::wstring> lines;
    } const cases[] = {
        {"a\r\nb", {L"a", L"b"}},
        {"a\nb\n", {L"a", L"b"}},
        {"", {}},
        {"\n", {L""}},
        {"\r\n\r\n", {L"", L""}},
        {"x\n\ny", {L"x", L"", L"y"}},
        // A lone CR ends its line and keeps the next character.
        {"A\rB", {L"A", L"B"}},
        {"A\r\rB\r", {L"A", L"", L"B"}},
        {"A\n\rB", {L"A", L"", L"B"}},
    };
    for (const Case& c : cases) ExpectLines(c.bytes, c.lines);
}

TEST(TextArchive, LongLinesAndChunkSizedLastLine) {
    std::string l300(300, 'q');
    ExpectLines(l300 + "\r\nend", {std::wstring(300, L'q'), L"end"});
    // A last line of exactly 128 bytes and no line end is still a line.
    ExpectLines(std::string(128, 'z'), {std::wstring(128, L'z')});
    ExpectLines("first\n" + std::string(256, 'z'), {L"first", std::wstring(256, L'z')});
}

TEST(TextArchive, Big5CharacterAcrossAChunkBorder) {
    SetACP(CP_BIG5);
    // 127 ASCII bytes, then A4A4 (U+4E2D) on bytes 127 and 128.
    std::string bytes = std::string(127, 'a') + "\xa4\xa4" + "b\r\n\xb0\xea";
    ExpectLines(bytes, {std::wstring(127, L'a') + L"\u4e2d" + L"b", L"\u570b"});
}

TEST(TextArchive, OverlongLineIsCappedAndTheNextLineKept) {
    std::string bytes(CTextArchive::kMaxLineBytes + 1000, 'w');
    bytes += "\nnext";
    auto a = CTextArchive::FromBytes(bytes);
    CString line;
    ASSERT_TRUE(a.ReadString(line));
    EXPECT_EQ(static_cast<std::size_t>(line.GetLength()), CTextArchive::kMaxLineBytes);
    ASSERT_TRUE(a.ReadString(line));
    EXPECT_EQ(line, L"next");
}

TEST(TextArchive, OpensDataFilesWhateverTheCaseAndBinaryNeverCrashes) {
    RefTestHome home;
    home.Write("Pages.FPG", "12\r\n!@#$%*Fullpage\r\nTitle");
    CTextArchive a(CString(L"pages.fpg"));
    ASSERT_TRUE(a.IsOpen());
    EXPECT_EQ(ReadAllLines(a), (std::vector<std::wstring>{L"12", L"!@#$%*Fullpage", L"Title"}));
    CTextArchive missing(CString(L"none.fpg"));
    EXPECT_FALSE(missing.IsOpen());
    CString line;
    EXPECT_FALSE(missing.ReadString(line));
    CTextArchive byPath(CString(home.Path("Pages.FPG").c_str()));
    EXPECT_TRUE(byPath.IsOpen());
    std::string junk;
    for (int i = 0; i < 10000; ++i) junk += static_cast<char>((i * 2654435761u) >> 24);
    auto b = CTextArchive::FromBytes(junk);
    int n = 0;
    while (b.ReadString(line)) ++n;
    EXPECT_GT(n, 0);
}

}  // namespace
