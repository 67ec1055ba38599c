/*
 * Builds the single screen framebuffer from the device facts and remakes it when the screen is
 * reset or turned.
 */
#include "platform/ui/Screen.h"

#include "platform/SystemInfo.h"

namespace {
// The window background the desktop shows before anything paints.
constexpr std::uint32_t kBlank = 0xFFFFFF;
}  // namespace

// Made on first use and never destroyed, so the surface stays usable during static destruction.
Screen& Screen::Instance() {
    static auto* s = new Screen();
    return *s;
}

Screen::Screen() { Reset(); }

int Screen::Dpi() const {
    int d = GetDeviceScreen().dpi;
    return d > 0 ? d : 96;
}

void Screen::Reset() {
    DeviceScreen d = GetDeviceScreen();
    // A device that reports no size gets a 240 by 320 framebuffer.
    int w = d.width > 0 ? d.width : 240;
    int h = d.height > 0 ? d.height : 320;
    m_surface.Resize(w, h, kBlank);
}

void Screen::Rotate() {
    int w = m_surface.Height(), h = m_surface.Width();
    m_surface.Resize(w, h, kBlank);
    // The device facts change before the hook runs, so the hook already sees the new size.
    SetDeviceScreenSize(w, h);
    if (m_hook) m_hook(w, h);
}

bool SaveScreenPng(const char* path) { return Screen::Instance().SavePng(path); }
