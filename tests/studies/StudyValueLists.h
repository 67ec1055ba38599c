// What a study holds, for tests that compare two studies: the value texts
// of a lower-pane study, the raw value lists of a study whose type the test
// knows, and a comparison of lists bit for bit (a non-number equals itself).
#pragma once

#include "studies/BWStudies.h"
#include "studies/Bollinger.h"
#include "studies/F1Marks.h"
#include "studies/FixedPanels.h"
#include "studies/MomentumPanels.h"
#include "studies/MovingAverages.h"
#include "studies/ParabolicSar.h"

#include <cstring>
#include <string>
#include <vector>

// The lists of every value a study shows: the value texts of a lower-pane
// study at every index, the value lists of an overlay.
inline std::vector<std::wstring> PanelTexts(const CPanelStudy& s, int bars) {
    std::vector<std::wstring> out;
    for (int i = 0; i < bars; ++i) {
        auto texts = s.GetValueTexts(i);
        for (const StudyValueText& t : *texts) out.push_back(std::wstring(t.text.GetString()) + L"@" + std::to_wstring(i));
    }
    return out;
}

// The raw value lists of a lower-pane study, where the test knows its type:
// the update must match them exactly, not only to the digits shown.
inline std::vector<std::vector<double>> PanelLists(const CPanelStudy& s) {
    std::vector<std::vector<double>> out;
    if (auto* r = dynamic_cast<const CStudyRSI*>(&s)) {
        out = {r->Line(0).values.OldestFirst(), r->Line(1).values.OldestFirst()};
    } else if (auto* a = dynamic_cast<const CStudyRSIAverage*>(&s)) {
        out = {a->Line().values.OldestFirst(), a->Average()};
    } else if (auto* m = dynamic_cast<const CStudyMACD*>(&s)) {
        out = {m->Dav().OldestFirst(), m->Signal().OldestFirst(), m->Dif().OldestFirst(),
               {m->GetVisibleMax(m->Dav().GetCount() - 1, 0), m->GetVisibleMin(m->Dav().GetCount() - 1, 0)}};
    } else if (auto* t = dynamic_cast<const CStudyTRIX*>(&s)) {
        // With the whole list visible the cached extremes are what is shown.
        unsigned last = t->Trix().IsEmpty() ? 0 : t->Trix().GetCount() - 1;
        out = {t->Trix().OldestFirst(), t->Signal().OldestFirst(), {t->GetVisibleMax(last, 0), t->GetVisibleMin(last, 0)}};
    } else if (auto* k = dynamic_cast<const CStudyStochastic*>(&s)) {
        out = {k->K().OldestFirst(), k->D().OldestFirst()};
    } else if (auto* d = dynamic_cast<const CStudyDMI*>(&s)) {
        out = {d->PlusDi().OldestFirst(), d->MinusDi().OldestFirst(), d->Adx().OldestFirst()};
    } else if (auto* m = dynamic_cast<const CStudySMI*>(&s)) {
        out = {m->Values().OldestFirst()};
    } else if (auto* a = dynamic_cast<const CStudyARBR*>(&s)) {
        out = {a->Ar().OldestFirst(), a->Br().OldestFirst()};
    } else if (auto* bw = dynamic_cast<const CStudyBWAC*>(&s)) {
        out = {bw->Values().OldestFirst()};
    } else if (auto* ag = dynamic_cast<const CStudyBWAG*>(&s)) {
        out = {ag->Line(0).OldestFirst(), ag->Line(1).OldestFirst(), ag->Line(2).OldestFirst()};
    } else if (auto* w = dynamic_cast<const CStudyWILL*>(&s)) {
        out = {w->Values().OldestFirst()};
    } else if (auto* p = dynamic_cast<const CStudyPSY*>(&s)) {
        out = {p->Values().OldestFirst()};
    } else if (auto* o = dynamic_cast<const CStudyOSC*>(&s)) {
        out = {o->Values().OldestFirst()};
    }
    return out;
}

inline std::vector<std::vector<double>> OverlayLists(const COverlayStudy& s) {
    std::vector<std::vector<double>> out;
    if (auto* ma = dynamic_cast<const CStudyMovingAverage*>(&s)) {
        for (int k = 0; k < 3; ++k) {
            out.push_back(ma->Line(k).values.OldestFirst());
            out.push_back({ma->Line(k).cachedMax, ma->Line(k).cachedMin});
        }
    } else if (auto* b = dynamic_cast<const CStudyBOLL*>(&s)) {
        out.push_back(b->Upper().OldestFirst());
        out.push_back(b->Middle().OldestFirst());
        out.push_back(b->Lower().OldestFirst());
        unsigned last = b->Upper().IsEmpty() ? 0 : b->Upper().GetCount() - 1;
        out.push_back({b->GetMax(last, 0), b->GetMin(last, 0)});
    } else if (auto* p = dynamic_cast<const CStudySAR*>(&s)) {
        out.push_back(p->Values().OldestFirst());
    } else if (auto* f = dynamic_cast<const CStudyF1*>(&s)) {
        std::vector<double> marks;
        for (int i = f->GetCount() - 1; i >= 0; --i) marks.push_back(f->Record(i).mark);
        out.push_back(marks);
        unsigned last = f->GetCount() > 0 ? f->GetCount() - 1 : 0;
        out.push_back({f->GetMax(last, 0), f->GetMin(last, 0)});
    }
    return out;
}

inline bool SameBits(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].size() != b[k].size() ||
            (!a[k].empty() && std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(double)) != 0))
            return false;
    return true;
}
