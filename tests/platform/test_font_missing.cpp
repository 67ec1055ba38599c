// With no font on the system at all (fontconfig given an empty
// configuration), text still measures and draws without crashing. Runs in a
// child process, since fontconfig reads its configuration once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/DC.h"
#include "platform/ui/FontInstance.h"

namespace {

// KVPDA_BINARY_DIR names where the configuration and log go. Without it, the current directory is
// used.
std::string OutDir() {
    const char* dir = std::getenv("KVPDA_BINARY_DIR");
    return dir ? dir : ".";
}

// The DISABLED_ prefix keeps this out of normal runs. Only the child process started below runs
// it.
TEST(FontMissing, DISABLED_ChildDrawsWithoutAnyFont) {
    // The check makes sure this runs with FONTCONFIG_FILE set, as it is in the child process.
    ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr);
    LOGFONT lf{};
    lf.lfHeight = -14;
    std::wcscpy(lf.lfFaceName, L"Arial");
    auto f = FontInstance::Get(lf);
    // With no font found, the instance has no file path, yet the calls below must still draw and
    // measure.
    EXPECT_TRUE(f->FilePath().empty()) << f->FilePath();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 100, 30);
    dc.SelectObject(&bmp);
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    dc.TextOut(0, 0, CString(L"Hello 恒生"));
    CRect r(0, 0, 100, 30);
    dc.DrawText(CString(L"Hello 恒生"), &r, DT_CENTER | DT_WORDBREAK);
    EXPECT_GT(dc.GetTextExtent(CString(L"Hello")).cx, 0);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    EXPECT_GT(tm.tmHeight, 0);
}

TEST(FontMissing, TextSurvivesASystemWithoutFonts) {
    std::string conf = OutDir() + "/font_missing_fonts.conf";
    FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // An empty fontconfig element lists no font directories, so the child sees no fonts at all.
    std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", f);
    std::fclose(f);
    // /proc/<pid>/exe reruns this same binary. Leak detection is turned off for the child, and its
    // output goes to font_missing.log.
    std::string cmd = "env FONTCONFIG_FILE='" + conf + "' ASAN_OPTIONS=detect_leaks=0 /proc/" +
                      std::to_string(getpid()) +
                      "/exe --gtest_also_run_disabled_tests --gtest_filter=FontMissing.DISABLED_* >'" + OutDir() +
                      "/font_missing.log' 2>&1";
    // std::system gives 0 only when the child exits with 0, that is, when its test passed.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "see font_missing.log";
}

}  // namespace
