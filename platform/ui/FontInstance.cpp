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
#include <type_traits>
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

// A face at one size. Fonts that differ only in what is drawn over their
// glyphs (weight, slant, lines) share it, so a font made again after it was
// let go finds its size ready instead of setting up a new one.
struct SharedSize {
    FT_Face face = nullptr;
    long x = 0, y = 0;  // 26.6 pixels per em
    std::shared_ptr<FT_SizeRec_> size;
    std::uint64_t lastUse = 0;
};

struct Library;
Library& Lib();

// The FreeType library and every face file opened so far (kept open: a
// handful of files), and the cache of font instances.
struct Library {
    // Sizes kept beside the fonts' own hold on theirs.
    static constexpr std::size_t kSizes = 32;
    FT_Library ft = nullptr;
    bool fcReady = false;
    std::map<FaceKey, FT_Face> faces;
    std::unordered_map<std::string, std::shared_ptr<FontInstance>> instances;
    std::size_t glyphBytes = 0;  // glyph bytes of every live instance
    std::vector<SharedSize> sizes;
    // Fonts let go and their cache entries, kept to be used again.
    static constexpr std::size_t kSpare = 16;
    std::vector<FontInstance*> spareFonts;
    std::vector<std::unordered_map<std::string, std::shared_ptr<FontInstance>>::node_type> spareEntries;
    std::uint64_t clock = 0;     // the clock of the least-recently-used order
    // What fonts made again would otherwise load again, by font (the hash
    // of what its glyphs depend on) and character: advances and ink in a table of
    // fixed size, one character a place, and the outlines of the last large
    // glyphs, each place reused with its buffers.
    struct KnownExtent {
        std::uint64_t font = 0;
        std::uint32_t ch = 0;
        bool used = false;
        FontInstance::Extent extent;
    };
    static constexpr std::size_t kExtents = 1u << 14;
    std::vector<KnownExtent> extents = std::vector<KnownExtent>(kExtents);
    struct LargeOutline {
        std::uint64_t font = 0;
        std::uint32_t ch = 0;
        bool used = false;
        std::uint64_t lastUse = 0;
        Glyph glyph;
        int flags = 0;
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> contours;
    };
    static constexpr std::size_t kLargeOutlines = 16;
    std::vector<LargeOutline> outlines = std::vector<LargeOutline>(kLargeOutlines);
    KnownExtent& ExtentOf(std::uint64_t font, std::uint32_t ch) {
        std::uint64_t h = (font ^ (ch * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
        return extents[(h >> 32) & (kExtents - 1)];
    }
    LargeOutline* FindOutline(std::uint64_t font, std::uint32_t ch) {
        for (LargeOutline& o : outlines)
            if (o.used && o.font == font && o.ch == ch) return &o;
        return nullptr;
    }
    // fontconfig's answers by family, weight, slant and language: a page
    // that asks for many sizes of one face matches it once.
    std::unordered_map<std::string, std::pair<bool, Match>> matches;
    // fontconfig's substitutions by family, slant and language (the weight
    // left to the match): fontconfig's rules here do not look at the weight,
    // and substituting is most of what asking costs. Kept with the answers.
    std::unordered_map<std::string, FcPattern*> substituted;
    void ForgetMatches() {
        matches.clear();
        for (auto& e : substituted) FcPatternDestroy(e.second);
        substituted.clear();
    }
    Library() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
        fcReady = FcInit() != 0;
        // fontconfig's own tables are released at exit (the sanitizers count them otherwise).
        if (fcReady) std::atexit(FcFini);
        // So are the patterns kept (before FcFini: functions registered later run first).
        if (fcReady) std::atexit([] { Lib().ForgetMatches(); });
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
    // The face at x by y pixels per em (26.6), shared; null when it cannot be sized.
    std::shared_ptr<FT_SizeRec_> SizeOf(FT_Face face, long x, long y) {
        for (SharedSize& s : sizes) {
            if (s.face == face && s.x == x && s.y == y) {
                s.lastUse = ++clock;
                return s.size;
            }
        }
        FT_Size size = nullptr;
        if (FT_New_Size(face, &size) != 0) return nullptr;
        FT_Activate_Size(size);
        FT_Size_RequestRec req{};
        req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
        req.width = x;
        req.height = y;
        if (FT_Request_Size(face, &req) != 0) {
            FT_Done_Size(size);
            return nullptr;
        }
        std::shared_ptr<FT_SizeRec_> held(size, [](FT_Size s) { FT_Done_Size(s); });
        if (sizes.size() >= kSizes) {
            auto oldest = std::min_element(sizes.begin(), sizes.end(), [](const SharedSize& a, const SharedSize& b) {
                return a.lastUse < b.lastUse;
            });
            *oldest = SharedSize{face, x, y, held, ++clock};
        } else {
            sizes.push_back(SharedSize{face, x, y, held, ++clock});
        }
        return held;
    }
};

Library& Lib() {
    static auto* lib = new Library();  // lives to the end: glyph data points into it
    return *lib;
}

// A face name in lower case without trailing spaces, into a buffer kept by
// the caller (fonts are made often; the buffer is not).
void LowerInto(std::wstring& r, const wchar_t* s) {
    r.clear();
    for (; s && *s; ++s) r += static_cast<wchar_t>(std::towlower(*s));
    while (!r.empty() && r.back() == L' ') r.pop_back();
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

// fontconfig's best file for a family, weight, slant and language, or
// null. The answer is kept: it stays valid until the next call.
const Match* FcMatchFace(const std::string& family, int weight, bool italic, const char* lang);
// The same for a family named by the program (no string made on each call).
const Match* FcMatchFace(const char* family, int weight, bool italic, const char* lang) {
    static std::string name;
    name.assign(family);
    return FcMatchFace(name, weight, italic, lang);
}

const Match* FcMatchFace(const std::string& family, int weight, bool italic, const char* lang) {
    auto& lib = Lib();
    if (!lib.fcReady) return nullptr;
    // fontconfig sees the weight on its own scale (some two hundred steps),
    // so that is what the answer depends on.
    const int fcWeight = FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000));
    // The key is made in one buffer kept from call to call: a font made
    // again asks again, and asking allocates nothing once answered.
    static std::string key;
    char tail[32];
    std::snprintf(tail, sizeof(tail), "/%d/%c/", fcWeight, italic ? 'i' : 'r');
    key.assign(family).append(tail).append(lang ? lang : "");
    auto it = lib.matches.find(key);
    if (it == lib.matches.end()) {
        // Face names come from page files: the answers kept stay bounded.
        if (lib.matches.size() >= 4096) lib.ForgetMatches();
        Match m;
        bool ok = FcMatchUncached(family, weight, italic, lang, m);
        it = lib.matches.emplace(key, std::make_pair(ok, std::move(m))).first;
    }
    return it->second.first ? &it->second.second : nullptr;
}

// The family, slant and language as fontconfig's rules make them (null
// when fontconfig cannot), kept by Library::substituted.
FcPattern* Substituted(const std::string& family, bool italic, const char* lang) {
    auto& lib = Lib();
    std::string key = family + (italic ? "/i/" : "/r/") + (lang ? lang : "");
    auto it = lib.substituted.find(key);
    if (it != lib.substituted.end()) return it->second;
    FcPattern* pat = FcPatternCreate();
    if (pat) {
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_NORMAL);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        if (lang) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
    }
    lib.substituted.emplace(std::move(key), pat);
    return pat;
}

bool FcMatchUncached(const std::string& family, int weight, bool italic, const char* lang, Match& out) {
    FcPattern* base = Substituted(family, italic, lang);
    FcPattern* pat = base ? FcPatternDuplicate(base) : nullptr;
    if (!pat) return false;
    FcPatternDel(pat, FC_WEIGHT);
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000)));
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
    std::shared_ptr<FT_SizeRec_> size;  // shared with every font of this face and size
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
    // The fallback faces are found when a character first needs them (most
    // fonts never do): what they are asked for with.
    bool fallbacksOpen = false;
    int weight = FW_NORMAL;
    bool italic = false;
    double ppemX = 0, ppemY = 0, cjkX = 0;
    void OpenFallbacks();
    // The side a character (in Unicode) is drawn from, or null.
    Side* Pick(std::uint32_t ch);
};

namespace {

// Sizes a side's face in 26.6 pixels per em (x may differ from y for
// lfWidth); false when it cannot be.
bool SizeSide(Side& s) {
    if (s.size) return true;
    if (!s.face || s.tried) return false;
    s.tried = true;
    s.size = Lib().SizeOf(s.face, std::lround(s.ppemX * 64), std::lround(s.ppemY * 64));
    return s.size != nullptr;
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
        // The entry is kept to hold the next font made (its key's buffer too).
        auto node = lib.instances.extract(oldest);
        node.mapped().reset();
        if (lib.spareEntries.size() < Library::kSpare) lib.spareEntries.push_back(std::move(node));
    }
}

}  // namespace

std::shared_ptr<FontInstance> FontInstance::Get(const LOGFONT& in) {
    LOGFONT lf = in;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // The cache key: every field that changes the look, and the screen's
    // density (sizes and advances depend on it). Made in buffers kept from
    // call to call: a page may make its fonts again on every paint.
    static std::string key;
    static std::wstring face;
    char buf[96];
    std::snprintf(buf, sizeof(buf), "%d/%d/%d/%d/%d/%d/%d/%d/%d/%d/", lf.lfHeight, lf.lfWidth, lf.lfWeight, lf.lfItalic,
                  lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfQuality, lf.lfPitchAndFamily,
                  GetDeviceScreen().dpi);
    key.assign(buf);
    LowerInto(face, lf.lfFaceName);
    AppendUtf8(key, face.data(), face.size());
    auto& lib = Lib();
    auto it = lib.instances.find(key);
    if (it != lib.instances.end()) {
        it->second->Touch();
        return it->second;
    }
    Trim(nullptr, kMaxFonts - 1);
    // A font let go before lends its memory to this one.
    FontInstance* made = nullptr;
    if (!lib.spareFonts.empty()) {
        made = lib.spareFonts.back();
        lib.spareFonts.pop_back();
        made->Init(lf);
    } else {
        made = new FontInstance(lf);
    }
    std::shared_ptr<FontInstance> inst(made, Release, RecyclingAllocator<FontInstance>());
    inst->Touch();
    if (!lib.spareEntries.empty()) {
        auto node = std::move(lib.spareEntries.back());
        lib.spareEntries.pop_back();
        node.key() = key;
        node.mapped() = inst;
        lib.instances.insert(std::move(node));
    } else {
        lib.instances.emplace(key, inst);
    }
    return inst;
}

// The last holder of a font let go: a few are kept, glyphs dropped, to be
// made again as other fonts without allocating.
void FontInstance::Release(FontInstance* font) {
    auto& lib = Lib();
    if (lib.spareFonts.size() >= Library::kSpare) {
        delete font;
        return;
    }
    font->ClearGlyphs(true);
    lib.glyphBytes -= font->m_bytes;
    font->m_bytes = 0;
    for (Side* side : {&font->m_impl->primary, &font->m_impl->cjk, &font->m_impl->general}) *side = Side{};
    lib.spareFonts.push_back(font);
}

FontInstance::FontInstance(const LOGFONT& lf) : m_impl(std::make_unique<Impl>()) { Init(lf); }

void FontInstance::Init(const LOGFONT& lf) {
    m_lf = lf;
    m_renders = 0;
    m_large = Glyph{};
    auto& lib = Lib();
    m_weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
    bool italic = lf.lfItalic != 0;
    const char* lang = LangFor(lf.lfCharSet);

    // The primary face: a known device face, else the name as given if the
    // system has it, else by pitch and family.
    // Each answer is used before the next question (FcMatchFace).
    static std::wstring face;
    static std::string want;
    LowerInto(face, lf.lfFaceName);
    const Match* match = nullptr;
    if (const char* known = KnownFace(face)) {
        match = FcMatchFace(known, m_weight, italic, lang);
    } else if (!face.empty()) {
        want.clear();
        AppendUtf8(want, face.data(), face.size());
        match = FcMatchFace(want, m_weight, italic, lang);
        if (match && !SameFamily(match->family, want)) match = nullptr;
    }
    if (!match) match = FcMatchFace(FamilyByPitch(lf.lfPitchAndFamily), m_weight, italic, lang);
    FT_Face primary = match ? lib.Open(match->key) : nullptr;
    m_path.clear();
    m_path.reserve(256);  // a font made again in place keeps one buffer for any path
    if (primary) m_path = match->key.path;
    FT_Face cjk = nullptr, general = nullptr;
    if (!primary) {
        // A missing face still draws, with a fallback face.
        if (const Match* cjkMatch = FcMatchFace("WenQuanYi Micro Hei", m_weight, false, "zh-tw")) {
            cjk = lib.Open(cjkMatch->key);
            if (cjk) m_path = cjkMatch->key.path;
        }
        if (const Match* genMatch = FcMatchFace("DejaVu Sans", m_weight, italic, nullptr)) {
            general = lib.Open(genMatch->key);
            if (general) m_path = genMatch->key.path;
        }
        primary = general ? general : cjk;
    }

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
    const double cjkX = lf.lfWidth > 0 ? std::clamp(2.0 * lf.lfWidth, 1.0, 512.0) : ppemY;
    m_impl->weight = m_weight;
    m_impl->italic = italic;
    m_impl->ppemX = ppemX;
    m_impl->ppemY = ppemY;
    m_impl->cjkX = cjkX;
    m_impl->fallbacksOpen = cjk || general;
    if (cjk && cjk != primary) SetSide(m_impl->cjk, cjk, cjkX, ppemY, m_weight, italic);
    if (general && general != primary) SetSide(m_impl->general, general, ppemX, ppemY, m_weight, italic);
    std::fill(std::begin(m_asciiDone), std::end(m_asciiDone), false);
    m_shear = italic ? static_cast<int>(std::ceil(0.22 * Height())) : 0;
    // What every glyph depends on beside its face and size (GlyphKey).
    m_id = Mix(0xCBF29CE484222325ull, static_cast<std::uint64_t>(m_impl->loadFlags));
    m_id = Mix(m_id, static_cast<std::uint64_t>(m_dpi));
    m_id = Mix(m_id, static_cast<std::uint64_t>(m_shear));
    m_id = Mix(m_id, static_cast<std::uint64_t>(m_aveCharWidth));
}

void FontInstance::Impl::OpenFallbacks() {
    fallbacksOpen = true;
    auto& lib = Lib();
    const FT_Face primaryFace = primary.face;
    if (const Match* m = FcMatchFace("WenQuanYi Micro Hei", weight, false, "zh-tw")) {
        FT_Face f = lib.Open(m->key);
        if (f && f != primaryFace) SetSide(cjk, f, cjkX, ppemY, weight, italic);
    }
    if (const Match* m = FcMatchFace("DejaVu Sans", weight, italic, nullptr)) {
        FT_Face f = lib.Open(m->key);
        if (f && f != primaryFace) SetSide(general, f, ppemX, ppemY, weight, italic);
    }
}

Side* FontInstance::Impl::Pick(std::uint32_t ch) {
    if (!fallbacksOpen && (IsCjk(ch) || !SideHasGlyph(primary, ch))) OpenFallbacks();
    // Chinese from WenQuanYi first even when the primary face has a few CJK
    // glyphs of its own, so a line of Chinese comes out in one style.
    if (IsCjk(ch) && SideHasGlyph(cjk, ch)) return &cjk;
    if (SideHasGlyph(primary, ch)) return &primary;
    if (SideHasGlyph(cjk, ch)) return &cjk;
    if (SideHasGlyph(general, ch)) return &general;
    if (primary.face) return &primary;  // its missing-glyph box
    return nullptr;
}

// FNV-1a over a value's eight bytes.
std::uint64_t FontInstance::Mix(std::uint64_t h, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 0x100000001B3ull;
    return h;
}

// What a character's glyph depends on: the font's own (m_id) and its
// face at its size, drawn bold or slanted or not. Fonts that differ only in
// what this leaves out (lines, a weight that picks the same face) share the
// advances and outlines measured before (Library::extents, outlines).
std::uint64_t FontInstance::GlyphKey(std::uint32_t ch) {
    if (ch < 0x20) return Mix(m_id, 1);
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    const Side* side = m_impl->Pick(ch);
    if (!side) return Mix(m_id, 2);
    std::uint64_t h = Mix(m_id, reinterpret_cast<std::uintptr_t>(side->face));
    h = Mix(h, static_cast<std::uint64_t>(std::lround(side->ppemX * 64)));
    h = Mix(h, static_cast<std::uint64_t>(std::lround(side->ppemY * 64)));
    return Mix(h, (side->emboldenSynth ? 1u : 0u) | (side->obliqueSynth ? 2u : 0u));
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

void FontInstance::ClearGlyphs(bool keepSmall) {
    std::fill(std::begin(m_asciiDone), std::end(m_asciiDone), false);
    std::fill(std::begin(m_asciiExtent), std::end(m_asciiExtent), Extent{});
    // A font kept to be made again keeps small tables and a small arena.
    if (keepSmall && m_other.size() + m_advances.size() <= 64 && m_arena.capacity() <= kKeptArena) {
        m_other.clear();
        m_advances.clear();
        m_arena.clear();
    } else {
        std::unordered_map<std::uint32_t, Glyph>().swap(m_other);
        decltype(m_advances)().swap(m_advances);
        std::vector<std::uint8_t>().swap(m_arena);
    }
    Account();
}

void FontInstance::MakeRoom() {
    if (m_arena.size() > kFontGlyphBytes || m_other.size() + m_advances.size() >= kFontGlyphs) ClearGlyphs(false);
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
    Side* side = im.Pick(ch);
    long advance = m_aveCharWidth;
    extent.advance = static_cast<std::int16_t>(std::min(advance, 0x7FFFL));
    if (!side || !SizeSide(*side)) return nullptr;
    FT_Face f = side->face;
    FT_Activate_Size(side->size.get());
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
        if (e.advance < 0) MeasureAgain(ch, e);
        return e;
    }
    auto known = m_advances.find(ch);
    if (known != m_advances.end()) return known->second;
    MakeRoom();
    Extent e;
    MeasureAgain(ch, e);
    const Extent& stored = m_advances.emplace(ch, e).first->second;
    Account();
    return stored;
}

// A character's extent as this font's description measured it before (in
// this instance or one let go), else loaded.
void FontInstance::MeasureAgain(std::uint32_t ch, Extent& e) {
    const std::uint64_t key = GlyphKey(ch);
    auto& known = Lib().ExtentOf(key, ch);
    if (known.used && known.font == key && known.ch == ch) {
        e = known.extent;
        return;
    }
    Load(ch, e, false);
    known.font = key;
    known.ch = ch;
    known.used = true;
    known.extent = e;
}

const std::uint8_t* FontInstance::Coverage(const Glyph& g) const {
    return IsLarge(g) ? nullptr : m_arena.data() + g.offset;
}

bool FontInstance::IsLarge(const Glyph& g) { return g.offset == kLargeOffset; }

namespace {
struct SpanTarget {
    FontInstance::SpanSink sink;
    void* user;
    int penX, baseline;
};
// Rows of the outline count up from the baseline; the sink's run down from the top.
void ForwardSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& t = *static_cast<const SpanTarget*>(user);
    const int row = t.baseline - 1 - y;
    for (int i = 0; i < count; ++i) t.sink(t.user, row, t.penX + spans[i].x, spans[i].len, spans[i].coverage);
}
}  // namespace

void FontInstance::DrawLarge(std::uint32_t ch, const Glyph& g, int penX, int baseline, const RECT& clip, SpanSink sink,
                             void* user) {
    if (!IsLarge(g) || m_impl->mono) return;
    auto& lib = Lib();
    const Library::LargeOutline* kept = lib.FindOutline(GlyphKey(ch), ch);
    if (!kept) return;
    FT_Outline outline{};
    outline.n_contours = static_cast<decltype(outline.n_contours)>(kept->contours.size());
    outline.n_points = static_cast<decltype(outline.n_points)>(kept->points.size());
    outline.points = const_cast<FT_Vector*>(kept->points.data());
    outline.tags = const_cast<char*>(kept->tags.data());
    outline.contours = const_cast<decltype(outline.contours)>(kept->contours.data());
    outline.flags = kept->flags;
    // The clip in the outline's pixels, cut to the glyph's box: the
    // rasterizer walks only these rows and columns.
    const long long x0 = std::max<long long>(static_cast<long long>(clip.left) - penX, g.left);
    const long long x1 = std::min<long long>(static_cast<long long>(clip.right) - penX, g.left + g.width);
    const long long y0 = std::max<long long>(static_cast<long long>(baseline) - clip.bottom, g.top - g.height);
    const long long y1 = std::min<long long>(static_cast<long long>(baseline) - clip.top, g.top);
    if (x0 >= x1 || y0 >= y1) return;
    SpanTarget target{sink, user, penX, baseline};
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = ForwardSpans;
    params.user = &target;
    params.clip_box = FT_BBox{static_cast<FT_Pos>(x0), static_cast<FT_Pos>(y0), static_cast<FT_Pos>(x1),
                              static_cast<FT_Pos>(y1)};
    FT_Outline_Render(lib.ft, &outline, &params);
}

Glyph FontInstance::Render(std::uint32_t ch) {
    ++m_renders;
    auto& lib = Lib();
    const std::uint64_t key = m_impl->mono ? 0 : GlyphKey(ch);
    if (!m_impl->mono) {
        if (Library::LargeOutline* kept = lib.FindOutline(key, ch)) {
            kept->lastUse = ++lib.clock;
            return kept->glyph;
        }
    }
    Glyph g;
    Extent e;
    FT_GlyphSlot slot = Load(ch, e, true);
    g.advance = e.advance;
    if (!slot) return g;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && !m_impl->mono) {
        // A large glyph is not rendered here: its outline is kept and
        // DrawLarge draws the part that shows, so no bitmap is made for it
        // and its cost is that of the pixels drawn.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const long left = box.xMin >> 6, bottom = box.yMin >> 6;
        const long right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
        const long width = right - left, rows = top - bottom;
        if (width > 0 && rows > 0 && width * rows > kLargeGlyphPixels && width < 0x7FFF && rows < 0x7FFF) {
            g.left = static_cast<std::int16_t>(left);
            g.top = static_cast<std::int16_t>(top);
            g.width = static_cast<std::int16_t>(width);
            g.height = static_cast<std::int16_t>(rows);
            g.offset = kLargeOffset;
            auto oldest = std::min_element(lib.outlines.begin(), lib.outlines.end(),
                                           [](const Library::LargeOutline& a, const Library::LargeOutline& b) {
                                               return a.lastUse < b.lastUse;
                                           });
            const FT_Outline& o = slot->outline;
            oldest->font = key;
            oldest->ch = ch;
            oldest->used = true;
            oldest->lastUse = ++lib.clock;
            oldest->glyph = g;
            oldest->flags = o.flags;
            oldest->points.assign(o.points, o.points + o.n_points);
            oldest->tags.assign(o.tags, o.tags + o.n_points);
            oldest->contours.assign(o.contours, o.contours + o.n_contours);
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
