// A font at one size, resolved through fontconfig and drawn with FreeType,
// with its glyph cache. Instances are made once per distinct LOGFONT and
// kept for the life of the program (a program uses a handful).
//
// Screens are designed at 96 dots per inch: at another density a glyph
// advances by its 96-dpi advance scaled (so 192-dpi text is exactly twice
// as wide as at 96 dpi, and a value that fits its box at 96 dpi fits the
// scaled box too), while its shape is drawn at the full size.
//
// Face mapping: Arial -> Liberation Sans, Courier/Courier New -> Liberation
// Mono, Times New Roman -> Liberation Serif, Tahoma/System/MS Sans Serif ->
// DejaVu Sans. A face the system does not have falls back by its pitch and
// family (fixed/modern -> mono, roman ->
// serif, else sans). Any character the face lacks is drawn from WenQuanYi
// Micro Hei (CJK), then DejaVu Sans; when no file can be opened at all the
// font draws nothing and measures a plain box width, never crashing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/Gdi.h"

struct Glyph {
    std::int16_t left = 0;     // pen x to the bitmap's left edge
    std::int16_t top = 0;      // baseline to the bitmap's top row (up is positive)
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t advance = 0;  // whole pixels: text is measured in whole pixels
    std::uint32_t offset = 0;  // into the instance's coverage arena
};

class FontInstance {
public:
    // The shared instance for a logical font (never null).
    static FontInstance* Get(const LOGFONT& lf);
    // The font a DC starts with: Tahoma at 9 points for the screen's dpi.
    static FontInstance* Default();
    static LOGFONT DefaultLogFont();

    ~FontInstance();

    const LOGFONT& Log() const { return m_lf; }
    int Height() const { return m_ascent + m_descent; }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int InternalLeading() const { return m_internalLeading; }
    int AveCharWidth() const { return m_aveCharWidth; }
    int MaxCharWidth() const { return m_maxCharWidth; }
    int Weight() const { return m_weight; }
    bool Valid() const { return m_valid; }
    // The file the primary face came from (empty when none could be opened).
    const std::string& FilePath() const { return m_path; }
    void FillTextMetrics(TEXTMETRIC* tm) const;

    // The cached glyph of a character, rendering it on first use.
    const Glyph& GetGlyph(std::uint32_t ch);
    const std::uint8_t* Coverage(const Glyph& g) const { return m_arena.data() + g.offset; }
    int Advance(std::uint32_t ch) { return GetGlyph(ch).advance; }
    int TextWidth(const wchar_t* text, int count);
    // Glyphs rendered so far (misses), for tests and the benchmark.
    std::size_t RenderCount() const { return m_renders; }

private:
    explicit FontInstance(const LOGFONT& lf);
    struct Impl;
    Glyph Render(std::uint32_t ch);

    LOGFONT m_lf{};
    bool m_valid = false;
    std::string m_path;
    int m_ascent = 0, m_descent = 0, m_internalLeading = 0, m_aveCharWidth = 0, m_maxCharWidth = 0;
    int m_weight = FW_NORMAL;
    // The screen density the instance was made for: advances keep the
    // proportions of the 96-dpi design (Render).
    int m_dpi = 96;
    std::unique_ptr<Impl> m_impl;
    Glyph m_ascii[128];
    bool m_asciiDone[128] = {};
    std::unordered_map<std::uint32_t, Glyph> m_other;
    std::vector<std::uint8_t> m_arena;
    std::size_t m_renders = 0;
};
