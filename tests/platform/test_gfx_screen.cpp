// The screen framebuffer, its turn between portrait and landscape, PNG
// snapshots read back, and the headless backend's events and sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/SystemInfo.h"
#include "platform/ui/DC.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/Wnd.h"

namespace {

// Joins the directory named by KVPDA_BINARY_DIR with the file name, and falls back to the working
// directory when the variable is unset.
std::string OutPath(const char* name) {
    const char* dir = std::getenv("KVPDA_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// Each test starts from the default screen. The screen variables are cleared before the two resets
// because those resets read them.
class GfxScreen : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KVPDA_SCREEN");
        unsetenv("KVPDA_DPI");
        ResetDeviceScreen();
        Screen::Instance().Reset();
    }
    void TearDown() override {
        unsetenv("KVPDA_SCREEN");
        unsetenv("KVPDA_DPI");
        ResetDeviceScreen();
        // The hook is dropped because a test's hook can capture that test's locals by reference,
        // and it must not run after the test has ended.
        Screen::Instance().SetRotateHook(nullptr);
        Screen::Instance().Reset();
    }
};

TEST_F(GfxScreen, DefaultsTo240By320At96Dpi) {
    EXPECT_EQ(Screen::Instance().Width(), 240);
    EXPECT_EQ(Screen::Instance().Height(), 320);
    EXPECT_EQ(Screen::Instance().Dpi(), 96);
    EXPECT_FALSE(Screen::Instance().IsLandscape());
}

// Both resets have to follow the setenv calls: ResetDeviceScreen refreshes the device facts and
// Screen::Reset rebuilds the framebuffer. Without them the old 240 by 320 values would remain.
TEST_F(GfxScreen, EnvironmentChoosesOtherScreens) {
    setenv("KVPDA_SCREEN", "480x640", 1);
    setenv("KVPDA_DPI", "192", 1);
    ResetDeviceScreen();
    Screen::Instance().Reset();
    EXPECT_EQ(Screen::Instance().Width(), 480);
    EXPECT_EQ(Screen::Instance().Height(), 640);
    EXPECT_EQ(Screen::Instance().Dpi(), 192);
    CDC dc;
    dc.BindScreen(POINT{0, 0}, Screen::Instance().GetSurface().Bounds());
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 192);
    // The default font follows the dpi: 9 points is 24 pixels of character height at 192.
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // tmHeight less tmInternalLeading is the character height. 9 × 192 / 72 gives 24, where the
    // default 96 dpi would give 12.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 24);
}

// Each Rotate swaps width and height, calls the hook once with the new sides, and updates
// GetDeviceScreen. A second Rotate brings back portrait and calls the hook again.
TEST_F(GfxScreen, RotateSwapsTheSidesAndTellsTheHookAndTheDeviceFacts) {
    int calls = 0, hw = 0, hh = 0;
    Screen::Instance().SetRotateHook([&](int w, int h) {
        ++calls;
        hw = w;
        hh = h;
    });
    Screen::Instance().Rotate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hw, 320);
    EXPECT_EQ(hh, 240);
    EXPECT_TRUE(Screen::Instance().IsLandscape());
    EXPECT_EQ(GetDeviceScreen().width, 320);
    EXPECT_EQ(GetDeviceScreen().height, 240);
    Screen::Instance().Rotate();
    EXPECT_EQ(Screen::Instance().Width(), 240);
    EXPECT_EQ(calls, 2);
}

TEST_F(GfxScreen, PngSnapshotReadsBackPixelForPixel) {
    CDC dc;
    Surface& s = Screen::Instance().GetSurface();
    dc.BindScreen(POINT{0, 0}, s.Bounds());
    dc.FillSolidRect(0, 0, 240, 320, RGB(0, 0, 0));
    dc.FillSolidRect(10, 20, 30, 40, RGB(255, 128, 0));
    dc.SetTextColor(RGB(255, 255, 0));
    dc.SetBkMode(TRANSPARENT);
    // The text includes non-Latin characters, so glyph pixels go through the PNG round trip as
    // well as the solid fills.
    dc.TextOut(5, 100, CString(L"PNG 測試"));
    std::string path = OutPath("gfx_screen_snapshot.png");
    ASSERT_TRUE(SaveScreenPng(path.c_str()));
    Surface back;
    ASSERT_TRUE(LoadSurfacePng(path.c_str(), back));
    ASSERT_EQ(back.Width(), 240);
    ASSERT_EQ(back.Height(), 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) ASSERT_EQ(back.GetPixel(x, y), s.GetPixel(x, y)) << x << "," << y;
    // (15, 25) lies inside the orange rectangle, which spans x 10 to 39 and y 20 to 59. ToColorRef
    // turns the stored pixel into a COLORREF so it can be compared with RGB().
    EXPECT_EQ(Surface::ToColorRef(back.GetPixel(15, 25)), RGB(255, 128, 0));
}

// Each failure comes back as false instead of aborting: a surface with no size, a folder that does
// not exist, and a file whose bytes are plain text. The CBitmap loaders fail the same way.
TEST_F(GfxScreen, PngFailuresAreReportedNotFatal) {
    EXPECT_FALSE(SaveSurfacePng(Surface(), OutPath("empty.png").c_str()));
    EXPECT_FALSE(SaveSurfacePng(Surface(2, 2), "/nonexistent-folder/x.png"));
    Surface s;
    EXPECT_FALSE(LoadSurfacePng("/nonexistent-folder/x.png", s));
    std::string junk = OutPath("gfx_not_a_png.png");
    FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a png", f);
    std::fclose(f);
    EXPECT_FALSE(LoadSurfacePng(junk.c_str(), s));
    CBitmap b;
    EXPECT_FALSE(b.LoadFromPng(junk.c_str()));
    EXPECT_FALSE(b.LoadBitmap(65000u));  // no such resource
}

// This needs the test binary to run headless. ClearEvents empties the queue first, so nothing left
// over from earlier tests is counted.
TEST_F(GfxScreen, HeadlessBackendQueuesInjectedEventsAndRecordsSounds) {
    ASSERT_TRUE(Backend::HeadlessRequested());
    HeadlessBackend* h = HeadlessBackend::Current();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(Backend::Get().IsHeadless());
    h->ClearEvents();
    h->InjectTap(POINT{10, 20});
    h->InjectKey(0x0D, 13);
    h->InjectText(CString(L"a中"));
    h->InjectRotate();
    InputEvent e;
    std::vector<InputEvent::Type> types;
    while (Backend::Get().PollEvent(e)) types.push_back(e.type);
    // A tap becomes down then up, and a key becomes down then up. The text gives one Char per
    // character, so "a中" gives two. The rotate gives a single event.
    std::vector<InputEvent::Type> want = {InputEvent::StylusDown, InputEvent::StylusUp, InputEvent::KeyDown,
                                          InputEvent::KeyUp,      InputEvent::Char,     InputEvent::Char,
                                          InputEvent::Rotate};
    EXPECT_EQ(types, want);

    h->ClearSounds();
    EXPECT_TRUE(PlaySound(L"Msgbox", nullptr, SND_ASYNC));
    EXPECT_TRUE(PlaySound(L"Notify", nullptr, SND_ASYNC));
    // A null sound name returns false and is not recorded, which is why exactly two sounds are
    // listed.
    EXPECT_FALSE(PlaySound(nullptr, nullptr, 0));
    ASSERT_EQ(h->SoundsPlayed().size(), 2u);
    EXPECT_EQ(h->SoundsPlayed()[0], CString(L"Msgbox"));
    EXPECT_EQ(h->SoundsPlayed()[1], CString(L"Notify"));
}

// Present counts only when the surface content has changed. A second call with nothing changed
// leaves the count alone, and a one-pixel change adds exactly one.
TEST_F(GfxScreen, PresentSkipsAnUnchangedScreen) {
    HeadlessBackend* h = HeadlessBackend::Current();
    ASSERT_NE(h, nullptr);
    Surface& s = Screen::Instance().GetSurface();
    h->Present(s);
    int n = h->PresentCount();
    h->Present(s);
    EXPECT_EQ(h->PresentCount(), n);
    CDC dc;
    dc.BindScreen(POINT{0, 0}, s.Bounds());
    dc.SetPixel(1, 1, RGB(1, 2, 3));
    h->Present(s);
    EXPECT_EQ(h->PresentCount(), n + 1);
}

TEST_F(GfxScreen, SoundFilesAreShippedForTheNamedSounds) {
    // FindResourceFile returns an empty string when no file is found, so each named sound played
    // above must have a wav file.
    EXPECT_FALSE(FindResourceFile(CString(L"sounds/Msgbox.wav")).IsEmpty());
    EXPECT_FALSE(FindResourceFile(CString(L"sounds/Notify.wav")).IsEmpty());
}

}  // namespace

namespace {

// The turn key as the user presses it: the backend's event reaches the
// window layer, which turns the screen and resizes its top-level windows.
class SizeProbe : public CWnd {
public:
    std::vector<CSize> sizes;
    // Every resize is appended in order, so back() is the latest size.
    void OnSize(UINT, int cx, int cy) override { sizes.emplace_back(cx, cy); }
};

// The event travels from the backend queue through wm::PollInput, which turns the screen, and Pump
// then delivers the resizes. The maximized popup takes the whole screen in each orientation.
TEST_F(GfxScreen, TheTurnEventFromTheBackendTurnsTheScreenAndResizesWindows) {
    TestDriver::Reset();
    SizeProbe top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, 0, 240, 320, nullptr, 0));
    TestDriver::Pump();
    // The sizes from creation are discarded, so only resizes caused by turning are checked.
    top.sizes.clear();
    HeadlessBackend* h = HeadlessBackend::Current();
    ASSERT_NE(h, nullptr);
    h->ClearEvents();
    h->InjectRotate();
    wm::PollInput();
    TestDriver::Pump();
    EXPECT_TRUE(Screen::Instance().IsLandscape());
    ASSERT_FALSE(top.sizes.empty());
    EXPECT_EQ(top.sizes.back(), CSize(320, 240));
    h->InjectRotate();
    wm::PollInput();
    TestDriver::Pump();
    EXPECT_FALSE(Screen::Instance().IsLandscape());
    EXPECT_EQ(top.sizes.back(), CSize(240, 320));
    TestDriver::Reset();
}

}  // namespace
