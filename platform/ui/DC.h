// CDC: draws into a Surface (the screen or a memory bitmap) through an
// origin and a clip rectangle. Window DCs (paint, client, window) are thin
// classes of the window layer that bind a CDC to the screen with the
// window's origin and visible rectangle; a memory DC draws into the bitmap
// selected into it.
//
// Coordinates: device = logical - window origin + viewport origin + the
// binding's origin. Everything drawn is clipped to the clip rectangle, which
// never leaves the target surface.
#pragma once

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Surface.h"

class CDC;
using HDC = CDC*;

// --- raster operations (ternary: pattern, source, destination) ------------
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// --- background mode, fill mode, text alignment ----------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// --- ExtTextOut -------------------------------------------------------------
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// --- DrawText -----------------------------------------------------------------
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

// --- GetDeviceCaps -------------------------------------------------------------
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// --- clip query results (0 is the framework's error value) -------------------
#ifndef NULLREGION
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#endif

// One text drawn by TextOut, ExtTextOut or DrawText, for tests to read back.
struct DrawnText {
    CString text;
    CRect rect;       // where it went, in the target's pixels (screen pixels when onScreen)
    CString face;     // the requested face
    int height = 0;   // the font's cell height in pixels
    int weight = 0;
    COLORREF color = 0;
    COLORREF bkColor = 0;
    bool opaque = false;
    bool onScreen = false;
};

// The drawn-text log. It records only while enabled, and it is off unless a
// test turns it on (TestDriver::RecordDrawnTexts); TestDriver::Reset turns it
// off and empties it.
class TextLog {
public:
    static void Enable(bool on);
    static bool IsEnabled();
    static void Clear();
    static const std::vector<DrawnText>& Entries();
    // The entries whose text contains the given text.
    static std::vector<DrawnText> Find(const CString& text);
    static void Add(DrawnText entry);
};

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;  // this DC while it has a target
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() { return m_hDC; }
    static CDC* FromHandle(HDC h) { return h; }

    // --- binding (the window layer's DCs and memory DCs) ---
    // Draw into `target`; logical (0,0) lands on `origin`; nothing outside
    // `clip` (target pixels) is touched.
    void BindTarget(Surface* target, POINT origin, const RECT& clip);
    void BindScreen(POINT origin, const RECT& clip);
    void Unbind();
    Surface* GetTarget() const { return m_target; }
    bool IsOnScreen() const;
    CPoint GetBindOrigin() const { return m_origin; }
    CRect GetDeviceClip() const { return m_clip; }
    // A memory DC; its target is the bitmap selected into it (1 x 1 until then).
    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();

    // --- state ---
    COLORREF SetTextColor(COLORREF c);
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_bkMode; }
    UINT SetTextAlign(UINT align);
    UINT GetTextAlign() const { return m_textAlign; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_polyFillMode; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const { return m_viewportOrg; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { return m_windowOrg; }
    int SetMapMode(int mode) { return 1; }  // text mapping only
    int GetMapMode() const { return 1; }
    void LPtoDP(LPPOINT pts, int count = 1) const;
    void LPtoDP(LPRECT r) const;
    void DPtoLP(LPPOINT pts, int count = 1) const;
    void DPtoLP(LPRECT r) const;
    int GetDeviceCaps(int index) const;
    int SaveDC();
    BOOL RestoreDC(int saved);

    // --- clipping (logical coordinates) ---
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int GetClipBox(LPRECT r) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(LPCRECT r) const;

    // --- objects ---
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* obj);
    HGDIOBJ SelectObject(HGDIOBJ h);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // --- lines and shapes ---
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL MoveToEx(int x, int y, LPPOINT old);
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_pos; }
    BOOL Polyline(const POINT* pts, int count);
    BOOL Polygon(const POINT* pts, int count);
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int ew, int eh);
    BOOL RoundRect(LPCRECT r, POINT e) { return RoundRect(r->left, r->top, r->right, r->bottom, e.x, e.y); }
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    COLORREF SetPixel(int x, int y, COLORREF c);
    COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
    BOOL SetPixelV(int x, int y, COLORREF c) { SetPixel(x, y, c); return TRUE; }
    COLORREF GetPixel(int x, int y) const;
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }

    // --- fills ---
    void FillRect(LPCRECT r, CBrush* brush);
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
    void FrameRect(LPCRECT r, CBrush* brush);
    void InvertRect(LPCRECT r);
    void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(LPCRECT r);
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop);

    // --- bitmaps ---
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);

    // --- text ---
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx) {
        return ExtTextOut(x, y, options, rect, text.GetString(), text.GetLength(), dx);
    }
    // DT_VCENTER and DT_BOTTOM place the whole block, also without DT_SINGLELINE.
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format) {
        return DrawText(text.GetString(), text.GetLength(), rect, format);
    }
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
    CSize GetOutputTextExtent(LPCTSTR text, int count) const { return GetTextExtent(text, count); }
    CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
    // Fits as many characters as `maxExtent` allows; widths[i] is the extent of the first i+1.
    BOOL GetTextExtentExPoint(LPCTSTR text, int count, int maxExtent, int* fit, int* widths, LPSIZE size) const;
    BOOL GetTextMetrics(LPTEXTMETRIC tm) const;
    BOOL GetOutputTextMetrics(LPTEXTMETRIC tm) const { return GetTextMetrics(tm); }
    int GetTextFace(int count, LPTSTR face) const;

    // The font the DC draws with (never null: falls back to the default).
    FontInstance* CurrentFontInstance() const;

protected:
    struct State {
        std::shared_ptr<GdiObjectData> pen, brush, font;
        CGdiObject *penWrap = nullptr, *brushWrap = nullptr, *fontWrap = nullptr;
        COLORREF textColor, bkColor;
        int bkMode, polyFillMode;
        UINT textAlign;
        CPoint viewportOrg, windowOrg, pos;
        CRect clip;
    };

    // Device (target pixel) conversions.
    int DX(int x) const { return x - m_windowOrg.x + m_viewportOrg.x + m_origin.x; }
    int DY(int y) const { return y - m_windowOrg.y + m_viewportOrg.y + m_origin.y; }
    bool CanDraw() const { return m_target && !m_target->IsEmpty() && !m_clip.IsRectEmpty(); }
    void Touch() { if (m_target) m_target->Touch(); }
    // Fills the device span [x0, x1) on row y, clipped, with the brush.
    void BrushSpan(int y, int x0, int x1, const BrushData* b);
    void PenPixel(int x, int y, std::uint32_t color, int width);
    void PenLine(int x0, int y0, int x1, int y1, bool lastPixel);
    const PenData* Pen() const { return static_cast<const PenData*>(m_pen.get()); }
    const BrushData* Brush() const { return static_cast<const BrushData*>(m_brush.get()); }
    const FontData* Font() const { return static_cast<const FontData*>(m_font.get()); }
    // Fills a shape given by its spans: span(y) -> [x0, x1) in device pixels.
    template <typename F>
    void FillSpans(int top, int bottom, F&& span, const BrushData* b);
    void DrawTextRun(int x, int y, const wchar_t* text, int count, const int* dx, const RECT* clip);
    void LogText(const wchar_t* text, int count, const CRect& deviceRect);

    Surface* m_target = nullptr;
    std::shared_ptr<Surface> m_ownSurface;  // memory DC without a bitmap
    bool m_memory = false;
    CPoint m_origin;
    CRect m_clip;      // device pixels, inside the target
    CRect m_bindClip;  // the binding's clip, before IntersectClipRect
    std::shared_ptr<GdiObjectData> m_pen, m_brush, m_font, m_bitmap;
    CGdiObject *m_penWrap = nullptr, *m_brushWrap = nullptr, *m_fontWrap = nullptr, *m_bitmapWrap = nullptr;
    COLORREF m_textColor = 0x000000;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    int m_polyFillMode = ALTERNATE;
    UINT m_textAlign = 0;
    CPoint m_viewportOrg, m_windowOrg, m_pos;
    std::vector<State> m_saved;
    int m_penPhase = 0;  // position in the dash pattern along a polyline
};

// Raw calls on a DC handle, for code written against them.
inline int GetDeviceCaps(HDC dc, int index) { return dc ? dc->GetDeviceCaps(index) : 0; }
inline HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) { return dc ? dc->SelectObject(h) : nullptr; }
int FillRect(HDC dc, const RECT* r, HBRUSH brush);
inline COLORREF SetTextColor(HDC dc, COLORREF c) { return dc ? dc->SetTextColor(c) : 0; }
inline COLORREF SetBkColor(HDC dc, COLORREF c) { return dc ? dc->SetBkColor(c) : 0; }
inline int SetBkMode(HDC dc, int m) { return dc ? dc->SetBkMode(m) : 0; }
inline int DrawText(HDC dc, LPCTSTR text, int count, LPRECT r, UINT format) {
    return dc ? dc->DrawText(text, count, r, format) : 0;
}
BOOL GetTextExtentPoint32(HDC dc, LPCTSTR text, int count, LPSIZE size);
inline BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, LPCTSTR text, UINT count, const int* dx) {
    return dc ? dc->ExtTextOut(x, y, options, r, text, count, dx) : FALSE;
}
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
inline BOOL BitBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, DWORD rop) {
    return d ? d->BitBlt(x, y, w, h, s, sx, sy, rop) : FALSE;
}
inline BOOL StretchBlt(HDC d, int x, int y, int w, int h, HDC s, int sx, int sy, int sw, int sh, DWORD rop) {
    return d ? d->StretchBlt(x, y, w, h, s, sx, sy, sw, sh, rop) : FALSE;
}
