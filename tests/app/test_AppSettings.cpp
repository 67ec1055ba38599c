#include "app/AppSettings.h"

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
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
        ::setenv("KVPDA_HOME", dir.c_str(), 1);
        ::setenv("KVPDA_LANGID", "0x0409", 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ::unsetenv("KVPDA_HOME");
        ::unsetenv("KVPDA_LANGID");
        SetACP(CP_BIG5);
    }
    std::string Registry() {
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
    const Case cases[] = {{0x0404, 0}, {0x0C04, 0}, {0x1404, 0}, {0x0804, 2}, {0x1004, 2}, {0x0409, 1}, {0x0411, 1}};
    for (const Case& c : cases) EXPECT_EQ(CAppSettings::LanguageForLangId(c.id), c.language) << std::hex << c.id;
    ::setenv("KVPDA_LANGID", "0x0804", 1);
    CAppSettings s;
    s.Load();
    EXPECT_EQ(s.m_nLanguage, 2);
    EXPECT_EQ(GetACP(), CP_GB2312);
    // A stored value outside 0..2 is not taken.
    WriteProfileInt(L"General", L"Language", 7);
    ::setenv("KVPDA_LANGID", "0x0404", 1);
    s.Load();
    EXPECT_EQ(s.m_nLanguage, 0);
    EXPECT_EQ(GetACP(), CP_BIG5);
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
    EXPECT_EQ(s.m_strServer[0], kDefaultQuoteServerA);
    EXPECT_EQ(s.m_strServer[2], kDefaultQuoteServerA);
    EXPECT_EQ(s.m_strTimeZone, L"+8");
    EXPECT_EQ(s.m_nBufferSize, 1000);
    EXPECT_EQ(s.m_nHistNumRec, 300);
    WriteProfileInt(L"General", L"BufferSize", 0);
    s.Load();
    EXPECT_EQ(s.m_nBufferSize, 500);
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
    t.SetDefaults();
    EXPECT_EQ(t.m_crSAR, 0x00FF00u);
    EXPECT_EQ(t.m_crBOLLW, 0x0080FFu);
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationCap, 0.3);   // untouched
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationStep, 0.05);   // untouched
    EXPECT_DOUBLE_EQ(t.m_dBOLLWarp, 2.0);
    EXPECT_EQ(t.m_nSMANumRec[0], 10);
    t.LoadStudySettings();
    EXPECT_EQ(t.m_crBOLLW, 0x0080C8u);
    // An empty stored double takes the default.
    WriteProfileString(L"SAR", L"Step", L"");
    t.LoadStudySettings();
    EXPECT_DOUBLE_EQ(t.m_dSARAccelerationCap, 0.2);
}

TEST_F(SettingsTest, PickServerSkipsEmptyServersAndAvoidsTheLastIndex) {
    CAppSettings s;
    int draw = 0;
    s.SetRandomSource([&] { return draw; });
    CString server;
    s.m_strServer[0] = L"";
    s.m_strServer[1] = L"two";
    s.m_strServer[2] = L"";
    for (draw = 0; draw < 6; ++draw) {
        s.PickServer(server);
        EXPECT_EQ(server, L"two");
    }
    s.m_strServer[1] = L"";
    s.PickServer(server);
    EXPECT_EQ(server, L"");
    // Three servers: a draw that repeats the last index moves on.
    s.m_strServer[0] = L"one";
    s.m_strServer[1] = L"two";
    s.m_strServer[2] = L"three";
    s.m_nLastServer = 0;
    draw = 0;
    s.PickServer(server);
    EXPECT_EQ(server, L"two");  // the first dial never takes Server1 on a draw of 0
    draw = 4;                   // 4 mod 3 = 1, the last index
    s.PickServer(server);
    EXPECT_EQ(server, L"three");
    draw = -7;  // a negative draw is still a valid index
    s.PickServer(server);
    EXPECT_FALSE(server.IsEmpty());
}

TEST_F(SettingsTest, TheConverterFollowsTheLoadedLanguage) {
    {
        CAppSettings s;
        WriteProfileInt(L"General", L"Language", 2);
        s.Load();
        EXPECT_EQ(GetTextLanguage(), 2);
        s.m_nLanguage = 0;  // the language command changes it in memory
        EXPECT_EQ(GetTextLanguage(), 0);
    }
    SetTextLanguage(1);
    EXPECT_EQ(GetTextLanguage(), 1);  // the record is gone: no dangling source
}

// A damaged registry file: study periods of 0, negative (a dword above
// 2^31), huge, letters in place of a number or of the number type, colours
// beyond 24 bits, decimals that are no number. Each loads as its default,
// good neighbours load as stored, and loading leaves the file byte for byte.
TEST_F(SettingsTest, DamagedStudySettingsLoadAsDefaultsAndTheFileStaysAsItWas) {
    std::ofstream(dir + "kvpda-registry.txt", std::ios::binary)
        << "KVPDA registry 1\n"
           "[KVPPC\\General]\n"
           "HistNumRec=dword:0\n"
           "[KVPPC\\SMA1]\nNumRec=dword:0\nColor=dword:4294967295\n"
           "[KVPPC\\WMA1]\nNumRec=dword:4294967291\nColor=dword:16777216\n"
           "[KVPPC\\EMA1]\nNumRec=dword:2147483647\nColor=sz:red\n"
           "[KVPPC\\SMI]\nPeriod1=dword:0\nPeriod2=sz:abc\nPeriod3=dword:12abc\nColor=dword:255\n"
           "[KVPPC\\F1]\nPeriod1=dword:4294967295\nPeriod2=dword:7\n"
           "[KVPPC\\MACD]\nSmoothConstant=dword:0\nPeriod1=dword:20\n"
           "[KVPPC\\KDL]\nKPeriod=dword:-3\nDPeriod=sz:\n"
           "[KVPPC\\RSISMA]\nPeriod2=dword:99999999\n"
           "[KVPPC\\SAR]\nStep=sz:abc\nMax=sz:-0.5\nColor=dword:99999999\n"
           "[KVPPC\\BOLL]\nWARP=sz:nan\nPeriod=dword:10001\n"
           "[KVPPC\\TRIX]\nPeriod1=sz:1e999\n";
    std::string before = Registry();
    CAppSettings s;
    s.Load();
    EXPECT_EQ(s.m_nHistNumRec, 300);
    EXPECT_EQ(s.m_nSMANumRec[0], 10);
    EXPECT_EQ(s.m_crSMA[0], 0x008000u);
    EXPECT_EQ(s.m_nWMANumRec[0], 10);
    EXPECT_EQ(s.m_crWMA[0], 0x008000u);
    EXPECT_EQ(s.m_nEMANumRec[0], 10);
    EXPECT_EQ(s.m_crEMA[0], 0x008000u);
    EXPECT_EQ(s.m_nSMIPeriod1, 9);
    EXPECT_EQ(s.m_nSMIPeriod2, 3);
    EXPECT_EQ(s.m_nSMIPeriod3, 3);
    EXPECT_EQ(s.m_crSMI, 0x0000FFu);  // a good colour is taken
    EXPECT_EQ(s.m_nF1Period1, 2);
    EXPECT_EQ(s.m_nF1Period2, 7);
    EXPECT_EQ(s.m_nMACDSmooth, 12);
    EXPECT_EQ(s.m_nMACDPeriod1, 20);
    EXPECT_EQ(s.m_nKDLKPeriod, 3);
    EXPECT_EQ(s.m_nKDLDPeriod, 3);
    EXPECT_EQ(s.m_nRSISMAPeriod2, 50);
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationCap, 0.2);
    EXPECT_DOUBLE_EQ(s.m_dSARAccelerationStep, 0.02);
    EXPECT_EQ(s.m_crSAR, 0x009600u);
    EXPECT_DOUBLE_EQ(s.m_dBOLLWarp, 2.0);
    EXPECT_EQ(s.m_nBOLLPeriod, 100);
    EXPECT_EQ(s.m_nTRIXPeriod1, 12);
    // Every period a study takes is at least 1.
    EXPECT_GE(s.CapPeriod(s.m_nSMANumRec[0]), 1);
    // Loading wrote nothing: the damaged file is the user's until a save.
    EXPECT_EQ(Registry(), before);
    // An explicit save of the study block writes the loaded (default) values.
    s.SaveStudySettings();
    CAppSettings t;
    t.Load();
    EXPECT_EQ(t.m_nSMANumRec[0], 10);
    EXPECT_NE(Registry().find("[KVPPC\\SMA1]\nNumRec=dword:10\n"), std::string::npos);
}

TEST_F(SettingsTest, StudyValuesAtTheEdgesOfTheirRangesLoadAsStored) {
    WriteProfileInt(L"General", L"HistNumRec", 10000);
    WriteProfileInt(L"SMA2", L"NumRec", 1);
    WriteProfileInt(L"SMA3", L"NumRec", 10000);
    WriteProfileInt(L"PSY", L"Color", 0xFFFFFF);
    WriteProfileInt(L"WILL", L"Color", 0);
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
