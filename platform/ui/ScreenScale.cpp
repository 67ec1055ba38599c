/*
 * Provides dpi scaling: rounded integer scaling plus screen capabilities read from the device
 * facts, with each axis's dots per inch cached in an atomic until reset.
 */
#include "platform/ui/ScreenScale.h"

#include "platform/SystemInfo.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<int> g_dpiX{0};
std::atomic<int> g_dpiY{0};

// A zero slot means not yet queried; a failed query stores 96, so the slot stays nonzero until
// ResetScreenDpiCache.
int Cached(std::atomic<int>& slot, int index) {
    int v = slot.load();
    if (v != 0) return v;
    v = GetScreenCaps(index);
    if (v <= 0) v = 96;
    slot.store(v);
    return v;
}
}  // namespace

int MulDivRound(int a, int b, int c) {
    if (c == 0) return 0;
    // The product stays in 32 bits as the original's did; computed unsigned
    // so that a wrap is defined rather than undefined behaviour.
    std::uint32_t m = a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
    // Rounds by adding half the divisor to the magnitude before dividing: 2 * 120 / 96 is 2.5, and
    // (240 + 48) / 96 gives 3, while a = -2 gives -3.
    std::int32_t prod = static_cast<std::int32_t>(m * static_cast<std::uint32_t>(b) + static_cast<std::uint32_t>(c >> 1));
    int q = prod / c;
    return a < 0 ? -q : q;
}

int GetScreenCaps(int index) {
    DeviceScreen s = GetDeviceScreen();
    // Without a positive dpi every index, width and height included, reports -1.
    if (s.dpi <= 0) return -1;
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY: return s.dpi;
        case 8: return s.width;    // HORZRES
        case 10: return s.height;  // VERTRES
        default: return -1;
    }
}

int GetScreenDpiX() { return Cached(g_dpiX, LOGPIXELSX); }
int GetScreenDpiY() { return Cached(g_dpiY, LOGPIXELSY); }

void ResetScreenDpiCache() {
    g_dpiX.store(0);
    g_dpiY.store(0);
}
