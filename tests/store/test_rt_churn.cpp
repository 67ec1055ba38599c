// A long churn of pages coming and going: watches, duplicates, unwatches
// from inside callbacks, purges, refusals and re-fetches. Run under the
// sanitizers this is the leak check: every watcher handed over, refused,
// duplicated or purged must be freed, and the live set must not grow.
#include "StoreTestSupport.h"

#include "store/FieldWatcher.h"
#include "store/QuoteStore.h"
#include "store/RealTimeStore.h"
#include "store/SecurityStore.h"

#include <gtest/gtest.h>

#include <algorithm>

static const int kFields[] = {'3', 133, 139, 164, 156, 142};

TEST(Churn, watching_and_unwatching_for_a_long_time_leaves_nothing_behind)
{
    TestContext ctx;
    CSecurityStore securities(&ctx);
    CRealTimeStore rt(1536, &ctx, &securities);
    CQuoteStore quotes(&ctx, &securities, &rt);
    RecordingListener page, fickle;
    char sym[16];
    for (int s = 0; s < 40; ++s) {
        std::snprintf(sym, sizeof sym, "S%04d", s);
        securities.OnSecurityRecord(MakeSecurity(sym, "1230P()AC<>456"), 0);
    }
    securities.OnSecurityRecord(MakeSecurity("HSI22000A7", "05100208316024S32", 'O', 1, 7000), 0);
    // This listener drops whatever it is given, from inside the callback.
    fickle.onValue = [&](const Delivery& d) {
        rt.Unwatch(CString(d.symbol.c_str()), d.field, &fickle, d.row, d.column);
    };
    std::size_t peakSymbols = 0;
    for (int round = 0; round < 300; ++round) {
        const int first = round % 40;
        for (int k = 0; k < 10; ++k) {
            std::snprintf(sym, sizeof sym, "S%04d", (first + k) % 40);
            for (int n : kFields) rt.RequestField(sym, n);
            for (int n : kFields) {
                rt.Watch(sym, n, new CFieldWatcher(&page, static_cast<unsigned>(k), static_cast<unsigned>(n)));
                rt.Watch(sym, n, new CFieldWatcher(&page, static_cast<unsigned>(k), static_cast<unsigned>(n)));
                rt.Watch(sym, n, new CFieldWatcher(&fickle, static_cast<unsigned>(k), static_cast<unsigned>(n)));
            }
            rt.SetValueByKey(sym, '3', round % 2 ? L"10.5" : L"10.6", 2);
            rt.SetValueByKey(sym, '(', L"100 200 300", 2);
        }
        quotes.Watch("HSI22000A7", 139, new CFieldWatcher(&page, 1, 139));
        rt.SetValueByKey(L"#000007000", '?', round % 7 ? L"   100.5   101.0   100.8   100.0   22000A"
                                                       : L"   100.5   101.0   100.8   100.0   23000A",
                         2);
        // Refusals and riders for symbols that do not exist.
        std::snprintf(sym, sizeof sym, "NONE%d", round % 5);
        securities.Subscribe(sym, new CFieldWatcher(&page, 2, 0));
        securities.Subscribe(sym, new CFieldWatcher(&page, 2, 0));
        securities.Subscribe(sym, new CFieldWatcher(&fickle, 2, 0));
        auto rq = ctx.session.Of("RQRF");
        if (!rq.empty() && round % 3 == 0) securities.OnRefused(rq.back().id, 2);
        if (round % 11 == 0) {
            // A re-fetched option record comes back.
            securities.OnSecurityRecord(MakeSecurity("HSI22000A7", "05100208316024S32", 'O', 1, 7000), 0);
        }
        for (int k = 0; k < 10; ++k) {
            std::snprintf(sym, sizeof sym, "S%04d", (first + k) % 40);
            for (int n : kFields) {
                rt.Unwatch(sym, n, &page, static_cast<unsigned>(k), static_cast<unsigned>(n));
                // Fields that never took a value still hold the fickle one.
                rt.Unwatch(sym, n, &fickle, static_cast<unsigned>(k), static_cast<unsigned>(n));
            }
        }
        ctx.now += 1;
        rt.OnTick();
        securities.Resubscribe();
        rt.Purge();
        peakSymbols = std::max(peakSymbols, rt.GetSymbolCount());
        securities.CancelListener(&fickle);
    }
    EXPECT_LE(peakSymbols, 42u);
    EXPECT_EQ(rt.GetTotalWatchers(), rt.GetBaseWatchers() + rt.GetDerivedWatchers() + rt.GetFileWatchers());
    // Only the option's record watch may remain.
    EXPECT_LE(rt.GetTotalWatchers(), 1);
    for (int i = 0; i < 20; ++i) {
        rt.OnTick();
        rt.Purge();
    }
    // The option's watched record item, and at most the item in the slot
    // filled last, which the purge walk never visits.
    EXPECT_LE(rt.GetItemCount(), 2);
    int unwatched = 0;
    for (int i = 0; i < 1536; ++i)
        if (const CRealTimeItem* it = rt.GetBaseItem(i))
            if (it->m_watchers.IsEmpty()) ++unwatched;
    EXPECT_LE(unwatched, 1);
    quotes.SetConnected(true);
}
