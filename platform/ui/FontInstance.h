// A font at one size, resolved through fontconfig and drawn with FreeType,
// with its glyph cache. Instances are shared per distinct LOGFONT in a
// bounded cache: a program uses a handful, but a page file may ask for
// thousands, so the least recently used fonts are let go past a count and
// past a budget of glyph memory (kMaxFonts, kGlyphBudget), and a font whose
// own glyphs outgrow its share starts its glyph cache again. A font let go
// and asked for again is made afresh and draws the same.
//
// Screens are designed at 96 dots per inch: at another density a glyph
// advances by its 96-dpi advance scaled (so 192-dpi text is exactly twice
// as wide as at 96 dpi, and a value that fits its box at 96 dpi fits the
// scaled box too), while its shape is drawn at the full size.
//
// Face mapping, to the installed face whose advances come nearest: Arial,
// Tahoma, System and MS Sans Serif -> Liberation Sans, Courier/Courier New
// -> Liberation Mono, Times New Roman and the Ming/Song faces -> Liberation
// Serif. A face the system does not have falls back by its pitch and family
// (fixed/modern -> mono, roman -> serif, else Liberation Sans). Any
// character the face lacks is drawn from WenQuanYi Micro Hei (CJK), then
// DejaVu Sans; when no file can be opened at all the font draws nothing and
// measures a plain box width, never crashing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CString.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Recycling.h"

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
    // Bounds of the cache: fonts held, glyph bytes held by them together,
    // and glyph bytes or glyphs one font may hold before it starts again.
    static constexpr std::size_t kMaxFonts = 64;
    static constexpr std::size_t kGlyphBudget = 8u << 20;
    static constexpr std::size_t kFontGlyphBytes = 4u << 20;
    static constexpr std::size_t kFontGlyphs = 4096;

    // The shared instance for a logical font (never null). The cache keeps
    // it while it is among the recently used; a holder of the shared
    // pointer keeps it alive past that.
    static std::shared_ptr<FontInstance> Get(const LOGFONT& lf);
    // The font a DC starts with: Tahoma at 9 points for the screen's dpi
    // (held for the life of the program).
    static FontInstance* Default();
    static LOGFONT DefaultLogFont();
    // What the cache holds now: fonts and their glyph bytes (for tests).
    static std::size_t CachedFonts();
    static std::size_t GlyphBytes();
    // Marks the instance as just used, so the cache lets it go last.
    void Touch();
    std::uint64_t LastUse() const { return m_lastUse; }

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
    // A glyph's coverage, rows top down (null for a large glyph).
    const std::uint8_t* Coverage(const Glyph& g) const;
    // Glyphs of more pixels than this are neither rendered whole nor kept:
    // a font that large is made for few glyphs on a screen, and only the
    // part inside the clip is drawn (DrawLarge).
    static constexpr int kLargeGlyphPixels = 128 * 128;
    static bool IsLarge(const Glyph& g);
    // Draws a large glyph of `ch` (just handed out by GetGlyph) with its pen
    // at (penX, baseline), only inside `clip`: runs of one coverage go to
    // the sink, device row and column first, rows top down. No bitmap is made.
    using SpanSink = void (*)(void* user, int row, int x, int len, unsigned coverage);
    void DrawLarge(std::uint32_t ch, const Glyph& g, int penX, int baseline, const RECT& clip, SpanSink sink,
                   void* user);
    // A character's advance and the columns its ink may reach (from the
    // pen, a pixel to spare each side), without drawing its glyph.
    struct Extent {
        std::int16_t advance = -1;
        std::int16_t inkLeft = 0, inkRight = 0;
    };
    const Extent& Measure(std::uint32_t ch);
    int Advance(std::uint32_t ch) { return Measure(ch).advance; }
    int TextWidth(const wchar_t* text, int count);
    // Glyphs rendered so far (misses), for tests and the benchmark.
    std::size_t RenderCount() const { return m_renders; }
    // Bytes this instance's glyphs take now.
    std::size_t Bytes() const { return m_bytes; }

private:
    explicit FontInstance(const LOGFONT& lf);
    // Makes the instance the font `lf` (a new one, or one let go before).
    void Init(const LOGFONT& lf);
    // What the cache's shared pointers call in place of delete.
    static void Release(FontInstance* font);
    // Arenas up to this many bytes stay with a font kept for reuse.
    static constexpr std::size_t kKeptArena = 64u << 10;
    struct Impl;
    Glyph Render(std::uint32_t ch);
    struct FT_GlyphSlotRec_* Load(std::uint32_t ch, Extent& extent, bool forDrawing);
    // Before a glyph is rendered: keeps this font's glyphs and the cache's
    // within their bounds. Glyphs handed out before stay valid only up to
    // this point: a caller uses a glyph before asking for the next.
    void MakeRoom();
    void ClearGlyphs(bool keepSmall);
    void MeasureAgain(std::uint32_t ch, Extent& e);
    static std::uint64_t Mix(std::uint64_t h, std::uint64_t v);
    std::uint64_t GlyphKey(std::uint32_t ch);
    void Account();

    LOGFONT m_lf{};
    std::uint64_t m_id = 0;  // the hash of what all its glyphs depend on beside their faces (Init)
    bool m_valid = false;
    std::string m_path;
    int m_ascent = 0, m_descent = 0, m_internalLeading = 0, m_aveCharWidth = 0, m_maxCharWidth = 0;
    int m_weight = FW_NORMAL;
    // The screen density the instance was made for: advances keep the
    // proportions of the 96-dpi design (Render).
    int m_dpi = 96;
    std::unique_ptr<Impl> m_impl;
    Glyph m_large;  // the last large glyph handed out (DrawLarge draws it)
    Glyph m_ascii[128];
    bool m_asciiDone[128] = {};
    std::unordered_map<std::uint32_t, Glyph> m_other;
    // Advances measured without a glyph drawn (text widths, text off the clip).
    Extent m_asciiExtent[128];
    std::unordered_map<std::uint32_t, Extent, std::hash<std::uint32_t>, std::equal_to<std::uint32_t>,
                       RecyclingAllocator<std::pair<const std::uint32_t, Extent>>>
        m_advances;
    int m_shear = 0;  // columns a synthetic slant adds either side
    std::vector<std::uint8_t> m_arena;
    std::size_t m_renders = 0;
    std::size_t m_bytes = 0;        // counted in the cache's glyph total
    std::uint64_t m_lastUse = 0;    // the cache's clock at the last use
};
