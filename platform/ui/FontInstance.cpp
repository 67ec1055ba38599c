#include "platform/ui/FontInstance.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <unordered_map>

#include "platform/CodePage.h"
#include "platform/SystemInfo.h"

namespace {

struct FaceKey {
    std::string path;
    int index;
    bool operator<(const FaceKey& o) const { return path != o.path ? path < o.path : index < o.index; }
};

struct Match {
    FaceKey key;
    std::string family;
};

// The FreeType library and every face file opened so far (kept open: a
// handful of files), and the cache of font instances.
struct Library {
    FT_Library ft = nullptr;
    bool fcReady = false;
    std::map<FaceKey, FT_Face> faces;
    std::unordered_map<std::string, std::shared_ptr<FontInstance>> instances;
    std::size_t glyphBytes = 0;  // glyph bytes of every live instance
    std::vector<std::uint8_t> large;  // the coverage of the last large glyph drawn
    std::uint64_t clock = 0;     // the clock of the least-recently-used order
    // fontconfig's answers by family, weight, slant and language: a page
    // that asks for many sizes of one face matches it once.
    std::unordered_map<std::string, std::pair<bool, Match>> matches;
    Library() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
        fcReady = FcInit() != 0;
        // fontconfig's own tables are released at exit (the sanitizers count them otherwise).
        if (fcReady) std::atexit(FcFini);
    }
    FT_Face Open(const FaceKey& k) {
        if (!ft || k.path.empty()) return nullptr;
        auto it = faces.find(k);
        if (it != faces.end()) return it->second;
        FT_Face f = nullptr;
        if (FT_New_Face(ft, k.path.c_str(), k.index, &f) != 0) f = nullptr;
        faces[k] = f;
        return f;
    }
};

Library& Lib() {
    static auto* lib = new Library();  // lives to the end: glyph data points into it
    return *lib;
}

std::wstring Lower(const wchar_t* s) {
    std::wstring r;
    for (; s && *s; ++s) r += static_cast<wchar_t>(std::towlower(*s));
    while (!r.empty() && r.back() == L' ') r.pop_back();
    return r;
}

// The face names the program asks for and the installed faces that stand
// for them: the installed face whose advances come nearest (README, "Fonts"),
// since the layouts were sized for the device's faces. Chinese characters
// come from WenQuanYi Micro Hei whatever the face.
const char* KnownFace(const std::wstring& face) {
    static const struct { const wchar_t* name; const char* family; } table[] = {
        {L"arial", "Liberation Sans"},
        {L"helvetica", "Liberation Sans"},
        {L"courier", "Liberation Mono"},
        {L"courier new", "Liberation Mono"},
        {L"times new roman", "Liberation Serif"},
        {L"times", "Liberation Serif"},
        // The system face and its aliases: digits 0.546 em, nearest Liberation Sans (0.556).
        {L"tahoma", "Liberation Sans"},
        {L"system", "Liberation Sans"},
        {L"ms sans serif", "Liberation Sans"},
        {L"ms shell dlg", "Liberation Sans"},
        // Ming and Song faces: Latin of half an em, nearest Liberation Serif.
        {L"細明體", "Liberation Serif"},
        {L"新細明體", "Liberation Serif"},
        {L"mingliu", "Liberation Serif"},
        {L"pmingliu", "Liberation Serif"},
        {L"宋体", "Liberation Serif"},
        {L"simsun", "Liberation Serif"},
        {L"黑体", "WenQuanYi Micro Hei"},
        {L"simhei", "WenQuanYi Micro Hei"},
    };
    for (const auto& e : table)
        if (face == e.name) return e.family;
    return nullptr;
}

const char* FamilyByPitch(BYTE pitchAndFamily) {
    BYTE family = pitchAndFamily & 0xF0;
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN) return "Liberation Mono";
    if (family == FF_ROMAN) return "Liberation Serif";
    return "Liberation Sans";  // as the system face
}

bool FcMatchUncached(const std::string& family, int weight, bool italic, const char* lang, Match& out);

// fontconfig's best file for a family, weight, slant and language.
bool FcMatchFace(const std::string& family, int weight, bool italic, const char* lang, Match& out) {
    auto& lib = Lib();
    if (!lib.fcReady) return false;
    // fontconfig sees the weight on its own scale (some two hundred steps),
    // so that is what the answer depends on.
    const int fcWeight = FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000));
    std::string key = family + '/' + std::to_string(fcWeight) + (italic ? "/i/" : "/r/") + (lang ? lang : "");
    auto it = lib.matches.find(key);
    if (it == lib.matches.end()) {
        // Face names come from page files: the answers kept stay bounded.
        if (lib.matches.size() >= 4096) lib.matches.clear();
        Match m;
        bool ok = FcMatchUncached(family, weight, italic, lang, m);
        it = lib.matches.emplace(std::move(key), std::make_pair(ok, std::move(m))).first;
    }
    if (it->second.first) out = it->second.second;
    return it->second.first;
}

bool FcMatchUncached(const std::string& family, int weight, bool italic, const char* lang, Match& out) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000)));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (lang) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        out.key = FaceKey{reinterpret_cast<const char*>(file), index};
        out.family.clear();
        if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
            out.family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(m);
    return ok;
}

bool SameFamily(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* LangFor(BYTE charset) {
    switch (charset) {
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case GB2312_CHARSET: return "zh-cn";
    default: return nullptr;
    }
}

// One face of a font at the font's size. The fallback faces are sized only
// when a character first needs them: most fonts never do.
struct Side {
    FT_Face face = nullptr;
    FT_Size size = nullptr;
    double ppemX = 0, ppemY = 0;
    bool tried = false;
    bool emboldenSynth = false;
    bool obliqueSynth = false;
};

}  // namespace

struct FontInstance::Impl {
    Side primary;
    Side cjk;      // WenQuanYi Micro Hei
    Side general;  // DejaVu Sans
    bool mono = false;  // NONANTIALIASED_QUALITY
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;

    ~Impl() {
        for (Side* s : {&primary, &cjk, &general})
            if (s->size) FT_Done_Size(s->size);
    }
};

namespace {

// Sizes a side's face in 26.6 pixels per em (x may differ from y for
// lfWidth); false when it cannot be.
bool SizeSide(Side& s) {
    if (s.size) return true;
    if (!s.face || s.tried) return false;
    s.tried = true;
    FT_Size size = nullptr;
    if (FT_New_Size(s.face, &size) != 0) return false;
    FT_Activate_Size(size);
    FT_Size_RequestRec req{};
    req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    req.width = static_cast<FT_Long>(std::lround(s.ppemX * 64));
    req.height = static_cast<FT_Long>(std::lround(s.ppemY * 64));
    if (FT_Request_Size(s.face, &req) != 0) {
        FT_Done_Size(size);
        return false;
    }
    s.size = size;
    return true;
}

void SetSide(Side& s, FT_Face face, double ppemX, double ppemY, int weight, bool italic) {
    if (!face) return;
    s.face = face;
    s.ppemX = ppemX;
    s.ppemY = ppemY;
    s.emboldenSynth = weight >= FW_SEMIBOLD && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    s.obliqueSynth = italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
}

void WinMetrics(FT_Face f, double& asc, double& desc, double& avg) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    } else {
        asc = f->ascender;
        desc = -f->descender;
    }
    avg = (os2 && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : f->units_per_EM * 0.5;
    if (asc + desc <= 0) {
        asc = f->units_per_EM * 0.8;
        desc = f->units_per_EM * 0.2;
    }
}

bool SideHasGlyph(const Side& s, std::uint32_t ch) { return s.face && FT_Get_Char_Index(s.face, ch) != 0; }

bool IsCjk(std::uint32_t ch) {
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
           (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x20000 && ch <= 0x2FFFF) || (ch >= 0x3000 && ch <= 0x303F);
}

}  // namespace

LOGFONT FontInstance::DefaultLogFont() {
    LOGFONT lf{};
    int dpi = GetDeviceScreen().dpi;
    if (dpi <= 0) dpi = 96;
    lf.lfHeight = -(9 * dpi + 36) / 72;  // 9 points
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    return lf;
}

FontInstance* FontInstance::Default() {
    static LOGFONT last{};
    static std::shared_ptr<FontInstance> inst;
    LOGFONT lf = DefaultLogFont();
    if (!inst || std::memcmp(&lf, &last, sizeof(lf)) != 0) {
        inst = Get(lf);
        last = lf;
    }
    return inst.get();
}

std::size_t FontInstance::CachedFonts() { return Lib().instances.size(); }
std::size_t FontInstance::GlyphBytes() { return Lib().glyphBytes; }

void FontInstance::Touch() { m_lastUse = ++Lib().clock; }

namespace {

// Lets go of the least recently used fonts but `keep` while the cache holds
// more than `fonts` of them or more glyph bytes than its budget. A font
// still held elsewhere lives on with its holder.
void Trim(const FontInstance* keep, std::size_t fonts) {
    auto& lib = Lib();
    while (lib.instances.size() > fonts || lib.glyphBytes > FontInstance::kGlyphBudget) {
        auto oldest = lib.instances.end();
        for (auto it = lib.instances.begin(); it != lib.instances.end(); ++it) {
            if (it->second.get() == keep) continue;
            if (oldest == lib.instances.end() || it->second->LastUse() < oldest->second->LastUse()) oldest = it;
        }
        if (oldest == lib.instances.end()) return;
        lib.instances.erase(oldest);
    }
}

}  // namespace

std::shared_ptr<FontInstance> FontInstance::Get(const LOGFONT& in) {
    LOGFONT lf = in;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // The cache key: every field that changes the look.
    std::string key;
    key.reserve(96);
    char buf[96];
    std::snprintf(buf, sizeof(buf), "%d/%d/%d/%d/%d/%d/%d/%d/%d/", lf.lfHeight, lf.lfWidth, lf.lfWeight, lf.lfItalic,
                  lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfQuality, lf.lfPitchAndFamily);
    key += buf;
    key += WideToUtf8(Lower(lf.lfFaceName));
    // Sizes and advances depend on the screen's density.
    key += "@" + std::to_string(GetDeviceScreen().dpi);
    auto& lib = Lib();
    auto it = lib.instances.find(key);
    if (it != lib.instances.end()) {
        it->second->Touch();
        return it->second;
    }
    Trim(nullptr, kMaxFonts - 1);
    std::shared_ptr<FontInstance> inst(new FontInstance(lf));
    inst->Touch();
    lib.instances.emplace(std::move(key), inst);
    return inst;
}

FontInstance::FontInstance(const LOGFONT& lf) : m_lf(lf), m_impl(std::make_unique<Impl>()) {
    auto& lib = Lib();
    m_weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
    bool italic = lf.lfItalic != 0;
    const char* lang = LangFor(lf.lfCharSet);

    // The primary face: a known device face, else the name as given if the
    // system has it, else by pitch and family.
    std::wstring face = Lower(lf.lfFaceName);
    Match match;
    bool found = false;
    if (const char* known = KnownFace(face)) {
        found = FcMatchFace(known, m_weight, italic, lang, match);
    } else if (!face.empty()) {
        std::string want = WideToUtf8(face);
        Match m;
        if (FcMatchFace(want, m_weight, italic, lang, m) && SameFamily(m.family, want)) {
            match = m;
            found = true;
        }
    }
    if (!found) found = FcMatchFace(FamilyByPitch(lf.lfPitchAndFamily), m_weight, italic, lang, match);
    FT_Face primary = found ? lib.Open(match.key) : nullptr;
    Match cjkMatch, genMatch;
    FT_Face cjk = FcMatchFace("WenQuanYi Micro Hei", m_weight, false, "zh-tw", cjkMatch) ? lib.Open(cjkMatch.key)
                                                                                         : nullptr;
    FT_Face general = FcMatchFace("DejaVu Sans", m_weight, italic, nullptr, genMatch) ? lib.Open(genMatch.key)
                                                                                     : nullptr;
    if (!primary) primary = general ? general : cjk;  // a missing face still draws
    if (primary) m_path = primary == cjk ? cjkMatch.key.path : primary == general ? genMatch.key.path : match.key.path;

    int dpi = GetDeviceScreen().dpi > 0 ? GetDeviceScreen().dpi : 96;
    m_dpi = dpi;
    double asc = 0.8, desc = 0.2, avg = 0.5, units = 1.0;
    if (primary) {
        WinMetrics(primary, asc, desc, avg);
        units = primary->units_per_EM > 0 ? primary->units_per_EM : 1000;
    } else {
        asc *= 1000; desc *= 1000; avg *= 1000; units = 1000;
    }
    double ppemY;
    if (lf.lfHeight < 0) ppemY = -static_cast<double>(lf.lfHeight);
    else if (lf.lfHeight > 0) ppemY = lf.lfHeight * units / (asc + desc);
    else ppemY = (9.0 * dpi / 72.0);
    ppemY = std::clamp(ppemY, 1.0, 512.0);
    double ppemX = ppemY;
    if (lf.lfWidth > 0) ppemX = std::clamp(lf.lfWidth * units / avg, 1.0, 512.0);

    if (lf.lfHeight > 0) {
        m_ascent = static_cast<int>(std::lround(asc * ppemY / units));
        m_descent = std::max(0, static_cast<int>(lf.lfHeight) - m_ascent);
    } else {
        m_ascent = static_cast<int>(std::ceil(asc * ppemY / units - 0.01));
        m_descent = static_cast<int>(std::ceil(desc * ppemY / units - 0.01));
    }
    m_internalLeading = std::max(0, Height() - static_cast<int>(std::lround(ppemY)));
    m_aveCharWidth = std::max(1, static_cast<int>(std::lround(avg * ppemX / units)));
    m_maxCharWidth = primary ? std::max(m_aveCharWidth, static_cast<int>(std::lround(primary->max_advance_width * ppemX / units)))
                             : m_aveCharWidth * 2;

    m_impl->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    m_impl->loadFlags = m_impl->mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
    SetSide(m_impl->primary, primary, ppemX, ppemY, m_weight, italic);
    m_valid = SizeSide(m_impl->primary);
    if (!m_valid) m_impl->primary.face = nullptr;
    // Chinese is full width: twice the requested average width when one is given.
    double cjkX = lf.lfWidth > 0 ? std::clamp(2.0 * lf.lfWidth, 1.0, 512.0) : ppemY;
    if (cjk && cjk != primary) SetSide(m_impl->cjk, cjk, cjkX, ppemY, m_weight, italic);
    if (general && general != primary) SetSide(m_impl->general, general, ppemX, ppemY, m_weight, italic);
    std::fill(std::begin(m_asciiDone), std::end(m_asciiDone), false);
    m_shear = italic ? static_cast<int>(std::ceil(0.22 * Height())) : 0;
}

FontInstance::~FontInstance() { Lib().glyphBytes -= m_bytes; }

namespace {
constexpr std::uint32_t kLargeOffset = 0xFFFFFFFFu;  // the coverage is in the shared buffer
// What one cached glyph outside the ASCII table costs beside its coverage.
constexpr std::size_t kGlyphEntryBytes = sizeof(Glyph) + 4 * sizeof(void*);
}  // namespace

void FontInstance::Account() {
    std::size_t now = m_arena.capacity() + (m_other.size() + m_advances.size()) * kGlyphEntryBytes;
    auto& lib = Lib();
    lib.glyphBytes = lib.glyphBytes - m_bytes + now;
    m_bytes = now;
}

void FontInstance::ClearGlyphs() {
    std::fill(std::begin(m_asciiDone), std::end(m_asciiDone), false);
    std::fill(std::begin(m_asciiExtent), std::end(m_asciiExtent), Extent{});
    std::unordered_map<std::uint32_t, Glyph>().swap(m_other);
    std::unordered_map<std::uint32_t, Extent>().swap(m_advances);
    std::vector<std::uint8_t>().swap(m_arena);
    Account();
}

void FontInstance::MakeRoom() {
    if (m_arena.size() > kFontGlyphBytes || m_other.size() + m_advances.size() >= kFontGlyphs) ClearGlyphs();
    if (Lib().glyphBytes > kGlyphBudget) Trim(this, Lib().instances.size());
}

void FontInstance::FillTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return;
    *tm = TEXTMETRIC{};
    tm->tmHeight = Height();
    tm->tmAscent = m_ascent;
    tm->tmDescent = m_descent;
    tm->tmInternalLeading = m_internalLeading;
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth = m_aveCharWidth;
    tm->tmMaxCharWidth = m_maxCharWidth;
    tm->tmWeight = m_weight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = GetDeviceScreen().dpi;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = m_lf.lfItalic;
    tm->tmUnderlined = m_lf.lfUnderline;
    tm->tmStruckOut = m_lf.lfStrikeOut;
    tm->tmPitchAndFamily = m_lf.lfPitchAndFamily;
    tm->tmCharSet = m_lf.lfCharSet;
}

const Glyph& FontInstance::GetGlyph(std::uint32_t ch) {
    if (ch < 128) {
        if (!m_asciiDone[ch]) {
            MakeRoom();
            Glyph g = Render(ch);
            if (g.offset == kLargeOffset) return m_large = g;  // drawn now, not kept
            m_ascii[ch] = g;
            m_asciiDone[ch] = true;
            Account();
        }
        return m_ascii[ch];
    }
    auto it = m_other.find(ch);
    if (it != m_other.end()) return it->second;
    MakeRoom();
    Glyph g = Render(ch);
    if (g.offset == kLargeOffset) return m_large = g;
    const Glyph& stored = m_other.emplace(ch, g).first->second;
    Account();
    return stored;
}

int FontInstance::TextWidth(const wchar_t* text, int count) {
    int w = 0;
    for (int i = 0; i < count; ++i) w += Advance(static_cast<std::uint32_t>(text[i]));
    return w;
}

// Loads a character's glyph into its face's slot and works out its
// advance; the slot is null when nothing can be loaded (the advance is then
// the average width). Control characters take no room.
FT_GlyphSlot FontInstance::Load(std::uint32_t ch, Extent& extent, bool forDrawing) {
    extent = Extent{0, 0, 0};
    if (ch < 0x20) return nullptr;
    // Anything outside Unicode shows as U+FFFD.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    Impl& im = *m_impl;
    // Chinese from WenQuanYi first even when the primary face has a few CJK
    // glyphs of its own, so a line of Chinese comes out in one style.
    Side* side = nullptr;
    if (IsCjk(ch) && SideHasGlyph(im.cjk, ch)) side = &im.cjk;
    else if (SideHasGlyph(im.primary, ch)) side = &im.primary;
    else if (SideHasGlyph(im.cjk, ch)) side = &im.cjk;
    else if (SideHasGlyph(im.general, ch)) side = &im.general;
    else if (im.primary.face) side = &im.primary;  // its missing-glyph box
    long advance = m_aveCharWidth;
    extent.advance = static_cast<std::int16_t>(std::min(advance, 0x7FFFL));
    if (!side || !SizeSide(*side)) return nullptr;
    FT_Face f = side->face;
    FT_Activate_Size(side->size);
    FT_UInt gi = FT_Get_Char_Index(f, ch);
    if (FT_Load_Glyph(f, gi, im.loadFlags) != 0) return nullptr;
    FT_GlyphSlot slot = f->glyph;
    int extra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (side->emboldenSynth) {
            if (forDrawing) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
            extra = 1;
        }
        if (side->obliqueSynth && forDrawing) {
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    // At 96 dpi the hinted advance; at another density the advance the
    // glyph has at its 96-dpi size, scaled, so text keeps its 96-dpi width
    // in proportion whatever the rounding at the larger size.
    advance = std::max<long>(0, (slot->advance.x + 32) >> 6) + extra;
    if (m_dpi != 96) {
        const double at96 = std::floor(static_cast<double>(slot->linearHoriAdvance) / 65536.0 * 96.0 / m_dpi + 0.5);
        advance = std::lround((at96 + extra) * m_dpi / 96.0);
    }
    extent.advance = static_cast<std::int16_t>(std::clamp<long>(advance, 0, 0x7FFF));
    const long left = (slot->metrics.horiBearingX >> 6) - 1 - extra - m_shear;
    const long right = ((slot->metrics.horiBearingX + slot->metrics.width + 63) >> 6) + 1 + extra + m_shear;
    extent.inkLeft = static_cast<std::int16_t>(std::clamp<long>(left, -0x7FFF, 0x7FFF));
    extent.inkRight = static_cast<std::int16_t>(std::clamp<long>(right, -0x7FFF, 0x7FFF));
    return slot;
}

const FontInstance::Extent& FontInstance::Measure(std::uint32_t ch) {
    if (ch < 128) {
        Extent& e = m_asciiExtent[ch];
        if (e.advance < 0) Load(ch, e, false);
        return e;
    }
    auto known = m_advances.find(ch);
    if (known != m_advances.end()) return known->second;
    MakeRoom();
    Extent e;
    Load(ch, e, false);
    const Extent& stored = m_advances.emplace(ch, e).first->second;
    Account();
    return stored;
}

const std::uint8_t* FontInstance::Coverage(const Glyph& g) const {
    return g.offset == kLargeOffset ? Lib().large.data() : m_arena.data() + g.offset;
}

Glyph FontInstance::Render(std::uint32_t ch) {
    ++m_renders;
    Glyph g;
    Extent e;
    FT_GlyphSlot slot = Load(ch, e, true);
    g.advance = e.advance;
    if (!slot) return g;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && !m_impl->mono) {
        // A large glyph is drawn into the shared buffer, which keeps its
        // size from one to the next: no allocation per glyph.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const long left = box.xMin >> 6, bottom = box.yMin >> 6;
        const long right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
        const long width = right - left, rows = top - bottom;
        if (width > 0 && rows > 0 && width * rows > kLargeGlyphPixels && width < 0x7FFF && rows < 0x7FFF) {
            auto& large = Lib().large;
            large.assign(static_cast<std::size_t>(width * rows), 0);
            FT_Outline_Translate(&slot->outline, -left * 64, -bottom * 64);
            FT_Bitmap bm{};
            bm.rows = static_cast<unsigned>(rows);
            bm.width = static_cast<unsigned>(width);
            bm.pitch = static_cast<int>(width);
            bm.buffer = large.data();
            bm.num_grays = 256;
            bm.pixel_mode = FT_PIXEL_MODE_GRAY;
            if (FT_Outline_Get_Bitmap(Lib().ft, &slot->outline, &bm) != 0) return g;
            // Rows run top down in the buffer, as for every other glyph.
            g.left = static_cast<std::int16_t>(left);
            g.top = static_cast<std::int16_t>(top);
            g.width = static_cast<std::int16_t>(width);
            g.height = static_cast<std::int16_t>(rows);
            g.offset = kLargeOffset;
            return g;
        }
    }
    if (FT_Render_Glyph(slot, m_impl->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = static_cast<std::int16_t>(slot->bitmap_left);
    g.top = static_cast<std::int16_t>(slot->bitmap_top);
    g.width = static_cast<std::int16_t>(bm.width);
    g.height = static_cast<std::int16_t>(bm.rows);
    g.offset = static_cast<std::uint32_t>(m_arena.size());
    // Grown by doubling up to a font's share, so the arena never holds much more than it uses.
    const std::size_t need = m_arena.size() + static_cast<std::size_t>(g.width) * g.height;
    if (need > m_arena.capacity()) m_arena.reserve(std::max(need, std::min(std::max<std::size_t>(m_arena.capacity() * 2, 4096), kFontGlyphBytes)));
    m_arena.resize(need);
    std::uint8_t* dst = m_arena.data() + g.offset;
    for (int y = 0; y < g.height; ++y) {
        const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (g.height - 1 - y) * -bm.pitch);
        for (int x = 0; x < g.width; ++x) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) dst[y * g.width + x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else dst[y * g.width + x] = src[x];
        }
    }
    return g;
}
