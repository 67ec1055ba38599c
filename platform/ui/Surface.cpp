/*
 * Pixel-buffer operations for Surface, plus PNG saving and loading through libpng. Resize and Fill
 * work on rows of 32-bit words with red in bits 16-23, and Resize bumps a generation counter that
 * a presenter compares to skip unchanged frames. SaveSurfacePng writes 8-bit RGB and drops the top
 * byte. LoadSurfacePng reads through libpng's simplified API and clears that byte so loaded pixels
 * match drawn ones.
 */
#include "platform/ui/Surface.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

// An out-of-range size yields an empty 0x0 surface. Every call bumps the generation, even when the
// size stays the same.
void Surface::Resize(int width, int height, std::uint32_t fill) {
    // 16384 x 16384 is far beyond any screen this program drives.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        width = 0;
        height = 0;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * height, fill);
    ++m_generation;
}

void Surface::Fill(const RECT& r, std::uint32_t v) {
    // The rectangle is clipped to the surface: (-5, -5, 10, 10) on an 8x8 surface fills columns
    // and rows 0..7.
    int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
    int rr = std::min<int>(r.right, m_width), b = std::min<int>(r.bottom, m_height);
    if (l >= rr || t >= b) return;
    for (int y = t; y < b; ++y) FillPixels(Row(y) + l, static_cast<std::size_t>(rr - l), v);
}

namespace {
struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
}  // namespace

bool SaveSurfacePng(const Surface& s, const char* path) {
    if (!path || s.IsEmpty()) return false;
    // FileCloser closes the file on every return path.
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "wb"));
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(s.Width()) * 3);
    // libpng reports errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, s.Width(), s.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s.Height(); ++y) {
        const std::uint32_t* src = s.Row(y);
        for (int x = 0; x < s.Width(); ++x) {
            // Red comes from bits 16-23, green from 8-15 and blue from 0-7.
            row[x * 3] = static_cast<png_byte>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing reports write errors still held in the buffer before FileCloser closes the file.
    return std::fflush(f.get()) == 0;
}

bool LoadSurfacePng(const char* path, Surface& out) {
    if (!path) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_BGRA;  // little-endian words read as 0xAARRGGBB
    // Sizes of 0 or above 16384 are rejected before allocating, the same limit Resize uses.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return false;
    }
    Surface s(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, s.Data(), static_cast<png_int_32>(image.width * 4), nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The alpha byte is cleared in every pixel.
    for (std::size_t i = 0, n = static_cast<std::size_t>(s.Width()) * s.Height(); i < n; ++i)
        s.Data()[i] &= 0x00FFFFFF;
    out = std::move(s);
    return true;
}
