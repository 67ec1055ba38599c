#include "store/DerivedFields.h"

#include "store/Security.h"
#include "store/StoreContext.h"

#include <cstring>
#include <ctime>

void CDerivedSource::ClockOf(CStoreContext* ctx, int& hour, int& minute, int& zoneHours)
{
    std::tm t{};
    if (ctx) ctx->GetLocalTime(t);
    hour = t.tm_hour;
    minute = t.tm_min;
    zoneHours = ctx ? ctx->GetTimeZoneHours() : 8;
}

namespace {

std::wstring_view TrimLeft(std::wstring_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == L' ') ++i;
    return s.substr(i);
}

std::wstring_view Last(std::wstring_view s, std::size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

// The engine for one update; src and the variant switch kept at hand.
struct Engine {
    CDerivedSource& src;
    int flag;
    bool quote;
    CFieldText t;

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
        if (flag == 0) return;
        bool local = src.HasDerived(161), gmt = src.HasDerived(128);
        if (!local && !gmt) return;
        int h = 0, m = 0, z = 0;
        src.GetClock(h, m, z);
        char buf[16];
        if (local) {
            std::snprintf(buf, sizeof buf, "%02d:%02d", h % 100, m % 100);
            t.Clear(); t.AddAscii(buf, static_cast<int>(std::strlen(buf)));
            src.SetDerived(161, t.View(), flag);
        }
        if (gmt) {
            int g = ((h - z) % 24 + 24) % 24;
            std::snprintf(buf, sizeof buf, "%02d:%02d", g, m % 100);
            t.Clear(); t.AddAscii(buf, static_cast<int>(std::strlen(buf)));
            src.SetDerived(128, t.View(), flag);
        }
    }

    // Moves the nine-deep trade history one place, newest entry e.
    void Shift(std::wstring_view e)
    {
        static const int order[9] = {174, 173, 172, 171, 170, 137, 136, 135, 134};
        for (int i = 0; i < 8; ++i) {
            if (!src.HasDerived(order[i])) continue;
            // Copy first: the source text is the next item to be written.
            CFieldText c;
            c.Add(src.DerivedText(order[i + 1]));
            src.SetDerived(order[i], c.View(), 2);
        }
        if (src.HasDerived(134)) {
            CFieldText c;
            c.Add(e);
            src.SetDerived(134, c.View(), 2);
        }
    }

    // 139 and 140 from a reference r and a price v (percent and net change).
    void Changes(std::wstring_view r, std::wstring_view v)
    {
        if (r.empty()) return;
        if (!src.HasBase('Y') && src.HasDerived(139)) {
            CPriceFormat::FormatPercentChange(r, v, t);
            src.SetDerived(139, t.View(), flag);
        }
        if (!src.HasBase('Z') && src.HasDerived(140)) {
            CPriceFormat::FormatNetChange(r, v, t);
            src.SetDerived(140, t.View(), flag);
        }
    }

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
        std::wstring_view r = TrimLeft(src.BaseText('0'));
        if (!r.empty()) return r;
        return CDerivedFields::Token(src.BaseText('P'), 0);
    }

    void Mid(std::wstring_view a, std::wstring_view b)
    {
        if (src.HasBase('M') || !src.HasDerived(132)) return;
        CPriceFormat::FormatMidPrice(a, TrimLeft(b), t);
        src.SetDerived(132, t.View(), flag);
    }

    // 131 from a bid and an ask.
    void BidAsk(std::wstring_view bid, std::wstring_view ask)
    {
        if (!src.HasDerived(131)) return;
        t.Clear();
        t.Add(bid);
        t.Add(L'/');
        if (Last(bid, 3) == Last(ask, 3)) t.Add(Last(ask, 5));
        else t.Add(Last(ask, 3));
        src.SetDerived(131, t.View(), flag);
    }

    void QueueColumn(int n, std::wstring_view value, int kind)
    {
        if (!src.HasDerived(n)) return;
        const CSecurity* s = src.Security();
        CFieldText c;
        c.Add(src.DerivedText(n));
        CDerivedFields::FormatQueueText(c.View(), value, kind, s && s->GetMarket() == 3, t);
        src.SetDerived(n, t.View(), flag);
    }

    bool Offers(int code)
    {
        const CSecurity* s = src.Security();
        return s && s->OffersCode(code);
    }

    // '(' / ')': three levels of buy / sell volumes.
    void Volumes(std::wstring_view V, bool buy)
    {
        int single = buy ? 151 : 152, summary = buy ? 158 : 159;
        if (!quote && src.HasDerived(single)) {
            std::wstring_view u = CDerivedFields::Token(V, 0);
            double x = CPriceFormat::ParseDecimal(u);
            t.Clear();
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
        for (int level = 0; level < 3; ++level) QueueColumn(164 + level, CDerivedFields::Token(V, level), buy ? 1 : 3);
        if (src.HasDerived(summary)) {
            CFieldText q;
            q.Add(src.DerivedText(summary));
            if (Offers('['))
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
        int summary = buy ? 158 : 159;
        QueueColumn(167, CDerivedFields::Token(V, 0), buy ? 1 : 3);
        QueueColumn(168, CDerivedFields::Token(V, 1), buy ? 1 : 3);
        if (src.HasDerived(summary)) {
            CFieldText q;
            q.Add(src.DerivedText(summary));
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
        if (q.Length() == 0) q.Add(L"////");
        std::wstring_view p[5];
        for (int i = 0; i < 5; ++i) p[i] = i == k ? v : CDerivedFields::Token(q.View(), i);
        Join(p[0], p[1], p[2], p[3], p[4]);
        src.SetDerived(n, t.View(), flag);
    }

    // '<' / '>': counts of levels 3 to 5.
    void DeepCounts(std::wstring_view V, bool buy)
    {
        int summary = buy ? 156 : 157;
        for (int i = 0; i < 3; ++i) QueueColumn(166 + i, CDerivedFields::Token(V, i), buy ? 2 : 4);
        if (!src.HasDerived(summary)) return;
        CFieldText q;
        q.Add(src.DerivedText(summary));
        bool levels12 = buy ? (Offers('A') || Offers('B') || Offers('U') || Offers('{'))
                            : (Offers('C') || Offers('D') || Offers('U') || Offers('}'));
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
        Join(CDerivedFields::Token(V, 0), CDerivedFields::Token(V, 1), CDerivedFields::Token(q.View(), 2),
             CDerivedFields::Token(q.View(), 3), CDerivedFields::Token(q.View(), 4));
        src.SetDerived(summary, t.View(), flag);
    }

    void Run(int code, std::wstring_view V, std::wstring_view P)
    {
        using DF = CDerivedFields;
        switch (code) {
        case '1': {
            Times();
            Set(129, V);
            if (src.HasBase('2') && src.HasDerived(131)) {
                std::wstring_view A = TrimLeft(src.BaseText('2'));
                if (A.empty()) Set(131, V);
                else BidAsk(V, A);
            }
            if (!src.HasBase('3')) {
                if (flag == 2) {
                    CFieldText p;
                    p.Add(TrimLeft(P));
                    Shift(p.View());
                }
                Set(162, V);
                Set(133, V);
                Changes(CloseReference(), V);
            }
            Mid(V, src.BaseText('2'));
            break;
        }
        case '2':
            Times();
            Set(130, V);
            if (src.HasBase('1')) BidAsk(TrimLeft(src.BaseText('1')), V);
            if (!src.HasBase('3')) Set(163, V);
            Mid(V, src.BaseText('1'));
            break;
        case '3':
            Times();
            if (flag == 2) {
                CFieldText p;
                p.Add(src.DerivedText(133));
                Shift(p.View());
            }
            Set(162, V);
            Set(163, V);
            Set(133, V);
            Changes(CloseReference(), V);
            break;
        case '9': {
            Times();
            std::wstring_view b = DF::Token(V, 0), a = DF::Token(V, 1);
            Set(129, b);
            Set(130, a);
            if (src.HasDerived(131)) {
                t.Clear(); t.Add(b); t.Add(L'/'); t.Add(a);
                src.SetDerived(131, t.View(), flag);
            }
            if (!src.HasBase('M') && src.HasDerived(132)) {
                CPriceFormat::FormatMidPrice(b, a, t);
                src.SetDerived(132, t.View(), flag);
            }
            if (!src.HasDerived(133) && flag == 2) {
                CFieldText p;
                p.Add(DF::Token(P, 0));
                Shift(p.View());
            }
            break;
        }
        case 'L':
            Times();
            if (flag == 2) {
                CFieldText p;
                p.Add(src.DerivedText(133));
                Shift(p.View());
            }
            Set(133, DF::Token(V, 1));
            break;
        case 'M': Times(); Set(132, V); break;
        case '$': Set(138, V); break;
        case '0': {
            Set(153, V);
            if (!TrimLeft(src.BaseText('"')).empty()) break;
            std::wstring_view L = quote ? FirstNonEmpty(src.BaseText('3'), src.DerivedText(129))
                                        : FirstNonEmpty(src.BaseText('3'), src.DerivedText(129), src.BaseText('1'));
            CFieldText l;
            l.Add(L);
            Changes(V, l.View());
            break;
        }
        case '"': {
            Set(160, V);
            std::wstring_view L = quote ? FirstNonEmpty(src.DerivedText(133), src.DerivedText(129))
                                        : FirstNonEmpty(src.BaseText('3'), src.DerivedText(129), src.BaseText('1'));
            CFieldText l;
            l.Add(L);
            Changes(V, l.View());
            break;
        }
        case 'P': {
            std::wstring_view c = DF::Token(V, 0);
            Set(153, c);
            Set(154, DF::Token(V, 1));
            CFieldText l;
            l.Add(FirstNonEmpty(src.BaseText('3'), src.DerivedText(129), src.BaseText('1')));
            Changes(c, l.View());
            break;
        }
        case 'Y': Set(139, V); break;
        case 'Z': Set(140, V); break;
        case '4':
            Set(144, V);
            if (src.HasBase('5') && src.HasDerived(146)) {
                std::wstring_view W = TrimLeft(src.BaseText('5'));
                if (W.empty()) Set(146, V);
                else { t.Clear(); t.Add(V); t.Add(L'/'); t.Add(W); src.SetDerived(146, t.View(), flag); }
            }
            break;
        case '5':
            Set(145, V);
            if (src.HasBase('4') && src.HasDerived(146)) {
                t.Clear(); t.Add(TrimLeft(src.BaseText('4'))); t.Add(L'/'); t.Add(V);
                src.SetDerived(146, t.View(), flag);
            }
            break;
        case 'O': Set(154, V); break;
        case '6': Set(147, V); break;
        case 'E': Set(148, V); break;
        case 'N': Set(147, DF::Token(V, 0)); Set(148, DF::Token(V, 1)); break;
        case 'V': Set(147, DF::Token(V, 0)); Set(155, DF::Token(V, 1)); break;
        case 'X': Set(160, DF::Token(V, 0)); Set(155, DF::Token(V, 1)); break;
        case 'I': Set(155, V); break;
        case '7': Set(190, V); break;
        case ';':
            if (src.Security() && !Offers('7') && !V.empty()) Set(190, V.size() > 6 ? V.substr(6, 5) : std::wstring_view());
            break;
        case 'S': Set(169, V); break;
        case '|': Set(149, DF::Token(V, 0)); Set(150, DF::Token(V, 1)); break;
        case '!': Set(151, V); break;
        case '@': Set(152, V); break;
        case '=': if (!quote) Set(209, V); break;
        case '^': Set(184, V); break;
        case '_': Set(185, V); break;
        case '`': Set(186, V); break;
        case 'J': Set(187, V); break;
        case 'K': Set(188, V); break;
        case 'q': Set(176, V); break;
        case 'r': Set(179, V); Set(177, DF::Token(V, 0)); Set(178, DF::Token(V, 1)); break;
        case 's': Set(182, V); Set(180, DF::Token(V, 0)); Set(181, DF::Token(V, 1)); break;
        case 't': Set(183, V); break;
        case 'u': Set(207, V); break;
        case 'z': Set(208, V); break;
        case '(': Volumes(V, true); break;
        case ')': Volumes(V, false); break;
        case '[': DeepVolumes(V, true); break;
        case ']': DeepVolumes(V, false); break;
        case 'A': QueueColumn(164, V, 2); SummaryToken(156, 0, V); break;
        case 'B': QueueColumn(165, V, 2); SummaryToken(156, 1, V); break;
        case 'C': QueueColumn(164, V, 4); SummaryToken(157, 0, V); break;
        case 'D': QueueColumn(165, V, 4); SummaryToken(157, 1, V); break;
        case '<': DeepCounts(V, true); break;
        case '>': DeepCounts(V, false); break;
        case '{': TopCounts(V, 156); break;
        case '}': TopCounts(V, 157); break;
        case 'U':
            if (src.HasDerived(156)) {
                CFieldText q;
                q.Add(src.DerivedText(156));
                Join(DF::Token(V, 0), DF::Token(q.View(), 1), DF::Token(q.View(), 2), DF::Token(q.View(), 3),
                     DF::Token(q.View(), 4));
                src.SetDerived(156, t.View(), flag);
                if (src.HasDerived(157)) {
                    q.Clear();
                    q.Add(src.DerivedText(157));
                    Join(DF::Token(V, 1), DF::Token(q.View(), 1), DF::Token(q.View(), 2), DF::Token(q.View(), 3),
                         DF::Token(q.View(), 4));
                    src.SetDerived(157, t.View(), flag);
                }
            }
            break;
        default:
            if (code >= 'a' && code <= 'p') Set(191 + (code - 'a'), V);
            break;
        }
    }
};

// One volume column: the first format whose text fits four characters.
void Volume(double v, bool market3, char* out)
{
    struct Step { double below, scale; int decimals, width; char unit; };
    static const Step normal[] = {{1, 1, 2, 0, 0}, {9951, 1, 0, 4, 0}, {1e6, 0.001, 0, 3, 'K'},
                                  {1e7, 0.000001, 1, 0, 'M'}, {1e300, 0.000001, 0, 3, 'M'}};
    static const Step thousands[] = {{1, 1000, 0, 4, 0}, {1000, 1, 0, 3, 'K'}, {9951, 0.001, 1, 0, 'M'},
                                     {1e300, 0.001, 0, 3, 'M'}};
    const Step* steps = market3 ? thousands : normal;
    int count = market3 ? 4 : 5;
    std::memcpy(out, "    ", 5);
    if (v == 0) return;
    int i = 0;
    while (i < count - 1 && !(v < steps[i].below)) ++i;
    for (; i < count; ++i) {
        char buf[420];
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
    static const wchar_t kTemplate[] = L"    (   )      (   ) ";
    wchar_t s[21];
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
        if (v == 0) std::memcpy(col, "   ) ", 5);
        else if (v < 999.5) {
            CPriceFormat::Fixed(buf, sizeof buf, v, 0, 3);
            std::memcpy(col, buf, 3);
            col[3] = ')';
            col[4] = ' ';
        } else {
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
    e.Run(code, TrimLeft(V), P);
}
