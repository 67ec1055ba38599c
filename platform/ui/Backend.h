// Where the screen is shown and where stylus and keys come from: an SDL2
// window, or nothing at all (headless: KVPDA_HEADLESS=1 and every test).
// The window layer polls events, turns them into messages and runs the loop.
#pragma once

#include <memory>

#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Surface.h"

struct InputEvent {
    enum Type {
        None,
        StylusDown,  // pt in screen pixels
        StylusMove,
        StylusUp,
        KeyDown,     // vk; ch is the character the key types (Enter 13, Backspace 8, Escape 27), else 0
        KeyUp,
        Char,        // ch: typed text, one character per event
        Rotate,      // the user asked to turn the screen
        Quit,        // the window was closed
    };
    Type type = None;
    POINT pt{0, 0};
    UINT vk = 0;
    wchar_t ch = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The backend of this run: headless when KVPDA_HEADLESS is set (not "0")
    // or when no window can be opened, else SDL2.
    static Backend& Get();
    static bool HeadlessRequested();

    virtual const char* Name() const = 0;
    virtual bool IsHeadless() const = 0;
    // Shows the screen (a no-op when nothing changed since the last call).
    virtual void Present(const Surface& screen) = 0;
    // The next waiting event, if any.
    virtual bool PollEvent(InputEvent& ev) = 0;
    // Waits for an event up to timeoutMs of real time (headless: does not wait).
    virtual bool WaitEvent(InputEvent& ev, int timeoutMs) { return PollEvent(ev); }
    // Plays a named sound (res/sounds/<name>.wav) without blocking; sounds
    // asked for while one plays follow it.
    virtual void PlaySound(const CString& name) = 0;
};

// The sound call of the program: named sounds ("Msgbox", "Notify").
#ifndef SND_SYNC
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_NOSTOP 0x0010
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000
#endif
BOOL PlaySound(LPCTSTR name, void* module, DWORD flags);
