/*
 * Implements the windowless backend. Present counts a frame only when the surface's generation
 * differs from the last one counted. PollEvent hands out queued events first in, first out. The
 * Inject helpers build InputEvents and append them to that queue for tests. Taps and keys each
 * queue a down event then an up event, and text becomes one Char event per character.
 */
#include "platform/ui/HeadlessBackend.h"

// dynamic_cast yields null when the active backend is of another type.
HeadlessBackend* HeadlessBackend::Current() { return dynamic_cast<HeadlessBackend*>(&Backend::Get()); }

void HeadlessBackend::Present(const Surface& screen) {
    // Repeated presents of an unchanged surface are not counted, so PresentCount reflects new
    // frames only.
    if (screen.Generation() == m_lastGeneration) return;
    m_lastGeneration = screen.Generation();
    ++m_presents;
}

bool HeadlessBackend::PollEvent(InputEvent& ev) {
    if (m_events.empty()) return false;
    ev = m_events.front();
    m_events.pop_front();
    return true;
}

namespace {
InputEvent Make(InputEvent::Type t, POINT pt = POINT{0, 0}, UINT vk = 0, wchar_t ch = 0) {
    InputEvent e;
    e.type = t;
    e.pt = pt;
    e.vk = vk;
    e.ch = ch;
    return e;
}
}  // namespace

void HeadlessBackend::InjectStylusDown(POINT pt) { Inject(Make(InputEvent::StylusDown, pt)); }
void HeadlessBackend::InjectStylusMove(POINT pt) { Inject(Make(InputEvent::StylusMove, pt)); }
void HeadlessBackend::InjectStylusUp(POINT pt) { Inject(Make(InputEvent::StylusUp, pt)); }
void HeadlessBackend::InjectTap(POINT pt) {
    InjectStylusDown(pt);
    InjectStylusUp(pt);
}
void HeadlessBackend::InjectKey(UINT vk, wchar_t ch) {
    Inject(Make(InputEvent::KeyDown, POINT{0, 0}, vk, ch));
    Inject(Make(InputEvent::KeyUp, POINT{0, 0}, vk, 0));
}
void HeadlessBackend::InjectText(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) Inject(Make(InputEvent::Char, POINT{0, 0}, 0, text[i]));
}
void HeadlessBackend::InjectRotate() { Inject(Make(InputEvent::Rotate)); }
void HeadlessBackend::InjectQuit() { Inject(Make(InputEvent::Quit)); }
