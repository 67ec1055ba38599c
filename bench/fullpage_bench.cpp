// Full pages: one field update applied to a page of 60 live cells (only its
// cell repainted) against a full repaint of the same page, loading a page
// file of 300 gadgets (parsing alone, and the whole page built from the file
// with its window and boxes), and opening and closing a page of one symbol
// box and n cells of one field whose values the stores hold.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "fullpage/KvPDAFullPage.h"
#include "fullpage/PageFile.h"
#include "pages/PageHost.h"
#include "platform/Files.h"
#include "platform/ui/DC.h"
#include "platform/ui/Screen.h"
#include "store/RealTimeStore.h"
#include "store/Security.h"
#include "store/SecurityStore.h"
#include "store/StoreContext.h"

#include <memory>

namespace {

class BenchHost : public PageHost {
public:
    int IsConnected() const override { return 0; }
};

// The page host and the screen-sized window the pages of a benchmark live in.
template <class Host>
struct BenchWindow {
    Host host;
    CWnd parent;
    BenchWindow() {
        PageHost::Set(&host);
        TextLog::Enable(false);
        parent.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
    }
    ~BenchWindow() {
        parent.DestroyWindow();
        PageHost::Set(nullptr);
    }
};

// A page of one symbol box and 60 value cells (20 rows of 3).
struct SixtyCellPage : BenchWindow<BenchHost> {
    CKvPDAFullPage page;
    SixtyCellPage() {
        page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 240, 300}, &parent, 1);
        page.CreateSymbolGadget(&page.EnglishList(), RECT{0, 0, 60, 14}, L"Quote", L"", L"00005", 0xFFFFFF, 0xFF,
                                0xFF, 12, 0, L"Courier", 1, 0, 1, 0, 0, 0, 0, L"*", L"", L"");
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 3; ++c) {
                CString field;
                field.Format(L"L%d", 129 + r * 3 + c);
                page.CreateItemGadget(&page.EnglishList(), RECT{c * 80, 14 + r * 14, c * 80 + 80, 28 + r * 14},
                                      L"", L"", L"12345.67", 0xDFFFDF, 0xDFFFDF, 0, 13, 0, L"Courier", 0, L"Quote",
                                      field, ALIGN_CENTRE, 0, 0);
            }
        page.ChooseActiveByLanguage();
        page.ShowPage();
        page.UpdateWindow();
    }
    ~SixtyCellPage() { page.DestroyWindow(); }
};

void BM_FullPageOneFieldUpdate(benchmark::State& state) {
    SixtyCellPage p;
    int i = 0;
    for (auto _ : state) {
        CString v;
        v.Format(L"%d.%02d", 20000 + i % 50, i % 100);
        p.page.OnFieldUpdate(1 + (i % 60), 0, L"00005", 133, 2, v);
        ++i;
    }
}
BENCHMARK(BM_FullPageOneFieldUpdate);

void BM_FullPageFullRepaint(benchmark::State& state) {
    SixtyCellPage p;
    for (auto _ : state) {
        p.page.Invalidate(FALSE);
        p.page.UpdateWindow();
    }
}
BENCHMARK(BM_FullPageFullRepaint);

std::string ThreeHundredGadgetFile() {
    CPageFileData d;
    d.title = L"BENCH.fpg";
    for (auto* list : {&d.english, &d.chinese}) {
        auto* sym = d.Add<CGadgetSymbolObj>(*list);
        sym->m_key = L"Main";
        sym->m_rect = RECT{0, 0, 60, 14};
        for (int k = 1; k < 150; ++k) {
            if (k % 2) {
                auto* g = d.Add<CGadgetItemObj>(*list);
                g->m_rect = RECT{(k % 3) * 80, (k / 3) * 14, (k % 3) * 80 + 80, (k / 3) * 14 + 14};
                g->m_sourceKey = L"Main";
                g->m_fieldCode = L"L133";
            } else {
                auto* g = d.Add<CGadgetStaticObj>(*list);
                g->m_rect = RECT{(k % 3) * 80, (k / 3) * 14, (k % 3) * 80 + 80, (k / 3) * 14 + 14};
                g->m_caption = L"Caption";
            }
        }
    }
    return WritePageFile(d);
}

void BM_FullPageParse300Gadgets(benchmark::State& state) {
    const std::string bytes = ThreeHundredGadgetFile();
    for (auto _ : state) {
        CPageFileData d;
        CString error;
        benchmark::DoNotOptimize(ReadPageFile(bytes, d, error));
    }
}
BENCHMARK(BM_FullPageParse300Gadgets);

void BM_FullPageLoad300Gadgets(benchmark::State& state) {
    char tmpl[] = "/tmp/kvpda-bench-fpg-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    setenv("KVPDA_HOME", home.c_str(), 1);
    WriteFileAtomic(MakeDataPath(L"BENCH.fpg"), ThreeHundredGadgetFile());
    BenchHost host;
    PageHost::Set(&host);
    CWnd parent;
    parent.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, 0);
    for (auto _ : state) {
        CKvPDAFullPage page;
        page.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 240, 300}, &parent, 1);
        benchmark::DoNotOptimize(page.LoadSettings(L"BENCH.fpg"));
        page.DestroyWindow();
    }
    parent.DestroyWindow();
    PageHost::Set(nullptr);
}
BENCHMARK(BM_FullPageLoad300Gadgets);

// Online, with the stores a page subscribes through; the record of "00005"
// and the value of its last trade are held.
class StoreBenchHost : public PageHost {
public:
    CStoreContext context;
    CSecurityStore securities{&context};
    CRealTimeStore realTime{1536, &context, &securities};
    StoreBenchHost() {
        auto* rec = new CSecurity(L"00005", 1, 0);
        rec->SetFields(L"00005", 0, L"NAME", L"NAME", 1, L"HKSE", 'S', ' ', CString(), L"00005");
        rec->SetFieldCodeText("13", 2);
        securities.OnSecurityRecord(rec, -1);
        realTime.RequestField(L"00005", 133);
        realTime.SetValueByKey(L"00005", '3', L"72.60", 2);
    }
    int IsConnected() const override { return 1; }
    CSecurityStore* GetSecurityStore() override { return &securities; }
    CRealTimeStore* GetRealTimeStore() override { return &realTime; }
};

// A shown page of one symbol box and n cells of its last trade.
std::unique_ptr<CKvPDAFullPage> CellPage(CWnd& parent, int n) {
    auto page = std::make_unique<CKvPDAFullPage>();
    page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 240, 300}, &parent, 1);
    page->CreateSymbolGadget(&page->EnglishList(), RECT{0, 0, 60, 14}, L"Quote", L"", L"00005", 0xFFFFFF, 0xFF, 0xFF,
                             12, 0, L"Courier", 1, 0, 1, 0, 0, 0, 0, L"*", L"", L"");
    for (int i = 0; i < n; ++i) {
        const int x = (i % 3) * 80, y = 14 + (i / 3 % 20) * 14;
        page->CreateItemGadget(&page->EnglishList(), RECT{x, y, x + 80, y + 14}, L"", L"", L"", 0xDFFFDF, 0xDFFFDF, 0,
                               13, 0, L"Courier", 0, L"Quote", L"L133", ALIGN_CENTRE, 0, 0);
    }
    page->ChooseActiveByLanguage();
    return page;
}

// The stores and the window the cell pages of the two benchmarks below live in.
using CellBench = BenchWindow<StoreBenchHost>;

// Opening: the box's reply subscribes every cell, each given its value and
// drawn. Linear in n: a new cell does not make the cells before it take
// their value again.
void BM_FullPageOpenCells(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CellBench bench;
    CWnd& parent = bench.parent;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CKvPDAFullPage> page = CellPage(parent, n);
        state.ResumeTiming();
        page->ShowPage();
        state.PauseTiming();
        page->HidePage();
        page->DestroyWindow();
        page.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FullPageOpenCells)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Closing the same page: every cell lets go of its value.
void BM_FullPageCloseCells(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CellBench bench;
    CWnd& parent = bench.parent;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CKvPDAFullPage> page = CellPage(parent, n);
        page->ShowPage();
        state.ResumeTiming();
        page->HidePage();
        state.PauseTiming();
        page->DestroyWindow();
        page.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FullPageCloseCells)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
