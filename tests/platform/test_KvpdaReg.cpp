// kvpda-reg provisions the registry the client reads: run the real tool.
#include "platform/Registry.h"

#include "platform/CodePage.h"
#include "TempHome.h"
#include "tests/FileSystemFaults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The tool's own main, to run in this process where fchmod and link can be
// made to fail as a file system without them fails.
#define main KvpdaRegMain
#include "tools/kvpda-reg.cpp"
#undef main

namespace {
struct Result {
    int status;
    std::string out;
};

// The tool's standard output and error, or as redirect says.
Result RunReg(const std::string& args, const std::string& redirect = " 2>&1") {
    const char* bin = std::getenv("KVPDA_BINARY_DIR");
    std::string cmd = std::string(bin ? bin : ".") + "/kvpda-reg " + args + redirect;
    Result r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p)) r.out += buf;
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Standard error alone.
const char* const kErrorOnly = " 2>&1 >/dev/null";

// The tool's main in this process: its status and what it wrote on standard error.
Result RunRegHere(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string name = "kvpda-reg";
    argv.push_back(name.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = KvpdaRegMain(static_cast<int>(args.size() + 1), argv.data());
    Result r{status, ::testing::internal::GetCapturedStderr()};
    SetRegistryCopyNotice(nullptr);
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

// A write over a file edited by hand keeps its bytes beside it and says
// where, on standard error; a write over its own file says nothing.
TEST(KvpdaRegTest, SaysWhereItKeptAFileEditedByHand) {
    TempHome home;
    EXPECT_EQ(RunReg("set General Language 1").out, "");
    const std::string user = "KVPDA registry 1\n# my settings\n[KVPPC\\General]\nLanguage=dword:1\n";
    const std::string other = "KVPDA registry 1\n\n[KVPPC\\General]\nLanguage=dword:1\n";
    struct Step {
        const std::string& bytes;
        const char* said;  // the copy the tool names
    };
    const Step steps[] = {
        {user, "kvpda-reg: kvpda-registry.txt kept as kvpda-registry.txt.bak\n"},
        {user, "kvpda-reg: kvpda-registry.txt kept as kvpda-registry.txt.bak\n"},  // the copy holding the bytes
        {other, "kvpda-reg: kvpda-registry.txt kept as kvpda-registry.txt.bak1\n"},
    };
    int value = 2;
    for (const Step& s : steps) {
        home.Write("kvpda-registry.txt", s.bytes);
        Result r = RunReg("set General Language " + std::to_string(value++), kErrorOnly);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, s.said);
    }
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), user);
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak1"), other);
    EXPECT_FALSE(home.Exists("kvpda-registry.txt.bak2"));
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 4u);
    // Where no copy can be made the file stays and the tool says it cannot write.
    home.Write("kvpda-registry.txt", user + "# more\n");
    for (const char* n : {".bak2", ".bak3", ".bak4", ".bak5", ".bak6", ".bak7", ".bak8", ".bak9"})
        home.Write(std::string("kvpda-registry.txt") + n, n);
    Result r = RunReg("unset General Language");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("kvpda-reg: cannot write"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("kept as"), std::string::npos) << r.out;
    EXPECT_EQ(home.Read("kvpda-registry.txt"), user + "# more\n");
}

// On a file system without modes nor links (FAT through FUSE) the tool
// provisions the registry all the same: its password and its key, and the
// copy of a file edited by hand.
TEST(KvpdaRegTest, SetsValuesWhereTheFileSystemHasNoModesNorLinks) {
    TempHome home;
    const std::string user = "KVPDA registry 1\n# my settings\n[KVPPC\\General]\nLanguage=dword:1\n";
    home.Write("kvpda-registry.txt", user);
    NoFileModes noModes;
    NoHardLinks noLinks;
    Result r = RunRegHere({"set", "General", "Password", "1234"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "kvpda-reg: kvpda-registry.txt kept as kvpda-registry.txt.bak\n");
    r = RunRegHere({"set", "General", "Language", "2"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(home.Read("kvpda-registry.txt.bak"), user);
    EXPECT_EQ(GetProfileString(L"General", L"Password"), L"1234");
    EXPECT_EQ(GetProfileInt(L"General", L"Language", 0), 2u);
}
