/*
 * Tests the settings record CAppSettings against a registry file kept in a temporary folder for
 * each test: the defaults on an empty home, the language taken from the device id together with
 * its code page, what Save and SaveStudySettings write and what Load reads back, how a server is
 * picked, and odd stored values that load as they stand. SettingsTest points KVPDA_HOME at its
 * folder and sets the device id in KVPDA_LANGID, then reads the registry text back raw to see what
 * was written. The parameterized HostileSettingsTest writes one extreme value into every study
 * key, starts the whole program, and drives the connection, chart, study dialog and other pages,
 * saving screenshots as it goes.
 */
#include "AppFixture.h"

#include "app/AppSettings.h"
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "net/OXLSockPort.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "studies/Study.h"

#include "platform/TextHelpers.h"

#include "platform/CodePage.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
struct SettingsTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvpda-set-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the string's writable data() is
        // passed; a null return means no folder was made, and the test stops.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // The trailing slash is there because every path is built by appending a file name to dir.
        dir = tmpl + "/";
        ::setenv("KVPDA_HOME", dir.c_str(), 1);
        ::setenv("KVPDA_LANGID", "0x0409", 1);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed delete from throwing out of TearDown.
        std::filesystem::remove_all(dir, ec);
        ::unsetenv("KVPDA_HOME");
        ::unsetenv("KVPDA_LANGID");
        // Load switches the process code page to match the language (see the test below), so each
        // test puts it back to Big5 and does not pass its code page on to the next.
        SetACP(CP_BIG5);
    }
    std::string Registry() {
        // When the file does not exist, no characters are copied and the result is the empty
        // string, which the "writes nothing" checks rely on.
        std::ifstream f(dir + "kvpda-registry.txt", std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
};
}  // namespace

TEST_F(SettingsTest, AFreshDeviceGetsTheDefaults) {
    CAppSettings s;
    s.Load();
    EXPECT_EQ(s.m_strQuestion, L"SELECT");
    EXPECT_EQ(s.m_strAnswer, L"IZNG^K");
    EXPECT_EQ(s.m_strTimeZone, L"+8");
    EXPECT_EQ(s.m_strGridSize, L"SMALL");
    EXPECT_EQ(s.m_nHistNumRec, 300);
    EXPECT_EQ(s.m_nBufferSize, 500);
    EXPECT_EQ(s.m_nIsProxy, 0);
    EXPECT_EQ(s.m_nNewsAlert, 0);
    EXPECT_EQ(s.m_nBrokenAlert, 0);
    EXPECT_EQ(s.m_strPassword, L"");
    EXPECT_EQ(s.m_strProxy, L"");
    EXPECT_EQ(s.m_nLanguage, 1);
    // All three server slots share one default address.
    EXPECT_EQ(s.m_strServer[0], L"127.0.0.1:4200");
    EXPECT_EQ(s.m_strServer[1], L"127.0.0.1:4200");
    EXPECT_EQ(s.m_strServer[2], L"127.0.0.1:4200");
    EXPECT_EQ(s.m_crSAR, 0x009600u);
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationCap, 0.2);
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationStep, 0.02);
    EXPECT_DOUBLE_EQ(s.m_dBOLLWarp, 2.0);
    EXPECT_EQ(s.m_nSMANumRec[2], 250);
    EXPECT_EQ(s.m_crEMA[1], 0x0000C8u);
    EXPECT_EQ(s.m_nMACDSmooth, 12);
    EXPECT_EQ(s.m_crRSIEMA2, 0x000000u);
    EXPECT_EQ(s.m_nOSCPeriod1, 10);
    // Loading writes nothing.
    EXPECT_EQ(Registry(), "");
}

TEST_F(SettingsTest, LanguageComesFromTheDeviceWhenAbsentAndSetsTheCodePage) {
    struct Case {
        WORD id;
        int language;
    };
    // Three ids give 0, two give 2, and every other id, including the 0x0409 that SetUp puts in
    // the environment, gives 1; on failure the id is printed in hex.
    const Case cases[] = {{0x0404, 0}, {0x0C04, 0}, {0x1404, 0}, {0x0804, 2}, {0x1004, 2}, {0x0409, 1}, {0x0411, 1}};
    for (const Case& c : cases) EXPECT_EQ(CAppSettings::LanguageForLangId(c.id), c.language) << std::hex << c.id;
    ::setenv("KVPDA_LANGID", "0x0804", 1);
    CAppSettings s;
    s.Load();
    EXPECT_EQ(s.m_nLanguage, 2);
    EXPECT_EQ(GetACP(), CP_GB2312);
    // A stored value is taken as it stands, one outside 0..2 too (it reads
    // as Traditional Chinese: Big5); a text in its place counts as absent.
    WriteProfileInt(L"General", L"Language", 7);
    ::setenv("KVPDA_LANGID", "0x0409", 1);
    // The device id is moved back to 0x0409 to show that the stored 7 wins over it.
    s.Load();
    EXPECT_EQ(s.m_nLanguage, 7);
    EXPECT_EQ(GetACP(), CP_BIG5);
    WriteProfileString(L"General", L"Language", L"2");
    s.Load();
    // A text where a number belongs is treated as absent, so the device id 0x0409 decides, giving
    // 1.
    EXPECT_EQ(s.m_nLanguage, 1);
}

TEST_F(SettingsTest, SaveWritesGeneralButNeverQuestionAndAnswer) {
    CAppSettings s;
    s.Load();
    s.m_strPassword = L"pw-9876";
    s.m_strServer[1] = L"quote.example:4300";
    s.m_nLanguage = 0;
    s.m_strTimeZone = L"-5";
    s.m_nBufferSize = 800;
    s.m_strGridSize = L"BIG";
    s.m_strQuestion = L"CHANGED";
    s.Save();
    std::string reg = Registry();
    // The question, the answer and the plain password text are all missing from the file, yet the
    // password reads back below and the question comes back as its default.
    EXPECT_EQ(reg.find("Question"), std::string::npos);
    EXPECT_EQ(reg.find("Answer"), std::string::npos);
    EXPECT_EQ(reg.find("pw-9876"), std::string::npos);
    CAppSettings t;
    t.Load();
    EXPECT_EQ(t.m_strPassword, L"pw-9876");
    EXPECT_EQ(t.m_strServer[1], L"quote.example:4300");
    EXPECT_EQ(t.m_nLanguage, 0);
    EXPECT_EQ(t.m_strTimeZone, L"-5");
    EXPECT_EQ(t.m_nBufferSize, 800);
    EXPECT_EQ(t.m_strGridSize, L"BIG");
    EXPECT_EQ(t.m_strQuestion, L"SELECT");
}

TEST_F(SettingsTest, ProvisionedAndOddValuesLoad) {
    WriteProfileString(L"General", L"Question", L"WHO");
    WriteProfileString(L"General", L"Answer", L"ME^M");
    WriteProfileString(L"General", L"Server1", L"192.0.2.10:4200");  // the retired server
    WriteProfileString(L"General", L"Server3", L"");
    WriteProfileString(L"General", L"TimeZone", L"");
    WriteProfileInt(L"General", L"BufferSize", 5000);
    WriteProfileString(L"General", L"HistNumRec", L"not a number");  // wrong type
    CAppSettings s;
    s.Load();
    EXPECT_EQ(s.m_strQuestion, L"WHO");
    EXPECT_EQ(s.m_strAnswer, L"ME^M");
    // The stored Server1 address is not kept: it loads as kDefaultQuoteServerA, just like the
    // empty Server3.
    EXPECT_EQ(s.m_strServer[0], kDefaultQuoteServerA);
    EXPECT_EQ(s.m_strServer[2], kDefaultQuoteServerA);
    // An empty TimeZone text counts as absent and gives "+8".
    EXPECT_EQ(s.m_strTimeZone, L"+8");
    EXPECT_EQ(s.m_nBufferSize, 5000);  // as stored: the connection caps what it uses
    EXPECT_EQ(s.m_nHistNumRec, 300);   // a text where a number belongs: the default
    WriteProfileInt(L"General", L"BufferSize", 0);
    s.Load();
    // A stored zero loads as zero, not as the default of 500.
    EXPECT_EQ(s.m_nBufferSize, 0);
}

TEST_F(SettingsTest, StudyDoublesAreTextAndResetsDifferFromLoadDefaults) {
    CAppSettings s;
    s.Load();
    s.m_dSARAccelerationCap = 0.3;
    s.m_crBOLLW = 0x123456;
    s.m_nSMANumRec[0] = 20;
    s.m_crSMA[1] = 0x111111;
    s.SaveStudySettings();
    std::string reg = Registry();
    // The SAR section is written in the order NumRec, Step, Max, Color. Step holds
    // m_dSARAccelerationCap and Max holds m_dSARAccelerationStep, each double written as text with
    // six decimals, and the colour 0x009600 is written as the decimal 38400.
    EXPECT_NE(reg.find("[KVPPC\\SAR]\nNumRec=dword:4\nStep=sz:0.300000\nMax=sz:0.020000\nColor=dword:38400\n"),
              std::string::npos)
        << reg;
    EXPECT_NE(reg.find("WARP=sz:2.000000"), std::string::npos);
    CAppSettings t;
    t.Load();
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationCap, 0.3);
    EXPECT_EQ(t.m_nSMANumRec[0], 20);
    EXPECT_EQ(t.m_crSMA[1], 0x0000C8u);   // fixed
    EXPECT_EQ(t.m_crBOLLW, 0x0080C8u);    // fixed, whatever was saved
    t.m_dSARAccelerationStep = 0.05;
    t.m_dBOLLWarp = 3.5;
    // SetDefaults gives colours that differ from Load's (SAR 0x00FF00 against 0x009600, BOLLW
    // 0x0080FF against 0x0080C8) and resets periods and the BOLL warp, but it leaves both SAR
    // doubles alone.
    t.SetDefaults();
    EXPECT_EQ(t.m_crSAR, 0x00FF00u);
    EXPECT_EQ(t.m_crBOLLW, 0x0080FFu);
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationCap, 0.3);   // untouched
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationStep, 0.05);   // untouched
    EXPECT_DOUBLE_EQ(t.m_dBOLLWarp, 2.0);
    EXPECT_EQ(t.m_nSMANumRec[0], 10);
    // Loading the study settings again puts BOLLW back to its fixed load-time value.
    t.LoadStudySettings();
    EXPECT_EQ(t.m_crBOLLW, 0x0080C8u);
    // An empty stored double takes the default.
    WriteProfileString(L"SAR", L"Step", L"");
    t.LoadStudySettings();
    // An empty Step key feeds m_dSARAccelerationCap, which falls back to 0.2.
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationCap, 0.2);
}

TEST_F(SettingsTest, PickServerSkipsEmptyServersAndAvoidsTheLastIndex) {
    CAppSettings s;
    int draw = 0;
    // The random source captures draw by reference, so each PickServer uses whatever value draw
    // holds at the moment of the call.
    s.SetRandomSource([&] { return draw; });
    CString server;
    s.m_strServer[0] = L"";
    s.m_strServer[1] = L"two";
    s.m_strServer[2] = L"";
    for (draw = 0; draw < 6; ++draw) {
        // With only one slot filled, every draw from 0 to 5 lands on it.
        s.PickServer(server);
        EXPECT_EQ(server, L"two");
    }
    s.m_strServer[1] = L"";
    s.PickServer(server);
    // With every slot empty, the result is the empty string.
    EXPECT_EQ(server, L"");
    // Three servers: a draw that repeats the last index moves on.
    s.m_strServer[0] = L"one";
    s.m_strServer[1] = L"two";
    s.m_strServer[2] = L"three";
    // The last index is set to 0, so a draw of 0 repeats it and PickServer moves on to index 1.
    s.m_nLastServer = 0;
    draw = 0;
    s.PickServer(server);
    EXPECT_EQ(server, L"two");  // the first dial never takes Server1 on a draw of 0
    draw = 4;                   // 4 mod 3 = 1, the last index
    // The previous pick left the last index at 1, so the draw of 4 (4 mod 3 = 1) repeats it and
    // moves on to index 2.
    s.PickServer(server);
    EXPECT_EQ(server, L"three");
    draw = -7;  // a negative draw is still a valid index
    s.PickServer(server);
    // Only that some slot was picked is checked, not which one -7 leads to.
    EXPECT_FALSE(server.IsEmpty());
}

TEST_F(SettingsTest, TheConverterFollowsTheLoadedLanguage) {
    {
        CAppSettings s;
        WriteProfileInt(L"General", L"Language", 2);
        s.Load();
        EXPECT_EQ(GetTextLanguage(), 2);
        s.m_nLanguage = 0;  // the language command changes it in memory
        // The assignment shows at once through GetTextLanguage, so the converter reads the live
        // record's field and not a value copied at Load.
        EXPECT_EQ(GetTextLanguage(), 0);
    }
    // Once the record is out of scope, the language can still be set and read with no record
    // behind it.
    SetTextLanguage(1);
    EXPECT_EQ(GetTextLanguage(), 1);  // the record is gone: no dangling source
}

// The record does no checking of its own: periods of 0, negative (a dword
// above 2^31), huge, colours beyond 24 bits and decimals that are no number
// load as they stand (decimals through the decimal parser). Only a value of
// another type than asked for, or an empty text, gives the default.
// Loading leaves the file byte for byte.
TEST_F(SettingsTest, StoredValuesLoadAsTheyStand) {
    std::ofstream(dir + "kvpda-registry.txt", std::ios::binary)
        << "KVPDA registry 1\n"
           "[KVPPC\\General]\n"
           "HistNumRec=dword:0\nBufferSize=dword:4294967291\nLanguage=dword:9\n"
           "[KVPPC\\SMA1]\nNumRec=dword:0\nColor=dword:4294967295\n"
           "[KVPPC\\WMA1]\nNumRec=dword:4294967291\nColor=dword:16777216\n"
           "[KVPPC\\EMA1]\nNumRec=dword:2147483647\nColor=sz:red\n"
           "[KVPPC\\SMI]\nPeriod1=dword:0\nPeriod2=sz:abc\n"
           "[KVPPC\\KDL]\nKPeriod=dword:4294967293\nDPeriod=sz:\n"
           "[KVPPC\\SAR]\nStep=sz:abc\nMax=sz:-0.5\nColor=dword:99999999\n"
           "[KVPPC\\BOLL]\nWARP=sz:nan\nPeriod=dword:10001\n"
           "[KVPPC\\TRIX]\nPeriod1=sz:1e999\n"
           "[KVPPC\\MACD]\nSmoothConstant=dword:0\n";
    // Taken before Load so the end of the test can show that Load leaves the file unchanged.
    std::string before = Registry();
    CAppSettings s;
    s.Load();
    struct IntCase {
        const char* what;
        // long long holds both the signed periods and the unsigned colours, so 0xFFFFFFFF compares
        // as itself instead of as -1.
        long long got, want;
    } ints[] = {
        {"HistNumRec", s.m_nHistNumRec, 0},
        {"BufferSize", s.m_nBufferSize, -5},
        {"Language", s.m_nLanguage, 9},
        {"SMA1 NumRec", s.m_nSMANumRec[0], 0},
        {"SMA1 Color", s.m_crSMA[0], 0xFFFFFFFFLL},
        {"WMA1 NumRec", s.m_nWMANumRec[0], -5},
        {"WMA1 Color", s.m_crWMA[0], 0x1000000},
        {"EMA1 NumRec", s.m_nEMANumRec[0], 2147483647},
        {"EMA1 Color (text)", s.m_crEMA[0], 0x008000},
        {"SMI Period1", s.m_nSMIPeriod1, 0},
        {"SMI Period2 (text)", s.m_nSMIPeriod2, 3},
        {"KDL KPeriod", s.m_nKDLKPeriod, -3},
        {"KDL DPeriod (text)", s.m_nKDLDPeriod, 3},
        {"SAR Color", s.m_crSAR, 99999999},
        {"BOLL Period", s.m_nBOLLPeriod, 10001},
        {"TRIX Period1 (text)", s.m_nTRIXPeriod1, 12},
        {"MACD SmoothConstant", s.m_nMACDSmooth, 0},
    };
    for (const IntCase& c : ints) EXPECT_EQ(c.got, c.want) << c.what;
    // The Step and Max keys feed Cap and Step respectively; "abc" and "nan" both come out as 0.0
    // from the decimal parser, while "-0.5" loads as written.
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationCap, 0.0);    // "abc"
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationStep, -0.5);
    EXPECT_DOUBLE_EQ(s.m_dBOLLWarp, 0.0);              // "nan"
    // Loading wrote nothing.
    EXPECT_EQ(Registry(), before);
    // A save writes what was loaded.
    s.SaveStudySettings();
    CAppSettings t;
    t.Load();
    EXPECT_EQ(t.m_nWMANumRec[0], -5);
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationStep, -0.5);
}

TEST_F(SettingsTest, StudyValuesAtTheEdgesOfTheirRangesLoadAsStored) {
    WriteProfileInt(L"General", L"HistNumRec", 10000);
    WriteProfileInt(L"SMA2", L"NumRec", 1);
    WriteProfileInt(L"SMA3", L"NumRec", 10000);
    WriteProfileInt(L"PSY", L"Color", 0xFFFFFF);
    WriteProfileInt(L"WILL", L"Color", 0);
    // Blanks around a decimal and an explicit plus sign are both accepted; "+1.5" under Step gives
    // 1.5 in m_dSARAccelerationCap.
    WriteProfileString(L"BOLL", L"WARP", L" 0.000000 ");
    WriteProfileString(L"SAR", L"Step", L"+1.5");
    CAppSettings s;
    s.Load();
    EXPECT_EQ(s.m_nHistNumRec, 10000);
    EXPECT_EQ(s.m_nSMANumRec[1], 1);
    EXPECT_EQ(s.m_nSMANumRec[2], 10000);
    EXPECT_EQ(s.m_crPSY, 0xFFFFFFu);
    EXPECT_EQ(s.m_crWILL, 0u);
    EXPECT_DOUBLE_EQ(s.m_dBOLLWarp, 0.0);
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationCap, 1.5);
}

// ---------------------------------------------------------------------------
// Whatever the registry holds, the record takes it as it is, and the places
// that use a value cope with it: the connection makes working rings, the
// chart requests a history and draws every study, the screens draw in any
// Language.

namespace {

// Each case's name also becomes the suffix of the test name and of the screenshot file names.
struct HostileValues {
    const char* name;
    int number;             // every study period and count, and BufferSize
    int history;            // HistNumRec
    DWORD colour;           // every study colour
    const wchar_t* decimal; // every study decimal
    int language;
};

class HostileSettingsTest : public StandInAppTest, public ::testing::WithParamInterface<HostileValues> {
protected:
    // Every study value of the registry set to the case's values.
    void WriteEverySetting(const HostileValues& v) {
        {
            CAppSettings s;
            s.Load();
            // Load and then SaveStudySettings first, so that every study key exists with its type
            // before the keys are listed and overwritten.
            s.SaveStudySettings();  // writes every study key
        }
        std::vector<RegValue> values;
        // The listing has to report the file as RegFileState::Ours before any key is rewritten.
        ASSERT_EQ(ListProfileValues(values), RegFileState::Ours);
        CProfileWriteBatch batch;
        for (const RegValue& r : values) {
            if (r.section == L"General") continue;
            // A dword whose name contains "Color" takes the colour, any other dword takes the
            // number, and every text value takes the decimal whatever its key. General is skipped
            // here and set explicitly below. The int cast turns 0xFFFFFFFF into -1, and the check
            // on m_crPSY below still expects 0xFFFFFFFF back.
            const bool colour = r.name.Find(L"Color") >= 0;
            if (r.type == RegValueType::Dword)
                WriteProfileInt(r.section, r.name, colour ? static_cast<int>(v.colour) : v.number);
            else
                WriteProfileString(r.section, r.name, v.decimal);
        }
        WriteProfileInt(L"General", L"HistNumRec", v.history);
        // BufferSize shares the case's number with the study periods.
        WriteProfileInt(L"General", L"BufferSize", v.number);
        WriteProfileInt(L"General", L"Language", v.language);
    }
    void Select(CKvPDAChartPage* page, int id, int index) {
        page->GetCombo(id)->SetCurSel(index);
        // SetCurSel alone sends no CBN_SELCHANGE, so the page is sent the notification that a
        // user's pick would bring.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
    }
};

std::wstring Nines(int n) { return std::wstring(static_cast<std::size_t>(n), L'9'); }
const std::wstring kHugeDecimal = Nines(400);  // past the largest double: infinity

}  // namespace

TEST_P(HostileSettingsTest, every_stored_value_is_taken_and_its_users_cope) {
    const HostileValues& v = GetParam();
    // The server runs and its address is provisioned before the settings are written, and Start
    // comes last so that its Load sees them.
    StartServer(Options());
    Provision(Address());
    WriteEverySetting(v);
    ASSERT_TRUE(Start());
    // Taken as stored.
    EXPECT_EQ(theApp.m_settings.m_nLanguage, v.language);
    EXPECT_EQ(theApp.m_settings.m_nHistNumRec, v.history);
    EXPECT_EQ(theApp.m_settings.m_nBufferSize, v.number);
    EXPECT_EQ(theApp.m_settings.m_nSMANumRec[0], v.number);
    EXPECT_EQ(theApp.m_settings.m_crPSY, v.colour);

    // The connection comes up on rings it can use.
    ASSERT_TRUE(RunUntil([] { return theApp.m_bConnected == 1; }));
    ASSERT_NE(theApp.m_stack.m_pSockPort, nullptr);
    // The send space must stay between 1 and 1000000 whatever BufferSize holds: 0, -3 or
    // 100000000.
    EXPECT_GT(theApp.m_stack.m_pSockPort->GetSendSpace(), 0);
    EXPECT_LE(theApp.m_stack.m_pSockPort->GetSendSpace(), 1000000);

    // The chart draws every study made from these values.
    ASSERT_EQ(theApp.OpenChartPage(L"00005"), 1);
    auto* page = dynamic_cast<CKvPDAChartPage*>(theApp.FindPage(L"Chart01"));
    ASSERT_NE(page, nullptr);
    Select(page, CKvPDAChartPage::ID_PERIOD, PERIOD_DAY - 1);
    // The day period is picked and its history waited for, up to 400 steps, before every overlay
    // and panel index from 1 upward is shown in turn.
    ASSERT_TRUE(RunUntil([page] { return !page->IsWaiting(); }, 400));
    for (int overlay = 1; overlay < OVERLAY_COUNT; ++overlay) {
        Select(page, CKvPDAChartPage::ID_OVERLAY, overlay);
        // The waits here are not asserted; what counts is that every study draws from these values
        // and the program carries on.
        RunUntil([page] { return !page->IsWaiting(); }, 100);
        RunUntil([] { return false; }, 13);  // a second: the page is drawn
    }
    for (int panel = 1; panel < PANEL_STUDY_COUNT; ++panel) {
        Select(page, CKvPDAChartPage::ID_PANEL, panel);
        RunUntil([page] { return !page->IsWaiting(); }, 100);
        RunUntil([] { return false; }, 13);
    }
    // BOLL and MACD are shown together last, and that is the state the chart screenshot captures.
    Select(page, CKvPDAChartPage::ID_OVERLAY, OVERLAY_BOLL);
    Select(page, CKvPDAChartPage::ID_PANEL, PANEL_MACD);
    RunUntil([page] { return !page->IsWaiting(); }, 100);
    RunUntil([] { return false; }, 13);
    std::string dir = ".";
    // Screenshots go to KVPDA_BINARY_DIR when it is set and not empty, otherwise to the current
    // folder.
    if (const char* b = std::getenv("KVPDA_BINARY_DIR"); b && *b) dir = b;
    SaveScreenPng((dir + "/hostile_settings_chart_" + v.name + ".png").c_str());
    // The study dialog shows these values.
    bool shown = false;
    // The handler is registered before the command is sent, so it runs once the dialog is modal;
    // IDCANCEL closes the dialog and lets SendMessage return.
    TestDriver::WhenModal([&](CWnd* dlg) {
        shown = true;
        SaveScreenPng((dir + "/hostile_settings_study_dialog_" + v.name + ".png").c_str());
        dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    theApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_CHART_SETTING, 0);
    TestDriver::Pump();
    EXPECT_TRUE(shown);

    // The other pages in this Language, each shown for a second.
    const std::function<int()> openers[] = {
        [] { return theApp.OpenNewsPage(); },
        [] { return theApp.OpenFuturesPage(L"", L"HSI"); },
        [] { return theApp.OpenOptionPage(L"", L"HSI"); },
        [] { return theApp.OpenPortfolioPage(); },
        [] { return theApp.OpenSearchPage(); },
        [] { return theApp.OpenNewsSearchPage(); },
        [] { return theApp.OpenIntradayPage(L"00005"); },
        [] { return theApp.OpenFullPage(L"QUOTE.FPG", L"00005"); },
        [] { return theApp.OpenFullPage(L"HKEXS.FPG", L"00700"); },
    };
    // Each opener's return value is ignored; only that every page comes up and draws in this
    // Language is exercised.
    for (const auto& open : openers) {
        open();
        RunUntil([] { return false; }, 13);
    }
    SaveScreenPng((dir + "/hostile_settings_stock_" + v.name + ".png").c_str());

    // The statistics screen and the band in this Language.
    for (int i = 0; i < 16 && theApp.m_pCurrentPage; ++i) theApp.OnDeletePage();
    ASSERT_EQ(theApp.m_pCurrentPage, nullptr);
    RunUntil([] { return false; }, 13);
    SaveScreenPng((dir + "/hostile_settings_statistics_" + v.name + ".png").c_str());
    // The connection must still be up after every page has been opened and closed.
    EXPECT_EQ(theApp.m_bConnected, 1);
}

// The cases cover colours above 24 bits, languages outside 0..2 (7, -1 and 1000), a decimal of 400
// nines that parses to infinity, and negative, zero and huge periods and history, with history and
// periods also varied on their own.
INSTANTIATE_TEST_SUITE_P(
    Stored, HostileSettingsTest,
    ::testing::Values(HostileValues{"zero", 0, 0, 0xFFFFFFFFu, L"0", 7},
                      HostileValues{"zero_periods", 0, 300, 0xFFFFFFFFu, L"0", 0},
                      HostileValues{"negative", -3, 300, 0x7F000000u, L"-5", -1},
                      HostileValues{"negative_history", -3, -3, 0x7F000000u, L"-0.5", 2},
                      HostileValues{"one", 1, 300, 0x00FFFFFFu, L"1", 1},
                      HostileValues{"huge", 100000000, 100000000, 0x01FFFFFFu, kHugeDecimal.c_str(), 1000},
                      HostileValues{"huge_periods", 100000000, 300, 0x01FFFFFFu, kHugeDecimal.c_str(), 1},
                      HostileValues{"huge_history", 12, 100000000, 0x00000000u, L"0.02", 1}),
    [](const ::testing::TestParamInfo<HostileValues>& i) { return std::string(i.param.name); });
