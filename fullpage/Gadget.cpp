#include "fullpage/Gadget.h"

#include "fullpage/KvPDAFullPage.h"
#include "platform/BinaryArchive.h"
#include "platform/CodePage.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiStyle.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

IMPLEMENT_DYNCREATE(CGadgetObj, CObject)
IMPLEMENT_DYNCREATE(CGadgetStaticObj, CGadgetObj)
IMPLEMENT_DYNCREATE(CGadgetSymbolObj, CGadgetObj)
IMPLEMENT_DYNCREATE(CGadgetItemObj, CGadgetObj)

// ---------------------------------------------------------------------------
// Fonts and text cutting

void SetFontFace(LOGFONT& lf, const wchar_t* face) {
    std::wmemset(lf.lfFaceName, 0, LF_FACESIZE);
    if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
}

LONG DrawCoordinate(LONG v) { return std::clamp<LONG>(v, -kMaxDrawCoordinate, kMaxDrawCoordinate); }

CRect DrawRect(const RECT& r) {
    return CRect(DrawCoordinate(r.left), DrawCoordinate(r.top), DrawCoordinate(r.right), DrawCoordinate(r.bottom));
}

LOGFONT DrawFont(const LOGFONT& lf) {
    LOGFONT out = lf;
    out.lfHeight = std::clamp<LONG>(lf.lfHeight, -kMaxDrawFontSize, kMaxDrawFontSize);
    out.lfWidth = std::clamp<LONG>(lf.lfWidth, -kMaxDrawFontSize, kMaxDrawFontSize);
    return out;
}

LOGFONT DefaultGadgetFont() {
    LOGFONT lf{};
    lf.lfHeight = -10;
    lf.lfOutPrecision = 6;
    lf.lfPitchAndFamily = 0x22;
    SetFontFace(lf, L"Arial");
    return lf;
}

namespace {

// A Big5 double-byte character starts at p[0] (the pair's cell lies in the
// conversion table).
bool IsBig5Pair(unsigned char lead, unsigned char trail) {
    if (lead < 0xA1 || lead > 0xFE) return false;
    int cell = Big5CellIndex(lead, trail);
    return cell >= 0 && cell <= 29515;
}

CRect Normalised(const RECT& r) {
    CRect n = DrawRect(r);
    n.NormalizeRect();
    return n;
}

}  // namespace

CString CutByteSpan(const CString& value, DWORD first, DWORD last) {
    std::wstring w = value.str();
    if (w.size() > 500) w.resize(500);
    // The 8-bit form carries its own length: no terminator is needed, so
    // 500 double-byte characters (1,000 bytes) are walked safely.
    // The span counts the server's own bytes: Big5, whatever the language.
    std::string bytes = WideToMultiByte(CP_BIG5, w.data(), w.size());
    if (bytes.size() > 1000) bytes.resize(1000);
    if (bytes.empty() || first >= bytes.size()) return CString();
    const std::size_t end = std::min<std::size_t>(last, bytes.size() - 1);
    std::string out;
    for (std::size_t i = first; i <= end && bytes[i] != 0;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (i + 1 < bytes.size() && IsBig5Pair(c, static_cast<unsigned char>(bytes[i + 1]))) {
            out.append(bytes, i, 2);
            i += 2;
        } else {
            out.push_back(bytes[i]);
            ++i;
        }
    }
    std::wstring back = Big5ToWide(out.data(), out.size());
    if (back.size() > 500) back.resize(500);
    return CString(back.c_str());
}

CString CutPiece(const CString& value, const CString& separators, int piece) {
    const std::wstring& v = value.str();
    const std::wstring& sep = separators.str();
    int n = 1;
    std::wstring cur;
    for (wchar_t c : v) {
        if (sep.find(c) != std::wstring::npos) {
            if (n == piece) return CString(cur.c_str());
            ++n;
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    return n == piece ? CString(cur.c_str()) : CString();
}

// ---------------------------------------------------------------------------
// Records

namespace {

// A text of a gadget record: at most kMaxGadgetText bytes (a longer one
// refuses the record), the first NUL ending it.
bool ReadText(CArchiveReader& ar, CString& out, std::size_t maxChars = kMaxGadgetText) {
    std::string bytes;
    std::wstring wide;
    bool isWide = false;
    if (!ar.ReadStringRaw(bytes, wide, isWide, maxChars)) return false;
    if (isWide) {
        std::size_t z = wide.find(L'\0');
        if (z != std::wstring::npos) wide.resize(z);
        out = CString(wide.c_str());
    } else {
        if (bytes.size() > maxChars) return false;
        std::size_t z = bytes.find('\0');
        if (z != std::string::npos) bytes.resize(z);
        out = ServerTextToCString(bytes.data(), bytes.size());
    }
    return true;
}

bool ReadInt(CArchiveReader& ar, int& v) {
    LONG l = 0;
    if (!ar.ReadLong(l)) return false;
    v = static_cast<int>(l);
    return true;
}

}  // namespace

bool CGadgetObj::LoadBase(CArchiveReader& ar) {
    LONG r[4];
    for (LONG& v : r)
        if (!ar.ReadLong(v)) return false;
    // Kept as stored; drawing brings far-off values into range (DrawRect).
    m_rect = RECT{r[0], r[1], r[2], r[3]};
    DWORD back = 0, frame = 0, text = 0;
    if (!ar.ReadWord(m_fileWord) || !ar.ReadDWord(back) || !ar.ReadDWord(frame) || !ar.ReadDWord(text)) return false;
    // Colours are kept whole, so writing the record back gives the same bytes.
    m_crBack = back;
    m_crFrame = frame;
    m_crText = text;
    LOGFONT lf{};
    LONG h = 0, w = 0, esc = 0, ori = 0, weight = 0;
    if (!ar.ReadLong(h) || !ar.ReadLong(w) || !ar.ReadLong(esc) || !ar.ReadLong(ori) || !ar.ReadLong(weight))
        return false;
    BYTE b[8];
    if (!ar.ReadBytes(b, 8)) return false;
    char face[32];
    if (!ar.ReadBytes(face, 32)) return false;
    // Kept as stored; drawing brings far-off sizes into range (DrawFont).
    lf.lfHeight = h;
    lf.lfWidth = w;
    lf.lfEscapement = esc;
    lf.lfOrientation = ori;
    lf.lfWeight = weight;
    lf.lfItalic = b[0];
    lf.lfUnderline = b[1];
    lf.lfStrikeOut = b[2];
    lf.lfCharSet = b[3];
    lf.lfOutPrecision = b[4];
    lf.lfClipPrecision = b[5];
    lf.lfQuality = b[6];
    lf.lfPitchAndFamily = b[7];
    // The face may fill all 32 bytes without a terminator.
    std::size_t n = 0;
    while (n < 32 && face[n]) ++n;
    // Plain ASCII (nearly every face) reads the same in every code page: it
    // is widened in place, with no string made per gadget.
    if (std::all_of(face, face + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::wmemset(lf.lfFaceName, 0, LF_FACESIZE);
        for (std::size_t i = 0; i < n && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = static_cast<wchar_t>(face[i]);
    } else {
        SetFontFace(lf, AnsiToWide(face, n).c_str());
    }
    m_font = lf;
    if (!ReadText(ar, m_key) || !ReadText(ar, m_caption) || !ReadText(ar, m_text)) return false;
    return ReadInt(ar, m_bFrame);
}

void CGadgetObj::StoreBase(CArchiveWriter& ar) const {
    ar.WriteLong(m_rect.left);
    ar.WriteLong(m_rect.top);
    ar.WriteLong(m_rect.right);
    ar.WriteLong(m_rect.bottom);
    ar.WriteWord(m_fileWord);
    ar.WriteDWord(m_crBack);
    ar.WriteDWord(m_crFrame);
    ar.WriteDWord(m_crText);
    ar.WriteLong(m_font.lfHeight);
    ar.WriteLong(m_font.lfWidth);
    ar.WriteLong(m_font.lfEscapement);
    ar.WriteLong(m_font.lfOrientation);
    ar.WriteLong(m_font.lfWeight);
    const BYTE b[8] = {m_font.lfItalic,       m_font.lfUnderline,     m_font.lfStrikeOut, m_font.lfCharSet,
                       m_font.lfOutPrecision, m_font.lfClipPrecision, m_font.lfQuality,   m_font.lfPitchAndFamily};
    ar.WriteBytes(b, 8);
    char face[32] = {};
    std::string f = WideToAnsi(m_font.lfFaceName, std::wcslen(m_font.lfFaceName));
    std::memcpy(face, f.data(), std::min<std::size_t>(f.size(), 31));
    ar.WriteBytes(face, 32);
    ar.WriteString(m_key);
    ar.WriteString(m_caption);
    ar.WriteString(m_text);
    ar.WriteLong(m_bFrame);
}

bool CGadgetObj::Load(CArchiveReader& ar) { return LoadBase(ar); }
void CGadgetObj::Store(CArchiveWriter& ar) const { StoreBase(ar); }

bool CGadgetSymbolObj::Load(CArchiveReader& ar) {
    if (!LoadBase(ar)) return false;
    BYTE reserved[16];
    if (!ar.ReadBytes(reserved, 16)) return false;
    if (!ReadInt(ar, m_bMonthRoll) || !ReadInt(ar, m_bRequestWhenEmpty) || !ReadInt(ar, m_bNoBox) ||
        !ReadInt(ar, m_maxRolls) || !ReadInt(ar, m_spare) || !ReadInt(ar, m_bCheck))
        return false;
    return ReadText(ar, m_mask) && ReadText(ar, m_symbol) && ReadText(ar, m_followKey);
}

void CGadgetSymbolObj::Store(CArchiveWriter& ar) const {
    StoreBase(ar);
    const BYTE reserved[16] = {};
    ar.WriteBytes(reserved, 16);
    ar.WriteLong(m_bMonthRoll);
    ar.WriteLong(m_bRequestWhenEmpty);
    ar.WriteLong(m_bNoBox);
    ar.WriteLong(m_maxRolls);
    ar.WriteLong(m_spare);
    ar.WriteLong(m_bCheck);
    ar.WriteString(m_mask);
    ar.WriteString(m_symbol);
    ar.WriteString(m_followKey);
}

bool CGadgetItemObj::Load(CArchiveReader& ar) {
    if (!LoadBase(ar)) return false;
    if (!ar.ReadDWord(m_formatter)) return false;
    // The source key has no gadget-text limit: only the file bounds it.
    if (!ReadText(ar, m_sourceKey, static_cast<std::size_t>(-1)) || !ReadInt(ar, m_align) || !ReadText(ar, m_fieldCode) || !ReadInt(ar, m_mode))
        return false;
    m_bMode1 = m_mode == 1;
    m_bMode2 = m_mode == 2;
    m_text.Empty();
    return true;
}

void CGadgetItemObj::Store(CArchiveWriter& ar) const {
    StoreBase(ar);
    ar.WriteDWord(m_formatter);
    ar.WriteString(m_sourceKey);
    ar.WriteLong(m_align);
    ar.WriteString(m_fieldCode);
    ar.WriteLong(m_mode);
}

// ---------------------------------------------------------------------------
// Drawing

CGadgetObj::CGadgetObj() : m_font(DefaultGadgetFont()) {}

void CGadgetObj::Draw(CDC*) {}

namespace {

// The fonts, brushes and pens gadgets draw with are kept between draws: a
// page draws every gadget again whenever it is painted, and objects made
// afresh for each gadget each time turn a page of thousands of cells into
// a stream of short-lived allocations. A few of each are kept, the least
// recently used going first, so a page of many fonts or colours holds only
// these. One draw takes at most one object of each kind, so nothing it
// holds selected is replaced under it.
template <class Object, class Key, std::size_t N>
class KeptObjects {
public:
    template <class Same, class Make>
    Object& Get(const Key& key, Same same, Make make) {
        Slot* pick = &m_slots[0];
        for (Slot& s : m_slots) {
            if (s.used && same(s.key, key)) {
                s.used = ++m_clock;
                return s.object;
            }
            if (s.used < pick->used) pick = &s;
        }
        pick->object.DeleteObject();
        make(pick->object, key);
        pick->key = key;
        pick->used = ++m_clock;
        return pick->object;
    }

private:
    struct Slot {
        Key key{};
        Object object;
        unsigned long long used = 0;  // 0: empty
    };
    Slot m_slots[N];
    unsigned long long m_clock = 0;
};

bool SameFont(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::wmemcmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// Never freed: gadgets may draw until the program's last moment.
CFont& KeptFont(const LOGFONT& lf) {
    static auto* fonts = new KeptObjects<CFont, LOGFONT, 8>();
    return fonts->Get(lf, SameFont, [](CFont& f, const LOGFONT& l) { f.CreateFontIndirect(&l); });
}

CBrush& KeptBrush(COLORREF colour) {
    static auto* brushes = new KeptObjects<CBrush, COLORREF, 8>();
    return brushes->Get(
        colour, [](COLORREF a, COLORREF b) { return a == b; },
        [](CBrush& b, COLORREF c) { b.CreateSolidBrush(c); });
}

// A frame pen of the colour, or (frame false) the null pen.
CPen& KeptPen(bool frame, COLORREF colour) {
    static auto* pens = new KeptObjects<CPen, std::pair<bool, COLORREF>, 8>();
    return pens->Get(
        {frame, frame ? colour : 0}, [](const auto& a, const auto& b) { return a == b; },
        [](CPen& p, const std::pair<bool, COLORREF>& k) {
            if (k.first)
                p.CreatePen(PS_SOLID, 1, k.second);
            else
                p.CreateStockObject(NULL_PEN);
        });
}

}  // namespace

const CString& CGadgetStaticObj::ShownCaption() {
    // Only Simplified Chinese converts; the other languages show the
    // caption as it is, with no copy. The conversion is kept while the
    // caption stays the same.
    if (GetTextLanguage() != 2) return m_caption;
    if (!m_bShownConverted || m_shownFrom != m_caption) {
        m_shownFrom = m_caption;
        m_shown = ConvertBig5ToGb(m_caption);
        m_bShownConverted = 1;
    }
    return m_shown;
}

void CGadgetStaticObj::Draw(CDC* dc) {
    if (!dc) return;
    CFont& font = KeptFont(DrawFont(m_font));
    CBrush& brush = KeptBrush(m_crBack);
    CPen& pen = KeptPen(m_bFrame != 0, m_crFrame);
    CFont* oldFont = dc->SelectObject(&font);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    CRect r = DrawRect(m_rect);
    dc->Rectangle(&r);
    if (!m_caption.IsEmpty()) {
        const CString& caption = ShownCaption();
        const int h = dc->GetTextExtent(caption).cy;
        const int spare = (r.bottom - r.top) - h;
        const int half = spare / 2;
        const int top = half > 0 ? r.top + half + (spare - 2 * half) : r.top;
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        const COLORREF oldColour = dc->SetTextColor(m_crText);
        dc->ExtTextOut(r.left, top, ETO_CLIPPED, &r, caption, nullptr);
        dc->SetTextColor(oldColour);
        dc->SetBkMode(oldMode);
    }
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
}

void CGadgetItemObj::Draw(CDC* dc) {
    if (!dc) return;
    const COLORREF colour = m_bChanged ? RGB(255, 0, 0) : m_crText;
    CBrush& brush = KeptBrush(m_crBack);
    const LOGFONT lf = DrawFont(m_font);
    CFont& font = KeptFont(lf);
    CFont* oldFont = dc->SelectObject(&font);
    const COLORREF oldBack = dc->SetBkColor(m_crBack);
    const COLORREF oldText = dc->SetTextColor(colour);
    CRect r = DrawRect(m_rect);
    dc->FillRect(&r, &brush);
    // One line, centred vertically; "&" is text, not a mnemonic.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    format |= m_align == ALIGN_CENTRE ? DT_CENTER : m_align == ALIGN_RIGHT ? DT_RIGHT : DT_LEFT;
    // A value placed where the page's window cannot show all of it (a cell
    // reaching past the page's edge) is drawn in the part of its cell that
    // shows, with the same alignment; one that shows whole draws as it is.
    CRect place = r;
    if (m_pOwner && m_pOwner->GetSafeHwnd() && !m_text.IsEmpty()) {
        CRect client;
        m_pOwner->GetClientRect(&client);
        dc->DPtoLP(&client);
        const CRect shown = r & client;
        const int width = dc->GetTextExtent(m_text).cx;
        const int left = m_align == ALIGN_CENTRE ? r.left + (r.Width() - width) / 2
                         : m_align == ALIGN_RIGHT ? r.right - width
                                                  : r.left;
        if (!shown.IsRectEmpty() && (left < shown.left || left + width > shown.right)) place = shown;
    }
    // A value must show every character: one wider than its place is drawn
    // in the same font narrowed.
    CFont narrow;
    if (!m_text.IsEmpty())
        ui::NarrowToFit(*dc, m_text.GetString(), m_text.GetLength(), dc->GetTextExtent(m_text).cx, place.Width(), narrow);
    dc->DrawText(m_text, &place, format);
    dc->SelectObject(&font);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    dc->SelectObject(oldFont);
}

void CGadgetSymbolObj::Draw(CDC*) {
    if (!m_pOwner || !m_pOwner->GetSafeHwnd() || !m_edit.GetSafeHwnd() || m_bNoBox) return;
    const CPoint scroll = m_pOwner->GetDeviceScrollPosition();
    const CRect r = Normalised(m_rect);
    if (!m_edit.IsWindowVisible()) m_edit.ShowWindow(SW_SHOW);
    CRect now;
    m_edit.GetWindowRect(&now);
    m_pOwner->ScreenToClient(&now);
    const CRect want(r.left - scroll.x, r.top - scroll.y, r.right - scroll.x, r.bottom - scroll.y);
    if (now != want) m_edit.MoveWindow(want.left, want.top, want.Width(), want.Height(), TRUE);
}

// ---------------------------------------------------------------------------
// Item text

void CGadgetItemObj::SetByteSpan(DWORD first, DWORD last) {
    if (first < last) {
        m_spanFirst = first;
        m_spanLast = last;
    }
}

namespace {

// The value without the blanks CString::Trim takes off its ends.
std::wstring_view TrimmedView(const std::wstring& s) {
    auto blank = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
    std::size_t first = 0, end = s.size();
    while (first < end && blank(s[first])) ++first;
    while (end > first && blank(s[end - 1])) --end;
    return std::wstring_view(s).substr(first, end - first);
}

}  // namespace

void CGadgetItemObj::SetText(const CString& value) { UpdateText(value); }

bool CGadgetItemObj::UpdateText(const CString& value) {
    // Most values are shown whole and unconverted: the text is replaced only
    // when it differs, with no copy made on the way (every load tells every
    // cell its value again).
    const bool cut = m_spanFirst < m_spanLast && m_spanFirst < static_cast<DWORD>(value.GetLength());
    if (!cut && m_piece <= 0 && GetTextLanguage() != 2) {
        const std::wstring_view shown = TrimmedView(value.str());
        if (m_text.str() == shown) return false;
        // Assigned from the characters, the text keeps its room: no
        // allocation for a value no longer than the last.
        if (shown.data() + shown.size() == value.GetString() + value.GetLength() &&
            std::wcslen(shown.data()) == shown.size())
            m_text = shown.data();
        else
            m_text = CString(shown);
        return true;
    }
    CString result;
    // The span applies only to a value that reaches its first byte, counted
    // in characters: a shorter value (a list's title row, a short queue)
    // shows by its piece or whole.
    if (cut)
        result = CutByteSpan(value, m_spanFirst, m_spanLast);
    else if (m_piece > 0)
        result = CutPiece(value, m_separators, m_piece);
    else
        result = value;
    result.Trim();
    result = ConvertBig5ToGb(result);
    if (result == m_text) return false;
    m_text = std::move(result);
    return true;
}

// ---------------------------------------------------------------------------
// Symbol gadget and its box

CGadgetSymbolObj::CGadgetSymbolObj() { m_edit.m_pGadget = this; }

CGadgetSymbolObj::~CGadgetSymbolObj() {
    m_edit.m_pGadget = nullptr;
    if (m_edit.GetSafeHwnd()) m_edit.DestroyWindow();
}

void CGadgetSymbolObj::SetTextAndBox(const CString& text) {
    SetText(text);
    m_edit.SetBoxText(text);
}

void CGadgetSymbolObj::CreateEdit() {
    if (m_bNoBox) return;
    const CRect r = Normalised(m_rect);
    if (m_edit.m_bCreated && m_edit.GetSafeHwnd()) {
        m_edit.MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
        m_edit.ShowWindow(SW_SHOW);
        return;
    }
    if (!m_pOwner || !m_pOwner->GetSafeHwnd()) return;
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r, m_pOwner, 1)) return;
    m_edit.ShowWindow(SW_HIDE);
    m_edit.m_pGadget = this;
    m_edit.SetBoxText(m_text);
    m_edit.m_font.DeleteObject();
    const LOGFONT lf = DrawFont(m_font);
    m_edit.m_font.CreateFontIndirect(&lf);
    m_edit.SetFont(&m_edit.m_font, TRUE);
    m_edit.m_bCreated = 1;
}

void CGadgetSymbolObj::CommitEditText(const CString& text) {
    if (text.CompareNoCase(m_text) == 0) return;
    m_text = text;
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->SendMessage(WM_GADGETEDIT, 0, reinterpret_cast<LPARAM>(this));
}

CGadgetEdit::~CGadgetEdit() { m_pGadget = nullptr; }

void CGadgetEdit::SetBoxText(const CString& text) {
    m_text = text;
    if (GetSafeHwnd()) SetWindowText(text);
}

void CGadgetEdit::OnSetFocus(CWnd* oldWnd) {
    CEdit::OnSetFocus(oldWnd);
    Invalidate();
}

void CGadgetEdit::OnKillFocus(CWnd* newWnd) {
    CEdit::OnKillFocus(newWnd);
    Invalidate();
}

void CGadgetEdit::OnLButtonDown(UINT, CPoint) {
    // The tap is not passed on: it only focuses the box and selects it all.
    SetFocus();
    SHSipPreference(m_hWnd, SIP_UP);
    SetSel(0, -1);
}

void CGadgetEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
    if (ch == 13) {
        CString t;
        GetWindowText(t);
        t.MakeUpper();
        m_text = t;
        SetWindowText(t);
        SetSel(0, -1);
        // The commit may replace the page's gadgets; nothing of this box is
        // used after it.
        CGadgetSymbolObj* g = m_pGadget;
        HWND self = m_hWnd;
        if (g) g->CommitEditText(t);
        SHSipPreference(self, SIP_DOWN);
        return;
    }
    CEdit::OnChar(ch, repeat, flags);
}

void CGadgetEdit::StepNumber(int delta) {
    int n = WideToInt(m_text);
    if (delta < 0) {
        if (n > 0) --n;
    } else {
        ++n;
    }
    CString t;
    t.Format(L"%d", n);
    // The stepped number is what the box now holds, so a second press steps
    // on from it.
    m_text = t;
    SetWindowText(t);
    SetSel(0, -1);
    if (m_pGadget) m_pGadget->CommitEditText(t);
}

void CGadgetEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    CEdit::OnKeyDown(ch, repeat, flags);
    if (ch == VK_UP)
        StepNumber(-1);
    else if (ch == VK_DOWN)
        StepNumber(+1);
}
