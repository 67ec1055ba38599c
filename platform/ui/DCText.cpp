// The device context's text: drawing glyph runs, text layout (DrawText's
// lines, wrapping, alignment and ellipsis), extents and metrics, and the
// log of the texts drawn that headless runs and tests read.
#include "platform/ui/DC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/FontInstance.h"

namespace {

// Scratch buffers reused across calls, so a warm frame does not allocate.
struct Scratch {
    std::wstring text;
    std::vector<std::pair<int, int>> lines;  // start, length in `text`
};
Scratch& Tmp() {
    static Scratch s;
    return s;
}

inline std::uint32_t Blend(std::uint32_t dst, std::uint32_t src, unsigned a) {
    if (a >= 255) return src;
    // Red and blue together in one word, then green: v * a / 255 rounded
    // as (t + 128 + ((t + 128) >> 8)) >> 8.
    unsigned ia = 255 - a;
    std::uint32_t rb = (src & 0xFF00FF) * a + (dst & 0xFF00FF) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    std::uint32_t g = (src & 0x00FF00) * a + (dst & 0x00FF00) * ia + 0x008000;
    g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
    return rb | g;
}

// Every blend of one text colour onto one background pixel, by coverage.
struct BlendTable {
    std::uint32_t fg = 0, bk = 0;
    bool made = false;
    std::uint32_t mix[256];
};

// The tables of the last few colour pairs (a screen uses a handful), reused
// in turn; a fixed array, so drawing never allocates for them.
const BlendTable& BlendTableFor(std::uint32_t fg, std::uint32_t bk) {
    static BlendTable tables[16];
    static unsigned next = 0;
    for (const BlendTable& t : tables)
        if (t.made && t.fg == fg && t.bk == bk) return t;
    BlendTable& t = tables[next];
    next = (next + 1) % 16;
    t.fg = fg;
    t.bk = bk;
    t.made = true;
    for (unsigned a = 0; a < 256; ++a) t.mix[a] = Blend(bk, fg, a);
    return t;
}

// Where the runs of a large glyph go: the target's rows, blended as the
// coverage of a kept glyph is.
struct RunTarget {
    Surface* target;
    std::uint32_t color, bk;
    const std::uint32_t* mix;
    CRect clip;
};

void BlendRun(void* user, int row, int x, int len, unsigned a) {
    const auto& t = *static_cast<const RunTarget*>(user);
    if (row < t.clip.top || row >= t.clip.bottom) return;
    const int x0 = std::max<int>(x, t.clip.left), x1 = std::min<int>(x + len, t.clip.right);
    std::uint32_t* p = t.target->Row(row);
    for (int xx = x0; xx < x1; ++xx) {
        std::uint32_t d = p[xx];
        if (d == t.bk)
            p[xx] = t.mix[a];
        else if (a)
            p[xx] = Blend(d, t.color, a);
    }
}

struct LogState {
    // Off until a test turns it on: a program keeps no record of its texts.
    bool enabled = false;
    std::vector<DrawnText> entries;
};
LogState& Log() {
    static auto* s = new LogState();
    return *s;
}

}  // namespace

// --- text log -----------------------------------------------------------------

void TextLog::Enable(bool on) { Log().enabled = on; }
bool TextLog::IsEnabled() { return Log().enabled; }
void TextLog::Clear() { Log().entries.clear(); }
const std::vector<DrawnText>& TextLog::Entries() { return Log().entries; }
std::vector<DrawnText> TextLog::Find(const CString& text) {
    std::vector<DrawnText> out;
    for (const auto& e : Log().entries)
        if (e.text.str().find(text.str()) != std::wstring::npos) out.push_back(e);
    return out;
}
void TextLog::Add(DrawnText entry) {
    auto& l = Log();
    if (!l.enabled) return;
    // A test that runs long keeps only the recent half.
    if (l.entries.size() >= 50000) l.entries.erase(l.entries.begin(), l.entries.begin() + 25000);
    l.entries.push_back(std::move(entry));
}

// --- text -------------------------------------------------------------------------------------

// Draws glyphs with their cell's top-left at device (x, y).
void CDC::DrawTextRun(int x, int y, const wchar_t* text, int count, const int* dx, const RECT* extraClip) {
    FontInstance* f = CurrentFontInstance();
    CRect clip = m_clip;
    if (extraClip) clip &= *extraClip;
    if (clip.IsRectEmpty()) return;
    std::uint32_t color = Surface::FromColorRef(m_textColor);
    // Glyphs mostly land on the background colour: blends onto it come from a table.
    const BlendTable& onBk = BlendTableFor(color, Surface::FromColorRef(m_bkColor));
    const std::uint32_t bk = onBk.bk;  // locals: the pixel stores cannot alias them
    const std::uint32_t* mix = onBk.mix;
    int baseline = y + f->Ascent();
    int pen = x;
    // Only glyphs whose ink may reach the clip are drawn: the rest of a long
    // or large text only moves the pen.
    const int slack = f->Height();
    const bool rowsMeet = y - slack < clip.bottom && y + 2 * slack > clip.top;
    for (int i = 0; i < count; ++i) {
        const auto ch = static_cast<std::uint32_t>(text[i]);
        const FontInstance::Extent& e = f->Measure(ch);
        const int at = pen;
        pen += dx ? dx[i] : e.advance;
        if (!rowsMeet || at + e.inkLeft >= clip.right || at + e.inkRight <= clip.left) continue;
        const Glyph& g = f->GetGlyph(ch);
        int gx = at + g.left, gy = baseline - g.top;
        if (g.width <= 0 || g.height <= 0) continue;
        if (gx >= clip.right || gy >= clip.bottom || gx + g.width <= clip.left || gy + g.height <= clip.top) continue;
        int y0 = std::max<int>(gy, clip.top), y1 = std::min<int>(gy + g.height, clip.bottom);
        int x0 = std::max<int>(gx, clip.left), x1 = std::min<int>(gx + g.width, clip.right);
        if (FontInstance::IsLarge(g)) {
            RunTarget t{m_target, color, bk, mix, CRect(x0, y0, x1, y1)};
            f->DrawLarge(ch, g, at, baseline, t.clip, BlendRun, &t);
            continue;
        }
        const std::uint8_t* cov = f->Coverage(g);
        for (int yy = y0; yy < y1; ++yy) {
            const std::uint8_t* c = cov + (yy - gy) * g.width + (x0 - gx);
            std::uint32_t* row = m_target->Row(yy);
            for (int xx = x0; xx < x1; ++xx, ++c) {
                std::uint32_t d = row[xx];
                unsigned a = *c;
                if (d == bk)
                    row[xx] = mix[a];  // mix[0] is the background itself
                else if (a)
                    row[xx] = Blend(d, color, a);
            }
        }
    }
    const LOGFONT& lf = f->Log();
    if (lf.lfUnderline || lf.lfStrikeOut) {
        int thick = std::max(1, f->Height() / 14);
        auto bar = [&](int top) {
            CRect r(x, top, pen, top + thick);
            r &= clip;
            if (!r.IsRectEmpty()) m_target->Fill(r, color);
        };
        if (lf.lfUnderline) bar(baseline + std::max(1, f->Descent() / 3));
        if (lf.lfStrikeOut) bar(baseline - f->Ascent() / 3);
    }
    Touch();
}

void CDC::LogText(const wchar_t* text, int count, const CRect& deviceRect) {
    if (!TextLog::IsEnabled() || count <= 0) return;
    DrawnText e;
    e.text = CString(text, count);
    e.rect = deviceRect;
    FontInstance* f = CurrentFontInstance();
    const FontData* fd = Font();
    e.face = (fd && !fd->stock) ? CString(fd->lf.lfFaceName) : CString(f->Log().lfFaceName);
    e.height = f->Height();
    e.weight = f->Weight();
    e.color = m_textColor;
    e.bkColor = m_bkColor;
    e.opaque = m_bkMode == OPAQUE;
    e.onScreen = IsOnScreen();
    TextLog::Add(std::move(e));
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
    return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? (text ? std::wcslen(text) : 0) : count, nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx) {
    if (!text) count = 0;
    if (!CanDraw()) return TRUE;
    FontInstance* f = CurrentFontInstance();
    int n = static_cast<int>(std::min<UINT>(count, 1u << 20));
    int width = 0;
    for (int i = 0; i < n; ++i) width += dx ? dx[i] : f->Advance(static_cast<std::uint32_t>(text[i]));
    int px = DX(x), py = DY(y);
    if ((m_textAlign & TA_CENTER) == TA_CENTER) px -= width / 2;
    else if (m_textAlign & TA_RIGHT) px -= width;
    if ((m_textAlign & TA_BASELINE) == TA_BASELINE) py -= f->Ascent();
    else if (m_textAlign & TA_BOTTOM) py -= f->Height();
    CRect drect;
    if (rect) {
        drect = CRect(DX(rect->left), DY(rect->top), DX(rect->right), DY(rect->bottom));
        drect.NormalizeRect();
    }
    CRect opaqued;  // what the ETO_OPAQUE fill covered
    if ((options & ETO_OPAQUE) && rect) {
        opaqued = drect & m_clip;
        if (!opaqued.IsRectEmpty()) m_target->Fill(opaqued, Surface::FromColorRef(m_bkColor));
        Touch();
    }
    if (n == 0) return TRUE;
    const RECT* clip = (options & ETO_CLIPPED) && rect ? &drect : nullptr;
    CRect cell(px, py, px + width, py + f->Height());
    if (m_bkMode == OPAQUE) {
        CRect fill = cell & m_clip;
        if (clip) fill &= *clip;
        // The text's own background is the same colour: a cell inside the
        // rectangle just filled needs no second fill.
        if (!fill.IsRectEmpty() && (fill & opaqued) != fill) m_target->Fill(fill, Surface::FromColorRef(m_bkColor));
    }
    DrawTextRun(px, py, text, n, dx, clip);
    LogText(text, n, clip ? (cell & *clip) : cell);
    return TRUE;
}

namespace {
bool BreaksBefore(wchar_t c) { return c >= 0x2E80; }  // Chinese breaks between any two characters
}  // namespace

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    if (!text || !rect) return 0;
    if (count < 0) count = static_cast<int>(std::wcslen(text));
    FontInstance* f = CurrentFontInstance();
    auto& buf = Tmp().text;
    auto& lines = Tmp().lines;
    buf.clear();
    lines.clear();
    // Prefix characters: "&&" is "&", a single "&" is dropped.
    for (int i = 0; i < count; ++i) {
        wchar_t c = text[i];
        if (!(format & DT_NOPREFIX) && c == L'&') {
            if (i + 1 < count && text[i + 1] == L'&') { buf += L'&'; ++i; }
            continue;
        }
        if (c == L'\t' && (format & DT_EXPANDTABS)) {
            buf.append(8 - (buf.size() % 8), L' ');
            continue;
        }
        buf += c;
    }
    int maxW = rect->right - rect->left;
    int lh = f->Height();
    // Lines: one in single-line mode, else split at line ends and, with
    // DT_WORDBREAK, wrapped at spaces or between Chinese characters.
    auto width = [&](int s, int n) { return f->TextWidth(buf.data() + s, n); };
    if (format & DT_SINGLELINE) {
        for (auto& c : buf)
            if (c == L'\r' || c == L'\n') c = L' ';
        lines.emplace_back(0, static_cast<int>(buf.size()));
    } else {
        int start = 0, n = static_cast<int>(buf.size());
        for (int i = 0; i <= n; ++i) {
            if (i < n && buf[i] != L'\n' && buf[i] != L'\r') continue;
            int end = i;
            int s = start;
            if (format & DT_WORDBREAK) {
                while (s < end) {
                    // cut: where the line may end (before a space, before or after a Chinese character).
                    int w = 0, k = s, cut = -1;
                    while (k < end) {
                        int a = f->Advance(static_cast<std::uint32_t>(buf[k]));
                        if (w + a > maxW && k > s) break;
                        if (buf[k] == L' ' || (BreaksBefore(buf[k]) && k > s)) cut = k;
                        w += a;
                        ++k;
                        if (k < end && BreaksBefore(buf[k - 1])) cut = k;
                    }
                    if (k >= end) { lines.emplace_back(s, end - s); break; }
                    if (buf[k] == L' ' || BreaksBefore(buf[k])) cut = k;
                    if (cut <= s) cut = k;
                    lines.emplace_back(s, cut - s);
                    s = cut;
                    while (s < end && buf[s] == L' ') ++s;
                }
                if (s >= end && (lines.empty() || start == end)) {
                    if (start == end) lines.emplace_back(start, 0);
                }
            } else {
                lines.emplace_back(start, end - start);
            }
            if (i < n && buf[i] == L'\r' && i + 1 < n && buf[i + 1] == L'\n') ++i;
            start = i + 1;
        }
        if (lines.empty()) lines.emplace_back(0, 0);
    }
    int total = lh * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int w = 0;
        for (auto& [s, n] : lines) w = std::max(w, width(s, n));
        rect->right = rect->left + w;
        rect->bottom = rect->top + total;
        return total;
    }
    if (!CanDraw()) return total;
    int top = rect->top;
    if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - total) / 2;
    else if (format & DT_BOTTOM) top = rect->bottom - total;
    CRect drect(DX(rect->left), DY(rect->top), DX(rect->right), DY(rect->bottom));
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &drect;
    if (clip && drect.IsRectEmpty()) return total;
    CRect bounds;
    static const wchar_t kDots[] = L"...";
    for (std::size_t li = 0; li < lines.size(); ++li) {
        auto [s, n] = lines[li];
        int w = width(s, n);
        const wchar_t* p = buf.data() + s;
        bool ellipsis = false;
        if ((format & DT_END_ELLIPSIS) && w > maxW) {
            int dots = f->TextWidth(kDots, 3);
            while (n > 0 && width(s, n) + dots > maxW) --n;
            w = width(s, n) + dots;
            ellipsis = true;
        }
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (maxW - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        int y = top + static_cast<int>(li) * lh;
        CRect cell(DX(x), DY(y), DX(x) + w, DY(y) + lh);
        if (m_bkMode == OPAQUE) {
            CRect fill = cell & m_clip;
            if (clip) fill &= *clip;
            if (!fill.IsRectEmpty()) m_target->Fill(fill, Surface::FromColorRef(m_bkColor));
        }
        DrawTextRun(cell.left, cell.top, p, n, nullptr, clip);
        if (ellipsis) DrawTextRun(cell.left + width(s, n), cell.top, kDots, 3, nullptr, clip);
        bounds |= cell.IsRectEmpty() ? CRect(cell.left, cell.top, cell.left + 1, cell.bottom) : cell;
    }
    if (TextLog::IsEnabled() && !buf.empty()) LogText(buf.data(), static_cast<int>(buf.size()), clip ? (bounds & *clip) : bounds);
    return total;
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
    FontInstance* f = CurrentFontInstance();
    if (!text || count <= 0) return CSize(0, f->Height());
    return CSize(f->TextWidth(text, count), f->Height());
}

BOOL CDC::GetTextExtentExPoint(LPCTSTR text, int count, int maxExtent, int* fit, int* widths, LPSIZE size) const {
    FontInstance* f = CurrentFontInstance();
    int w = 0, fitted = 0;
    for (int i = 0; text && i < count; ++i) {
        w += f->Advance(static_cast<std::uint32_t>(text[i]));
        if (widths) widths[i] = w;
        if (w <= maxExtent) fitted = i + 1;
    }
    if (fit) *fit = fitted;
    if (size) *size = SIZE{w, f->Height()};
    return TRUE;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const {
    if (!tm) return FALSE;
    CurrentFontInstance()->FillTextMetrics(tm);
    return TRUE;
}

int CDC::GetTextFace(int count, LPTSTR face) const {
    const FontData* fd = Font();
    const wchar_t* name = (fd && !fd->stock) ? fd->lf.lfFaceName : CurrentFontInstance()->Log().lfFaceName;
    int len = static_cast<int>(std::wcslen(name));
    if (face && count > 0) {
        int n = std::min(len, count - 1);
        std::wmemcpy(face, name, n);
        face[n] = 0;
        return n;
    }
    return len + 1;
}

BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, LPSIZE size) {
    if (!dc || !size) return FALSE;
    *size = dc->GetTextExtent(text, count);
    return TRUE;
}

