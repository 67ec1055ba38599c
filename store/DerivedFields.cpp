/*
 * Recomputes the display fields derived from one incoming server field. Update wraps the source in
 * an Engine that holds the write flag and the quote-variant switch, trims V, and dispatches on the
 * field code in Run. Each case writes derived fields only where the source carries them
 * (HasDerived), and it checks HasBase so that it does not compute what the server sends directly.
 * Queue columns and five-token summaries are read back from the source, partly replaced and
 * written again, so their earlier contents shape the result. Flag 2 also shifts the nine-deep
 * trade history before a new last price is stored.
 */
#include "store/DerivedFields.h"

#include "store/FieldNumbers.h"
#include "store/Security.h"
#include "store/StoreContext.h"

#include <cstring>
#include <ctime>


// With no context, the tm stays zeroed, which gives 00:00, and the zone defaults to 8 hours.
void CDerivedSource::ClockOf(CStoreContext* ctx, int& hour, int& minute, int& zoneHours)
{
    std::tm t{};
    if (ctx) ctx->GetLocalTime(t);
    hour = t.tm_hour;
    minute = t.tm_min;
    zoneHours = ctx ? ctx->GetTimeZoneHours() : 8;
}

// Copies derived field from into n, skipping any target the source lacks; Shift relies on this to
// move history entries one slot.
void CDerivedSource::CopyDerived(int n, int from, int flag)
{
    if (!HasDerived(n)) return;
    // Copied first: the source may be the next item to be written.
    CFieldText c;
    c.Add(DerivedText(from));
    SetDerived(n, c.View(), flag);
}

namespace {

// Strips only L' ' characters; tabs and other blanks stay.
std::wstring_view TrimLeft(std::wstring_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == L' ') ++i;
    return s.substr(i);
}

// Returns the whole text when it has n or fewer characters; Last(L"12", 3) is L"12".
std::wstring_view Last(std::wstring_view s, std::size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

// The engine for one update; src and the variant switch kept at hand.
struct Engine {
    CDerivedSource& src;
    int flag;
    bool quote;
    CFieldText t;

    // Skips fields this source does not carry, so callers need not check HasDerived first.
    void Set(int n, std::wstring_view text, int f) { if (src.HasDerived(n)) src.SetDerived(n, text, f); }
    void Set(int n, std::wstring_view text) { Set(n, text, flag); }

    // Joins five tokens with "/".
    void Join(std::wstring_view a, std::wstring_view b, std::wstring_view c, std::wstring_view d,
              std::wstring_view e)
    {
        t.Clear();
        t.Add(a); t.Add(L'/'); t.Add(b); t.Add(L'/'); t.Add(c); t.Add(L'/'); t.Add(d); t.Add(L'/'); t.Add(e);
    }
    // Tokens 0 to 2 of V joined with "/" (a summary of three levels only).
    void JoinFirstThree(std::wstring_view V)
    {
        t.Clear();
        t.Add(CDerivedFields::Token(V, 0)); t.Add(L'/');
        t.Add(CDerivedFields::Token(V, 1)); t.Add(L'/');
        t.Add(CDerivedFields::Token(V, 2));
    }

    void Times()
    {
        // Times are stamped only when flag is nonzero, and only into the time fields the source
        // carries.
        if (flag == 0) return;
        bool local = src.HasDerived(Field::kTimeLocal), gmt = src.HasDerived(Field::kTimeGmt);
        if (!local && !gmt) return;
        int h = 0, m = 0, z = 0;
        src.GetClock(h, m, z);
        if (local) {
            HourMinute(h, m);
            src.SetDerived(Field::kTimeLocal, t.View(), flag);
        }
        if (gmt) {
            // The GMT hour subtracts the zone and wraps into 0-23. At 03:xx with zone 8, (3 - 8) %
            // 24 is -5, and adding 24 then taking % 24 gives 19.
            HourMinute(((h - z) % 24 + 24) % 24, m);
            src.SetDerived(Field::kTimeGmt, t.View(), flag);
        }
    }

    // "HH:MM" into t (two digits each, as "%02d:%02d" of a clock reading).
    void HourMinute(int h, int m)
    {
        // A negative part becomes 0 and a part above 99 keeps its last two digits, so the text is
        // always five characters.
        h = h < 0 ? 0 : h % 100;
        m = m < 0 ? 0 : m % 100;
        const wchar_t text[5] = {static_cast<wchar_t>(L'0' + h / 10), static_cast<wchar_t>(L'0' + h % 10), L':',
                                 static_cast<wchar_t>(L'0' + m / 10), static_cast<wchar_t>(L'0' + m % 10)};
        t.Clear();
        t.Add(std::wstring_view(text, 5));
    }

    // Moves the nine-deep trade history one place, newest entry e.
    void Shift(std::wstring_view e)
    {
        // Copies run from the oldest slot down (7 into 8, then 6 into 7, down to 0 into 1), so
        // each entry is read before it is overwritten; the old slot 8 is dropped.
        for (int i = 8; i > 0; --i) src.CopyDerived(kTradeHistory[i], kTradeHistory[i - 1], 2);
        if (src.HasDerived(kTradeHistory[0])) {
            CFieldText c;
            c.Add(e);
            // History entries are always written with flag 2, whatever the engine's flag is.
            src.SetDerived(kTradeHistory[0], c.View(), 2);
        }
    }

    // Percent and net change of a price v against a reference r, each unless
    // the server sends that change itself.
    void SetChanges(std::wstring_view r, std::wstring_view v)
    {
        // A change that the server supplies itself is never overwritten by the computed one.
        if (!src.HasBase(FieldCode::kPercentChange) && src.HasDerived(Field::kPercentChange)) {
            CPriceFormat::FormatPercentChange(r, v, t);
            src.SetDerived(Field::kPercentChange, t.View(), flag);
        }
        if (!src.HasBase(FieldCode::kNetChange) && src.HasDerived(Field::kNetChange)) {
            CPriceFormat::FormatNetChange(r, v, t);
            src.SetDerived(Field::kNetChange, t.View(), flag);
        }
    }
    // A new price: the changes follow it while there is a reference close.
    void Changes(std::wstring_view r, std::wstring_view v)
    {
        // Without a reference close, nothing is computed and the earlier changes stay in place.
        if (!r.empty()) SetChanges(r, v);
    }
    // A new reference close: the changes follow it while there is a last
    // price to compare (an empty reference then empties them).
    void ChangesFromReference(std::wstring_view r, std::wstring_view last)
    {
        if (!last.empty()) SetChanges(r, last);
    }

    // Returns the first argument that is non-empty once leading spaces are removed; (L"  ", L"
    // 9.5") gives L"9.5", and all blank gives an empty view.
    std::wstring_view FirstNonEmpty(std::wstring_view a, std::wstring_view b, std::wstring_view c = {})
    {
        a = TrimLeft(a);
        if (!a.empty()) return a;
        b = TrimLeft(b);
        if (!b.empty()) return b;
        return TrimLeft(c);
    }

    // The previous-close reference: '0', else token 0 of 'P'.
    std::wstring_view CloseReference()
    {
        // The separate previous-close field wins; the combined close-and-open field is used only
        // when it is blank.
        std::wstring_view r = TrimLeft(src.BaseText(FieldCode::kPreviousClose));
        if (!r.empty()) return r;
        return CDerivedFields::Token(src.BaseText(FieldCode::kCloseAndOpen), 0);
    }

    void Mid(std::wstring_view a, std::wstring_view b)
    {
        // Skipped when the server sends its own mid price. Only b is trimmed here, because a
        // arrives already trimmed by Update or by the caller.
        if (src.HasBase(FieldCode::kMidPrice) || !src.HasDerived(Field::kMid)) return;
        CPriceFormat::FormatMidPrice(a, TrimLeft(b), t);
        src.SetDerived(Field::kMid, t.View(), flag);
    }

    // 131 from a bid and an ask.
    void BidAsk(std::wstring_view bid, std::wstring_view ask)
    {
        if (!src.HasDerived(Field::kBidAsk)) return;
        t.Clear();
        t.Add(bid);
        t.Add(L'/');
        // Shows only the ask digits that differ. Bid "12.345" with ask "12.355" gives
        // "12.345/355". When the last three characters match, as with bid "10.50" and ask "11.50",
        // five are shown: "10.50/11.50".
        if (Last(bid, 3) == Last(ask, 3)) t.Add(Last(ask, 5));
        else t.Add(Last(ask, 3));
        src.SetDerived(Field::kBidAsk, t.View(), flag);
    }

    void QueueColumn(int n, std::wstring_view value, int kind)
    {
        if (!src.HasDerived(n)) return;
        const CSecurity* s = src.Security();
        // The current column is copied first because the same field n is written back below. Only
        // the slot chosen by kind changes; the rest of the 21 characters are kept.
        CFieldText c;
        c.Add(src.DerivedText(n));
        // Market 3 selects the thousands table in Volume.
        CDerivedFields::FormatQueueText(c.View(), value, kind, s && s->GetMarket() == 3, t);
        src.SetDerived(n, t.View(), flag);
    }

    bool Offers(int code)
    {
        const CSecurity* s = src.Security();
        // Returns false when no security is attached, so the merges that depend on offered codes
        // fall back to their three-token forms.
        return s && s->OffersCode(code);
    }

    // '(' / ')': three levels of buy / sell volumes.
    void Volumes(std::wstring_view V, bool buy)
    {
        int single = buy ? Field::kBidVolume : Field::kAskVolume, summary = buy ? Field::kBuyQueueVolume : Field::kSellQueueVolume;
        if (!quote && src.HasDerived(single)) {
            std::wstring_view u = CDerivedFields::Token(V, 0);
            double x = CPriceFormat::ParseDecimal(u);
            t.Clear();
            // The single volume is shown in thousands. "0.5" becomes 500 and "12" becomes "12K". A
            // product beyond ±2e9 is shown as 0 so that the integer conversion stays in range.
            if (x < 1) {
                char buf[32];
                double k = x * 1000;
                long long iv = (k > 2e9 || k < -2e9) ? 0 : static_cast<long long>(k);
                int n = std::snprintf(buf, sizeof buf, "%lld", iv);
                t.AddAscii(buf, n);
            } else {
                t.Add(u);
                t.Add(L'K');
            }
            src.SetDerived(single, t.View(), flag);
        }
        // The first three tokens fill levels 1 to 3 in the buy (kind 1) or sell (kind 3) volume
        // slot.
        for (int level = 0; level < 3; ++level) QueueColumn(Field::kQueueLevel1 + level, CDerivedFields::Token(V, level), buy ? 1 : 3);
        if (src.HasDerived(summary)) {
            CFieldText q;
            q.Add(src.DerivedText(summary));
            // When the security also sends deep volumes, tokens 3 and 4 of the old summary are
            // kept; otherwise the summary shrinks to three tokens.
            if (Offers(FieldCode::kBuyVolumesDeep))
                Join(CDerivedFields::Token(V, 0), CDerivedFields::Token(V, 1), CDerivedFields::Token(V, 2),
                     CDerivedFields::Token(q.View(), 3), CDerivedFields::Token(q.View(), 4));
            else
                JoinFirstThree(V);
            src.SetDerived(summary, t.View(), flag);
        }
    }

    // '[' / ']': levels 4 and 5.
    void DeepVolumes(std::wstring_view V, bool buy)
    {
        int summary = buy ? Field::kBuyQueueVolume : Field::kSellQueueVolume;
        QueueColumn(Field::kQueueLevel4, CDerivedFields::Token(V, 0), buy ? 1 : 3);
        QueueColumn(Field::kQueueLevel5, CDerivedFields::Token(V, 1), buy ? 1 : 3);
        if (src.HasDerived(summary)) {
            CFieldText q;
            q.Add(src.DerivedText(summary));
            // Keeps the first three volumes of the old summary and takes levels 4 and 5 from V's
            // two tokens.
            Join(CDerivedFields::Token(q.View(), 0), CDerivedFields::Token(q.View(), 1),
                 CDerivedFields::Token(q.View(), 2), CDerivedFields::Token(V, 0), CDerivedFields::Token(V, 1));
            src.SetDerived(summary, t.View(), flag);
        }
    }

    // Replaces token k of the five-level summary n with v.
    void SummaryToken(int n, int k, std::wstring_view v)
    {
        if (!src.HasDerived(n)) return;
        CFieldText q;
        q.Add(src.DerivedText(n));
        // An empty summary starts as five empty tokens, so replacing token 1 with "7" gives
        // "/7///".
        if (q.Length() == 0) q.Add(L"////");
        std::wstring_view p[5];
        for (int i = 0; i < 5; ++i) p[i] = i == k ? v : CDerivedFields::Token(q.View(), i);
        Join(p[0], p[1], p[2], p[3], p[4]);
        src.SetDerived(n, t.View(), flag);
    }

    // '<' / '>': counts of levels 3 to 5.
    void DeepCounts(std::wstring_view V, bool buy)
    {
        int summary = buy ? Field::kBuyQueue : Field::kSellQueue;
        // V holds the counts of levels 3 to 5; kind 2 writes the buy count slot and kind 4 the
        // sell count slot.
        for (int i = 0; i < 3; ++i) QueueColumn(Field::kQueueLevel3 + i, CDerivedFields::Token(V, i), buy ? 2 : 4);
        if (!src.HasDerived(summary)) return;
        CFieldText q;
        q.Add(src.DerivedText(summary));
        // Levels 1 and 2 of the old summary are kept only when some code that supplies them is
        // offered; otherwise V alone forms a three-token summary.
        bool levels12 = buy ? (Offers(FieldCode::kBuyCount1) || Offers(FieldCode::kBuyCount2) || Offers(FieldCode::kTopCounts) || Offers(FieldCode::kBuyCountsTop))
                            : (Offers(FieldCode::kSellCount1) || Offers(FieldCode::kSellCount2) || Offers(FieldCode::kTopCounts) || Offers(FieldCode::kSellCountsTop));
        if (levels12)
            Join(CDerivedFields::Token(q.View(), 0), CDerivedFields::Token(q.View(), 1), CDerivedFields::Token(V, 0),
                 CDerivedFields::Token(V, 1), CDerivedFields::Token(V, 2));
        else
            JoinFirstThree(V);
        src.SetDerived(summary, t.View(), flag);
    }

    // '{' / '}': counts of levels 1 and 2.
    void TopCounts(std::wstring_view V, int summary)
    {
        if (!src.HasDerived(summary)) return;
        CFieldText q;
        q.Add(src.DerivedText(summary));
        // Takes tokens 0 and 1 from V and keeps tokens 2 to 4 of the old summary.
        Join(CDerivedFields::Token(V, 0), CDerivedFields::Token(V, 1), CDerivedFields::Token(q.View(), 2),
             CDerivedFields::Token(q.View(), 3), CDerivedFields::Token(q.View(), 4));
        src.SetDerived(summary, t.View(), flag);
    }

    void Run(int code, std::wstring_view V, std::wstring_view P)
    {
        using DF = CDerivedFields;
        switch (code) {
        case FieldCode::kBid: {
            Times();
            Set(Field::kBid, V);
            if (src.HasBase(FieldCode::kAsk) && src.HasDerived(Field::kBidAsk)) {
                std::wstring_view A = TrimLeft(src.BaseText(FieldCode::kAsk));
                // A blank ask leaves the pair as the bid alone.
                if (A.empty()) Set(Field::kBidAsk, V);
                else BidAsk(V, A);
            }
            // Without a last-price field, the bid serves as the last trade: it feeds the history,
            // the high limit, the last price and the changes.
            if (!src.HasBase(FieldCode::kLast)) {
                if (flag == 2) {
                    CFieldText p;
                    p.Add(TrimLeft(P));
                    Shift(p.View());
                }
                Set(Field::kLimitHigh, V);
                Set(Field::kLast, V);
                Changes(CloseReference(), V);
            }
            Mid(V, src.BaseText(FieldCode::kAsk));
            break;
        }
        case FieldCode::kAsk:
            Times();
            Set(Field::kAsk, V);
            if (src.HasBase(FieldCode::kBid)) BidAsk(TrimLeft(src.BaseText(FieldCode::kBid)), V);
            // Likewise, the ask fills the low limit when there is no last-price field.
            if (!src.HasBase(FieldCode::kLast)) Set(Field::kLimitLow, V);
            Mid(V, src.BaseText(FieldCode::kBid));
            break;
        case FieldCode::kLast:
            Times();
            // The previous last is pushed into the history before it is overwritten; doing this
            // afterwards would record the new price twice.
            if (flag == 2) {
                CFieldText p;
                p.Add(src.DerivedText(Field::kLast));
                Shift(p.View());
            }
            Set(Field::kLimitHigh, V);
            Set(Field::kLimitLow, V);
            Set(Field::kLast, V);
            Changes(CloseReference(), V);
            break;
        case FieldCode::kBidAsk: {
            Times();
            // V holds two tokens split by '/' or a space; "10.1/10.2" gives b "10.1" and a "10.2".
            std::wstring_view b = DF::Token(V, 0), a = DF::Token(V, 1);
            Set(Field::kBid, b);
            Set(Field::kAsk, a);
            if (src.HasDerived(Field::kBidAsk)) {
                t.Clear(); t.Add(b); t.Add(L'/'); t.Add(a);
                src.SetDerived(Field::kBidAsk, t.View(), flag);
            }
            if (!src.HasBase(FieldCode::kMidPrice) && src.HasDerived(Field::kMid)) {
                CPriceFormat::FormatMidPrice(b, a, t);
                src.SetDerived(Field::kMid, t.View(), flag);
            }
            // Only sources without a derived last field shift the history here, using token 0 of
            // P.
            if (!src.HasDerived(Field::kLast) && flag == 2) {
                CFieldText p;
                p.Add(DF::Token(P, 0));
                Shift(p.View());
            }
            break;
        }
        case FieldCode::kLastPair:
            Times();
            if (flag == 2) {
                CFieldText p;
                p.Add(src.DerivedText(Field::kLast));
                Shift(p.View());
            }
            // Only the second token of the pair becomes the last price.
            Set(Field::kLast, DF::Token(V, 1));
            break;
        case FieldCode::kMidPrice: Times(); Set(Field::kMid, V); break;
        case FieldCode::kPreviousTrade: Set(Field::kPreviousTrade, V); break;
        case FieldCode::kPreviousClose: {
            Set(Field::kPreviousClose, V);
            // While a settle price is present it is the reference, so a new previous close sets
            // only its own field.
            if (!TrimLeft(src.BaseText(FieldCode::kSettle)).empty()) break;
            // The quote variant does not fall back to the base bid.
            std::wstring_view L = quote ? FirstNonEmpty(src.BaseText(FieldCode::kLast), src.DerivedText(Field::kBid))
                                        : FirstNonEmpty(src.BaseText(FieldCode::kLast), src.DerivedText(Field::kBid), src.BaseText(FieldCode::kBid));
            CFieldText l;
            l.Add(L);
            ChangesFromReference(V, l.View());
            break;
        }
        case FieldCode::kSettle: {
            Set(Field::kSettle, V);
            // In the quote variant, the price compared is the derived last, not the base last.
            std::wstring_view L = quote ? FirstNonEmpty(src.DerivedText(Field::kLast), src.DerivedText(Field::kBid))
                                        : FirstNonEmpty(src.BaseText(FieldCode::kLast), src.DerivedText(Field::kBid), src.BaseText(FieldCode::kBid));
            CFieldText l;
            l.Add(L);
            ChangesFromReference(V, l.View());
            break;
        }
        case FieldCode::kCloseAndOpen: {
            std::wstring_view c = DF::Token(V, 0);
            Set(Field::kPreviousClose, c);
            Set(Field::kOpen, DF::Token(V, 1));
            CFieldText l;
            l.Add(FirstNonEmpty(src.BaseText(FieldCode::kLast), src.DerivedText(Field::kBid), src.BaseText(FieldCode::kBid)));
            // Token 0 of the pair, the previous close, is the reference for the changes.
            ChangesFromReference(c, l.View());
            break;
        }
        case FieldCode::kPercentChange: Set(Field::kPercentChange, V); break;
        case FieldCode::kNetChange: Set(Field::kNetChange, V); break;
        case FieldCode::kHigh:
            Set(Field::kHigh, V);
            if (src.HasBase(FieldCode::kLow) && src.HasDerived(Field::kHighLow)) {
                std::wstring_view W = TrimLeft(src.BaseText(FieldCode::kLow));
                if (W.empty()) Set(Field::kHighLow, V);
                else { t.Clear(); t.Add(V); t.Add(L'/'); t.Add(W); src.SetDerived(Field::kHighLow, t.View(), flag); }
            }
            break;
        case FieldCode::kLow:
            Set(Field::kLow, V);
            if (src.HasBase(FieldCode::kHigh) && src.HasDerived(Field::kHighLow)) {
                t.Clear(); t.Add(TrimLeft(src.BaseText(FieldCode::kHigh))); t.Add(L'/'); t.Add(V);
                src.SetDerived(Field::kHighLow, t.View(), flag);
            }
            break;
        case FieldCode::kOpen: Set(Field::kOpen, V); break;
        case FieldCode::kVolume: Set(Field::kCumVolume, V); break;
        case FieldCode::kTurnover: Set(Field::kTurnover, V); break;
        case FieldCode::kVolumeTurnover: Set(Field::kCumVolume, DF::Token(V, 0)); Set(Field::kTurnover, DF::Token(V, 1)); break;
        case FieldCode::kVolumeInterest: Set(Field::kCumVolume, DF::Token(V, 0)); Set(Field::kOpenInterest, DF::Token(V, 1)); break;
        case FieldCode::kSettleInterest: Set(Field::kSettle, DF::Token(V, 0)); Set(Field::kOpenInterest, DF::Token(V, 1)); break;
        case FieldCode::kOpenInterest: Set(Field::kOpenInterest, V); break;
        case FieldCode::kTradedVolume: Set(Field::kTradedVolume, V); break;
        case FieldCode::kTradedVolumeText:
            // Takes up to five characters starting at index 6. A 12-character text gives
            // characters 6 to 10, and a text of 6 or fewer gives an empty volume.
            if (src.Security() && !Offers(FieldCode::kTradedVolume) && !V.empty()) Set(Field::kTradedVolume, V.size() > 6 ? V.substr(6, 5) : std::wstring_view());
            break;
        case FieldCode::kStrike: Set(Field::kStrike, V); break;
        case FieldCode::kSizes: Set(Field::kBidSize, DF::Token(V, 0)); Set(Field::kAskSize, DF::Token(V, 1)); break;
        case FieldCode::kBidVolume: Set(Field::kBidVolume, V); break;
        case FieldCode::kAskVolume: Set(Field::kAskVolume, V); break;
        case FieldCode::kLinkStock: if (!quote) Set(Field::kLinkStock, V); break;
        case FieldCode::kCalculatedOpen: Set(Field::kCalculatedOpen, V); break;
        case FieldCode::kAuctionBid: Set(Field::kAuctionBid, V); break;
        case FieldCode::kAuctionAsk: Set(Field::kAuctionAsk, V); break;
        case FieldCode::kAuctionBidVolume: Set(Field::kAuctionBidVolume, V); break;
        case FieldCode::kAuctionAskVolume: Set(Field::kAuctionAskVolume, V); break;
        case FieldCode::kShareCapital: Set(Field::kShareCapital, V); break;
        case FieldCode::kEpsDps: Set(Field::kEpsDps, V); Set(Field::kEps, DF::Token(V, 0)); Set(Field::kDps, DF::Token(V, 1)); break;
        case FieldCode::kPeYield: Set(Field::kPeYield, V); Set(Field::kPeRatio, DF::Token(V, 0)); Set(Field::kYield, DF::Token(V, 1)); break;
        case FieldCode::kHighLow52Weeks: Set(Field::kHighLow52Weeks, V); break;
        case FieldCode::kMarketVolume: Set(Field::kMarketVolume, V); break;
        case FieldCode::kMarketInterest: Set(Field::kMarketInterest, V); break;
        case FieldCode::kBuyVolumes: Volumes(V, true); break;
        case FieldCode::kSellVolumes: Volumes(V, false); break;
        case FieldCode::kBuyVolumesDeep: DeepVolumes(V, true); break;
        case FieldCode::kSellVolumesDeep: DeepVolumes(V, false); break;
        case FieldCode::kBuyCount1: QueueColumn(Field::kQueueLevel1, V, 2); SummaryToken(Field::kBuyQueue, 0, V); break;
        case FieldCode::kBuyCount2: QueueColumn(Field::kQueueLevel2, V, 2); SummaryToken(Field::kBuyQueue, 1, V); break;
        case FieldCode::kSellCount1: QueueColumn(Field::kQueueLevel1, V, 4); SummaryToken(Field::kSellQueue, 0, V); break;
        case FieldCode::kSellCount2: QueueColumn(Field::kQueueLevel2, V, 4); SummaryToken(Field::kSellQueue, 1, V); break;
        case FieldCode::kBuyCountsDeep: DeepCounts(V, true); break;
        case FieldCode::kSellCountsDeep: DeepCounts(V, false); break;
        case FieldCode::kBuyCountsTop: TopCounts(V, Field::kBuyQueue); break;
        case FieldCode::kSellCountsTop: TopCounts(V, Field::kSellQueue); break;
        case FieldCode::kTopCounts:
            // The sell summary is updated only when the buy summary is also carried.
            if (src.HasDerived(Field::kBuyQueue)) {
                CFieldText q;
                q.Add(src.DerivedText(Field::kBuyQueue));
                Join(DF::Token(V, 0), DF::Token(q.View(), 1), DF::Token(q.View(), 2), DF::Token(q.View(), 3),
                     DF::Token(q.View(), 4));
                src.SetDerived(Field::kBuyQueue, t.View(), flag);
                if (src.HasDerived(Field::kSellQueue)) {
                    q.Clear();
                    q.Add(src.DerivedText(Field::kSellQueue));
                    Join(DF::Token(V, 1), DF::Token(q.View(), 1), DF::Token(q.View(), 2), DF::Token(q.View(), 3),
                         DF::Token(q.View(), 4));
                    src.SetDerived(Field::kSellQueue, t.View(), flag);
                }
            }
            break;
        default:
            // Depth codes map one to one onto depth fields by offset: kDepthFirst + 2 sets
            // Field::kDepthFirst + 2.
            if (code >= FieldCode::kDepthFirst && code <= FieldCode::kDepthLast)
                Set(Field::kDepthFirst + (code - FieldCode::kDepthFirst), V);
            break;
        }
    }
};

// One volume column: the first format whose text fits four characters.
void Volume(double v, bool market3, char* out)
{
    // A value below 'below' may use that step: it is multiplied by scale, formatted with decimals
    // and width, and unit is appended if nonzero.
    struct Step { double below, scale; int decimals, width; char unit; };
    static const Step normal[] = {{1, 1, 2, 0, 0}, {9951, 1, 0, 4, 0}, {1e6, 0.001, 0, 3, 'K'},
                                  {1e7, 0.000001, 1, 0, 'M'}, {1e300, 0.000001, 0, 3, 'M'}};
    static const Step thousands[] = {{1, 1000, 0, 4, 0}, {1000, 1, 0, 3, 'K'}, {9951, 0.001, 1, 0, 'M'},
                                     {1e300, 0.001, 0, 3, 'M'}};
    // In the thousands table the value is already in thousands: 0.5 is scaled by 1000 and printed
    // plainly, while 250 takes the 'K' step unscaled.
    const Step* steps = market3 ? thousands : normal;
    int count = market3 ? 4 : 5;
    std::memcpy(out, "    ", 5);
    if (v == 0) return;
    int i = 0;
    while (i < count - 1 && !(v < steps[i].below)) ++i;
    // When a step's text is longer than four characters, the next step is tried; if none fits, the
    // column becomes "****".
    for (; i < count; ++i) {
        char buf[420];
        // One byte is held back so the unit can still be appended.
        int n = CPriceFormat::Fixed(buf, sizeof buf - 1, v * steps[i].scale, steps[i].decimals, steps[i].width);
        if (steps[i].unit) buf[n++] = steps[i].unit;
        if (n <= 4) {
            std::memcpy(out, buf, static_cast<std::size_t>(n));
            for (int k = n; k < 4; ++k) out[k] = ' ';
            return;
        }
    }
    std::memcpy(out, "****", 4);
}

} // namespace

std::wstring_view CDerivedFields::Token(std::wstring_view text, int k)
{
    // Leading spaces are skipped, then ' ' and '/' both separate tokens, and adjacent separators
    // give empty tokens. Token(L" 12/34 56", 2) is L"56", and a k past the end gives an empty
    // view.
    std::size_t i = 0;
    while (i < text.size() && text[i] == L' ') ++i;
    int idx = 0;
    std::size_t start = i;
    for (; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L' ' || text[i] == L'/') {
            if (idx == k) return text.substr(start, i - start);
            ++idx;
            start = i + 1;
        }
    }
    return {};
}

void CDerivedFields::FormatQueueText(std::wstring_view current, std::wstring_view value, int kind, bool market3,
                                     CFieldText& out)
{
    // Slots: 0-3 buy volume, '(' at 4, 5-7 buy count, ')' at 8, 11-14 sell volume, '(' at 15,
    // 16-18 sell count, ')' at 19.
    static const wchar_t kTemplate[] = L"    (   )      (   ) ";
    wchar_t s[21];
    // Characters missing from a shorter current text come from the template, and anything past 21
    // is dropped.
    for (int i = 0; i < 21; ++i) s[i] = i < static_cast<int>(current.size()) ? current[static_cast<std::size_t>(i)] : kTemplate[i];
    if (current.empty()) std::memcpy(s, kTemplate, sizeof s);
    double v = CPriceFormat::ParseDecimal(value);
    char col[6];
    if (kind == 1 || kind == 3) {
        int at = kind == 1 ? 0 : 11;
        Volume(v, market3, col);
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<unsigned char>(col[i]);
        s[at + 4] = L'(';
    } else {
        int at = kind == 2 ? 5 : 16;
        char buf[420];
        // A zero count blanks its three digits.
        if (v == 0) std::memcpy(col, "   ) ", 5);
        else if (v < 999.5) {
            CPriceFormat::Fixed(buf, sizeof buf, v, 0, 3);
            std::memcpy(col, buf, 3);
            col[3] = ')';
            col[4] = ' ';
        } else {
            // A count of 1000 or more takes four digits, moving ')' one place right over the
            // blank; anything longer becomes "****".
            int n = CPriceFormat::Fixed(buf, sizeof buf, v, 0, 4);
            if (n > 4) std::memcpy(buf, "****", 4);
            std::memcpy(col, buf, 4);
            col[4] = ')';
        }
        for (int i = 0; i < 5; ++i) s[at + i] = static_cast<unsigned char>(col[i]);
    }
    out.Clear();
    out.Add(std::wstring_view(s, 21));
}

void CDerivedFields::Update(CDerivedSource& src, int code, std::wstring_view V, int flag, std::wstring_view P,
                            bool quoteVariant)
{
    Engine e{src, flag, quoteVariant, {}};
    // Only V is trimmed; P reaches the cases as given.
    e.Run(code, TrimLeft(V), P);
}
