// Drawing costs of a quote screen: a full repaint of a text-dense 240 x 320
// page, one glyph-cache hit, a plain fill of the whole screen and of the
// page's cells, and copying a whole back buffer to the screen.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/CString.h"
#include "platform/ui/DC.h"
#include "platform/ui/FontInstance.h"
#include "platform/ui/Screen.h"

namespace {

// 20 rows of 5 cells: symbol, name in Chinese, price, change, volume.
struct QuotePage {
    CString cells[20][5];
    CFont font;
    QuotePage() {
        static const wchar_t* names[] = {L"滙豐控股", L"恒生銀行", L"中電控股", L"長江實業", L"騰訊控股"};
        for (int r = 0; r < 20; ++r) {
            cells[r][0].Format(L"%05d", r * 7 + 1);
            cells[r][1] = names[r % 5];
            cells[r][2].Format(L"%d.%02d", 80 + r, r * 3 % 100);
            cells[r][3].Format(L"%+d.%02d", r % 3 - 1, r * 7 % 100);
            cells[r][4].Format(L"%d.%dM", 12 + r, r % 10);
        }
        LOGFONT lf{};
        lf.lfHeight = 14;
        lf.lfWidth = 6;
        lf.lfWeight = 550;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::wcscpy(lf.lfFaceName, L"Courier");
        font.CreateFontIndirect(&lf);
    }
    void Paint(CDC& dc) {
        static const int x[] = {0, 36, 96, 144, 192, 240};
        CFont* old = dc.SelectObject(&font);
        dc.SetBkColor(RGB(0, 0, 0));
        for (int r = 0; r < 20; ++r) {
            dc.SetTextColor(r % 2 ? RGB(0, 255, 0) : RGB(255, 255, 0));
            for (int c = 0; c < 5; ++c) {
                CRect cell(x[c], r * 16, x[c + 1], r * 16 + 16);
                dc.ExtTextOut(cell.left + 1, cell.top + 1, ETO_OPAQUE | ETO_CLIPPED, &cell, cells[r][c], nullptr);
            }
        }
        dc.SelectObject(old);
    }
};

void BM_UiFullRepaintTextDense(benchmark::State& state) {
    TextLog::Enable(false);
    QuotePage page;
    CDC dc;
    Surface& s = Screen::Instance().GetSurface();
    dc.BindScreen(POINT{0, 0}, s.Bounds());
    page.Paint(dc);  // warm: every glyph rendered once
    for (auto _ : state) {
        page.Paint(dc);
        benchmark::DoNotOptimize(s.Data());
    }
    state.SetItemsProcessed(state.iterations() * 100);  // cells
}
BENCHMARK(BM_UiFullRepaintTextDense);

// The floor under a full repaint: one solid fill of the whole screen.
void BM_UiFillWholeScreen(benchmark::State& state) {
    CDC dc;
    Surface& s = Screen::Instance().GetSurface();
    dc.BindScreen(POINT{0, 0}, s.Bounds());
    COLORREF c = RGB(0, 0, 128);
    for (auto _ : state) {
        dc.FillSolidRect(0, 0, s.Width(), s.Height(), c);
        c ^= 0x010101;  // a different value each time, so no fill is skipped
        benchmark::DoNotOptimize(s.Data());
    }
    state.SetBytesProcessed(state.iterations() * s.Width() * s.Height() * 4);
}
BENCHMARK(BM_UiFillWholeScreen);

// The same area as 100 cell-sized fills (the text-dense page's backgrounds).
void BM_UiFillCells(benchmark::State& state) {
    static const int x[] = {0, 36, 96, 144, 192, 240};
    CDC dc;
    Surface& s = Screen::Instance().GetSurface();
    dc.BindScreen(POINT{0, 0}, s.Bounds());
    for (auto _ : state) {
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 5; ++c) dc.FillSolidRect(x[c], r * 16, x[c + 1] - x[c], 16, RGB(0, 0, r));
        benchmark::DoNotOptimize(s.Data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_UiFillCells);

void BM_UiGlyphCacheHit(benchmark::State& state) {
    LOGFONT lf{};
    lf.lfHeight = -14;
    std::wcscpy(lf.lfFaceName, L"Arial");
    auto f = FontInstance::Get(lf);
    f->GetGlyph(L'滙');
    for (auto _ : state) benchmark::DoNotOptimize(f->GetGlyph(L'滙').advance);
}
BENCHMARK(BM_UiGlyphCacheHit);

void BM_UiBitBltWholeScreen(benchmark::State& state) {
    Surface& s = Screen::Instance().GetSurface();
    CDC screen;
    screen.BindScreen(POINT{0, 0}, s.Bounds());
    CDC mem;
    mem.CreateCompatibleDC(&screen);
    CBitmap back;
    back.CreateCompatibleBitmap(&screen, s.Width(), s.Height());
    CBitmap* old = mem.SelectObject(&back);
    mem.FillSolidRect(0, 0, s.Width(), s.Height(), RGB(0, 0, 128));
    for (auto _ : state) {
        screen.BitBlt(0, 0, s.Width(), s.Height(), &mem, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(s.Data());
    }
    mem.SelectObject(old);
    state.SetBytesProcessed(state.iterations() * s.Width() * s.Height() * 4);
}
BENCHMARK(BM_UiBitBltWholeScreen);

}  // namespace
