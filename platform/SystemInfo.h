// Facts about the device: its screen, memory and system kind.
//
// The screen is 240 x 320 at 96 dots per inch unless KVPDA_SCREEN ("320x240")
// and KVPDA_DPI (96 or 192) say otherwise; the window layer reports a turn
// of the screen through SetDeviceScreenSize.
#pragma once

#include "platform/Types.h"

struct DeviceScreen {
    int width;
    int height;
    int dpi;
    bool landscape() const { return width > height; }
};

// The current screen (read from the environment on first use).
DeviceScreen GetDeviceScreen();
void SetDeviceScreenSize(int width, int height);
void SetDeviceScreenDpi(int dpi);
// Forgets the settings so the next call reads the environment again (tests).
void ResetDeviceScreen();

// Total physical memory in bytes.
ULONGLONG GetTotalPhysicalMemory();

// The fixed system kind and version this build reports (kind "LX",
// version 5.0).
struct DeviceSystemVersion {
    const char* kind;
    DWORD major;
    DWORD minor;
};
DeviceSystemVersion GetDeviceSystemVersion();
// The system's default language id (0x0409 English (US), 0x0404 Chinese
// (Taiwan), 0x0804 Chinese (PRC), 0x0C04 Chinese (Hong Kong)); from
// KVPDA_LANGID (hex or decimal) when set, else from LANG, else 0x0409.
WORD GetSystemDefaultLangID();
