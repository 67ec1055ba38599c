/*
 * Holds the device screen description behind one mutex and reads it from the environment on the
 * first call after start or after ResetDeviceScreen. It also answers the memory, system kind and
 * language queries. Every screen setter applies the environment first, so a size or dpi it sets is
 * not overwritten by a later first read. The language id comes from KVPDA_LANGID, then from the
 * locale variables.
 */
#include "platform/SystemInfo.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {
// Shared screen record; loaded tells whether the environment has been applied since the last
// reset.
struct ScreenState {
    std::mutex mutex;
    bool loaded = false;
    DeviceScreen screen{240, 320, 96};
};

ScreenState& Screen() {
    static ScreenState& s = *new ScreenState;  // never destroyed: usable at exit
    return s;
}

// Runs with s.mutex held, and starts again from the defaults, so a reset also drops sizes and dpi
// set earlier.
void LoadLocked(ScreenState& s) {
    if (s.loaded) return;
    s.loaded = true;
    s.screen = DeviceScreen{240, 320, 96};
    if (const char* v = std::getenv("KVPDA_SCREEN")) {
        int w = 0, h = 0;
        char x = 0;
        std::string text(v);
        // Accepts an upper-case separator too, so "320X240" reads as 320 by 240.
        for (char& c : text)
            if (c == 'X') c = 'x';
        // All three fields must parse and the separator must be x; either side outside 16..8192
        // keeps the default size, e.g. "8x600" leaves 240 by 320.
        if (std::sscanf(text.c_str(), "%d%c%d", &w, &x, &h) == 3 && x == 'x' && w >= 16 && h >= 16 && w <= 8192 &&
            h <= 8192) {
            s.screen.width = w;
            s.screen.height = h;
        }
    }
    if (const char* v = std::getenv("KVPDA_DPI")) {
        // A non-numeric value gives 0 and, like anything outside 48..480, leaves 96.
        int d = std::atoi(v);
        if (d >= 48 && d <= 480) s.screen.dpi = d;
    }
}
}  // namespace

DeviceScreen GetDeviceScreen() {
    ScreenState& s = Screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    LoadLocked(s);
    return s.screen;
}

void SetDeviceScreenSize(int width, int height) {
    ScreenState& s = Screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    LoadLocked(s);
    // Zero or negative sizes are ignored, but the environment has still been applied first.
    if (width > 0 && height > 0) {
        s.screen.width = width;
        s.screen.height = height;
    }
}

void SetDeviceScreenDpi(int dpi) {
    ScreenState& s = Screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    LoadLocked(s);
    if (dpi > 0) s.screen.dpi = dpi;
}

void ResetDeviceScreen() {
    ScreenState& s = Screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only clears the flag; the values stay until the next call reloads the defaults and the
    // environment.
    s.loaded = false;
}

ULONGLONG GetTotalPhysicalMemory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long size = ::sysconf(_SC_PAGE_SIZE);
    // When sysconf cannot tell, 64,000,000 bytes is reported instead.
    if (pages <= 0 || size <= 0) return 64ULL * 1000 * 1000;
    return static_cast<ULONGLONG>(pages) * static_cast<ULONGLONG>(size);
}

DeviceSystemVersion GetDeviceSystemVersion() { return DeviceSystemVersion{"LX", 5, 0}; }

WORD GetSystemDefaultLangID() {
    if (const char* v = std::getenv("KVPDA_LANGID")) {
        // Base 0: "0x404" reads as hex, "1028" as decimal and a leading 0 as octal; values outside
        // 1..0xFFFF fall through to the locale.
        long id = std::strtol(v, nullptr, 0);
        if (id > 0 && id <= 0xFFFF) return static_cast<WORD>(id);
    }
    const char* lang = std::getenv("LC_ALL");
    // An unset or empty LC_ALL defers to LANG.
    if (!lang || !*lang) lang = std::getenv("LANG");
    if (lang) {
        if (std::strncmp(lang, "zh_TW", 5) == 0) return 0x0404;
        if (std::strncmp(lang, "zh_HK", 5) == 0) return 0x0C04;
        if (std::strncmp(lang, "zh_SG", 5) == 0) return 0x1004;
        // Checked after the three regional prefixes, so any other zh locale gives 0x0804.
        if (std::strncmp(lang, "zh", 2) == 0) return 0x0804;
    }
    return 0x0409;
}
