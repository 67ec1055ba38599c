// The device screen: one 32-bit framebuffer the windows draw into, sized
// from the device facts (KVPDA_SCREEN, KVPDA_DPI; 240 x 320 at 96 dpi by
// default), turned between portrait and landscape by Rotate().
//
// The window layer hooks the turn (SetRotateHook) to resize its desktop and
// send WM_SIZE and WM_SETTINGCHANGE; the backend shows the framebuffer.
#pragma once

#include <functional>

#include "platform/ui/Surface.h"

class Screen {
public:
    static Screen& Instance();

    Surface& GetSurface() { return m_surface; }
    int Width() const { return m_surface.Width(); }
    int Height() const { return m_surface.Height(); }
    int Dpi() const;
    bool IsLandscape() const { return Width() > Height(); }

    // Swaps width and height, clears the framebuffer, tells the device facts
    // and then the hook. The same call serves the F2 key and tests.
    void Rotate();
    // Re-reads the size and dpi from the device facts (tests that change
    // KVPDA_SCREEN or KVPDA_DPI call ResetDeviceScreen and then this).
    void Reset();
    void SetRotateHook(std::function<void(int width, int height)> hook) { m_hook = std::move(hook); }

    // Writes the framebuffer as PNG; false on failure.
    bool SavePng(const char* path) const { return SaveSurfacePng(m_surface, path); }

private:
    Screen();
    Surface m_surface;
    std::function<void(int, int)> m_hook;
};

// The screen as a PNG file (KVPDA_SCREENSHOT, tests).
bool SaveScreenPng(const char* path);
