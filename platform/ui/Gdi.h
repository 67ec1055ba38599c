// Drawing objects: pens, brushes, fonts and bitmaps, with the framework's
// names (CGdiObject, CPen, CBrush, CFont, CBitmap) and the raw handle calls
// beside them (CreateSolidBrush, GetStockObject, DeleteObject, ...).
//
// A handle is a pointer to the object's data. Every live object sits in one
// table, so a handle that was deleted or never existed is refused (NULL
// results) instead of being followed. A device context holds a reference to
// what is selected into it, so deleting a selected object never leaves the
// DC drawing with freed memory.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Surface.h"

// --- pens -----------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F

// --- brushes --------------------------------------------------------------
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_PATTERN 3

// --- stock objects --------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// --- fonts ----------------------------------------------------------------
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

struct LOGFONT {
    LONG lfHeight;  // < 0: character (em) height; > 0: cell height; 0: default
    LONG lfWidth;   // average character width; 0: the face's own proportion
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONTW = LOGFONT;
using LPLOGFONT = LOGFONT*;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    std::uintptr_t lbHatch;
};

struct TEXTMETRIC {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using LPTEXTMETRIC = TEXTMETRIC*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// --- handles --------------------------------------------------------------
class CGdiObject;
class FontInstance;

enum class GdiKind { Pen, Brush, Font, Bitmap };

struct GdiObjectData {
    explicit GdiObjectData(GdiKind k) : kind(k) {}
    virtual ~GdiObjectData();
    GdiKind kind;
    bool stock = false;
    CGdiObject* permanent = nullptr;             // the wrapper that created it, if alive
    std::unique_ptr<CGdiObject> temporary;       // wrapper handed out by FromHandle
};
struct PenData : GdiObjectData {
    PenData() : GdiObjectData(GdiKind::Pen) {}
    LOGPEN lp{};
};
struct BrushData : GdiObjectData {
    BrushData() : GdiObjectData(GdiKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    std::shared_ptr<Surface> pattern;  // BS_PATTERN: tiled from the origin
};
struct FontData : GdiObjectData {
    FontData() : GdiObjectData(GdiKind::Font) {}
    LOGFONT lf{};
    std::weak_ptr<FontInstance> instance;  // resolved on first use; held by the bounded font cache
    int instanceDpi = 0;               // stock fonts follow the screen's dpi
};
struct BitmapData : GdiObjectData {
    BitmapData() : GdiObjectData(GdiKind::Bitmap) {}
    std::shared_ptr<Surface> surface;
};

using HGDIOBJ = GdiObjectData*;
using HPEN = PenData*;
using HBRUSH = BrushData*;
using HFONT = FontData*;
using HBITMAP = BitmapData*;

// The shared reference for a live handle, or empty for a dead one.
std::shared_ptr<GdiObjectData> GdiLookup(HGDIOBJ h);

// --- wrapper classes --------------------------------------------------------
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL DeleteObject();
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL CreateStockObject(int index);
    int GetObject(int size, void* out) const;
    static CGdiObject* FromHandle(HGDIOBJ h);

protected:
    // Takes ownership of freshly made data (registers it as a live handle).
    BOOL Adopt(std::shared_ptr<GdiObjectData> data);
    bool m_owns = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* lp);
    int GetLogPen(LOGPEN* lp) const;
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* lb);
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    int GetLogBrush(LOGBRUSH* lb) const;
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    // Height in tenths of a point at the screen's dots per inch.
    BOOL CreatePointFont(int pointSize10, LPCTSTR faceName, class CDC* dc = nullptr);
    int GetLogFont(LOGFONT* lf) const;
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // A bitmap resource: res/bitmaps/<id>.png next to the sources or the executable.
    BOOL LoadBitmap(UINT id);
    BOOL LoadBitmap(LPCTSTR name);
    // Any PNG file.
    BOOL LoadFromPng(const char* path);
    int GetBitmap(BITMAP* bm) const;
    CSize GetBitmapDimension() const;
    Surface* GetSurface() const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
};

// --- raw calls ------------------------------------------------------------
HGDIOBJ GetStockObject(int index);
// The 1 x 1 bitmap a memory DC starts with (never deleted).
HBITMAP GetDefaultBitmap();
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* lf);
BOOL DeleteObject(HGDIOBJ h);
int GetObject(HGDIOBJ h, int size, void* out);

// Where bitmap resources live: <source>/res/bitmaps or <exe dir>/res/bitmaps.
CString FindResourceFile(const CString& relative);
