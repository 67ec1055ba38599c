/*
 * Keeps the GDI object handles. Every pen, brush, font and bitmap is a GdiObjectData held by a
 * shared pointer in one live table, and its handle is the data's address, so a handle stays valid
 * until DeleteObject takes it out of the table. Stock objects are made on first request, marked
 * stock, and refused by DeleteObject. CGdiObject wrappers sit on top: one that creates or attaches
 * an object records itself as the data's permanent wrapper and, when it owns the handle, deletes
 * it on destruction, while FromHandle returns the permanent wrapper or a non-owning temporary one
 * kept with the data.
 */
#include "platform/ui/Gdi.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <unordered_map>

#include "platform/ui/DC.h"
#include "platform/ui/FontInstance.h"
#include "platform/ui/Recycling.h"
#include "platform/SystemInfo.h"
#include "platform/CodePage.h"

namespace {

std::string CStringToUtf8(const CString& s) { return WideToUtf8(s.str()); }
CString Utf8ToCString(const std::string& s) { return CString(Utf8ToWideLossy(s.data(), s.size())); }

// Every live handle, with the reference that keeps its data alive.
// Its entries, and the pens, brushes and fonts made for drawing, come from
// blocks let go before (a page makes and lets go its gadgets' on every paint).
using LiveTable = std::unordered_map<GdiObjectData*, std::shared_ptr<GdiObjectData>, std::hash<GdiObjectData*>,
                                     std::equal_to<GdiObjectData*>,
                                     RecyclingAllocator<std::pair<GdiObjectData* const, std::shared_ptr<GdiObjectData>>>>;
LiveTable& Live() {
    // Made on first use and never deleted, so lookups still work from any destructor that runs at
    // program exit.
    static auto* table = new LiveTable();
    return *table;
}

template <class T>
std::shared_ptr<T> MakeData() {
    // The control block and the object share one allocation taken from the recycling allocator.
    return std::allocate_shared<T>(RecyclingAllocator<T>());
}

HGDIOBJ Register(std::shared_ptr<GdiObjectData> d) {
    // The data's own address is the handle: GdiLookup maps it back, and the table's reference
    // keeps the data alive until DeleteObject.
    HGDIOBJ h = d.get();
    Live()[h] = std::move(d);
    return h;
}

std::shared_ptr<GdiObjectData> MakeStock(int index) {
    auto pen = [](UINT style, COLORREF c) {
        auto p = MakeData<PenData>();
        // Stock pens are one pixel wide.
        p->lp = LOGPEN{style, POINT{1, 0}, c};
        return std::shared_ptr<GdiObjectData>(p);
    };
    auto brush = [](UINT style, COLORREF c) {
        auto b = MakeData<BrushData>();
        b->style = style;
        b->color = c;
        return std::shared_ptr<GdiObjectData>(b);
    };
    auto font = [](LOGFONT lf) {
        auto f = MakeData<FontData>();
        f->lf = lf;
        return std::shared_ptr<GdiObjectData>(f);
    };
    switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
    case DEVICE_DEFAULT_FONT:
    case ANSI_VAR_FONT: return font(FontInstance::DefaultLogFont());
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: {
        // The fixed stock fonts are the default font at the same height, given a monospaced face
        // and a fixed-pitch, modern family.
        LOGFONT lf = FontInstance::DefaultLogFont();
        std::wcscpy(lf.lfFaceName, L"Courier New");
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        return font(lf);
    }
    // Indices with no stock object give null. GetStockObject then leaves the slot empty and tries
    // again on each later call.
    default: return nullptr;
    }
}

struct StockTable {
    // One slot for each index from 0 through DEFAULT_GUI_FONT, the range GetStockObject accepts.
    std::shared_ptr<GdiObjectData> objects[DEFAULT_GUI_FONT + 1];
};
StockTable& Stock() {
    static auto* t = new StockTable();
    return *t;
}

}  // namespace

GdiObjectData::~GdiObjectData() = default;

std::shared_ptr<GdiObjectData> GdiLookup(HGDIOBJ h) {
    if (!h) return nullptr;
    auto& live = Live();
    auto it = live.find(h);
    return it == live.end() ? nullptr : it->second;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
    auto& slot = Stock().objects[index];
    if (!slot) {
        // Each stock object is made and registered once; later calls return the same handle.
        slot = MakeStock(index);
        if (!slot) return nullptr;
        slot->stock = true;
        Register(slot);
    }
    return slot.get();
}

HBITMAP GetDefaultBitmap() {
    static HBITMAP h = [] {
        auto b = std::make_shared<BitmapData>();
        // A 1 by 1 surface, made and registered once and marked stock so it cannot be deleted.
        b->surface = std::make_shared<Surface>(1, 1, 0);
        b->stock = true;
        return static_cast<HBITMAP>(Register(b));
    }();
    return h;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto p = MakeData<PenData>();
    // A negative width is stored as 0.
    p->lp = LOGPEN{static_cast<UINT>(style), POINT{width < 0 ? 0 : width, 0}, color};
    return static_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = MakeData<BrushData>();
    b->color = color;
    return static_cast<HBRUSH>(Register(b));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return nullptr;
    auto f = MakeData<FontData>();
    f->lf = *lf;
    // The last face character is forced to zero so the face name is always terminated.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(f));
}

BOOL DeleteObject(HGDIOBJ h) {
    auto& live = Live();
    auto it = live.find(h);
    // Unknown handles and stock objects are refused and left untouched.
    if (it == live.end() || it->second->stock) return FALSE;
    // Out of the table first, then released (a DC that still has it selected
    // keeps its own reference), so its wrapper never looks into a table
    // that is in the middle of an erase.
    std::shared_ptr<GdiObjectData> keep = std::move(it->second);
    live.erase(it);
    keep.reset();
    return TRUE;
}

int GetObject(HGDIOBJ h, int size, void* out) {
    auto d = GdiLookup(h);
    if (!d) return 0;
    switch (d->kind) {
    case GdiKind::Pen: {
        auto* p = static_cast<PenData*>(d.get());
        // The size is returned even when the buffer is null or too small, and nothing is copied
        // then, so a caller can ask for the size first.
        if (out && size >= static_cast<int>(sizeof(LOGPEN))) std::memcpy(out, &p->lp, sizeof(LOGPEN));
        return sizeof(LOGPEN);
    }
    case GdiKind::Brush: {
        auto* b = static_cast<BrushData*>(d.get());
        LOGBRUSH lb{b->style, b->color, 0};
        if (out && size >= static_cast<int>(sizeof(LOGBRUSH))) std::memcpy(out, &lb, sizeof(LOGBRUSH));
        return sizeof(LOGBRUSH);
    }
    case GdiKind::Font: {
        auto* f = static_cast<FontData*>(d.get());
        LOGFONT lf = f->lf;
        // A stock font reports the default height for the current density instead of the one
        // stored when it was made.
        if (f->stock) lf.lfHeight = FontInstance::DefaultLogFont().lfHeight;  // sized for the current dpi
        if (out && size >= static_cast<int>(sizeof(LOGFONT))) std::memcpy(out, &lf, sizeof(LOGFONT));
        return sizeof(LOGFONT);
    }
    case GdiKind::Bitmap: {
        auto* b = static_cast<BitmapData*>(d.get());
        BITMAP bm{};
        if (b->surface) {
            bm.bmWidth = b->surface->Width();
            bm.bmHeight = b->surface->Height();
            // Surfaces are 32 bits per pixel, so a row takes four bytes per pixel with no padding:
            // 10 pixels wide gives 40 bytes.
            bm.bmWidthBytes = bm.bmWidth * 4;
            bm.bmPlanes = 1;
            bm.bmBitsPixel = 32;
            bm.bmBits = b->surface->Data();
        }
        if (out && size >= static_cast<int>(sizeof(BITMAP))) std::memcpy(out, &bm, sizeof(BITMAP));
        return sizeof(BITMAP);
    }
    }
    return 0;
}

// --- CGdiObject --------------------------------------------------------------

CGdiObject::~CGdiObject() {
    // An owning wrapper deletes its object. A non-owning one only clears the data's back pointer
    // to it, so FromHandle cannot return this wrapper after it is gone.
    if (m_owns) DeleteObject();
    else if (m_hObject) {
        if (auto d = GdiLookup(m_hObject); d && d->permanent == this) d->permanent = nullptr;
    }
}

BOOL CGdiObject::Adopt(std::shared_ptr<GdiObjectData> data) {
    // Any object held before is deleted first. The new data is registered with this wrapper as its
    // permanent, owning one.
    DeleteObject();
    if (!data) return FALSE;
    data->permanent = this;
    m_hObject = Register(std::move(data));
    m_owns = true;
    return TRUE;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    bool owned = m_owns;
    m_owns = false;
    auto d = GdiLookup(h);
    if (!d) return FALSE;
    if (d->permanent == this) d->permanent = nullptr;
    // The temporary wrapper that FromHandle made does not own its handle, so deleting through it
    // only clears the wrapper and leaves the object alive.
    if (!owned && d->permanent == nullptr && d->temporary.get() == this) return FALSE;
    return ::DeleteObject(h);
}

BOOL CGdiObject::Attach(HGDIOBJ h) {
    auto d = GdiLookup(h);
    if (!d) return FALSE;
    DeleteObject();
    m_hObject = h;
    // Attaching takes ownership of every handle except stock ones. The wrapper becomes the
    // permanent one only if the data has none yet.
    m_owns = !d->stock;
    if (!d->permanent) d->permanent = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    // The handle is handed back without deleting it, and the data no longer points to this
    // wrapper.
    if (auto d = GdiLookup(h); d && d->permanent == this) d->permanent = nullptr;
    m_hObject = nullptr;
    m_owns = false;
    return h;
}

BOOL CGdiObject::CreateStockObject(int index) {
    HGDIOBJ h = ::GetStockObject(index);
    if (!h) return FALSE;
    DeleteObject();
    m_hObject = h;
    // Stock handles are neither owned nor recorded as having a permanent wrapper.
    m_owns = false;
    return TRUE;
}

int CGdiObject::GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    auto d = GdiLookup(h);
    if (!d) return nullptr;
    // A permanent wrapper is preferred. Otherwise a non-owning wrapper of the matching class is
    // made once and stored in the data, so it lives exactly as long as the handle's data.
    if (d->permanent) return d->permanent;
    if (!d->temporary) {
        CGdiObject* w = nullptr;
        switch (d->kind) {
        case GdiKind::Pen: w = new CPen(); break;
        case GdiKind::Brush: w = new CBrush(); break;
        case GdiKind::Font: w = new CFont(); break;
        case GdiKind::Bitmap: w = new CBitmap(); break;
        }
        w->m_hObject = h;
        w->m_owns = false;
        d->temporary.reset(w);
    }
    return d->temporary.get();
}

// --- CPen / CBrush / CFont -------------------------------------------------------

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    auto p = MakeData<PenData>();
    p->lp = LOGPEN{static_cast<UINT>(style), POINT{width < 0 ? 0 : width, 0}, color};
    return Adopt(p);
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return FALSE;
    return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

int CPen::GetLogPen(LOGPEN* lp) const { return ::GetObject(m_hObject, sizeof(LOGPEN), lp); }

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    auto b = MakeData<BrushData>();
    b->color = color;
    return Adopt(b);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return FALSE;
    auto b = MakeData<BrushData>();
    // Every style other than BS_NULL is kept as a solid brush.
    b->style = lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
    b->color = lb->lbColor;
    return Adopt(b);
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    Surface* s = bitmap ? bitmap->GetSurface() : nullptr;
    if (!s || s->IsEmpty()) return FALSE;
    auto b = MakeData<BrushData>();
    b->style = BS_PATTERN;
    // The brush holds its own copy of the bitmap's surface. A missing or empty bitmap fails and
    // leaves the brush as it was.
    b->pattern = std::make_shared<Surface>(*s);
    return Adopt(b);
}

int CBrush::GetLogBrush(LOGBRUSH* lb) const { return ::GetObject(m_hObject, sizeof(LOGBRUSH), lb); }

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return FALSE;
    auto f = MakeData<FontData>();
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return Adopt(f);
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // At most LF_FACESIZE - 1 characters are copied into the zeroed LOGFONT, so the name stays
    // terminated.
    if (faceName) std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize10, LPCTSTR faceName, CDC* dc) {
    int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : GetDeviceScreen().dpi;
    LOGFONT lf{};
    // Tenths of a point to pixels, rounded: -(pt * dpi / 72).
    lf.lfHeight = -static_cast<LONG>((static_cast<long long>(pointSize10) * dpi + 360) / 720);
    lf.lfWeight = FW_NORMAL;
    if (faceName) std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const { return ::GetObject(m_hObject, sizeof(LOGFONT), lf); }

// --- CBitmap -------------------------------------------------------------------

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
    auto b = std::make_shared<BitmapData>();
    b->surface = std::make_shared<Surface>(width, height, 0);
    return Adopt(b);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    auto b = std::make_shared<BitmapData>();
    b->surface = std::make_shared<Surface>(width, height, 0);
    // 1 bpp: rows padded to 16 bits, 1 = white; 32 bpp: 0x00RRGGBB words.
    if (bits && !b->surface->IsEmpty()) {
        if (bitsPerPixel == 1) {
            const BYTE* p = static_cast<const BYTE*>(bits);
            // Each row is padded to a whole number of 16-bit words: a width of 20 takes (35 / 16)
            // * 2 = 4 bytes per row. Pixel x sits in byte x / 8, with the high bit first.
            int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    b->surface->SetPixel(x, y, (p[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0);
        } else if (bitsPerPixel == 32) {
            // 32-bit data is copied as is, width * height words.
            std::memcpy(b->surface->Data(), bits, static_cast<std::size_t>(width) * height * 4);
        }
    }
    return Adopt(b);
}

CString FindResourceFile(const CString& relative) {
    std::string rel = CStringToUtf8(relative);
    std::vector<std::string> roots;
    // Roots in search order: the directory named by the environment variable, then res beside the
    // executable and one and two levels up, then res in the source tree. The first root holding a
    // readable file wins; an empty string means none did.
    if (const char* src = std::getenv("KVPDA_SOURCE_DIR")) roots.push_back(std::string(src) + "/res/");
    char exe[4096];
    // readlink does not terminate what it writes, so one byte is kept for the terminator added
    // below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/') + 1);
        roots.push_back(dir + "res/");
        roots.push_back(dir + "../res/");
        roots.push_back(dir + "../../res/");
    }
    // This file sits at <source>/platform/ui/Gdi.cpp.
    std::string here(__FILE__);
    auto pos = here.rfind("platform/ui/");
    if (pos != std::string::npos) roots.push_back(here.substr(0, pos) + "res/");
    for (const auto& r : roots) {
        std::string p = r + rel;
        if (access(p.c_str(), R_OK) == 0) return Utf8ToCString(p);
    }
    return CString();
}

BOOL CBitmap::LoadBitmap(UINT id) {
    CString rel;
    // A numeric id names a file under bitmaps: id 130 is looked for as bitmaps/130.png.
    rel.Format(_T("bitmaps/%u.png"), id);
    CString path = FindResourceFile(rel);
    if (path.IsEmpty()) return FALSE;
    return LoadFromPng(CStringToUtf8(path).c_str());
}

BOOL CBitmap::LoadBitmap(LPCTSTR name) {
    if (!name) return FALSE;
    // A numeric resource passed as a name pointer (the framework's MAKEINTRESOURCE).
    auto v = reinterpret_cast<std::uintptr_t>(name);
    // Values below 0x10000 are taken as numeric ids, not as string pointers.
    if (v < 0x10000) return LoadBitmap(static_cast<UINT>(v));
    CString path = FindResourceFile(CString(_T("bitmaps/")) + name + _T(".png"));
    if (path.IsEmpty()) return FALSE;
    return LoadFromPng(CStringToUtf8(path).c_str());
}

BOOL CBitmap::LoadFromPng(const char* path) {
    Surface s;
    // On a failed load the wrapper keeps whatever object it held before, because Adopt is never
    // reached.
    if (!LoadSurfacePng(path, s)) return FALSE;
    auto b = std::make_shared<BitmapData>();
    b->surface = std::make_shared<Surface>(std::move(s));
    return Adopt(b);
}

int CBitmap::GetBitmap(BITMAP* bm) const { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }

CSize CBitmap::GetBitmapDimension() const {
    Surface* s = GetSurface();
    // A wrapper without a bitmap reports a size of 0 by 0.
    return s ? CSize(s->Width(), s->Height()) : CSize();
}

Surface* CBitmap::GetSurface() const {
    auto d = GdiLookup(m_hObject);
    // Null when the handle is unknown or is not a bitmap.
    if (!d || d->kind != GdiKind::Bitmap) return nullptr;
    return static_cast<BitmapData*>(d.get())->surface.get();
}
