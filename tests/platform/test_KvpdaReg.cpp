// kvpda-reg provisions the registry the client reads: run the real tool.
#include "platform/Registry.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
struct Result {
    int status;
    std::string out;
};

Result RunReg(const std::string& args) {
    const char* bin = std::getenv("KVPDA_BINARY_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/kvpda-reg " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p)) r.out += buf;
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
}  // namespace

TEST(KvpdaRegTest, SetGetListWithTypesTheClientReads) {
    TempHome home;
    EXPECT_EQ(RunReg("set General Password 1234").status, 0);
    EXPECT_EQ(RunReg("set General Language 2").status, 0);
    EXPECT_EQ(RunReg("set General TimeZone +8").status, 0);
    EXPECT_EQ(RunReg("set General Server1 127.0.0.1:4200").status, 0);
    EXPECT_EQ(RunReg("--string set NEWS GroupList 12").status, 0);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"1234");
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 2u);
    EXPECT_EQ(GetProfileString(L"General", L"TimeZone"), L"+8");
    EXPECT_EQ(GetProfileString(L"NEWS", L"GroupList"), L"12");
    // An existing number stays a number.
    EXPECT_EQ(RunReg("set General Language 1").status, 0);
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 1u);
    Result get = RunReg("get General Server1");
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "127.0.0.1:4200\n");
    Result pw = RunReg("get General Password");
    EXPECT_EQ(pw.out, "(protected)\n");
    Result list = RunReg("list");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("[General]\nPassword=(protected)\nLanguage=1\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("1234"), std::string::npos);
    EXPECT_EQ(home.Read("kvpda-registry.txt").find("1234"), std::string::npos);
    EXPECT_EQ(RunReg("get General Missing").status, 1);
    EXPECT_EQ(RunReg("unset General TimeZone").status, 0);
    EXPECT_EQ(GetProfileString(L"General", L"TimeZone", L"gone"), L"gone");
    EXPECT_EQ(RunReg("set General").status, 2);
    EXPECT_EQ(RunReg("--dword set General HistNumRec abc").status, 1);
}

TEST(KvpdaRegTest, RefusesToTouchAFileThatIsNotOurs) {
    TempHome home;
    home.Write("kvpda-registry.txt", "not a registry\n");
    Result r = RunReg("set General Language 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not a registry file"), std::string::npos);
    EXPECT_EQ(home.Read("kvpda-registry.txt"), "not a registry\n");
}

// A password given on standard input never stands on the command line.
TEST(KvpdaRegTest, TakesTheValueFromStandardInput) {
    TempHome home;
    EXPECT_EQ(RunReg("--stdin set General Password < /dev/null").status, 0);
    EXPECT_EQ(GetProfileString(L"General", L"Password", L"none"), L"");
    Result r = RunReg("--stdin set General Password <<'EOF'\ns3cret word\r\nnext line\nEOF\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"s3cret word");
    EXPECT_EQ(home.Read("kvpda-registry.txt").find("s3cret"), std::string::npos);
    EXPECT_EQ(RunReg("--stdin set General Server1 <<'EOF'\n127.0.0.1:4200\nEOF\n").status, 0);
    EXPECT_EQ(GetProfileString(L"General", L"Server1"), L"127.0.0.1:4200");
    EXPECT_EQ(RunReg("--stdin set General Password extra < /dev/null").status, 2);
}
