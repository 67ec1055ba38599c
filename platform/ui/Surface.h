// A 32-bit pixel buffer: the screen's framebuffer or a memory bitmap.
// Pixels are 0x00RRGGBB words (the byte order SDL's ARGB8888 texture takes),
// rows top to bottom, no padding. COLORREF (0x00BBGGRR) converts on the way in.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Types.h"
#include "platform/ui/Geometry.h"

// Sets n pixels to v. Rows are short (a screen is a few hundred pixels
// wide) and filled constantly, so this writes 16 bytes at a time rather than
// leaving a word loop to whatever the optimiser makes of it (at -O2 it stays
// scalar).
inline void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t v) {
    using Quad = std::uint32_t __attribute__((vector_size(16)));
    const Quad q = {v, v, v, v};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(p + i, &q, sizeof q);
        std::memcpy(p + i + 4, &q, sizeof q);
    }
    if (i + 4 <= n) {
        std::memcpy(p + i, &q, sizeof q);
        i += 4;
    }
    for (; i < n; ++i) p[i] = v;
}

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t fill = 0) { Resize(width, height, fill); }

    // Negative or absurd sizes give an empty surface, never a huge allocation.
    void Resize(int width, int height, std::uint32_t fill = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    CRect Bounds() const { return CRect(0, 0, m_width, m_height); }

    std::uint32_t* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    std::uint32_t* Data() { return m_pixels.data(); }
    const std::uint32_t* Data() const { return m_pixels.data(); }

    // Out-of-range reads give 0, writes are dropped.
    std::uint32_t GetPixel(int x, int y) const {
        return (x >= 0 && y >= 0 && x < m_width && y < m_height) ? Row(y)[x] : 0;
    }
    void SetPixel(int x, int y, std::uint32_t v) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) Row(y)[x] = v;
    }
    // Fill a rectangle already clipped to the bounds by the caller or not.
    void Fill(const RECT& r, std::uint32_t v);

    // A change counter the backend uses to skip presenting an unchanged screen.
    std::uint64_t Generation() const { return m_generation; }
    void Touch() { ++m_generation; }

    static std::uint32_t FromColorRef(COLORREF c) {
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    static COLORREF ToColorRef(std::uint32_t p) {
        return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
    std::uint64_t m_generation = 0;
};

// PNG files of a surface (8-bit RGB). Both return false on any failure.
bool SaveSurfacePng(const Surface& s, const char* path);
bool LoadSurfacePng(const char* path, Surface& out);
