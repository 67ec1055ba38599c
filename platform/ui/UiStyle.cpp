/*
 * Maps system colour indices onto the ui palette and supplies the default fonts, dpi scaling and
 * small drawing helpers. Fonts are cached per dpi and weight, and Px scales 96-dpi design pixels
 * to the screen's dpi. InkRows reads glyph boxes from the selected FontInstance, and
 * LineTopKeepingInk and ShortenToFit build on it. The two fit helpers rebuild a scaled font into
 * the caller's CFont, reselect it and measure again, a few times at most.
 */
#include "platform/ui/UiStyle.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/ui/FontInstance.h"

#include "platform/ui/WindowManager.h"

COLORREF GetSysColor(int index) {
    switch (index) {
    case COLOR_ACTIVECAPTION: return ui::kCaption;
    case COLOR_CAPTIONTEXT: return ui::kCaptionText;
    case COLOR_HIGHLIGHT: return ui::kHighlight;
    case COLOR_HIGHLIGHTTEXT: return ui::kHighlightText;
    case COLOR_BTNFACE:
    case COLOR_3DLIGHT:
    case COLOR_SCROLLBAR: return ui::kFace;
    case COLOR_BTNSHADOW: return ui::kShadow;
    case COLOR_3DDKSHADOW:
    case COLOR_WINDOWFRAME: return ui::kFrame;
    case COLOR_GRAYTEXT: return ui::kGrayText;
    case COLOR_BTNHIGHLIGHT:
    case COLOR_WINDOW:
    case COLOR_MENU:
    case COLOR_STATIC:
    case COLOR_BACKGROUND: return ui::kWindow;
    // Indices not listed, such as COLOR_WINDOWTEXT, COLOR_BTNTEXT or COLOR_MENUTEXT, give kText.
    default: return ui::kText;
    }
}

HBRUSH GetSysColorBrush(int index) {
    // There is one brush per index, made on first request and kept from then on. An index outside
    // 0..31 gives nullptr.
    static HBRUSH brushes[32] = {};
    if (index < 0 || index >= 32) return nullptr;
    if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
    return brushes[index];
}

namespace ui {

namespace {
// One font per dots-per-inch, so a turn to another dpi (tests) scales text.
HFONT FontFor(int dpi, bool bold) {
    // Entries are never removed, so each dpi and weight pair makes its font once.
    static std::map<std::pair<int, bool>, HFONT> fonts;
    auto key = std::make_pair(dpi, bold);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    LOGFONT lf = FontInstance::DefaultLogFont();
    // 9 points at dpi pixels per inch, with +36 (half of 72) rounding the division. Example: at 96
    // dpi the height is -(900)/72 = -12. The negative value asks for character height.
    lf.lfHeight = -(9 * dpi + 36) / 72;  // 9 points
    if (bold) lf.lfWeight = FW_BOLD;
    HFONT f = CreateFontIndirect(&lf);
    fonts[key] = f;
    return f;
}
}  // namespace

HFONT DefaultFont() { return FontFor(wm::ScreenDpi(), false); }

HFONT BoldFont() { return FontFor(wm::ScreenDpi(), true); }

// Rounds to the nearest pixel, since +48 is half of 96. Example: 10 at 120 dpi gives (1200+48)/96
// = 13.
int Px(int v) { return (v * wm::ScreenDpi() + 48) / 96; }

void Frame(CDC& dc, const CRect& r, COLORREF c) {
    // The four strips are 1 pixel wide and drawn inside r. The corners are filled twice.
    if (r.IsRectEmpty()) return;
    int t = 1;
    dc.FillSolidRect(r.left, r.top, r.Width(), t, c);
    dc.FillSolidRect(r.left, r.bottom - t, r.Width(), t, c);
    dc.FillSolidRect(r.left, r.top, t, r.Height(), c);
    dc.FillSolidRect(r.right - t, r.top, t, r.Height(), c);
}

void NarrowToFit(CDC& dc, const wchar_t* text, int length, int width, int room, CFont& narrow) {
    // width is the caller's measure of the text in the selected font. Nothing happens when it
    // already fits.
    if (!text || length <= 0 || room <= 0 || width <= room) return;
    CFont* base = dc.GetCurrentFont();
    LOGFONT lf{};
    if (!base || !base->GetLogFont(&lf)) return;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    LONG average = std::max<LONG>(1, tm.tmAveCharWidth);
    // Advances are whole pixels, so a scaled width may come out a pixel
    // wide: a few tries, each a step narrower at least.
    for (int tries = 0; tries < 6 && width > room && average > 1; ++tries) {
        // The next width is the smaller of one less and width scaled by room/width, and never
        // below 1. The product is taken in long long. Example: average 6, width 120, room 100
        // gives min(5, 600/120) = 5.
        average = std::max<LONG>(1, std::min<LONG>(average - 1, static_cast<LONG>(static_cast<long long>(average) * room / width)));
        lf.lfWidth = average;
        // The base font is selected back before narrow is deleted, so the font being deleted is
        // never the one selected. The loop ends after six tries or at width 1, whatever the width
        // is then.
        dc.SelectObject(base);
        narrow.DeleteObject();
        narrow.CreateFontIndirect(&lf);
        dc.SelectObject(&narrow);
        width = dc.GetTextExtent(text, length).cx;
    }
}

bool InkRows(CDC& dc, const wchar_t* text, int length, int& top, int& bottom) {
    if (!text || length <= 0) return false;
    FontInstance* f = dc.CurrentFontInstance();
    // Glyph rows are counted up from the baseline.
    int above = INT_MIN, below = INT_MAX;
    for (int i = 0; i < length; ++i) {
        const Glyph& g = f->GetGlyph(static_cast<std::uint32_t>(text[i]));
        // Glyphs with no ink, such as spaces, are skipped.
        if (g.width <= 0 || g.height <= 0) continue;
        above = std::max<int>(above, g.top);
        below = std::min<int>(below, g.top - g.height);
    }
    if (above == INT_MIN) return false;
    // Converts heights above the baseline to rows below the line's top. Example: ascent 10 with a
    // glyph top of 9 and height 12 gives above 9 and below -3, so the ink rows are [1, 13).
    top = f->Ascent() - above;
    bottom = f->Ascent() - below;
    return true;
}

int LineTopKeepingInk(CDC& dc, const wchar_t* text, int length, int lineTop, int roomTop, int roomBottom) {
    int top = 0, bottom = 0;
    if (!InkRows(dc, text, length, top, bottom)) return lineTop;
    if (lineTop + bottom > roomBottom) lineTop = roomBottom - bottom;
    if (lineTop + top < roomTop) lineTop = roomTop - top;
    return lineTop;
}

void ShortenToFit(CDC& dc, const wchar_t* text, int length, int room, CFont& shorter) {
    int top = 0, bottom = 0;
    if (room <= 0 || !InkRows(dc, text, length, top, bottom) || bottom - top <= room) return;
    CFont* base = dc.GetCurrentFont();
    LOGFONT lf{};
    if (!base || !base->GetLogFont(&lf)) return;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // A negative height is the characters' own, a positive one the line's:
    // either is scaled by the room over the ink, its sign kept.
    const LONG sign = lf.lfHeight < 0 ? -1 : 1;
    // A height of 0 uses the metric's tmHeight, at least 1.
    LONG height = lf.lfHeight != 0 ? std::abs(lf.lfHeight) : std::max<LONG>(1, tm.tmHeight);
    // Ink rows are whole pixels: a few tries, each a step shorter at least.
    for (int tries = 0; tries < 6 && bottom - top > room && height > 1; ++tries) {
        // Scaled the same way as in NarrowToFit: at least one step shorter, never below 1.
        height = std::max<LONG>(1, std::min<LONG>(height - 1, static_cast<LONG>(static_cast<long long>(height) * room / (bottom - top))));
        lf.lfHeight = sign * height;
        dc.SelectObject(base);
        shorter.DeleteObject();
        shorter.CreateFontIndirect(&lf);
        dc.SelectObject(&shorter);
        // When the scaled font has no ink left, it stays selected and the function stops.
        if (!InkRows(dc, text, length, top, bottom)) return;
    }
}

void Arrow(CDC& dc, const CRect& r, int dir, COLORREF c) {
    // The triangle's size is a third of r's shorter side, at least 2. Row i is 2i+1 pixels across.
    // Example: a 12x12 r gives size 4, so four rows of width 1, 3, 5 and 7 starting at m.y-2 for
    // dir 0. Any dir other than 0, 1 or 2 points right.
    int size = std::max(2, std::min(r.Width(), r.Height()) / 3);
    CPoint m = r.CenterPoint();
    for (int i = 0; i < size; ++i) {
        int half = i;
        switch (dir) {
        case 0: dc.FillSolidRect(m.x - half, m.y - size / 2 + i, 2 * half + 1, 1, c); break;
        case 1: dc.FillSolidRect(m.x - half, m.y + size / 2 - i, 2 * half + 1, 1, c); break;
        case 2: dc.FillSolidRect(m.x - size / 2 + i, m.y - half, 1, 2 * half + 1, c); break;
        default: dc.FillSolidRect(m.x + size / 2 - i, m.y - half, 1, 2 * half + 1, c); break;
        }
    }
}

void CheckMark(CDC& dc, const CRect& r, COLORREF c) {
    int w = r.Width(), h = r.Height();
    if (w < 4 || h < 4) return;
    // Strokes are w/8 thick, at least 1. Each column is painted as a (t+1)-by-2t block centred on
    // the stroke's line.
    int t = std::max(1, w / 8);
    // two strokes: down-right from the left middle, then up-right to the top right
    int x0 = r.left + w / 5, y0 = r.top + h / 2;
    int x1 = r.left + w * 2 / 5, y1 = r.bottom - h / 4;
    int x2 = r.right - w / 5, y2 = r.top + h / 4;
    for (int x = x0; x <= x1; ++x) {
        // max(1, ...) keeps the divisor nonzero when a stroke is zero columns wide.
        int y = y0 + (y1 - y0) * (x - x0) / std::max(1, x1 - x0);
        dc.FillSolidRect(x, y - t, t + 1, 2 * t, c);
    }
    for (int x = x1; x <= x2; ++x) {
        int y = y1 + (y2 - y1) * (x - x1) / std::max(1, x2 - x1);
        dc.FillSolidRect(x, y - t, t + 1, 2 * t, c);
    }
}

}  // namespace ui
