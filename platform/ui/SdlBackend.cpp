/*
 * Drives a real window through SDL2: it scales the program's screen surface up by an integer zoom,
 * turns mouse and keyboard events into the program's input events, and plays named WAV sounds.
 * Present uploads the surface only when its generation counter has changed, and an expose event
 * makes the next call upload again. PollEvent first drains m_pending, where a multi-character text
 * input leaves its extra characters, then translates SDL events until one maps. Sounds load on
 * first use, are converted to 16-bit mono at 22050 Hz and are cached by name. Backend::Get picks
 * this backend once per run and falls back to a headless one.
 */
#include "platform/ui/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Screen.h"

namespace {

// Letters and digits map to their uppercase ASCII codes and F1..F12 to 0x70..0x7B, so SDLK_a gives
// 0x41. Keys not listed give 0, which Translate drops.
UINT VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(0x70 + (k - SDLK_F1));
    switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
    }
}

// Only keys with a control-character meaning yield a character here. Printable characters arrive
// through SDL_TEXTINPUT instead, so they are not produced twice.
wchar_t KeyChar(UINT vk) {
    switch (vk) {
    case 0x08: return 8;
    case 0x09: return 9;
    case 0x0D: return 13;
    case 0x1B: return 27;
    default: return 0;
    }
}

// F2 is 0x70 + 1 in VirtualKey's F-key mapping.
constexpr UINT kRotateKey = 0x71;  // F2

}  // namespace

// Resources are released in reverse order of creation. SDL_Quit runs even when Create failed part
// way.
SdlBackend::~SdlBackend() {
    if (m_audio) SDL_CloseAudioDevice(m_audio);
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_Quit();
}

bool SdlBackend::Create(int width, int height) {
    // The zoom is clamped to 1..8; a value that is not a number makes atoi return 0, which becomes
    // 1.
    if (const char* z = std::getenv("KVPDA_ZOOM")) m_zoom = std::clamp(std::atoi(z), 1, 8);
    // On a false return Backend::Get deletes this object, and the destructor frees whatever was
    // made.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "kvpda: no window (%s); running headless\n", SDL_GetError());
        return false;
    }
    m_window = SDL_CreateWindow("KVPDA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * m_zoom,
                                height * m_zoom, SDL_WINDOW_SHOWN);
    if (!m_window) return false;
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    // If the default renderer cannot be made, a software renderer is tried.
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) return false;
    // Text input must be on for SDL_TEXTINPUT events, which carry typed characters.
    SDL_StartTextInput();
    return true;
}

void SdlBackend::Present(const Surface& screen) {
    if (!m_renderer || screen.IsEmpty()) return;
    // An unchanged generation with an existing texture means the window already shows this frame.
    if (screen.Generation() == m_lastGeneration && m_texture) return;
    m_lastGeneration = screen.Generation();
    // A size change recreates the texture and resizes the window to size times zoom; a 240x320
    // surface at zoom 2 gives 480x640.
    if (!m_texture || m_texW != screen.Width() || m_texH != screen.Height()) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      screen.Width(), screen.Height());
        m_texW = screen.Width();
        m_texH = screen.Height();
        SDL_SetWindowSize(m_window, m_texW * m_zoom, m_texH * m_zoom);
        if (!m_texture) return;
    }
    // The pitch is width*4 bytes, one 32-bit word per pixel. The copy with null rectangles
    // stretches the texture over the whole window, which applies the zoom.
    SDL_UpdateTexture(m_texture, nullptr, screen.Data(), screen.Width() * 4);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}

bool SdlBackend::Translate(const SDL_Event& e, InputEvent& ev) {
    // Cleared first so that fields the event type does not use are zero.
    ev = InputEvent{};
    switch (e.type) {
    case SDL_QUIT: ev.type = InputEvent::Quit; return true;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        m_stylusDown = true;
        ev.type = InputEvent::StylusDown;
        // Window coordinates are divided by the zoom to give screen pixels: at zoom 2, (101, 50)
        // becomes (50, 25).
        ev.pt = POINT{e.button.x / m_zoom, e.button.y / m_zoom};
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        m_stylusDown = false;
        ev.type = InputEvent::StylusUp;
        ev.pt = POINT{e.button.x / m_zoom, e.button.y / m_zoom};
        return true;
    case SDL_MOUSEMOTION:
        if (!m_stylusDown) return false;  // a stylus has no hover
        ev.type = InputEvent::StylusMove;
        ev.pt = POINT{e.motion.x / m_zoom, e.motion.y / m_zoom};
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        UINT vk = VirtualKey(e.key.keysym.sym);
        if (!vk) return false;
        if (vk == kRotateKey) {
            // Rotation fires once per press; key up and auto-repeat are ignored.
            if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
            ev.type = InputEvent::Rotate;
            return true;
        }
        ev.type = e.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
        ev.vk = vk;
        if (e.type == SDL_KEYDOWN) ev.ch = KeyChar(vk);
        return true;
    }
    case SDL_TEXTINPUT: {
        // One text event may hold several characters. The first is returned now, and the rest are
        // queued in order in m_pending for PollEvent.
        std::wstring w = Utf8ToWideLossy(e.text.text, std::strlen(e.text.text));
        if (w.empty()) return false;
        for (std::size_t i = 1; i < w.size(); ++i) {
            InputEvent c;
            c.type = InputEvent::Char;
            c.ch = w[i];
            m_pending.push_back(c);
        }
        ev.type = InputEvent::Char;
        ev.ch = w[0];
        return true;
    }
    case SDL_WINDOWEVENT:
        // This resets the generation to its starting value, so the next Present draws again after
        // the window was uncovered.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) m_lastGeneration = ~0ull;
        return false;
    default: return false;
    }
}

bool SdlBackend::PollEvent(InputEvent& ev) {
    // Queued characters are returned before any new SDL event, so typed text stays in order.
    if (!m_pending.empty()) {
        ev = m_pending.front();
        m_pending.erase(m_pending.begin());
        return true;
    }
    SDL_Event e;
    // Events that translate to nothing are dropped, and polling goes on.
    while (SDL_PollEvent(&e))
        if (Translate(e, ev)) return true;
    return false;
}

bool SdlBackend::WaitEvent(InputEvent& ev, int timeoutMs) {
    if (PollEvent(ev)) return true;
    SDL_Event e;
    // A timeout of 0 or less only polls. If the awaited event maps to nothing, one more poll picks
    // up anything that arrived with it.
    if (timeoutMs > 0 && SDL_WaitEventTimeout(&e, timeoutMs)) {
        if (Translate(e, ev)) return true;
        return PollEvent(ev);
    }
    return false;
}

bool SdlBackend::OpenAudio() {
    // Audio is tried only once; a failure is remembered and not retried on later sounds.
    if (m_audioTried) return m_audio != 0;
    m_audioTried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    // With allowed changes 0, SDL converts internally if the device differs, so the queue always
    // takes 16-bit mono at 22050 Hz.
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    m_audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Unpausing starts playback, so queued data plays as soon as it is added.
    if (m_audio) SDL_PauseAudioDevice(m_audio, 0);
    return m_audio != 0;
}

void SdlBackend::PlaySound(const CString& name) {
    if (!OpenAudio()) return;
    std::string key = WideToUtf8(name.str());
    auto it = m_sounds.find(key);
    if (it == m_sounds.end()) {
        std::vector<std::uint8_t> pcm;
        // Only plain names: a sound name never reaches outside res/sounds.
        bool plain = !key.empty() && key.find('/') == std::string::npos && key.find('\\') == std::string::npos &&
                     key.find("..") == std::string::npos;
        // A name that is not plain gets an empty path, which skips loading.
        CString path = plain ? FindResourceFile(CString(_T("sounds/")) + name + _T(".wav")) : CString();
        SDL_AudioSpec spec{};
        Uint8* buf = nullptr;
        Uint32 len = 0;
        if (!path.IsEmpty() && SDL_LoadWAV(WideToUtf8(path.str()).c_str(), &spec, &buf, &len)) {
            SDL_AudioCVT cvt;
            // The target format matches the spec requested in OpenAudio.
            if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, 22050) >= 0) {
                // Conversion runs in place and may grow the data, so the buffer holds len times
                // len_mult bytes. When needed is 0 the file is already in the target format, and
                // the copied bytes are kept as they are.
                std::vector<std::uint8_t> work(static_cast<std::size_t>(len) * std::max(1, cvt.len_mult));
                std::memcpy(work.data(), buf, len);
                cvt.buf = work.data();
                cvt.len = static_cast<int>(len);
                if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
                    work.resize(cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : len);
                    pcm = std::move(work);
                }
            }
            SDL_FreeWAV(buf);
        }
        // A failed load still caches an empty vector. The file is not searched for again, and the
        // sound plays nothing.
        it = m_sounds.emplace(key, std::move(pcm)).first;
    }
    // SDL_QueueAudio appends, so sounds started close together play one after another rather than
    // mixed.
    if (!it->second.empty()) SDL_QueueAudio(m_audio, it->second.data(), static_cast<Uint32>(it->second.size()));
}

bool SdlBackend::ReadWindow(Surface& out) {
    if (!m_renderer) return false;
    int w = 0, h = 0;
    // This reads the rendered window at its zoomed output size, not the surface size.
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    Surface s(w, h);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s.Data(), w * 4) != 0) return false;
    // Only the RGB bits are kept, which matches the form LoadSurfacePng produces, so the two can
    // be compared.
    for (int i = 0; i < w * h; ++i) s.Data()[i] &= 0x00FFFFFF;
    out = std::move(s);
    return true;
}

// This only looks in the cache and never loads; a name that failed to load reports false.
bool SdlBackend::SoundLoaded(const CString& name) const {
    auto it = m_sounds.find(WideToUtf8(name.str()));
    return it != m_sounds.end() && !it->second.empty();
}

// --- the run's backend ------------------------------------------------------------

bool Backend::HeadlessRequested() {
    // Any non-empty value other than "0" asks for headless mode.
    const char* h = std::getenv("KVPDA_HEADLESS");
    return h && *h && std::strcmp(h, "0") != 0;
}

Backend& Backend::Get() {
    // The function-local static is set up once; the chosen backend is never deleted and lives for
    // the rest of the run.
    static Backend* backend = []() -> Backend* {
        if (!HeadlessRequested()) {
            Screen& s = Screen::Instance();
            auto* sdl = new SdlBackend();
            if (sdl->Create(s.Width(), s.Height())) return sdl;
            delete sdl;
        }
        return new HeadlessBackend();
    }();
    return *backend;
}

// The last two arguments are ignored. A null or empty name returns FALSE; any other name returns
// TRUE whether or not the sound exists.
BOOL PlaySound(LPCTSTR name, void*, DWORD) {
    if (!name || !*name) return FALSE;
    Backend::Get().PlaySound(CString(name));
    return TRUE;
}
