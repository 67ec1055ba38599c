// The backend with a window: SDL2 shows the screen at an integer zoom
// (KVPDA_ZOOM, 2 by default), the mouse is the stylus, the keyboard the
// keys, F2 turns the screen, and named sounds play through SDL audio.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ui/Backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

class SdlBackend : public Backend {
public:
    SdlBackend() = default;
    ~SdlBackend() override;
    // Opens the window; false (and nothing left open) when no display is there.
    bool Create(int width, int height);

    const char* Name() const override { return "sdl2"; }
    bool IsHeadless() const override { return false; }
    void Present(const Surface& screen) override;
    bool PollEvent(InputEvent& ev) override;
    bool WaitEvent(InputEvent& ev, int timeoutMs) override;
    void PlaySound(const CString& name) override;

    int Zoom() const { return m_zoom; }
    // What the window shows now, at the window's size (tests); false on failure.
    bool ReadWindow(Surface& out);
    // Whether the sound was found and queued on an audio device.
    bool SoundLoaded(const CString& name) const;

private:
    bool Translate(const SDL_Event& e, InputEvent& ev);
    bool OpenAudio();

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_texW = 0, m_texH = 0;
    int m_zoom = 2;
    bool m_stylusDown = false;
    std::uint64_t m_lastGeneration = ~0ull;
    std::vector<InputEvent> m_pending;  // extra events from one SDL event (text input)
    unsigned m_audio = 0;
    bool m_audioTried = false;
    std::map<std::string, std::vector<std::uint8_t>> m_sounds;  // converted to the audio device's format
};
