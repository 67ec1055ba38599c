/*
 * Draws the main view: a statistics screen built from the application's hello record, the framer
 * and codec counters and the real-time store, then the bottom band and the connection icon. Every
 * statistics place is kept in 96-dpi units and scaled by SX and SY only when drawn. The
 * constructor registers the view with the application object, which the destructor undoes. A
 * double-click on the band opens the ticker's story.
 */
#include "app/KVPDAView.h"

#include "app/KVPDAApp.h"
#include "platform/ui/ScreenScale.h"
#include "platform/TextHelpers.h"
#include "net/EnvelopeFramer.h"
#include "net/WireCodec.h"
#include "net/WireRecord.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "store/RealTimeStore.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CKVPDAView, CView)

namespace {

// COLORREF values are laid out as 0x00BBGGRR; the band colour fills the band behind a status text
// and whenever there is no ticker.
constexpr COLORREF kBandColour = 0x00804000;
constexpr COLORREF kStatusTextColour = 0x0000FFFF;

// Scale a 96-dpi length to the screen's dpi, e.g. at 144 dpi SX(130) is 195 and SY(20) is 30.
int SX(int v) { return MulDivRound(v, GetScreenDpiX(), 96); }
int SY(int v) { return MulDivRound(v, GetScreenDpiY(), 96); }

// One label in the three languages, picked by CKVPDAApp::Lang.
struct Label {
    const wchar_t* english;
    const wchar_t* traditional;
    const wchar_t* simplified;
};

// Indexed by the statistics entry number 0 to 18: the order must match the formats in
// BuildStatistics and the place tables below. Entries 14 to 15 and 17 to 18 share labels because
// each pair belongs to its own store group.
const Label kLabels[] = {
    {L"Host:", L"主機:", L"主机:"},
    {L"Port:", L"埠  :", L"埠  :"},
    {L"Loading:", L"載入:", L"载入:"},
    {L"RPMC:", L"RPMC:", L"RPMC:"},
    {L"RPMI:", L"RPMI:", L"RPMI:"},
    {L"RPMO:", L"RPMO:", L"RPMO:"},
    {L"Handler:", L"Handler:", L"Handler:"},
    {L"Caps:", L"Caps:", L"Caps:"},
    {L"Send:", L"傳出:", L"传出:"},
    {L"Recv:", L"接受:", L"接受:"},
    {L"Error CRC:", L"錯誤 CRC:", L"错误 CRC:"},
    {L"Envel:", L"Envel:", L"Envel:"},
    {L"Seq:", L"Seq:", L"Seq:"},
    {L"Item Size:", L"項目大小:", L"项目大小:"},
    {L"In Use:", L"使用中:", L"使用中:"},
    {L"Watching:", L"監察:", L"监察:"},
    {L"Pseudo Size:", L"虛礙大小:", L"虚碍大小:"},
    {L"In Use:", L"使用中:", L"使用中:"},
    {L"Watching:", L"監察:", L"监察:"},
};

// Places of entries 0 to 12: two columns (x 0 to 130 and 131 to 230) in rows 20 units high.
const RECT kRects[] = {
    {0, 0, 130, 20},    {131, 0, 230, 20},   {0, 21, 130, 40},    {131, 21, 230, 40},  {0, 41, 130, 60},
    {131, 41, 230, 60}, {0, 61, 130, 80},    {131, 61, 230, 80},  {0, 81, 130, 100},   {131, 81, 230, 100},
    {0, 101, 130, 120}, {131, 101, 230, 120}, {0, 121, 130, 140},
};
// Entries 13 to 18 when portrait, in the rows below entry 12.
const RECT kPortraitStore[] = {{0, 141, 130, 160}, {131, 141, 230, 160}, {0, 161, 130, 180},
                               {0, 181, 130, 200}, {131, 181, 230, 200}, {0, 201, 130, 220}};
// Entries 13 to 18 when landscape, as a third column to the right of the first two.
const RECT kLandscapeStore[] = {{240, 0, 320, 20},  {240, 21, 320, 40}, {240, 41, 320, 60},
                                {240, 61, 320, 80}, {240, 81, 320, 100}, {240, 100, 320, 120}};

// Reads at most max bytes and stops at the first NUL, so a field filled to its full width without
// a NUL is not read past its end.
CString Text8(const char* s, std::size_t max) {
    std::size_t n = 0;
    while (n < max && s[n]) ++n;
    return ServerTextToCString(s, n);
}

}  // namespace

CKVPDAView::CKVPDAView() { theApp.m_pMainView = this; }

CKVPDAView::~CKVPDAView() {
    // Clears the pointer only if it still names this view, so a newer view that has registered
    // itself is kept.
    if (theApp.m_pMainView == this) theApp.m_pMainView = nullptr;
}

UINT CKVPDAView::IconResourceForState(int connected, bool loggingOn) {
    // Connected wins over logging on.
    if (connected) return 130;
    return loggingOn ? 131 : 132;
}

// The bottom 20 units, less the icon square on the right; e.g. a 240 by 320 client at 96 dpi gives
// {0, 300, 220, 320}.
void CKVPDAView::GetBandRect(RECT& r) const {
    RECT c;
    GetClientRect(&c);
    r = RECT{c.left, c.bottom - SY(20), c.right - SX(20), c.bottom};
}

void CKVPDAView::GetIconRect(RECT& r) const {
    RECT c;
    GetClientRect(&c);
    r = RECT{c.right - SX(20), c.bottom - SY(20), c.right, c.bottom};
}

// Reads only the application object, so it can run without a window; it always yields 19 entries.
void CKVPDAView::BuildStatistics(std::vector<StatEntry>& out, bool portrait) {
    out.clear();
    const CKVPDAApp& app = theApp;
    auto label = [&](int i) { return app.Lang(kLabels[i].english, kLabels[i].traditional, kLabels[i].simplified); };
    auto add = [&](int i, const CString& text) {
        // Entries 0 to 12 use kRects; from 13 on, index i - 13 selects the store place for the
        // orientation.
        RECT r = i < 13 ? kRects[i] : (portrait ? kPortraitStore[i - 13] : kLandscapeStore[i - 13]);
        out.push_back({text, r});
    };
    // The hello as it arrived (its fields at their fixed places).
    WireHHI hello;
    // Zeroed first and copied only up to the smaller size, so any fields beyond the stats buffer
    // read as empty or zero.
    std::memset(&hello, 0, sizeof(hello));
    std::memcpy(&hello, app.m_stats, std::min(sizeof(hello), sizeof(app.m_stats)));
    CString s;
    s.Format(L"%s %-8.8s", label(0), Text8(hello.host, sizeof(hello.host)));
    add(0, s);
    // The port arrives as fixed-width text; strnlen bounds it and atoi gives 0 for text that is
    // not a number.
    s.Format(L"%s %-4u", label(1), static_cast<unsigned>(std::atoi(std::string(hello.port, strnlen(hello.port, sizeof(hello.port))).c_str())));
    add(1, s);
    s.Format(L"%s %-4u", label(2), static_cast<unsigned>(hello.loading));
    add(2, s);
    for (int i = 0; i < 3; ++i) {
        s.Format(L"%s %-4u", label(3 + i), static_cast<unsigned>(hello.rpm[i]));
        add(3 + i, s);
    }
    // texts: '5', then 7, 16, 8 and 12 characters.
    s.Format(L"%s %-19.19s", label(6), Text8(hello.serverTexts + WireHHI::kHandlerAt, WireHHI::kHandlerLength));
    add(6, s);
    s.Format(L"%s %8.8s", label(7), Text8(hello.serverTexts + WireHHI::kCapsAt, WireHHI::kCapsLength));
    add(7, s);

    const CEnvelopeFramer* framer = app.m_stack.m_pFramer;
    const CWireCodec* codec = app.m_stack.m_pCodec;
    // Counters read 0 while the framer or codec does not exist.
    unsigned long sent = framer ? framer->GetFramesSent() : 0;
    unsigned long received = codec ? codec->GetFramesReceived() : 0;
    s.Format(L"%s %-10lu", label(8), sent);
    add(8, s);
    s.Format(L"%s %-10lu", label(9), received);
    add(9, s);
    s.Format(L"%s %-6lu", label(10), static_cast<unsigned long>(codec ? codec->GetChecksumErrors() : 0));
    add(10, s);
    s.Format(L"%s %-6lu", label(11), static_cast<unsigned long>(codec ? codec->GetEnvelopeErrors() : 0));
    add(11, s);
    s.Format(L"%s %-6lu", label(12), static_cast<unsigned long>(codec ? codec->GetOutOfSequence() : 0));
    add(12, s);

    const CRealTimeStore* rt = app.m_pRealTimeStore;
    // The capacity is shown twice, under Item Size and under Pseudo Size.
    int values[6] = {rt ? rt->GetCapacity() : 0,      rt ? rt->GetItemCount() : 0,
                     rt ? rt->GetBaseWatchers() : 0,  rt ? rt->GetCapacity() : 0,
                     rt ? rt->GetDerivedCount() : 0,  rt ? rt->GetDerivedWatchers() : 0};
    for (int i = 0; i < 6; ++i) {
        s.Format(L"%s %-4d", label(13 + i), values[i]);
        add(13 + i, s);
    }
}

void CKVPDAView::OnDraw(CDC* dc) {
    // Statistics only while connected with no page open; band and icon are drawn on every paint.
    if (theApp.m_bConnected && !theApp.m_pCurrentPage) DrawStatistics(dc);
    DrawBand(dc);
    DrawIcon(dc);
}

void CKVPDAView::DrawStatistics(CDC* dc) {
    RECT band;
    GetBandRect(band);
    RECT c;
    GetClientRect(&c);
    // Portrait when the client height exceeds its width, as band.bottom is the client bottom; a
    // 240 by 320 client is portrait.
    bool portrait = (band.bottom - c.top) > (c.right - c.left);
    std::vector<StatEntry> entries;
    BuildStatistics(entries, portrait);
    // The view is repainted once a second without erasing, and a label in
    // another language or a value in a proportional font is not as wide as
    // the text it replaces: the area is cleared first, so nothing of the
    // last texts shows through.
    RECT area{c.left, c.top, c.right, band.top};
    dc->FillSolidRect(&area, dc->GetBkColor());
    // Each text in the current font, clipped to its place.
    for (const StatEntry& e : entries) {
        RECT r{SX(e.rect.left), SY(e.rect.top), SX(e.rect.right), SY(e.rect.bottom)};
        dc->DrawText(e.text, &r, DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
}

void CKVPDAView::DrawBand(CDC* dc) {
    RECT band;
    GetBandRect(band);
    // A status text takes the band over the ticker.
    if (!theApp.m_statusText.IsEmpty()) {
        dc->FillSolidRect(&band, kBandColour);
        int oldMode = dc->SetBkMode(TRANSPARENT);
        COLORREF oldColour = dc->SetTextColor(kStatusTextColour);
        // Language setting 2 gets the Big5 status text converted to GB.
        CString text = theApp.m_settings.m_nLanguage == 2 ? ConvertBig5ToGb(theApp.m_statusText) : theApp.m_statusText;
        dc->DrawText(text, &band, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        dc->SetTextColor(oldColour);
        dc->SetBkMode(oldMode);
    } else if (!theApp.PaintTicker(dc, band)) {
        dc->FillSolidRect(&band, kBandColour);
    }
}

void CKVPDAView::DrawIcon(CDC* dc) {
    RECT icon;
    GetIconRect(icon);
    UINT id = IconResourceForState(theApp.m_bConnected, theApp.m_pLogon != nullptr);
    // Resources 130 to 132 map to slots 0 to 2.
    int slot = static_cast<int>(id - 130);
    // A load is tried once per slot; if it failed the icon is simply not drawn on later repaints.
    if (!m_iconTried[slot]) {
        m_iconTried[slot] = true;
        m_icons[slot].LoadBitmap(id);
    }
    CBitmap& bitmap = m_icons[slot];
    if (!bitmap.GetSafeHandle()) return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    CBitmap* old = memory.SelectObject(&bitmap);
    CSize size = bitmap.GetBitmapDimension();
    dc->StretchBlt(icon.left, icon.top, icon.right - icon.left, icon.bottom - icon.top, &memory, 0, 0, size.cx,
                   size.cy, SRCCOPY);
    // The old bitmap is put back so the cached bitmap is not left selected in the memory DC.
    memory.SelectObject(old);
}

void CKVPDAView::OnLButtonDblClk(UINT flags, CPoint pt) {
    RECT c;
    GetClientRect(&c);
    // The whole width of the band's height, the icon square included,
    // whenever the ticker exists (a status text over it too).
    if (pt.x >= c.left && pt.x <= c.right && pt.y >= c.bottom - SY(20) && pt.y <= c.bottom && theApp.m_pTicker)
        theApp.OpenTickerStory();
    // The default handling still runs whether or not a story was opened.
    CView::OnLButtonDblClk(flags, pt);
}
