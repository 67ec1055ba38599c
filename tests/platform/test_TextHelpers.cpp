#include "platform/TextHelpers.h"

#include "platform/BinaryResources.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "res/ConvTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

namespace {
// A fresh data folder (KVPDA_HOME) for one test.
struct DataFolder : ::testing::Test {
    std::string dir;
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvpda-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
        ::setenv("KVPDA_HOME", dir.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ::unsetenv("KVPDA_HOME");
    }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream f(dir + name, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    std::string Read(const std::string& name) {
        std::ifstream f(dir + name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    CString Path(const wchar_t* name) { return MakeDataPath(name); }
};

// The Chinese characters (and full-width signs) of a text.
void AddWide(const std::wstring& w, std::set<wchar_t>& out) {
    for (wchar_t c : w)
        if (c >= 0x3000 && c != 0xFFFD) out.insert(c);
}
bool InBig5(wchar_t c) { return WideToMultiByte(CP_BIG5, &c, 1).size() == 2; }
// GB2312 proper: the part of GBK whose lead and trail bytes are 0xA1 and up.
bool InGb2312(wchar_t c) {
    const std::string b = WideToMultiByte(CP_GB2312, &c, 1);
    return b.size() == 2 && GbCellIndex(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1])) >= 0;
}

struct Tables : ::testing::Test {
    void SetUp() override {
        RegisterConversionTableResources();
        ASSERT_TRUE(LoadConversionTables());
        SetTextLanguageSource(nullptr);
        SetTextLanguage(2);
    }
    void TearDown() override {
        SetTextLanguage(1);
        RegisterConversionTableResources();
        LoadConversionTables();
    }
};
}  // namespace

using IniTest = DataFolder;

TEST_F(IniTest, ReaderFindsTheExactKeyOfItsOwnSection) {
    Write("a.conf", "[Other]\nSymbol=NO\n[General]\nSymbolX=XYZ\nSymbol=ABC\r\nEmpty=\n[Later]\nKey=later\nLast=12");
    wchar_t buf[64] = L"unchanged";
    EXPECT_EQ(GetIniString(L"General", L"Symbol", buf, 64, Path(L"a.conf")), 4);  // "ABC" + the line end
    EXPECT_STREQ(buf, L"ABC");
    wcscpy(buf, L"unchanged");
    EXPECT_EQ(GetIniString(L"General", L"Key", buf, 64, Path(L"a.conf")), 0);  // only in a later section
    EXPECT_STREQ(buf, L"unchanged");
    EXPECT_EQ(GetIniString(L"General", L"Empty", buf, 64, Path(L"a.conf")), 1);
    EXPECT_STREQ(buf, L"");
    // The last line without a line end keeps its last character.
    EXPECT_EQ(GetIniString(L"Later", L"Last", buf, 64, Path(L"a.conf")), 2);
    EXPECT_STREQ(buf, L"12");
    // A value longer than the buffer is cut to count - 1, never past it.
    wchar_t small[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(GetIniString(L"General", L"SymbolX", small, 3, Path(L"a.conf")), 4);
    EXPECT_STREQ(small, L"XY");
    EXPECT_EQ(GetIniInt(L"Later", L"Last", -1, Path(L"a.conf")), 12);
    EXPECT_EQ(GetIniInt(L"Later", L"None", -1, Path(L"a.conf")), -1);
    EXPECT_EQ(GetIniString(L"General", L"Symbol", buf, 64, Path(L"missing.conf")), 0);
}

TEST_F(IniTest, EmptyTruncatedAndBinaryFilesGiveNothingAndNoCrash) {
    const std::string files[] = {
        "",
        "[General",
        "[General]",
        "[General]\nSymbol",
        std::string("\x00\xFF\x10[General]\x00Symbol=\x01\x02", 21),
        std::string("\xFF\xFE[\x00G", 5),  // a UTF-16 mark and half a character
    };
    for (const std::string& bytes : files) {
        Write("bad.conf", bytes);
        wchar_t buf[16] = L"keep";
        GetIniString(L"General", L"Symbol", buf, 16, Path(L"bad.conf"));
        EXPECT_EQ(GetIniInt(L"General", L"Missing", 42, Path(L"bad.conf")), 42);
        char b8[16];
        GetIniSection8("General", b8, sizeof b8, Path(L"bad.conf"));
    }
    wchar_t buf[16] = L"keep";
    Write("bad.conf", "[General]\nSymbol");
    EXPECT_EQ(GetIniString(L"General", L"Symbol", buf, 16, Path(L"bad.conf")), 0);
    EXPECT_STREQ(buf, L"keep");
}

TEST_F(IniTest, ReaderTakesLongLinesWhole) {
    std::string longValue(1500, 'v');
    Write("long.conf", "[S]\nK=" + longValue + "\nNext=1\n");
    std::vector<wchar_t> buf(2000);
    EXPECT_EQ(GetIniString(L"S", L"K", buf.data(), 2000, Path(L"long.conf")), 1501);
    EXPECT_EQ(std::wcslen(buf.data()), 1500u);
    EXPECT_EQ(GetIniInt(L"S", L"Next", 0, Path(L"long.conf")), 1);
}

TEST_F(IniTest, WriterReplacesOnlyTheExactKeyAndPutsItAfterTheHeader) {
    Write("w.conf", "[A]\nSymbol=1\n[General]\nSymbol=OLD\nSymbolX=KEEP\nCol1=a\nCol10=b\n[B]\nSymbol=2\n");
    EXPECT_EQ(WriteIniString(L"General", L"Symbol", L"NEW", Path(L"w.conf")), 1);
    EXPECT_EQ(WriteIniString(L"General", L"Col1", L"z", Path(L"w.conf")), 1);
    EXPECT_EQ(Read("w.conf"), "[A]\nSymbol=1\n[General]\nCol1=z\nSymbol=NEW\nSymbolX=KEEP\nCol10=b\n[B]\nSymbol=2\n");
}

TEST_F(IniTest, WriterCreatesAMissingFileAndAppendsAMissingSection) {
    EXPECT_EQ(WriteIniString(L"General", L"Symbol", L"國", Path(L"new.conf")), 1);
    EXPECT_EQ(Read("new.conf"), "[General]\nSymbol=\xE5\x9C\x8B\n");
    EXPECT_EQ(WriteIniString(L"Other", L"K", L"1", Path(L"new.conf")), 1);
    EXPECT_EQ(Read("new.conf"), "[General]\nSymbol=\xE5\x9C\x8B\n[Other]\nK=1\n");
    wchar_t buf[8] = L"";
    EXPECT_GT(GetIniString(L"General", L"Symbol", buf, 8, Path(L"new.conf")), 0);
    EXPECT_STREQ(buf, L"國");
}

TEST_F(IniTest, WriterNeverReplacesAFileItCouldNotReadOrWrite) {
    // Unreadable (a folder where the file should be): refused, nothing lost.
    std::filesystem::create_directory(dir + "dir.conf");
    EXPECT_EQ(WriteIniString(L"S", L"K", L"v", Path(L"dir.conf")), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir + "dir.conf"));
    // Binary content is not a settings file: left as it is.
    const std::string binary("\x7F" "ELF\x00\x01\x02", 7);
    Write("bin.conf", binary);
    EXPECT_EQ(WriteIniString(L"S", L"K", L"v", Path(L"bin.conf")), 0);
    EXPECT_EQ(Read("bin.conf"), binary);
    // A file without read permission: refused (unless we run as root).
    Write("locked.conf", "[S]\nK=old\n");
    std::filesystem::permissions(dir + "locked.conf", std::filesystem::perms::none);
    std::ifstream probe(dir + "locked.conf");
    if (!probe.is_open()) {
        EXPECT_EQ(WriteIniString(L"S", L"K", L"v", Path(L"locked.conf")), 0);
        std::filesystem::permissions(dir + "locked.conf", std::filesystem::perms::owner_all);
        EXPECT_EQ(Read("locked.conf"), "[S]\nK=old\n");
    }
    // A folder that is missing: the write fails and says so.
    EXPECT_EQ(WriteIniString(L"S", L"K", L"v", Path(L"nofolder\\x.conf")), 0);
}

TEST_F(IniTest, Section8CopiesLinesWithZerosAndNeverPastTheBuffer) {
    Write("t.conf",
          "# comment [Session Time]\n[Session Time]\n1=0930-1200,\r\n#skip\n\n2=1300-1600,\n[Holidays]\n1=0101\n");
    char buf[64];
    std::memset(buf, 'X', sizeof buf);
    int n = GetIniSection8("Session Time", buf, sizeof buf, Path(L"t.conf"));
    // Two lines of 12 bytes, each with its zero: 26, then one more zero.
    ASSERT_EQ(n, 26);
    EXPECT_EQ(std::string(buf, 13), std::string("1=0930-1200,\0", 13));
    EXPECT_EQ(std::string(buf + 13, 13), std::string("2=1300-1600,\0", 13));
    EXPECT_EQ(buf[26], '\0');
    EXPECT_EQ(GetIniSection8("Missing", buf, sizeof buf, Path(L"t.conf")), -1);
    EXPECT_EQ(GetIniSection8("Holidays", buf, sizeof buf, Path(L"none.conf")), -1);
    // A buffer too small for the second line: it is left out, nothing past the end.
    char small[20];
    std::memset(small, 'X', sizeof small);
    EXPECT_EQ(GetIniSection8("Session Time", small, 16, Path(L"t.conf")), 13);
    EXPECT_EQ(small[13], '\0');
    for (int i = 16; i < 20; ++i) EXPECT_EQ(small[i], 'X');
}

TEST(NumberTest, WideToIntTakesTheLeadingInteger) {
    struct Case {
        const wchar_t* text;
        int want;
    };
    const Case cases[] = {{L"42", 42},          {L"  -17abc", -17}, {L"+8", 8},       {L"abc", 0},
                          {L"", 0},             {L"\t12", 12},      {L"99999999999", 2147483647},
                          {L"-99999999999", -2147483647 - 1},       {L"1,234", 1}};
    for (const Case& c : cases) EXPECT_EQ(WideToInt(c.text), c.want) << CString(c.text).GetString();
    EXPECT_EQ(WideToInt(nullptr), 0);
}

TEST(NumberTest, ParseDecimalReadsSignsCommasAndMultipliers) {
    struct Case {
        const wchar_t* text;
        double want;
    };
    const Case cases[] = {{L" -1,234.5K", -1234500}, {L"12M", 12000000}, {L".5", 0.5},  {L"abc", 0},
                          {L"+3.25", 3.25},          {L"12.30", 12.3},   {L"", 0},      {L"7.5.3", 7.5},
                          {L"0.300000", 0.3}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseDecimal(c.text), c.want) << CString(c.text).GetString();
}

TEST(NumberTest, PriceFormatsUseTheFirstPricesDecimalsAndRoundHalvesAway) {
    EXPECT_EQ(FormatMidPrice(L"12.30", L"12.40"), L"12.35");
    EXPECT_EQ(FormatMidPrice(L"1000", L"1002"), L"1,001");
    EXPECT_EQ(FormatMidPrice(L"1000", L"1003"), L"1,002");  // 1001.5 away from zero
    EXPECT_EQ(FormatMidPrice(L"12.30", L"12.41"), L"12.36");  // 12.355
    EXPECT_EQ(FormatMidPrice(L"0", L"5.5"), L"5.5");
    EXPECT_EQ(FormatMidPrice(L"5.5", L"0"), L"5.5");
    EXPECT_EQ(FormatMidPrice(L"1234567.000", L"1234567.000"), L"1,234,567.000");
    EXPECT_EQ(FormatNetChange(L"10.00", L"10.50"), L"+0.50");
    EXPECT_EQ(FormatNetChange(L"10.50", L"10.00"), L"-0.50");
    EXPECT_EQ(FormatNetChange(L"10", L"10"), L"+0");
    EXPECT_EQ(FormatNetChange(L"0", L"10"), L"");
    EXPECT_EQ(FormatPercentChange(L"10", L"11"), L"+10.00");
    EXPECT_EQ(FormatPercentChange(L"8", L"7.9999"), L"-0.00");  // the sign of the C library's "%+.2lf"
    EXPECT_EQ(FormatPercentChange(L"10", L"0"), L"");
    // 2.675 is 2.67499999999999982236431605997495353221893310546875 in binary: below the half.
    EXPECT_EQ(FormatFixed(2.675, 2), L"2.67");
    EXPECT_EQ(FormatFixed(-2.675, 2), L"-2.67");
    EXPECT_EQ(FormatFixed(0.5, 0), L"1");
    EXPECT_EQ(FormatFixed(-0.4, 0), L"-0");
    EXPECT_EQ(FormatFixed(999.995, 2, false, true), L"1,000.00");
    EXPECT_EQ(FormatFixed(0.001, 2, true), L"+0.00");
}

// A fixed-width field of the server: its own bytes only, Big5 whatever the
// language; a character cut at the end of the field is one replacement.
TEST(CodePageTest, ServerTextReadsItsFieldAsBig5AndNoFurther) {
    for (UINT acp : {CP_BIG5, CP_GB2312}) {
        SetACP(acp);
        const char field[] = "\xA9\xFA\xAF\x5D\xA4\x40";  // 明珠 then 一 just past the field
        EXPECT_EQ(ServerTextToCString(field, 4), L"明珠");
        EXPECT_EQ(ServerTextToCString(field, 5), L"明珠\xFFFD");
        EXPECT_EQ(ServerTextToCString("AB\0\xA4\x40", 5), L"AB");
        EXPECT_EQ(ServerTextToCString(nullptr, 5), L"");
        // 'S' marks GB2312 text.
        EXPECT_EQ(ServerTextToCString("\xB9\xFA", 2, 'S'), L"国");
    }
    SetACP(CP_BIG5);
}

TEST(CodePageTest, MultiByteToCStringFollowsTheAnsiCodePageWithNoLengthCap) {
    SetACP(CP_BIG5);
    EXPECT_EQ(MultiByteToCString(nullptr), L"");
    EXPECT_EQ(MultiByteToCString(""), L"");
    EXPECT_EQ(MultiByteToCString("\xB0\xEA"), L"國");
    std::string big(9000, 'a');
    big += "\xB0\xEA";
    CString w = MultiByteToCString(big.c_str());
    EXPECT_EQ(w.GetLength(), 9001);  // no 8192-byte cut
    EXPECT_EQ(w.Right(1), L"國");
    EXPECT_EQ(MultiByteToCString("ab\0cd", 5), L"ab");
    SetACP(CP_GB2312);
    EXPECT_EQ(MultiByteToCString("\xB9\xFA"), L"国");
    SetACP(CP_BIG5);
}

TEST(CodePageTest, Big5CellIndexFollowsTheTableLayout) {
    struct Case {
        int lead, trail, want;
    };
    const Case cases[] = {{0xA1, 0x40, 0}, {0xA1, 0x7E, 124}, {0xA1, 0xA1, 126}, {0xFE, 0xFE, 29514},
                          {0xA0, 0x40, -1}, {0xA1, 0x7F, -1}, {0xA1, 0xFF, -1},  {0xA1, 0x3F, -1}};
    for (const Case& c : cases) EXPECT_EQ(Big5CellIndex(c.lead, c.trail), c.want) << c.lead << " " << c.trail;
    EXPECT_EQ(GbCellIndex(0xA1, 0xA1), 0);
    EXPECT_EQ(GbCellIndex(0xF7, 0xFE), 16354);  // (0xF7 * 94 + 0xFE - 15295) * 2
    EXPECT_EQ(GbCellIndex(0xB0, 0x20), -1);
}

TEST_F(Tables, TheResourceTablesHaveTheirSizesAndWellKnownPairs) {
    std::size_t n = 0;
    ASSERT_NE(FindBinaryResource(133, n), nullptr);
    EXPECT_EQ(n, 29516u);
    const BYTE* t134 = FindBinaryResource(134, n);
    EXPECT_EQ(n, 16356u);
    // 國 is Big5 B0 EA; its cell holds 国 = GB B9 FA, trail byte first.
    const BYTE* t133 = FindBinaryResource(133, n);
    int i = Big5CellIndex(0xB0, 0xEA);
    EXPECT_EQ(t133[i], 0xFA);
    EXPECT_EQ(t133[i + 1], 0xB9);
    // 国 (B9 FA) back to 國 (B0 EA).
    int g = GbCellIndex(0xB9, 0xFA);
    EXPECT_EQ(t134[g], 0xEA);
    EXPECT_EQ(t134[g + 1], 0xB0);
}

TEST_F(Tables, Big5ToGbConvertsOnlyUnderLanguage2) {
    EXPECT_EQ(ConvertBig5ToGb(L"國際連線 港認股證排行頁 ABC 123"), L"国际连线 港认股证排行页 ABC 123");
    EXPECT_EQ(ConvertBig5ToGb(L"虛礙大小:"), L"虚碍大小:");
    // A character with no GB2312 form keeps its own.
    EXPECT_EQ(ConvertBig5ToGb(L"Ω€"), L"Ω€");
    for (int lang : {0, 1}) {
        SetTextLanguage(lang);
        EXPECT_EQ(ConvertBig5ToGb(L"連線"), L"連線");
    }
    SetTextLanguageSource([] { return 2; });
    SetTextLanguage(1);
    EXPECT_EQ(ConvertBig5ToGb(L"連線"), L"连线");
    SetTextLanguageSource(nullptr);
}

TEST_F(Tables, GbToBig5ConvertsWhateverTheLanguageWithTheFixedPairs) {
    SetTextLanguage(1);
    EXPECT_EQ(ConvertGbToBig5(L"国际连线"), L"國際連線");
    EXPECT_EQ(ConvertGbToBig5(L"〖新闻〗香港"), L" [新聞] 香港");
    EXPECT_EQ(ConvertGbToBig5(L""), L"");
    // 香 (GB CF E3) is fixed to Big5 AD BB, itself.
    EXPECT_EQ(WideToMultiByte(CP_BIG5, ConvertGbToBig5(L"香").GetString(), 1), "\xAD\xBB");
}

// Words of financial news through both tables: each character takes the
// form a reader of the other script writes. One character has one form
// whatever the word: 发 is 發 (頭發, not 頭髮) and 干 is 干 (若干 and 干預,
// but also 干淨, not 乾淨).
TEST_F(Tables, WordsTakeTheFormsReadersOfTheOtherScriptWrite) {
    struct Case {
        CString (*convert)(const CString&);
        const wchar_t* from;
        const wchar_t* to;
    };
    const Case cases[] = {
        {ConvertBig5ToGb, L"旅遊 淨利 証券 委託 佔 妳", L"旅游 净利 证券 委托 占 你"},
        {ConvertBig5ToGb, L"資產淨值", L"资产净值"},
        {ConvertBig5ToGb, L"佔淨証託遊兇姪昇陞侷癒饑鍊嶽鑑籤讚豔嚐溼甦餵燉勳歎醃蒐綵蓆嚮鎗瀰糰霑氾唸祇",
         L"占净证托游凶侄升升局愈饥炼岳鉴签赞艳尝湿苏喂炖勋叹腌搜彩席向枪弥团沾泛念只"},
        // Not the first Unihan variant (奶, 他, 昝): the form Simplified texts write.
        {ConvertBig5ToGb, L"妳牠偺", L"你它咱"},
        {ConvertBig5ToGb, L"大砲 保祐 麻痺 屋簷", L"大炮 保佑 麻痹 屋檐"},
        {ConvertBig5ToGb, L"週 槓桿 佈 於 後 乾", L"周 杠杆 布 于 后 干"},
        {ConvertGbToBig5, L"历史 准备 恢复 于是 几乎 余额", L"歷史 準備 恢復 於是 幾乎 餘額"},
        {ConvertGbToBig5, L"头发 干净", L"頭發 干淨"},
        {ConvertGbToBig5, L"若干 干预 干扰 干部", L"若干 干預 干擾 干部"},
        {ConvertGbToBig5, L"十分钟 签署 吃饭 台湾 潮湿", L"十分鐘 簽署 吃飯 台灣 潮濕"},
        {ConvertGbToBig5, L"证券 净利 资产 发展 为 众 说 着 后", L"證券 淨利 資產 發展 為 眾 說 著 後"},
        // A variant pair backwards where Big5 lacks the standard form.
        {ConvertGbToBig5, L"珏", L"玨"},
    };
    for (const Case& c : cases) {
        const CString out = c.convert(c.from);
        EXPECT_EQ(out, c.to) << WideToUtf8(c.from) << " -> " << WideToUtf8(out.str());
    }
}

// The frequent block of Big5 (A440 to C67E): every character comes out as
// a GB2312 character, apart from exactly these, whose Simplified form GB2312
// cannot hold (names and rare characters, the units 吋 呎 浬, characters
// whose Simplified form lies outside GB2312 such as 暘 or 囉): they stay as
// they are.
TEST_F(Tables, TheFrequentBig5BlockLeavesNothingUnconvertedThatGb2312CanHold) {
    const std::wstring kept =
        L"伋吋汍呎抆杗沘釆佺劻姅枓沬泜玥芣帟昤洸疢郃堉屘崁晅栘浬涊浥砠"
        L"訏訑軏偯偭屝惇敔晞梡梂琍脰脤釭愒棻湣湲湩焜琯絰詖鈇僇塭搆暘暍"
        L"楛痳硿覜詻詨跦鄗雊僎僩嘐塽榣箄裯誧鄘鉼儅墦奭嶔潠潟瞋箠褕鴃暸"
        L"澦澴璘璟穋豭錡鴒擭橾歜毚濩縿縯褽鍚檮燸穠霤韹鯈儳譆醱巉躂騵儸"
        L"櫺矓鶸囉觼欐籣臢鑤";
    std::wstring unconverted;
    int characters = 0;
    for (int code = 0xA440; code <= 0xC67E; ++code) {
        const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        if (Big5CellIndex(pair[0] & 0xFF, pair[1] & 0xFF) < 0) continue;
        const std::wstring ch = Big5ToWide(pair, 2);
        ASSERT_EQ(ch.size(), 1u) << std::hex << code;
        ++characters;
        const CString out = ConvertBig5ToGb(CString(ch));
        ASSERT_EQ(out.GetLength(), 1) << std::hex << code;
        if (InGb2312(out[0])) continue;
        EXPECT_EQ(out.str(), ch) << std::hex << code;
        unconverted += ch;
    }
    EXPECT_EQ(characters, 5401);
    EXPECT_TRUE(unconverted == kept) << "left as they are: " << WideToUtf8(unconverted);
}

// The table files in res/ hold the bytes compiled into the program.
TEST(TableFiles, TheCommittedFilesHoldTheCompiledBytes) {
    const char* src = std::getenv("KVPDA_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const struct {
        const char* file;
        const unsigned char* data;
        std::size_t size;
    } tables[] = {{"/res/ConvTable133.bin", Big5ToGbTableData(), kBig5ToGbTableSize},
                  {"/res/ConvTable134.bin", GbToBig5TableData(), kGbToBig5TableSize}};
    for (const auto& t : tables) {
        std::ifstream f(std::string(src) + t.file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(t.data), t.size)) << t.file;
    }
}

TEST_F(Tables, ConvertersTakeTextsAtAndPastTheOriginalLimits) {
    for (int len : {7999, 8000, 8001, 16001, 40000}) {
        std::wstring in(static_cast<std::size_t>(len - 1), L'連');
        in += L'國';
        CString out = ConvertBig5ToGb(CString(in));
        ASSERT_EQ(out.GetLength(), len);
        EXPECT_EQ(out[0], L'连');
        EXPECT_EQ(out[len - 1], L'国');
        CString back = ConvertGbToBig5(out);
        ASSERT_EQ(back.GetLength(), len);
        EXPECT_EQ(back[len - 1], L'國');
    }
}

// The server's Big5 bytes of each name, read in either ANSI code page, come
// out Traditional, and Simplified through the table in language 2.
TEST_F(Tables, ServerNamesReachSimplifiedWhateverTheAnsiCodePage) {
    struct Case {
        const wchar_t* traditional;
        const wchar_t* simplified;
    };
    const Case cases[] = {
        {L"明珠銀行", L"明珠银行"},           {L"飛龍網絡", L"飞龙网络"},
        {L"恆指期貨12月", L"恒指期货12月"},   {L"國企期指即月", L"国企期指即月"},
        {L"恆指認沽期權", L"恒指认沽期权"},   {L"港灣控股", L"港湾控股"},
        {L"歐元/美元", L"欧元/美元"},         {L"美元/人民幣", L"美元/人民币"},
        {L"標準普爾500", L"标准普尔500"},     {L"認股證成交量榜", L"认股证成交量榜"},
        {L"52週高", L"52周高"},               {L"槓杆比率", L"杠杆比率"},
        {L"現價", L"现价"},                   {L"成交額", L"成交额"},
        {L"黃金", L"黄金"},                   {L"無名認購證", L"无名认购证"},
        {L"佔有率", L"占有率"},               {L"兇手", L"凶手"},
        // No Simplified form in GB2312: kept as it is, never blanked.
        {L"10呎", L"10呎"},                   {L"瞋", L"瞋"},
    };
    for (UINT acp : {CP_BIG5, CP_GB2312}) {
        SetACP(acp);
        for (const Case& c : cases) {
            const std::string big5 = WideToMultiByte(CP_BIG5, c.traditional, std::wcslen(c.traditional));
            ASSERT_EQ(big5.find('?'), std::string::npos) << big5;
            const CString wide = ServerTextToCString(big5.data(), big5.size());
            EXPECT_EQ(wide, c.traditional) << acp;
            EXPECT_EQ(ConvertBig5ToGb(wide), c.simplified) << acp;
        }
    }
    SetACP(CP_BIG5);
}

// Every Chinese character the stand-in sends and the program holds has its
// counterpart in the other table: a Traditional character that GB2312 lacks
// turns Simplified, a Simplified one that Big5 lacks turns Traditional.
TEST_F(Tables, EveryCharacterOfTheStandInAndTheProgramHasItsCounterpart) {
    const char* src = std::getenv("KVPDA_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    namespace fs = std::filesystem;
    std::set<wchar_t> chars;
    for (const char* folder : {"server/data"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(src) / folder)) {
            if (!e.is_regular_file()) continue;
            std::ifstream f(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            std::wstring w;
            if (!Utf8ToWide(bytes.data(), bytes.size(), w)) w = Big5ToWide(bytes.data(), bytes.size());
            AddWide(w, chars);
        }
    }
    for (const char* folder : {"server", "app", "pages", "fullpage", "chart", "studies", "store", "res", "platform"}) {
        for (const auto& e : fs::directory_iterator(fs::path(src) / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".py")) continue;
            std::ifstream f(e.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            AddWide(Utf8ToWideLossy(bytes.data(), bytes.size()), chars);
        }
    }
    ASSERT_GT(chars.size(), 500u);
    std::wstring missingGb, missingBig5;
    for (wchar_t c : chars) {
        const bool big5 = InBig5(c);
        const bool gb = InGb2312(c);
        if (big5 && !gb) {
            const CString s = ConvertBig5ToGb(CString(std::wstring(1, c)));
            if (s.GetLength() != 1 || !InGb2312(s[0])) missingGb += c;
        }
        if (gb && !big5) {
            // "〖" and "〗" become " [" and "] ".
            const CString t = ConvertGbToBig5(CString(std::wstring(1, c)));
            for (wchar_t x : t.str())
                if (x >= 0x80 && !InBig5(x)) missingBig5 += c;
        }
    }
    EXPECT_TRUE(missingGb.empty()) << WideToUtf8(missingGb);
    EXPECT_TRUE(missingBig5.empty()) << WideToUtf8(missingBig5);
}

TEST_F(Tables, WithoutATableTheTextComesBackUnchanged) {
    UnregisterBinaryResource(133);
    EXPECT_FALSE(LoadConversionTables());
    EXPECT_FALSE(IsBig5ToGbLoaded());
    EXPECT_TRUE(IsGbToBig5Loaded());
    EXPECT_EQ(ConvertBig5ToGb(L"連線"), L"連線");
    EXPECT_EQ(ConvertGbToBig5(L"连线"), L"連線");
    // A resource of the wrong size is not a table.
    static const BYTE shortTable[10] = {};
    RegisterBinaryResource(134, shortTable, sizeof shortTable);
    LoadConversionTables();
    EXPECT_FALSE(IsGbToBig5Loaded());
    EXPECT_EQ(ConvertGbToBig5(L"连线"), L"连线");
}

TEST(StatusTextTest, TenBlanksFirstThenTwoBetweenAndEmptyClears) {
    CString s;
    ApplyStatusText(s, L"Hello");
    EXPECT_EQ(s, L"          Hello");
    ApplyStatusText(s, L"World");
    EXPECT_EQ(s, L"          Hello  World");
    ApplyStatusText(s, L"");
    EXPECT_EQ(s, L"");
    // Through the sink the application registers.
    CString seen;
    SetStatusTextSink([&](const CString& t) { seen = t; });
    SetStatusText(L"x");
    EXPECT_EQ(seen, L"x");
    SetStatusTextSink(nullptr);
    SetStatusText(L"");
    SetStatusText(L"y");
    EXPECT_EQ(GetFallbackStatusText(), L"          y");
}

TEST(PlatformTextTest, LetterKindVersionAndMemory) {
    ::setenv("KVPDA_LANGID", "0x0409", 1);
    char buf[64];
    GetPlatformText(buf, sizeof buf);
    std::string s(buf);
    EXPECT_EQ(s.rfind("ELXv5.0 ", 0), 0u) << s;
    EXPECT_EQ(s.back(), 'M');
    ::setenv("KVPDA_LANGID", "0x0C04", 1);
    GetPlatformText(buf, sizeof buf);
    EXPECT_EQ(buf[0], 'C');
    char tiny[4];
    GetPlatformText(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "CLX");
    ::unsetenv("KVPDA_LANGID");
    EXPECT_STREQ(PlatformLanguageLetter(0x0804), "J");
    EXPECT_STREQ(PlatformLanguageLetter(0x2C09), "E");
    EXPECT_STREQ(PlatformLanguageLetter(0x0411), "U");
}
