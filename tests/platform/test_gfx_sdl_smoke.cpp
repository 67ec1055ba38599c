// The SDL2 backend for real: under Xvfb this test runs itself again with a
// window, draws, shows it for a second, reads back what the window shows and
// checks it against the framebuffer. Skips when no X server can be had.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/ui/DC.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/Screen.h"

namespace {

std::string OutPath(const char* name) {
    const char* dir = std::getenv("KVPDA_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

bool HaveProgram(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs in the child process, inside Xvfb.
TEST(GfxSdlSmoke, DISABLED_ChildShowsTheScreenForASecond) {
    const char* out = std::getenv("KVPDA_SDL_SMOKE_OUT");
    ASSERT_NE(out, nullptr);
    Backend& b = Backend::Get();
    ASSERT_FALSE(b.IsHeadless()) << "no window could be opened";
    auto* sdl = dynamic_cast<SdlBackend*>(&b);
    ASSERT_NE(sdl, nullptr);
    Surface& s = Screen::Instance().GetSurface();
    CDC dc;
    dc.BindScreen(POINT{0, 0}, s.Bounds());
    dc.FillSolidRect(0, 0, s.Width(), s.Height(), RGB(0, 0, 0));
    dc.FillSolidRect(0, 0, 120, 160, RGB(255, 0, 0));
    dc.FillSolidRect(120, 160, 120, 160, RGB(0, 0, 255));
    dc.SetTextColor(RGB(255, 255, 0));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 200, CString(L"SDL 恒生指數"));
    PlaySound(L"Msgbox", nullptr, SND_ASYNC);
    Uint32 start = SDL_GetTicks();
    InputEvent e;
    while (SDL_GetTicks() - start < 1000) {
        b.Present(s);
        b.WaitEvent(e, 20);
    }
    EXPECT_TRUE(sdl->SoundLoaded(CString(L"Msgbox")) || std::getenv("KVPDA_SDL_NO_AUDIO"));
    Surface shown;
    ASSERT_TRUE(sdl->ReadWindow(shown));
    ASSERT_TRUE(SaveSurfacePng(shown, out));
    ASSERT_TRUE(SaveScreenPng((std::string(out) + ".screen.png").c_str()));
}

TEST(GfxSdlSmoke, WindowShowsTheFramebufferAtTheZoom) {
    bool xvfb = HaveProgram("xvfb-run");
    if (!xvfb && !std::getenv("DISPLAY")) GTEST_SKIP() << "no xvfb-run and no X display";
    std::string out = OutPath("gfx_sdl_smoke.png");
    std::remove(out.c_str());
    // The child's leak check is off: the system's display and bus libraries keep
    // allocations of their own past exit.
    std::string cmd = std::string(xvfb ? "timeout 60 xvfb-run -a -s '-screen 0 640x800x24' " : "timeout 60 ") +
                      "env KVPDA_HEADLESS=0 KVPDA_ZOOM=2 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 KVPDA_SDL_SMOKE_OUT='" + out +
                      "' /proc/" + std::to_string(getpid()) +
                      "/exe --gtest_also_run_disabled_tests "
                      "--gtest_filter=GfxSdlSmoke.DISABLED_ChildShowsTheScreenForASecond >" +
                      OutPath("gfx_sdl_smoke.log") + " 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << "child failed; see gfx_sdl_smoke.log";
    Surface shown;
    ASSERT_TRUE(LoadSurfacePng(out.c_str(), shown));
    ASSERT_EQ(shown.Width(), 480);
    ASSERT_EQ(shown.Height(), 640);
    EXPECT_EQ(shown.GetPixel(20, 20), 0xFF0000u);
    EXPECT_EQ(shown.GetPixel(239, 319), 0xFF0000u);   // screen pixel (119, 159) at zoom 2
    EXPECT_EQ(shown.GetPixel(241, 10), 0x000000u);    // right of the red block
    EXPECT_EQ(shown.GetPixel(400, 500), 0x0000FFu);
    Surface screen;
    ASSERT_TRUE(LoadSurfacePng((out + ".screen.png").c_str(), screen));
    for (int y = 0; y < 320; y += 3)
        for (int x = 0; x < 240; x += 3)
            ASSERT_EQ(shown.GetPixel(x * 2 + 1, y * 2 + 1), screen.GetPixel(x, y)) << x << "," << y;
}

}  // namespace
