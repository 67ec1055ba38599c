// The chart page's painting: the price range's axis and grid, the time
// axis, the bars in the line, bar and candle styles, the header, the
// studies, the cursor and zoom lines and the detail read-out.
#include "chart/ChartTime.h"
#include "chart/KvPDAChartPage.h"
#include "pages/DataList.h"
#include "pages/PageHost.h"
#include "platform/TextHelpers.h"
#include "platform/ui/DC.h"
#include "platform/ui/ScreenScale.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "studies/StudyPaint.h"

#include <algorithm>
#include <cmath>

namespace {

// Selects an Arial font of the given height into the device context for the life of the scope, and
// puts the previous font back when the scope ends.
class FontScope {
public:
    FontScope(CDC* dc, int height) : m_dc(dc) {
        m_font.CreateFont(height, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 34, L"Arial");
        m_old = dc->SelectObject(&m_font);
    }
    ~FontScope() { m_dc->SelectObject(m_old); }

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old;
};

// Indexed by (month + 11) % 12, so months 1 to 12 map to 0 to 11.
const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                  L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

// A bar's open, high and low, or its close where the period has none.
double Or(double v, double close) { return v > 0 ? v : close; }

}  // namespace

// The whole client area is painted white here, and TRUE tells the window that the background is
// done.
BOOL CKvPDAChartPage::OnEraseBkgnd(CDC* dc) {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, 0xFFFFFF);
    return TRUE;
}

// Maps a price to a y pixel: ppu = (pane - ScaleY(35)) / (m_dMax - m_dMin), and y = pane - (v -
// m_dMin) * ppu. Example at scale 1: pane 235, range 10 to 20, ppu 20, v 15 gives 135. The chart's
// top edge is taken as 0, as it is in the off-screen bitmap.
int CKvPDAChartPage::PriceY(double v, int pane) const {
    double ppu = (pane - ScaleY(35)) / (m_dMax - m_dMin);
    return ToPixel(pane - (v - m_dMin) * ppu);
}

// The chart is painted into m_chartBitmap only when dirty or when no bitmap exists; otherwise the
// kept picture is copied to the screen. Cursor, zoom lines and live texts go on after the copy, so
// moving the cursor needs no repaint of the chart.
void CKvPDAChartPage::OnDraw(CDC* dc) {
    if (!m_pPageSeries) return;
    CRect client;
    GetClientRect(&client);
    int bottom = GetChartBottom();
    // The list style shows the data list window and draws nothing else.
    if (m_style.GetCurSel() == STYLE_LIST) {
        if (m_pDataList) m_pDataList->ShowWindow(SW_SHOW);
        return;
    }
    if (m_pDataList) m_pDataList->ShowWindow(SW_HIDE);
    int w = client.Width(), h = bottom - client.top;
    if (w <= 0 || h <= 0) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    if (m_bDirty || !m_chartBitmap.GetSafeHandle()) {
        m_chartBitmap.DeleteObject();
        m_chartBitmap.CreateCompatibleBitmap(dc, w, h);
        CBitmap* old = mem.SelectObject(&m_chartBitmap);
        PaintChart(&mem, CRect(0, 0, w, h), h);
        mem.SelectObject(old);
        m_bDirty = 0;
    }
    CBitmap* old = mem.SelectObject(&m_chartBitmap);
    dc->BitBlt(client.left, client.top, w, h, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
    // Cursor and zoom lines over the kept picture.
    int y0 = ScaleY(35), y1 = bottom - ScaleY(20);
    // Each of the three x positions is drawn only when it is not -1.
    for (int x : {m_nDragStartX, m_nDragEndX, m_nCursorX})
        if (x != -1) {
            dc->MoveTo(x, y0);
            dc->LineTo(x, y1);
        }
    DrawLiveTexts(dc, client.top, client.right);
}

void CKvPDAChartPage::PaintChart(CDC* dc, const CRect& client, int bottom) {
    dc->FillSolidRect(&client, 0xFFFFFF);
    int left = client.left, top = client.top, right = client.right;
    int n = m_pPageSeries->GetCount();
    bool panel = m_panelCombo.GetCurSel() > 0;
    // With a lower panel, the price pane takes the top three fifths: a height of 300 gives a pane
    // bottom of 180, and the panel draws below it.
    int pane = panel ? (bottom - top) * 3 / 5 : bottom - ScaleY(20);
    // Bar m sits at left + (m + 1) * spacing. Example at scale 1: width 240 and 40 bars give 205 /
    // 41 = 5.0 pixels, placing bars 0 to 39 at x 5 to 200, left of the axis at 210. This must be
    // set before the axes and bars are drawn, since both read it.
    m_dSpacing = static_cast<double>(right - ScaleX(30) - left - ScaleX(5)) / (n + 1);
    DrawPriceAxis(dc, left, top, right, pane);
    DrawTimeAxis(dc, left, right, bottom);
    DrawBars(dc, left, pane);
    double ppu = (pane - (top + ScaleY(35))) / (m_dMax - m_dMin);
    unsigned last = static_cast<unsigned>(std::max(0, m_nLast)), first = static_cast<unsigned>(std::max(0, m_nFirst));
    CRect title(left, top + ScaleY(20), right - ScaleX(50), top + ScaleY(35));
    if (m_pOverlay) {
        // The OVERLAY_F1 overlay keeps the chart's own title; any other overlay draws its own.
        if (m_pOverlay->GetStudyId() == OVERLAY_F1) DrawChartTitle(dc, title);
        else m_pOverlay->DrawTitle(dc, left, top + ScaleY(20), right - ScaleX(50), top + ScaleY(35));
        m_pOverlay->Draw(dc, left, top + ScaleY(35), right - ScaleX(35), pane, last, first, m_dMin, m_dSpacing, ppu);
    } else {
        DrawChartTitle(dc, title);
    }
    if (m_pPanel) m_pPanel->Draw(dc, left, pane + 1, right, bottom - ScaleY(20), last, first, m_dSpacing);
}

void CKvPDAChartPage::DrawPriceAxis(CDC* dc, int left, int top, int right, int pane) {
    // The price labels go to the right of this axis line, in the last 30 scaled pixels.
    int axis = right - ScaleX(30);
    {
        PenScope pen(dc, PS_SOLID, 1, 0x000000);
        dc->MoveTo(left, top + ScaleY(35));
        dc->LineTo(left, pane);
    }
    {
        PenScope pen(dc, PS_SOLID, 2, 0x000000);
        dc->MoveTo(left, pane);
        dc->LineTo(axis, pane);
        dc->LineTo(axis, top + ScaleY(35));
    }
    // A step that is zero, negative, NaN or infinite draws the frame with no grid lines or labels.
    if (!(m_dStep > 0) || !std::isfinite(m_dStep)) return;
    FontScope font(dc, ScaleY(12));
    PenScope pen(dc, PS_DASH, 1, 0x646464);
    double ppu = (pane - (top + ScaleY(35))) / (m_dMax - m_dMin);
    int count = static_cast<int>((m_dMax - m_dMin) / m_dStep);
    dc->SetTextColor(0x000000);
    // There is one label per step from m_dMin upward and at most 201 labels. Index 0 gets no grid
    // line because it lies on the bottom axis. Example: range 10 to 11 with step 0.25 gives count
    // 4 and labels 10, 10.25, 10.5, 10.75 and 11.
    for (int i = 0; i <= count && i <= 200; ++i) {
        double v = i * m_dStep;
        int y = ToPixel(pane - v * ppu);
        if (i != 0) {
            dc->MoveTo(left, y);
            dc->LineTo(axis, y);
        }
        CString label = FormatAxisLabel(m_dMin + v, m_dStep);
        CRect r(right - ScaleX(28), y, right, y + ScaleY(12));
        dc->DrawText(label, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
}

void CKvPDAChartPage::DrawTimeAxis(CDC* dc, int left, int right, int bottom) {
    int a = bottom - ScaleY(20);
    FontScope font(dc, ScaleY(10));
    PenScope pen(dc, PS_SOLID, 1, 0x000000);
    dc->SetTextColor(0x000000);
    int n = m_pPageSeries->GetCount();
    // Every e-th bar gets a tick, with at most six: 100 bars give e = 16, so bars 0, 16, 32, 48,
    // 64 and 80 are marked.
    int e = n / 6;
    if (e == 0) e = 1;
    int type = m_pPageSeries->GetPeriodType();
    int drawn = 0, i = 0;
    const CChartBarList* bars = m_pPageSeries->GetBarList();
    // i advances in the loop header, so it counts every bar even when the continue skips one.
    for (POSITION pos = bars->GetHeadPosition(); pos && drawn < 6; ++i) {
        const CChartBar* b = bars->GetNext(pos);
        if (i % e != 0) continue;
        ++drawn;
        int x = static_cast<int>(left + (i + 1) * m_dSpacing);
        dc->MoveTo(x, a);
        dc->LineTo(x, a + ScaleY(10));
        ChartLocalTime f = ChartLocalFields(b->GetTime());
        CString l1, l2;
        // Label forms by period type: up to 2 shows minute:second over the hour with AM or PM; up
        // to 7 or 12 shows hour:minute over day/month; 8 and 9 show day/month over year; 10 shows
        // the month name over year; any other type shows the year alone.
        if (type <= 2) {
            l1.Format(L"%02d:%02d", f.minute, f.second);
            if (f.hour > 12) l2.Format(L"%dPM", f.hour - 12);
            else l2.Format(L"%dAM", f.hour);
        } else if (type <= 7 || type == 12) {
            l1.Format(L"%02d:%02d", f.hour, f.minute);
            l2.Format(L"%02d/%02d", f.day, f.month);
        } else if (type <= 9) {
            l1.Format(L"%02d/%02d", f.day, f.month);
            l2.Format(L"%d", f.year);
        } else if (type == 10) {
            l1 = kMonths[(f.month + 11) % 12];
            l2.Format(L"%d", f.year);
        } else {
            l1.Format(L"%d", f.year);
        }
        CRect r1(x + 1, a + 1, x + ScaleX(30), a + ScaleY(10)), r2(x + 1, a + ScaleY(11), x + ScaleX(30), a + ScaleY(20));
        dc->DrawText(l1, &r1, DT_LEFT | DT_TOP | DT_SINGLELINE);
        dc->DrawText(l2, &r2, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
}

void CKvPDAChartPage::DrawBars(CDC* dc, int left, int pane) {
    int style = m_style.GetCurSel();
    double s = m_dSpacing;
    const CChartBarList* bars = m_pPageSeries->GetBarList();
    // Every bar is drawn, also where several share a pixel column: each in
    // its own colour, later bars over earlier ones.
    if (style == STYLE_LINE || style < 0) {
        PenScope pen(dc, PS_SOLID, 1, 0xFF0000);
        int m = 0;
        for (POSITION pos = bars->GetHeadPosition(); pos; ++m) {
            const CChartBar* b = bars->GetNext(pos);
            int x = static_cast<int>(left + (m + 1) * s), y = PriceY(b->GetClose(), pane);
            if (m == 0) dc->MoveTo(x, y);
            else dc->LineTo(x, y);
        }
        return;
    }
    if (style == STYLE_BAR) {
        PenScope pen(dc, PS_SOLID, 1, 0xFF0000);
        int m = 0;
        for (POSITION pos = bars->GetHeadPosition(); pos; ++m) {
            const CChartBar* b = bars->GetNext(pos);
            // The open tick points left over half a spacing, the close tick points right, and a
            // vertical line joins the high and the low. A price of 0 or less falls back to the
            // close through Or.
            double close = b->GetClose(), c = left + (m + 1) * s;
            int x = static_cast<int>(c);
            int yo = PriceY(Or(b->GetOpen(), close), pane), yc = PriceY(close, pane);
            dc->MoveTo(static_cast<int>(c - s / 2), yo);
            dc->LineTo(x, yo);
            dc->MoveTo(x, yc);
            dc->LineTo(static_cast<int>(c + s / 2), yc);
            dc->MoveTo(x, PriceY(Or(b->GetHigh(), close), pane));
            dc->LineTo(x, PriceY(Or(b->GetLow(), close), pane));
        }
        return;
    }
    if (style == STYLE_CANDLE) {
        // A falling bar in 0xFF0000, a rising or flat one in 0x0000FF; one
        // pen and brush of each for the whole chart.
        CPen down(PS_SOLID, 1, 0xFF0000), up(PS_SOLID, 1, 0x0000FF);
        CBrush downBrush(0xFF0000), upBrush(0x0000FF);
        CPen* oldPen = dc->SelectObject(&up);
        CBrush* oldBrush = dc->SelectObject(&upBrush);
        bool falling = false;
        int m = 0;
        for (POSITION pos = bars->GetHeadPosition(); pos; ++m) {
            const CChartBar* b = bars->GetNext(pos);
            double cl = b->GetClose(), o = Or(b->GetOpen(), cl);
            // The body spans from (m + 0.5) to (m + 1.5) spacings, centred on the bar's x.
            double c = left + (m + 1) * s, body = left + (m + 0.5) * s;
            int x = static_cast<int>(c), x1 = static_cast<int>(body), x2 = static_cast<int>(body + s);
            // The pen and brush are switched only when the direction changes, and the wick is
            // drawn with the same pen.
            if ((o > cl) != falling) {
                falling = o > cl;
                dc->SelectObject(falling ? &down : &up);
                dc->SelectObject(falling ? &downBrush : &upBrush);
            }
            if (o > cl) dc->Rectangle(x1, PriceY(o, pane), x2, PriceY(cl, pane));
            else if (o < cl) dc->Rectangle(x1, PriceY(cl, pane), x2, PriceY(o, pane));
            else {
                dc->MoveTo(x1, PriceY(cl, pane));
                dc->LineTo(x2, PriceY(cl, pane));
            }
            dc->MoveTo(x, PriceY(Or(b->GetHigh(), cl), pane));
            dc->LineTo(x, PriceY(Or(b->GetLow(), cl), pane));
        }
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
}

void CKvPDAChartPage::DrawChartTitle(CDC* dc, const CRect& r) {
    PageHost* host = PageHost::Get();
    // Nothing is drawn when not connected, when there is no host, store or series, or when the
    // symbol is not in the store.
    if (!IsAppConnected() || !host || !host->GetSecurityStore() || !m_pPageSeries) return;
    CSecurity* sec = host->GetSecurityStore()->Find(StoreSymbol());
    if (!sec) return;
    FontScope font(dc, ScaleY(12));
    int lang = host->GetLanguage();
    CString name = sec->GetName(lang);
    // Language 2 takes the name through ConvertBig5ToGb, and trailing blanks are trimmed before
    // "(period)name" is built.
    if (lang == 2) name = ConvertBig5ToGb(name);
    name.TrimRight();
    CString text;
    text.Format(L"(%s)%s", GetPeriodCaption(m_pPageSeries->GetPeriodType(), lang).GetString(), name.GetString());
    COLORREF old = dc->SetTextColor(0xFF0000);
    int oldMode = dc->SetBkMode(TRANSPARENT);
    // ETO_CLIPPED keeps the text inside r, and the background mode and text colour are put back
    // afterwards.
    dc->ExtTextOut(r.left, r.top, ETO_CLIPPED, &r, text, nullptr);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(old);
}

void CKvPDAChartPage::DrawLiveTexts(CDC* dc, int top, int right) {
    COLORREF oldText = dc->GetTextColor(), oldBack = dc->GetBkColor();
    int y0 = top + ScaleY(20), y1 = top + ScaleY(35);
    // The texts are laid out right to left: the price at the right edge, then text 130 to its
    // left, then text 129. Each moves x left by its width plus 2 scaled pixels.
    int x = right;
    auto draw = [&](const CString& text, COLORREF fore, COLORREF back, bool opaque) {
        int w = dc->GetTextExtent(text).cx;
        CRect r(x - w, y0, x, y1);
        dc->SetTextColor(fore);
        // Only the opaque texts fill their rectangle; the price text lies over whatever is beneath
        // it.
        if (opaque) {
            dc->SetBkColor(back);
            dc->FillSolidRect(&r, back);
        }
        int oldMode = dc->SetBkMode(TRANSPARENT);
        dc->DrawText(text, &r, DT_CENTER | DT_TOP | DT_SINGLELINE);
        dc->SetBkMode(oldMode);
        x -= w + ScaleX(2);
    };
    // The texts as they came, each as wide as itself, 2 pixels apart.
    draw(m_priceText, 0xFF0000, 0xFFFFFF, false);
    if (!m_text130.IsEmpty()) draw(m_text130, 0xFFFFFF, 0x0000FF, true);
    if (!m_text129.IsEmpty()) draw(m_text129, 0xFFFFFF, 0xFF0000, true);
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
}

// Off-screen, fills a grey box; if the cursor column CountAt maps to an existing bar, writes that
// bar's date and time, open, high, low and close, then the study values. The result is copied to
// rect, and a bare grey box appears when no bar is there.
void CKvPDAChartPage::DrawDetail(CDC* dc, const CRect& rect) {
    if (m_nCursorX < 0 || !m_pPageSeries) return;
    int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(dc, w, h);
    CBitmap* oldBmp = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, w, h, 0xBEBEBE);
    int d = CountAt(m_nCursorX);
    const CChartBar* bar = nullptr;
    int i = 0;
    const CChartBarList* bars = m_pPageSeries->GetBarList();
    for (POSITION pos = bars->GetHeadPosition(); pos; ++i) {
        const CChartBar* b = bars->GetNext(pos);
        if (i == d) { bar = b; break; }
    }
    if (bar) {
        // The studies are addressed from the newest end: with m_nLast 120 and the cursor on bar 5,
        // index 115 is passed.
        int index = m_nLast - d;
        FontScope font(&mem, ScaleY(11));
        int lang = PageHost::Get() ? PageHost::Get()->GetLanguage() : 1;
        static const wchar_t* const en[] = {L"Date", L"Time", L"Open", L"High", L"Low", L"Close"};
        static const wchar_t* const tc[] = {L"日期", L"時間", L"開市", L"高", L"低", L"收市"};
        // Language 1 shows the English labels; 2 shows the Chinese ones converted; any other
        // language shows them as they are.
        auto label = [&](int k) { return lang == 1 ? CString(en[k]) : lang == 2 ? ConvertBig5ToGb(tc[k]) : CString(tc[k]); };
        int y = 0, lh = ScaleY(12);
        mem.SetTextColor(0x000000);
        mem.SetBkMode(TRANSPARENT);
        auto line = [&](const CString& t) {
            CRect r(0, y, ScaleX(70), y + lh);
            mem.DrawText(t, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
            y += lh;
        };
        ChartLocalTime f = ChartLocalFields(bar->GetTime());
        CString t;
        t.Format(L"%s:%04d/%02d/%02d", label(0).GetString(), f.year, f.month, f.day);
        line(t);
        int type = m_pPageSeries->GetPeriodType();
        // Intraday types (below 8, and 12) also get a time line.
        if (type < 8 || type == 12) {
            t.Format(L"%s:%02d:%02d:%02d", label(1).GetString(), f.hour, f.minute, f.second);
            line(t);
        }
        // These are the raw values with four decimals, without the close fallback the bars use.
        const double values[4] = {bar->GetOpen(), bar->GetHigh(), bar->GetLow(), bar->GetClose()};
        for (int k = 0; k < 4; ++k) {
            t.Format(L"%s:%.4f", label(2 + k).GetString(), values[k]);
            line(t);
        }
        // The overlay returns the y it ended at, so the panel lines continue below it.
        if (m_overlayCombo.GetCurSel() > 0 && m_pOverlay) y = m_pOverlay->DrawValueText(&mem, index, y);
        if (m_panelCombo.GetCurSel() > 0 && m_pPanel) {
            COLORREF old = mem.GetTextColor();
            // A null result from GetValueTexts adds no lines; each text is written in its own
            // colour, and the old colour is put back afterwards.
            if (auto texts = m_pPanel->GetValueTexts(index))
                for (const StudyValueText& v : *texts) {
                    mem.SetTextColor(v.color);
                    line(v.text);
                }
            mem.SetTextColor(old);
        }
    }
    dc->BitBlt(rect.left, rect.top, w, h, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(oldBmp);
}
