// Every study made from any stored parameter. The settings take every
// period, count and factor as stored, so each study must calculate, follow
// live ticks, answer its extremes, value texts and warm-up and draw with any
// value: no undefined arithmetic (the sanitizer build runs this), no crash,
// no endless loop and no huge allocation. Where a study follows a tick
// itself, it holds what a fresh calculation holds, bit for bit.
#include "tests/AllocationCounter.h"

#include "StudyCanvas.h"
#include "StudyIntParams.h"
#include "StudyTestBars.h"
#include "StudyValueLists.h"
#include "studies/StudyFactory.h"
#include "studies/StudySettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kAnyInts[] = {INT_MIN, -1, 0, 1, 2, 700000000, 1000000000, INT_MAX - 1, INT_MAX};
const double kInf = std::numeric_limits<double>::infinity();
const double kAnyDoubles[] = {0.0, -0.5, 1e300, -1e300, kInf, -kInf, std::nan(""),
                              std::numeric_limits<double>::max()};
// Empty, shorter than every default period, and long.
const int kSeriesLengths[] = {0, 1, 2, 3, 60, 300};
// A study over 300 bars needs a few kilobytes at a time; a size taken from a
// period of 7e8 or more would be hundreds of megabytes.
constexpr std::size_t kLargestAllowed = 64u << 20;

std::vector<StudyRef> EveryStudy() {
    std::vector<StudyRef> all;
    for (int id = 1; id < OVERLAY_COUNT; ++id) all.push_back(Overlay(id));
    for (int id = 1; id < PANEL_STUDY_COUNT; ++id) all.push_back(Panel(id));
    return all;
}

// Live ticks as the chart data manager delivers them; the first adds a bar,
// so an empty series has one to change.
const int kTicks[] = {kUpdateAppended, kUpdateChanged, kUpdateChanged, kUpdateAppended, kUpdateChanged};

void Tick(TestBars& bars, int kind, int step) {
    if (kind == kUpdateAppended) {
        double c = bars.owned.empty() ? 50.0 : bars.owned.back()->GetClose();
        bars.Add(c, c, c, c, 1000, 5000, 200);
        return;
    }
    CChartBar* b = bars.owned.back().get();
    double p = b->GetClose() + (step % 2 ? -0.7 : 0.9);
    b->SetClose(p);
    b->SetHigh(std::max(b->GetHigh(), p));
    b->SetLow(std::min(b->GetLow(), p));
    b->SetVolume(b->GetVolume() + 100);
}

// The visible ranges a chart page passes: everything, a zoomed part, and a
// last index far past the series (the history length as stored).
struct Range {
    unsigned last, first;
};
std::vector<Range> Ranges(int n) {
    unsigned end = n > 0 ? static_cast<unsigned>(n - 1) : 0u;
    return {{end, 0}, {end / 2 + 1, 1}, {static_cast<unsigned>(INT_MAX), 0}};
}
std::vector<int> Indices(int n) { return {-1, 0, 1, n - 1, n, INT_MAX}; }

// An overlay asked for everything the chart page and the detail window ask.
void AskOverlay(COverlayStudy& st, int n, Canvas& canvas) {
    (void)st.WarmUp();
    for (const Range& r : Ranges(n)) {
        (void)st.GetMax(r.last, r.first);
        (void)st.GetMin(r.last, r.first);
        st.Draw(&canvas.dc, 0, 35, canvas.w - 35, canvas.h, r.last, r.first, 40.0, 3.0, 4.0);
    }
    st.DrawTitle(&canvas.dc, 0, 20, canvas.w - 50, 35);
    for (int i : Indices(n)) st.DrawValueText(&canvas.dc, i, 40);
}

void AskPanel(CPanelStudy& st, int n, Canvas& canvas) {
    (void)st.WarmUp();
    for (const Range& r : Ranges(n)) st.Draw(&canvas.dc, 0, 0, canvas.w, canvas.h, r.last, r.first, 3.0);
    for (int i : Indices(n)) (void)st.GetValueTexts(i);
}

// One study over a series of n bars: calculated, followed through the live
// ticks (made anew where it cannot follow one, as the chart page does),
// compared with a fresh calculation after every tick it followed, and asked
// for everything it answers. A kept BOLL or F1 also takes each tick through
// its own newest-bar update.
void Exercise(StudyRef ref, const CStudySettings& s, int n, Canvas& canvas, const std::string& what) {
    TestBars bars = TestBars::Walk(n);
    std::unique_ptr<COverlayStudy> overlay, kept;
    std::unique_ptr<CPanelStudy> panel;
    auto calculate = [&] {
        if (ref.overlay) (overlay = CreateOverlayStudy(ref.id, s))->Calculate(&bars.list);
        else (panel = CreatePanelStudy(ref.id, s))->Calculate(&bars.list);
    };
    calculate();
    if (ref.overlay) (kept = CreateOverlayStudy(ref.id, s))->Calculate(&bars.list);
    int step = 0;
    for (int kind : kTicks) {
        Tick(bars, kind, step++);
        if (auto* boll = dynamic_cast<CStudyBOLL*>(kept.get())) boll->UpdateLast(&bars.list, kind);
        if (auto* f1 = dynamic_cast<CStudyF1*>(kept.get())) f1->UpdateLast(&bars.list, kind);
        bool followed = ref.overlay ? overlay->UpdateNewest(&bars.list, kind) : panel->UpdateNewest(&bars.list, kind);
        if (!followed) {
            calculate();
            continue;
        }
        std::string at = what + " tick " + std::to_string(step);
        int count = static_cast<int>(bars.owned.size());
        if (ref.overlay) {
            auto fresh = CreateOverlayStudy(ref.id, s);
            fresh->Calculate(&bars.list);
            EXPECT_TRUE(SameBits(OverlayLists(*overlay), OverlayLists(*fresh))) << at;
        } else {
            auto fresh = CreatePanelStudy(ref.id, s);
            fresh->Calculate(&bars.list);
            EXPECT_TRUE(SameBits(PanelLists(*panel), PanelLists(*fresh))) << at;
            EXPECT_EQ(PanelTexts(*panel, count), PanelTexts(*fresh, count)) << at;
        }
    }
    int count = static_cast<int>(bars.owned.size());
    canvas.Clear();
    if (ref.overlay) {
        AskOverlay(*overlay, count, canvas);
        AskOverlay(*kept, count, canvas);
    } else {
        AskPanel(*panel, count, canvas);
    }
}

// Each study over every series length, with the largest single allocation
// bounded.
void ExerciseAll(const std::vector<StudyRef>& studies, const CStudySettings& s, Canvas& canvas,
                 const std::string& what) {
    for (StudyRef ref : studies)
        for (int n : kSeriesLengths) {
            std::string at = what + (ref.overlay ? " overlay " : " panel ") + std::to_string(ref.id) + " over " +
                             std::to_string(n) + " bars";
            g_largestAllocation = 0;
            Exercise(ref, s, n, canvas, at);
            EXPECT_LE(g_largestAllocation.load(), kLargestAllowed) << at;
        }
}

struct AnyParameter : ::testing::Test {
    Canvas canvas{240, 160};
};

std::string Text(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

}  // namespace

// One integer at a time, the history length as it comes by default (which
// caps most periods) and as -1 (read unsigned, it caps none).
TEST_F(AnyParameter, every_study_copes_with_any_integer_it_reads) {
    for (const IntParam& p : kIntParams)
        for (int history : {300, -1})
            for (int v : kAnyInts) {
                CStudySettings s;
                s.m_nHistNumRec = history;
                p.field(s) = v;
                ExerciseAll({p.study}, s, canvas,
                            std::string(p.name) + " = " + std::to_string(v) + ", HistNumRec " + std::to_string(history));
            }
}

// The history length alone, and every integer at once with it.
TEST_F(AnyParameter, every_study_copes_with_any_history_length_and_every_period_alike) {
    for (int v : kAnyInts) {
        CStudySettings s;
        s.m_nHistNumRec = v;
        ExerciseAll(EveryStudy(), s, canvas, "HistNumRec = " + std::to_string(v));
        SetEveryStudyInt(s, v);
        ExerciseAll(EveryStudy(), s, canvas, "every period and HistNumRec = " + std::to_string(v));
    }
}

// The SAR's two factors in every pairing, and the band width of BOLL.
TEST_F(AnyParameter, the_factors_take_any_number) {
    for (double step : kAnyDoubles)
        for (double max : kAnyDoubles) {
            CStudySettings s;
            s.m_dSARAccelerationCap = step;  // under "Step"
            s.m_dSARAccelerationStep = max;  // under "Max"
            ExerciseAll({Overlay(OVERLAY_SAR)}, s, canvas,
                        "SAR Step " + Text(step) + ", Max " + Text(max));
        }
    for (double warp : kAnyDoubles) {
        CStudySettings s;
        s.m_dBOLLWarp = warp;
        ExerciseAll({Overlay(OVERLAY_BOLL)}, s, canvas, "BOLL WARP " + Text(warp));
    }
}
