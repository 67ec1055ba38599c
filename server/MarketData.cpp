/*
 * Builds a fixed set of quotable symbols at construction: stocks, warrants and their count lists,
 * index futures, index options, rank tables, forex, metals and indices. Every later question about
 * them is answered as formatted text. Step moves each price by one random step rounded to the tick
 * and grows volumes. Value, RecordText, FileValue, SecurityRecord and TradeText read that current
 * state. Daily bars are drawn per symbol from the seed and the code on first use and cached.
 * Minute bars are redrawn from the daily bars on each call.
 */
#include "server/MarketData.h"

#include "server/TextCodes.h"
#include "studies/FixedPanels.h"
#include "studies/MovingAverages.h"
#include "studies/ParabolicSar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// One letter per calendar month, indexed from January as 0 like tm_mon; followed by a year digit
// it forms the dated contract codes.
const char kMonths[] = "FGHJKMNQUVXZ";
// English contract names end with the month, as the Chinese ones do: a
// futures page trims digits off the ends of a name.
const char* const kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Columns of an option series record: code and its start; every field is 8 wide.
const char kOptionCodes[] = "SZ31!2@6O45I";
// RecordText pads or cuts every option column to this width; optFields gives column i the start
// i*8, e.g. "S00" then "Z08".
constexpr int kOptionWidth = 8;
// Strikes per class; rows come in call/put pairs, so a class block uses rows 0 to 23.
constexpr int kOptionStrikes = 12;
// The option class with block index i owns records 100000+100*i to 100000+100*i+99.
constexpr long kOptionRecordBase = 100000;
constexpr int kOptionClasses = 24;         // record blocks of 100 from the base
// Rank table k answers records 200000+100*k onwards, one row per record.
constexpr long kRankRecordBase = 200000;
constexpr long kStockRecordBase = 300000;  // + 100 per stock or warrant: its own record items
constexpr long kCountRecordBase = 400000;  // + 100 per stock: its count lists

// Formats one double through a printf pattern into a 64-byte buffer; snprintf cuts anything
// longer.
std::string Fmt(const char* f, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// For example, 1,500,000 gives "1.5M", 25,000 gives "25K" and 9,000 gives "9000".
std::string Volume(double v)
{
    // Queue volumes with K and M suffixes, as the depth texts carry them.
    if (v >= 1e6) return Fmt("%.1fM", v / 1e6);
    if (v >= 1e4) return Fmt("%.0fK", v / 1e3);
    return Fmt("%.0f", v);
}
}

// Symbols are appended in a fixed order that the rest of the class relies on: m_symbols[3] is the
// fourth stock, record bases come from positions, and m_front collects futures and option codes in
// the order Expand indexes them.
CMarketData::CMarketData(unsigned seed, std::int64_t now) : m_rng(seed), m_seed(seed), m_start(now)
{
    // Shifting by eight hours before gmtime_r gives the Hong Kong calendar date; its month and
    // year choose the futures and option months below.
    std::time_t t = static_cast<std::time_t>(now + 8 * 3600);  // Hong Kong date
    std::tm tm{};
    gmtime_r(&t, &tm);
    int month = tm.tm_mon, year = tm.tm_year + 1900;

    auto add = [&](CServerSymbol s) { m_symbols.push_back(std::move(s)); };
    struct Stock { const char* code; const char* e; const char* c; double price; int lot; };
    const Stock stocks[] = {
        {"00001", "HARBOUR HOLDINGS", "港灣控股", 48.35, 500},
        {"00005", "PEARL BANK", "明珠銀行", 72.60, 400},
        {"00700", "DRAGON NET", "飛龍網絡", 398.20, 100},
        {"00941", "SOUTH MOBILE", "南方流動", 81.45, 500},
        {"02800", "TRACKER UNITS", "盈富單位", 19.88, 500},
    };
    // Stocks offer every field the depth and fundamental pages show.
    const std::string stockFields = "1230P456EN|!@()[]ABCD<>{}Uabcdefghijklmnopqrst7=";
    // Decimals are 3 below a price of 10, else 2; the tick is 0.01 below 20, 0.05 below 100 and
    // 0.2 above, so 48.35 gets 0.05 and 398.20 gets 0.2.
    for (const Stock& st : stocks) {
        CServerSymbol s;
        s.code = st.code;
        s.series = st.code;
        s.nameE = st.e;
        s.nameC = ToBig5(st.c);
        s.fields = stockFields;
        s.market = 1;
        s.marketText = "HKSE";
        // 02800 is typed 'F' and the rest 'S'; every walk below treats both types alike as stocks.
        s.type = std::string(st.code) == "02800" ? 'F' : 'S';
        s.page = "HKEXS.FPG";
        s.description = std::string(st.code) + " " + st.e;
        s.price = st.price;
        s.decimals = st.price < 10 ? 3 : 2;
        s.tick = st.price < 20 ? 0.01 : st.price < 100 ? 0.05 : 0.2;
        add(s);
    }
    // One stock with the packed trade text instead of the traded volume.
    m_symbols[3].fields = "1230P456EN|!@()[]ABCD<>{}Uabcdefghijklmnopqrst;=";

    // The second warrant reuses w, so it keeps the first one's fields, market, type, page,
    // decimals and tick and changes only what is set on it.
    CServerSymbol w;
    w.code = "13456"; w.series = w.code; w.nameE = "DRAGON NET CALL W"; w.nameC = ToBig5("飛龍認購證");
    w.fields = "1230456E|!@=O"; w.market = 3; w.marketText = "HKWT"; w.type = 'W';
    w.page = "HKEXW.FPG"; w.description = "Call warrant on 00700"; w.price = 0.285; w.decimals = 3; w.tick = 0.001;
    w.underlying = "00700"; w.strike = 420; w.callPut = 'C';
    add(w);
    w.code = "14567"; w.series = w.code; w.nameE = "PEARL BANK PUT W"; w.nameC = ToBig5("明珠認沽證");
    w.description = "Put warrant on 00005"; w.price = 0.134; w.underlying = "00005"; w.strike = 65; w.callPut = 'P';
    add(w);

    // Stocks and warrants carry record items (lot, broker queues, figures);
    // each stock also has its count lists under "H<code>.".
    {
        int k = 0;
        std::vector<CServerSymbol> counts;
        for (CServerSymbol& st : m_symbols) {
            // Each symbol added so far, five stocks and two warrants, gets a stock record block by
            // position, e.g. 00700 at k=2 gets 300200.
            st.recordBase = kStockRecordBase + 100 * k;
            if (st.type == 'S' || st.type == 'F') {
                // The count list is a copy of the stock, so it keeps type 'S' or 'F'; this is why
                // later walks exclude codes starting with "CL" by name. Its series stays the stock
                // code, and FindSeries still returns the stock because the lists are added later.
                CServerSymbol c = st;
                c.code = "CL" + st.code;
                c.series = st.code;
                c.recordBase = kCountRecordBase + 100 * k;
                c.fields = "";
                c.page = "HKEXT.FPG";
                c.description = "Count lists of " + st.code;
                counts.push_back(c);
            }
            ++k;
        }
        // The lists are appended only after the walk, since pushing into m_symbols while iterating
        // it could reallocate and invalidate the loop's references.
        for (CServerSymbol& c : counts) add(c);
    }

    CServerSymbol hsi;
    hsi.code = "HSI"; hsi.series = "HSI"; hsi.nameE = "HANG SENG INDEX"; hsi.nameC = ToBig5("恆生指數");
    hsi.fields = "30456NO"; hsi.market = 1; hsi.marketText = "HKSE"; hsi.type = 'I'; hsi.page = "QUOTE.FPG";
    hsi.description = "Index"; hsi.price = 22150.37; hsi.decimals = 2; hsi.tick = 0.01;
    add(hsi);

    // Futures: the spot month, the next two and then the quarter months for
    // three years, as an index future lists them (so a chain of months has
    // gaps to skip), and the spot and next month under their standing names.
    for (int k = 0; k < 36; ++k) {
        // With current month index 10, k=0, 1 and 2 give months 10, 11 and 0 of next year; from
        // k=3 only m%3==2 (the 3rd, 6th, 9th and 12th months) passes, so month 2 of next year
        // comes next.
        int m = (month + k) % 12, y = year + (month + k) / 12;
        if (k > 2 && m % 3 != 2) continue;
        CServerSymbol f;
        f.code = std::string("HSI") + kMonths[m] + static_cast<char>('0' + y % 10);
        f.series = f.code;
        f.nameE = std::string("HSI FUTURES ") + kMonthNames[m];
        f.nameC = ToBig5("恆指期貨") + std::to_string(m + 1) + ToBig5("月");
        // The index futures carry the open with the previous close ("P").
        f.fields = "12306\"45V!@LPvwabcdefghijklmnop7OE";
        f.market = 2; f.marketText = "HKFE"; f.type = 'C'; f.page = k < 2 ? "MARKETD.FPG" : "QUOTE.FPG";
        f.description = "Index futures"; f.price = 22150 + 15 * k; f.decimals = 0; f.tick = 1;
        f.openInterest = std::max(1000, 120000 - 30000 * k);
        // m_front[0] to m_front[3] receive the first four contracts listed, which Expand serves as
        // {FUT0} to {FUT3}.
        if (m_front.size() < 4) m_front.push_back(f.code);
        add(f);
        if (k < 2) {
            // The standing names are copies of the dated contract and keep its series, so they
            // share its daily bars and studies, and FindSeries still finds the dated one first.
            f.code = k == 0 ? "HSINF1" : "HSINF2";
            f.nameE = k == 0 ? "HSI FUTURES SPOT" : "HSI FUTURES NEXT";
            add(f);
        }
    }

    // China enterprises index futures: the spot month, the next two, then
    // the next three quarter months, and the spot and next month under their
    // standing names.
    for (int k = 0, quarters = 0; k < 12 && quarters < 3; ++k) {
        int m = (month + k) % 12, y = year + (month + k) / 12;
        if (k > 2) {
            if (m % 3 != 2) continue;
            ++quarters;
        }
        CServerSymbol f;
        f.code = std::string("HHI") + kMonths[m] + static_cast<char>('0' + y % 10);
        f.series = f.code;
        f.nameE = std::string("CEI FUTURES ") + kMonthNames[m];
        f.nameC = ToBig5("國企期指") + std::to_string(m + 1) + ToBig5("月");
        // These carry the open on its own ("O").
        f.fields = "12306\"45V!@Lvwabcdefghijklmnop7OE";
        f.market = 2; f.marketText = "HKFE"; f.type = 'C'; f.page = "QUOTE.FPG";
        f.description = "CEI futures"; f.price = 7850 + 10 * k; f.decimals = 0; f.tick = 1;
        f.openInterest = std::max(1000, 90000 - 20000 * k);
        add(f);
    }
    // The CEI standing names are separate symbols with series of their own, not copies of dated
    // contracts as for HSI.
    for (int k = 0; k < 2; ++k) {
        CServerSymbol f;
        f.code = k == 0 ? "HHI" : "HHIC2";
        f.series = f.code;
        f.nameE = k == 0 ? "CEI FUTURES SPOT" : "CEI FUTURES NEXT";
        f.nameC = ToBig5(k == 0 ? "國企期指即月" : "國企期指下月");
        f.fields = "12306\"45V!@Lvwabcdefghijklmnop7OE";
        f.market = 2; f.marketText = "HKFE"; f.type = 'C'; f.page = "MARKETD.FPG";
        f.description = "CEI futures"; f.price = 7850 + 10 * k; f.decimals = 0; f.tick = 1;
        f.openInterest = 90000 - 20000 * k;
        add(f);
    }

    // Options of the index for the current month: the class record and two series.
    std::string optFields = "12";
    // Class fields are "12" followed by each column code with its two-digit start column.
    for (int i = 0; i < 12; ++i) {
        char g[8];
        std::snprintf(g, sizeof g, "%c%02d", kOptionCodes[i], i * kOptionWidth);
        optFields += g;
    }
    // Classes for the six months before this one to seventeen after it, so
    // that stepping the month either way finds a class; the first three
    // also have single series.
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, -1, -2, -3, -4, -5, -6}) {
        // A negative k takes a block from the top of the 24: k=-1 uses block 23 (base 102300) and
        // k=-6 block 18, so they never collide with k from 0 to 17.
        int index = k >= 0 ? k : kOptionClasses + k;  // record block of the class
        // The double modulo keeps m in 0..11 for negative sums, and subtracting m makes the
        // division exact; month 0 with k=-1 gives m=11 and y one year back.
        int m = ((month + k) % 12 + 12) % 12, y = year + (month + k - m) / 12;
        char my[3] = {kMonths[m], static_cast<char>('0' + (y % 10 + 10) % 10), 0};
        CServerSymbol o;
        o.code = std::string("HSIO") + my; o.series = o.code; o.recordBase = kOptionRecordBase + 100 * index;
        o.nameE = "HSI OPTIONS " + std::string(my); o.nameC = ToBig5("恆指期權");
        o.fields = optFields; o.market = 2; o.marketText = "HKFE"; o.type = 'O'; o.page = "QUOTE.FPG";
        o.description = "Index options"; o.price = 22150; o.decimals = 0; o.tick = 1; o.underlying = "HSI";
        // Only this month's class and the next two get single series and entries in m_front.
        if (k < 0 || k > 2) {
            add(o);
            continue;
        }
        // m_front[4+3*k] is the class, followed by its call and put, which Expand serves as
        // {OPTk}, {OPTCk} and {OPTPk}.
        m_front.push_back(o.code);
        add(o);
        // Single series: the call and the put at the middle strike.
        for (int cp = 0; cp < 2; ++cp) {
            int strike = 22000;
            // Row 12 is the call and row 13 the put; RecordText maps row r to strike
            // 21400+100*(r/2), here 22000, and treats an even row as a call.
            int row = 2 * 6 + cp;  // strike index 6 is 22000
            char code[16];
            // Calls take the months A to L, puts M to X.
            std::snprintf(code, sizeof code, "HSI%05d%c%c", strike, static_cast<char>((cp ? 'M' : 'A') + m),
                          static_cast<char>('0' + y % 10));
            CServerSymbol s = o;
            // A series' record base points straight at its own row inside the class block.
            s.code = code; s.series = code; s.recordBase = o.recordBase + row;
            s.nameE = std::string("HSI ") + std::to_string(strike) + (cp ? " PUT" : " CALL");
            s.nameC = ToBig5(cp ? "恆指認沽期權" : "恆指認購期權");
            s.strike = strike; s.callPut = cp ? 'P' : 'C';
            m_front.push_back(s.code);
            add(s);
        }
    }

    // Rank tables: each row is one record item under the symbol's record
    // base; the third ranks the warrants by volume.
    for (int k = 0; k < 3; ++k) {
        static const char* const codes[] = {"RKGAIN", "RKVOL", "RKWT"};
        static const char* const namesE[] = {"TOP GAINERS", "TOP VOLUME", "WARRANT VOLUME"};
        static const char* const namesC[] = {"升幅榜", "成交量榜", "認股證成交量榜"};
        CServerSymbol r;
        // Record bases 200000, 200100 and 200200, which RecordText turns back into table k and
        // row.
        r.code = codes[k]; r.series = r.code; r.recordBase = kRankRecordBase + 100 * k;
        r.nameE = namesE[k]; r.nameC = ToBig5(namesC[k]);
        r.fields = "3"; r.market = 1; r.marketText = "HKSE"; r.type = 'I'; r.page = "QUOTE.FPG";
        r.description = "Rank table"; r.price = 0; r.decimals = 0; r.tick = 1;
        add(r);
    }

    struct Fx { const char* code; const char* e; const char* c; double price; int dec; char type; const char* mk; int market; };
    const Fx fx[] = {
        {"EURUSD", "EURO/US DOLLAR", "歐元/美元", 1.0842, 4, 'X', "FOREX", 4},
        {"USDJPY", "US DOLLAR/YEN", "美元/日圓", 151.37, 2, 'X', "FOREX", 4},
        {"GBPUSD", "STERLING/US DOLLAR", "英鎊/美元", 1.2675, 4, 'X', "FOREX", 4},
        {"USDHKD", "US DOLLAR/HK DOLLAR", "美元/港元", 7.8125, 4, 'X', "FOREX", 4},
        {"XAUUSD", "GOLD", "黃金", 2345.60, 2, 'C', "METAL", 5},
        {"XAGUSD", "SILVER", "白銀", 27.84, 3, 'C', "METAL", 5},
    };
    for (const Fx& x : fx) {
        CServerSymbol s;
        s.code = x.code; s.series = x.code; s.nameE = x.e; s.nameC = ToBig5(x.c);
        // Forex and metals carry their previous close, open and net change
        // themselves (no last trade to derive the change from).
        s.fields = x.type == 'X' ? "9M0OZ" : "9M450OZ";
        s.market = x.market; s.marketText = x.mk; s.type = x.type; s.page = "QUOTE.FPG";
        // The tick is one unit of the last decimal, so 4 decimals give 0.0001.
        s.description = x.e; s.price = x.price; s.decimals = x.dec; s.tick = std::pow(10.0, -x.dec);
        add(s);
    }

    // More indices, for the fixed "Index" monitor list.
    struct Ix { const char* code; const char* e; const char* c; double price; int market; const char* mk; };
    const Ix indices[] = {
        {"HSCEI", "HS CHINA ENTERPRISES", "國企指數", 7852.41, 1, "HKSE"},
        {"HSCCI", "HS CHINA AFFILIATED", "紅籌指數", 3721.09, 1, "HKSE"},
        {"HSFI", "HS FINANCE", "恆生金融", 31245.76, 1, "HKSE"},
        {"HSUI", "HS UTILITIES", "恆生公用", 34980.12, 1, "HKSE"},
        {"HSPI", "HS PROPERTIES", "恆生地產", 17633.50, 1, "HKSE"},
        {"HSCI", "HS COMMERCE", "恆生工商", 12804.33, 1, "HKSE"},
        {"DJI", "DOW JONES INDUSTRIAL", "道瓊斯指數", 38996.39, 6, "WORLD"},
        {"N225", "NIKKEI 225", "日經指數", 39098.68, 6, "WORLD"},
        {"SPX", "S&P 500", "標準普爾500", 5137.08, 6, "WORLD"},
    };
    for (const Ix& x : indices) {
        // Each index copies HSI, taking its fields, type 'I', decimals and tick, then replaces the
        // name, market and price.
        CServerSymbol s = *Find("HSI");
        s.code = x.code; s.series = x.code; s.nameE = x.e; s.nameC = ToBig5(x.c);
        s.market = x.market; s.marketText = x.mk; s.price = x.price; s.description = "Index";
        add(s);
    }
    // More forex, for the fixed "Forex" monitor list. Added last, so the
    // walks of the symbols above stay as they were.
    const Fx moreFx[] = {
        {"AUDUSD", "AUSTRALIAN DOLLAR/US DOLLAR", "澳元/美元", 0.6583, 4, 'X', "FOREX", 4},
        {"USDCNY", "US DOLLAR/RENMINBI", "美元/人民幣", 7.1942, 4, 'X', "FOREX", 4},
        {"EURJPY", "EURO/YEN", "歐元/日圓", 163.88, 2, 'X', "FOREX", 4},
    };
    for (const Fx& x : moreFx) {
        CServerSymbol s;
        s.code = x.code; s.series = x.code; s.nameE = x.e; s.nameC = ToBig5(x.c);
        s.fields = "9M";
        s.market = x.market; s.marketText = x.mk; s.type = x.type; s.page = "QUOTE.FPG";
        s.description = x.e; s.price = x.price; s.decimals = x.dec; s.tick = std::pow(10.0, -x.dec);
        add(s);
    }

    // A warrant whose underlying is not known (its links and figures stay
    // empty). Added last, so the walks of the symbols above stay as they were.
    {
        CServerSymbol u = *Find("13456");
        u.code = "19999"; u.series = u.code; u.nameE = "ORPHAN CALL W"; u.nameC = ToBig5("無名認購證");
        u.description = "Warrant without underlying"; u.price = 0.050; u.underlying.clear(); u.strike = 0;
        // Its block number is the symbol count at this point, well past the seven stock and
        // warrant blocks, and RecordText finds it by matching recordBase.
        u.recordBase = kStockRecordBase + 100 * static_cast<long>(m_symbols.size());
        add(u);
    }

    std::normal_distribution<double> n01(0.0, 1.0);
    // Every symbol opens flat, with previous close, open, high and low equal to the start price.
    for (CServerSymbol& s : m_symbols) {
        s.prevClose = s.price;
        s.open = s.price;
        s.high = s.low = s.price;
        // Stocks, warrants, count lists (by their copied type), HSI and every market 2 symbol get
        // a starting volume, e.g. |z|=0.4 gives 1,200,000.
        if (s.type == 'S' || s.type == 'F' || s.type == 'W' || s.code == "HSI" || s.market == 2) {
            s.volume = std::floor(1e6 + 5e5 * std::fabs(n01(m_rng)));
            s.turnover = s.volume * s.price;
        }
    }
}

const CServerSymbol* CMarketData::Find(const std::string& code) const
{
    // Exact codes are searched first, so real codes beginning with "H" (HSI, HHI, HSCEI) win over
    // the aliases below.
    for (const CServerSymbol& s : m_symbols) if (s.code == code) return &s;
    if (code.size() > 1 && code[0] == '.') return Find(code.substr(1));  // ".HSINF1"
    // "H" and a stock number ("H1", "H700"), or the count lists "H5.".
    if (code.size() > 1 && code[0] == 'H') {
        std::string digits = code.substr(1);
        bool count = !digits.empty() && digits.back() == '.';
        if (count) digits.pop_back();
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        // "H700" becomes "00700" and "H5." becomes "CL00005"; more than five digits or any
        // non-digit returns null.
        std::string padded = std::string(5 - digits.size(), '0') + digits;
        return Find(count ? "CL" + padded : padded);
    }
    return nullptr;
}

const CServerSymbol* CMarketData::FindSeries(const std::string& series) const
{
    // Gives the first match in insertion order: stocks come before their count lists, and dated
    // HSI contracts before the standing names that share their series.
    for (const CServerSymbol& s : m_symbols) if (s.series == series) return &s;
    return nullptr;
}

// Fixed layout: code, series, right-aligned record base and English name in 10, 10, 10 and 20
// columns; the Chinese name cut or space-padded to 20 bytes; up to 100 field codes; then a space,
// three-digit market, 10-column market text, type, flag, page, description between '*' marks and
// two "000".
std::string CMarketData::SecurityRecord(const CServerSymbol& s, const std::string& asked) const
{
    // The code is the one asked for: the client files the record under it.
    char head[128];
    std::snprintf(head, sizeof head, "%-10.10s%-10.10s%10ld%-20.20s", (asked.empty() ? s.code : asked).c_str(), s.series.c_str(), s.recordBase,
                  s.nameE.c_str());
    std::string r = head;
    std::string c = s.nameC.substr(0, 20);
    c.resize(20, ' ');
    r += c;
    char tail[256];
    std::snprintf(tail, sizeof tail, " %03d%-10.10s%c%c%s*%s*%03d%03d", s.market, s.marketText.c_str(), s.type, s.flag,
                  s.page.c_str(), s.description.c_str(), 0, 0);
    return r + s.fields.substr(0, 100) + tail;
}

std::string CMarketData::Price(const CServerSymbol& s, double v) const
{
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", s.decimals, v);
    return b;
}

std::string CMarketData::Value(const std::string& code, char field) const
{
    const CServerSymbol* p = Find(code);
    if (p && p->code.compare(0, 2, "CL") == 0) return {};
    if (!p) return {};
    const CServerSymbol& s = *p;
    // Empty for unknown codes, count lists, options and any field not listed in the symbol's
    // fields.
    if (s.fields.find(field) == std::string::npos || s.type == 'O') return {};
    // The bid is one tick under the last price, and the ask is the last price itself.
    double bid = s.price - s.tick, ask = s.price;
    double lot = s.type == 'W' ? 10000 : 1000;
    // level(k) = 1+(volume/(k+3))%40 gives 1 to 40. With volume 1,200,000 and lot 1000, vol(0) =
    // 1000*(1+171428%500) = 429000, which Volume shows as "429K".
    auto level = [&](int k) { return 1 + ((static_cast<long>(s.volume) / (k + 3)) % 40); };
    auto vol = [&](int k) { return lot * static_cast<double>(1 + ((static_cast<long>(s.volume) / (k + 7)) % 500)); };
    switch (field) {
    case '0': return Price(s, s.prevClose);
    case '1': return Price(s, bid);
    case '2': return Price(s, ask);
    case '3': return Price(s, s.price);
    case '4': return Price(s, s.high);
    case '5': return Price(s, s.low);
    case '6': return Fmt("%.0f", s.volume);
    // Cycles through 1 to 9 lots by step; at step 4 it is 5 lots.
    case '7': return Fmt("%.0f", lot * static_cast<double>(1 + m_steps % 9));
    case ';': {
        // When trades are kept for the symbol, this gives the last recorded trade, or empty before
        // the first; otherwise it gives the trade the current step implies.
        if (const std::vector<Trade>* made = MadeTrades(s.code))
            return made->empty() ? std::string() : TradeText(s, made->back());
        return TradeText(s, StepTrade(s));
    }
    // With 1.0842 and tick 0.0001 this gives "1.0842 1.0845".
    case '9': return Price(s, s.price) + " " + Price(s, s.price + s.tick * 3);
    case 'M': return Price(s, s.price + s.tick * 1.5);
    case 'E': return Fmt("%.0f", s.turnover);
    case 'N': return Fmt("%.0f", s.volume) + " " + Fmt("%.0f", s.turnover);
    case 'P': return Price(s, s.prevClose) + " " + Price(s, s.open);
    case 'O': return Price(s, s.open);
    // A gain or no change gets an explicit '+'; a fall prints its own '-'.
    case 'Z': return (s.price >= s.prevClose ? "+" : "") + Price(s, s.price - s.prevClose);
    case 'V': return Fmt("%.0f", s.volume) + " " + Fmt("%.0f", s.openInterest);
    case 'X': return Price(s, s.prevClose) + " " + Fmt("%.0f", s.openInterest);
    case 'I': return Fmt("%.0f", s.openInterest);
    case '"': return Price(s, s.prevClose);
    case 'L': return Fmt("%.0f", lot) + " " + Price(s, s.price);
    case '|': return Fmt("%.0f", lot) + " " + Fmt("%.0f", lot);
    case '!': return Fmt("%.0f", vol(0));
    case '@': return Fmt("%.0f", vol(1));
    case '(': return Volume(vol(0)) + " " + Volume(vol(2)) + " " + Volume(vol(4));
    case ')': return Volume(vol(1)) + " " + Volume(vol(3)) + " " + Volume(vol(5));
    case '[': return Volume(vol(6)) + " " + Volume(vol(8));
    case ']': return Volume(vol(7)) + " " + Volume(vol(9));
    case 'A': case 'B': case 'C': case 'D': return Fmt("%.0f", static_cast<double>(level(field - 'A')));
    // These pass the field's character code itself as k, so each code reads its own run of
    // consecutive levels.
    case '<': case '>': return Fmt("%.0f", static_cast<double>(level(field))) + " " + Fmt("%.0f", static_cast<double>(level(field + 1))) + " " +
                               Fmt("%.0f", static_cast<double>(level(field + 2)));
    case '{': case '}': case 'U': return Fmt("%.0f", static_cast<double>(level(field))) + " " + Fmt("%.0f", static_cast<double>(level(field + 1)));
    case 'q': return "12,345,678,901";
    case 'r': return "2.35/1.10";
    case 's': return Fmt("%.2f", s.price / 2.35) + "/" + Fmt("%.2f", 110.0 / s.price);
    case 't': return Price(s, s.price * 1.31) + "/" + Price(s, s.price * 0.72);
    case '=': return LinkCodes(s);
    case 'w':
    // The signed difference from the HSI price, e.g. a future at 22165 with HSI at 22150 gives
    // "+15".
    case 'v': { const CServerSymbol* spot = Find("HSI"); return Fmt("%+.0f", spot ? s.price - spot->price : 0.0); }
    default:
        if (field >= 'a' && field <= 'h') {
            // 'a' is the bid minus one tick and 'b' the ask plus one tick; 'g' and 'h' go four
            // ticks out.
            int k = (field - 'a') / 2 + 1;  // level 2..5
            return Price(s, (field - 'a') % 2 == 0 ? bid - s.tick * k : ask + s.tick * k);
        }
        // 'i' to 'p' are the queue volumes vol(10) to vol(17).
        if (field >= 'i' && field <= 'p') return Fmt("%.0f", vol(field - 'i' + 10));
        return {};
    }
}

std::string CMarketData::FileValue(const std::string& code, int number) const
{
    const CServerSymbol* s = Find(code);
    if (!s) return {};
    // Only numbers 256 to 265 give text; 264 and 265 are empty when there is no underlying or no
    // strike.
    switch (number) {
    case 256: return s->nameE;
    case 257: return Fmt("%.0f", s->type == 'W' ? 10000.0 : 500.0);  // board lot
    case 258: case 259: case 260: case 261: case 262: case 263: return StudyValue(*s, number);
    case 264: return s->underlying;
    case 265: return s->strike > 0 ? Price(*s, s->strike) : std::string();
    default: return {};
    }
}

std::string CMarketData::LinkCodes(const CServerSymbol& s) const
{
    // A warrant links to its underlying stock (nothing when it has none);
    // a stock to its warrants, then "<=" and the other stocks.
    if (s.type == 'W') return s.underlying;
    if (s.type != 'S' && s.type != 'F') return "HSI";
    // For 00700 this gives "13456<=00001,00005,00941,02800". Count lists are left out of the
    // stocks because they copy stock types, and 19999 is never listed because its underlying is
    // empty.
    std::string warrants, stocks;
    for (const CServerSymbol& o : m_symbols) {
        if (o.type == 'W' && o.underlying == s.code) warrants += (warrants.empty() ? "" : ",") + o.code;
        if ((o.type == 'S' || o.type == 'F') && o.code != s.code && o.code.compare(0, 2, "CL") != 0)
            stocks += (stocks.empty() ? "" : ",") + o.code;
    }
    return warrants + "<=" + stocks;
}

std::string CMarketData::StudyValue(const CServerSymbol& s, int number) const
{
    // The daily studies of the symbol's bars up to yesterday, as the chart
    // page computes them from the same bars: 258 SMA(10), 259 SMA(50), 260
    // RSI(9), 261 RSI(18), 262 KD 9,5,5 ("K/D"), 263 SAR(14).
    const std::vector<Bar>& bars = DailyBars(s.series);
    // Each call copies the whole history into StudyBars and recomputes the study over it; an empty
    // study line gives an empty text.
    StudyBars b;
    for (const Bar& bar : bars) {
        b.open.push_back(bar.open);
        b.high.push_back(bar.high);
        b.low.push_back(bar.low);
        b.close.push_back(bar.close);
        b.volume.push_back(bar.volume);
        b.turnover.push_back(bar.turnover);
        b.openInterest.push_back(bar.oi);
    }
    auto last = [&](const std::vector<double>& v, bool price) -> std::string {
        if (v.empty()) return {};
        return price ? Price(s, v.back()) : Fmt("%.2f", v.back());
    };
    switch (number) {
    case 258: return last(CalcSmaLine(b.close, 10), true);
    case 259: return last(CalcSmaLine(b.close, 50), true);
    case 260: return last(CalcRsi(b.close, 9), false);
    case 261: return last(CalcRsi(b.close, 18), false);
    case 262: {
        const StochLines kd = CalcKdl(b, 9, 5, 5);
        if (kd.k.empty() || kd.d.empty()) return {};
        return Fmt("%.1f", kd.k.back()) + "/" + Fmt("%.1f", kd.d.back());
    }
    case 263: return last(CalcSarLevels(b, 14, 0.02, 0.2), true);
    default: return {};
    }
}

std::string CMarketData::RankText(int table, int row) const
{
    std::vector<const CServerSymbol*> list;
    for (const CServerSymbol& s : m_symbols) {
        // Table 2 ranks warrants only, and tables 0 and 1 rank stocks and warrants; count lists
        // are dropped by code because they copy a stock's type.
        bool ranked = table == 2 ? s.type == 'W' : (s.type == 'S' || s.type == 'F' || s.type == 'W');
        if (ranked && s.code.compare(0, 2, "CL") != 0) list.push_back(&s);
    }
    auto change = [](const CServerSymbol* s) { return s->prevClose > 0 ? (s->price - s->prevClose) / s->prevClose : 0.0; };
    // Table 0 sorts by fractional change since the previous close, the others by volume, both
    // descending; stable_sort keeps list order for ties.
    std::stable_sort(list.begin(), list.end(), [&](const CServerSymbol* a, const CServerSymbol* b) {
        return table == 0 ? change(a) > change(b) : a->volume > b->volume;
    });
    // Rows count from 0, and a row past the list gives empty.
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return {};
    const CServerSymbol& s = *list[static_cast<std::size_t>(row)];
    return s.code + "|" + s.nameE + "|" + s.nameC + "|" + Price(s, s.price) + "|" + Fmt("%+.2f%%", change(&s) * 100) + "|" +
           Fmt("%.0f", s.volume);
}

std::string CMarketData::StockItem(const CServerSymbol& s, int item) const
{
    static const int brokers[] = {1001, 1002, 1003, 2040, 2041, 2042, 2043, 3011, 4321, 4322,
                                  5050, 5051, 5052, 5053, 5054, 5055, 6660, 7000, 8888, 9999};
    bool warrant = s.type == 'W';
    // Items 20 to 27 and 50 to 53 are fixed or derived texts, 61 and 62 cycle with the step, 30 to
    // 49 are broker queues, and any other item is empty.
    switch (item) {
    case 20: return warrant ? "10000" : "500";
    case 21: return Fmt("%.0f", static_cast<double>(3 + m_steps % 7)) + " " + Fmt("%.0f", static_cast<double>(2 + m_steps % 5));
    case 22: return s.nameE;
    case 23: return s.description;
    case 24: return warrant ? "Underlying " + s.underlying : std::string("Sector: Stand-in");
    case 25: return "Listed 1990";
    case 26: return s.nameE + ": results out";
    case 27: return s.nameE + ": board meeting";
    case 50: return warrant ? std::string("500,000,000") : std::string("12,345,678,901");
    // (steps + block number) % 9 picks 0.80 to 1.60 in tenths, so neighbouring symbols differ
    // within a step.
    case 61: return Fmt("%.2f", 0.8 + static_cast<double>((m_steps + static_cast<std::uint64_t>(s.recordBase / 100)) % 9) / 10.0);
    case 62: return Fmt("%.2f", 0.7 + static_cast<double>((m_steps * 3 + static_cast<std::uint64_t>(s.recordBase / 100)) % 11) / 10.0);
    case 51: return warrant ? (s.underlying.empty() ? std::string() : std::string("12.50/8.3")) : std::string("2.35/1.10");
    case 52: return warrant ? (s.strike > 0 ? Price(s, s.strike) + "/10" : std::string()) : Fmt("%.2f", s.price / 2.35) + "/" + Fmt("%.2f", 110.0 / s.price);
    case 53: return Price(s, s.price * 1.31) + "/" + Price(s, s.price * 0.72);
    default: break;
    }
    if (item >= 30 && item <= 49) {
        // Four broker entries of five characters each; bid and ask levels interleaved.
        std::string t;
        for (int k = 0; k < 4; ++k) {
            // Each entry is a four-digit broker number, left-aligned, plus a space; the index
            // (item*3+k*7+steps)%20 rotates the brokers every step.
            int b = brokers[static_cast<std::size_t>((item * 3 + k * 7 + static_cast<int>(m_steps)) % 20)];
            t += Fmt("%-4.0f ", static_cast<double>(b));
        }
        return t;
    }
    return {};
}

std::string CMarketData::CountItem(const CServerSymbol& s, int row) const
{
    // Row 0 names the list in Chinese. The page cuts every row of the day's
    // list to bytes 0-26, the title row too, so the title keeps within 27
    // Big5 bytes (the name goes first where both do not fit); the later
    // lists show a row that short whole. Rows 1 to 20: the day's, five
    // days' and twenty days' counts by broker at bytes 0-26, 27-52 and 53-77.
    if (row == 0) {
        const std::string label = ToBig5(" 頭牌經紀次數");
        std::string title = s.series + " " + s.nameC + label;
        return title.size() <= 27 ? title : s.series + label;
    }
    static const int brokers[] = {1001, 1002, 1003, 2040, 2041, 3011, 4321, 4322, 5050, 5051,
                                  5052, 6660, 7000, 2042, 2043, 5053, 5054, 5055, 5056, 5057};
    int b = brokers[static_cast<std::size_t>(row - 1) % 20];
    // For a price of 20.00, row 1 gives 20000 + (2000+37)%997 = 20043, and the five-day and
    // twenty-day columns multiply it by 5 and 20.
    double base = 1000.0 * (21 - row) + static_cast<double>((static_cast<long>(s.price * 100) + row * 37) % 997);
    char today[40], five[40], twenty[40];
    // Widths 4+1+13+9, 4+1+12+9 and 4+1+11+9 make the columns 27, 26 and 25 bytes, filling bytes
    // 0-26, 27-52 and 53-77.
    std::snprintf(today, sizeof today, "%-4d %-13.13s%9.0f", b, "BROKER", base);
    std::snprintf(five, sizeof five, "%-4d %-12.12s%9.0f", b, "BROKER", base * 5);
    std::snprintf(twenty, sizeof twenty, "%-4d %-11.11s%9.0f", b, "BROKER", base * 20);
    return std::string(today) + five + twenty;
}

std::string CMarketData::RecordText(long record) const
{
    // Within a stock or count block, the offset picks the symbol by recordBase and the last two
    // digits pick the item, e.g. 300221 is item 21 of the symbol at 300200.
    if (record >= kStockRecordBase && record < kCountRecordBase + 100L * static_cast<long>(m_symbols.size())) {
        bool count = record >= kCountRecordBase;
        long base = count ? kCountRecordBase : kStockRecordBase;
        long index = (record - base) / 100;
        int item = static_cast<int>((record - base) % 100);
        for (const CServerSymbol& s : m_symbols) {
            if (s.recordBase != base + index * 100) continue;
            // In a count block only rows 0 to 20 answer; a block with no matching symbol gives
            // empty.
            if (count && item <= 20 && s.code.compare(0, 2, "CL") == 0) return CountItem(s, item);
            if (!count && s.code.compare(0, 2, "CL") != 0) return StockItem(s, item);
        }
        return {};
    }
    if (record >= kRankRecordBase && record < kRankRecordBase + 300) {
        // Records 200000 to 200299 become table r/100 and row r%100.
        long r = record - kRankRecordBase;
        return RankText(static_cast<int>(r / 100), static_cast<int>(r % 100));
    }
    // Anything else is read as an option record, with the block as the class and the row as the
    // strike and side; rows or blocks from 24 up give empty.
    long row = (record - kOptionRecordBase) % 100;
    long month = (record - kOptionRecordBase) / 100;
    if (record < kOptionRecordBase || month >= kOptionClasses || row >= 2 * kOptionStrikes) return {};
    const CServerSymbol* under = Find("HSI");
    double spot = under ? under->price : 22000;
    int strike = 21400 + 100 * static_cast<int>(row / 2);
    bool call = row % 2 == 0;
    // Row 12 is the 22000 call; with HSI at 22150 its intrinsic value is 150 and prev is
    // floor(340) = 340.
    double intrinsic = call ? std::max(0.0, spot - strike) : std::max(0.0, strike - spot);
    // The premium adds 40 per class block and a (steps*7+row*13)%40 term that moves with each
    // step.
    double premium = std::floor(intrinsic + 180.0 + 40.0 * static_cast<double>(month) + static_cast<double>((m_steps * 7 + static_cast<std::uint64_t>(row) * 13) % 40));
    double prev = std::floor(intrinsic + 190.0);
    std::string r;
    auto put = [&](const std::string& v) {
        std::string f = v.substr(0, kOptionWidth);
        f.insert(0, kOptionWidth - f.size(), ' ');
        r += f;
    };
    long oi = 1000 + row * 37;
    // Columns follow the order of kOptionCodes, each right-aligned in 8 characters, so a record is
    // 96 characters.
    for (const char* c = kOptionCodes; *c; ++c) {
        switch (*c) {
        case 'S': put(std::to_string(strike) + (call ? "C" : "P")); break;
        case 'Z': put(Fmt("%+.0f", premium - prev)); break;
        case '3': put(Fmt("%.0f", premium)); break;
        case '1': put(Fmt("%.0f", premium - 1)); break;
        case '!': put(std::to_string(10 + row)); break;
        case '2': put(Fmt("%.0f", premium + 1)); break;
        case '@': put(std::to_string(12 + row)); break;
        case '6': put(std::to_string(300 + row * 11 + static_cast<long>(m_steps % 50))); break;
        case 'O': put(Fmt("%.0f", prev + 3)); break;
        case '4': put(Fmt("%.0f", premium + 25)); break;
        case '5': put(Fmt("%.0f", premium - 25)); break;
        case 'I': put(std::to_string(oi)); break;
        }
    }
    return r;
}

CMarketData::Trade CMarketData::StepTrade(const CServerSymbol& s) const
{
    double lot = s.type == 'W' ? 10000 : 1000;
    // Stamped 5 seconds per step after the start, at the current price, with 1 to 9 lots by step;
    // the side is 'A' on odd steps and 'B' on even ones.
    return {m_start + static_cast<std::int64_t>(m_steps) * 5, s.price, lot * static_cast<double>(1 + m_steps % 9),
            (m_steps % 2) ? 'A' : 'B'};
}

std::string CMarketData::TradeText(const CServerSymbol& s, const Trade& trade) const
{
    // The last trade: "hh:mm", the T flag, the volume in 5 characters, the
    // price in 7 and the side (B or A), 19 characters in all.
    std::int64_t t = trade.time + 8 * 3600;
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d:%02d", static_cast<int>(t / 3600 % 24), static_cast<int>(t / 60 % 60));
    // 3000 gives " 3000" and 150000 gives " 150K"; a symbol priced under 1000 keeps three decimals
    // ("398.200"), giving 5+1+5+7+1 = 19 characters.
    std::string vol = trade.volume < 100000 ? Fmt("%5.0f", trade.volume) : Fmt("%4.0fK", trade.volume / 1000.0);
    std::string price = Fmt(s.price < 1000 ? "%7.3f" : "%7.1f", trade.price);
    return std::string(hm) + " " + vol.substr(0, 5) + price.substr(0, 7) + trade.side;
}

void CMarketData::StartWithoutTrades(const std::string& code)
{
    const CServerSymbol* s = Find(code);
    // An empty list for the resolved code is what makes Step record a trade for that symbol each
    // step; aliases resolve to the real code, options never record, and calling this again clears
    // the list.
    if (s && s->type != 'O') m_madeTrades[s->code].clear();
}

const std::vector<CMarketData::Trade>* CMarketData::MadeTrades(const std::string& code) const
{
    // Null means no list is kept, which Value answers with the step's trade rather than with an
    // empty text.
    auto it = m_madeTrades.find(code);
    return it == m_madeTrades.end() ? nullptr : &it->second;
}

void CMarketData::Step(std::int64_t now)
{
    ++m_steps;
    std::normal_distribution<double> n01(0.0, 1.0);
    for (CServerSymbol& s : m_symbols) {
        // One draw per symbol, options included, is taken before the skip, so each symbol's place
        // in the random stream depends only on its position.
        double z = n01(m_rng);
        if (s.type == 'O') continue;
        // 48.35 with tick 0.05 and z=1 becomes 48.4226, rounded to 968 ticks, 48.40; a result at
        // or under one tick is held at one tick.
        double v = s.price * std::exp(0.0015 * z);
        v = std::round(v / s.tick) * s.tick;
        if (v <= s.tick) v = s.tick;
        s.price = v;
        s.high = std::max(s.high, v);
        s.low = std::min(s.low, v);
        if (s.type == 'S' || s.type == 'F' || s.type == 'W' || s.code == "HSI" || s.market == 2) {
            // With |z|=1 the step trades 21000.
            double traded = 1000.0 * static_cast<double>(1 + static_cast<int>(std::fabs(z) * 20));
            s.volume += traded;
            s.turnover += traded * v;
        }
        auto made = m_madeTrades.find(s.code);
        if (made != m_madeTrades.end()) {
            Trade t = StepTrade(s);
            // A negative now keeps the time derived from the step.
            if (now >= 0) t.time = now;
            // The day's trades only, and a bounded number of them.
            std::vector<Trade>& day = made->second;
            // A trade on a later Hong Kong day empties the list first; at kMaxMadeTrades the
            // oldest tenth is dropped before the push.
            if (!day.empty() && HkMidnight(day.front().time) != HkMidnight(t.time)) day.clear();
            if (day.size() >= kMaxMadeTrades) day.erase(day.begin(), day.begin() + kMaxMadeTrades / 10);
            day.push_back(t);
        }
    }
}

std::uint32_t CMarketData::CodeHash(const std::string& code) const
{
    // A 32-bit hash (xor each byte in, then multiply) that seeds each symbol's bar walks, so the
    // bars depend on the seed and the code, not on the symbol's position.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : code) h = (h ^ c) * 16777619u;
    return h;
}

std::int64_t CMarketData::HkMidnight(std::int64_t t)
{
    constexpr std::int64_t kHk = 8 * 3600;
    std::int64_t local = t + kHk;
    // Floor division, so times before the epoch still fall to the start of their own day; t=0 is
    // 08:00 in Hong Kong and gives -28800, the UTC time of that day's Hong Kong midnight.
    std::int64_t day = local / 86400 - (local % 86400 < 0 ? 1 : 0);
    return day * 86400 - kHk;
}

std::vector<CMarketData::Bar> CMarketData::MakeBars(const CServerSymbol& s) const
{
    // Years of daily bars ending yesterday (weekdays only), walking back
    // from the opening price so that the last close meets it. The walk
    // leans gently back towards that price, so decades of history keep a
    // plausible range. Each symbol has a walk of its own, from the seed and
    // its code, made when first asked for.
    std::vector<Bar> bars;
    std::mt19937 rng(m_seed ^ CodeHash(s.code));
    std::normal_distribution<double> n01(0.0, 1.0);
    std::int64_t day = HkMidnight(m_start);
    double close = s.prevClose;
    const double anchor = std::log(std::max(s.prevClose, s.tick));
    // kHistoryYears*366 calendar days back from today's Hong Kong midnight, weekends skipped, each
    // bar stamped at its day's Hong Kong midnight.
    const int days = kHistoryYears * 366;
    bars.reserve(static_cast<std::size_t>(days) * 5 / 7 + 8);
    for (int d = 1; d <= days; ++d) {
        std::int64_t t = day - static_cast<std::int64_t>(d) * 86400;
        std::time_t tt = static_cast<std::time_t>(t + 8 * 3600);
        std::tm tm{};
        gmtime_r(&tt, &tm);
        if (tm.tm_wday == 0 || tm.tm_wday == 6) continue;
        // The walk runs backwards: the day's close is known, its open is drawn around it, and that
        // open then sets the previous day's close.
        double open = close * std::exp(0.01 * n01(rng));
        double hi = std::max(open, close) * (1 + 0.005 * std::fabs(n01(rng)));
        double lo = std::min(open, close) * (1 - 0.005 * std::fabs(n01(rng)));
        double vol = std::floor(1e6 * (1 + std::fabs(n01(rng))));
        Bar b{t, open, hi, lo, close, vol, vol * close, s.openInterest};
        bars.push_back(b);
        // The 0.004*(anchor-log(open)) term pulls the log price back towards the log of the
        // previous close, by about 0.4% of the gap per day.
        close = open * std::exp(0.004 * n01(rng) + 0.004 * (anchor - std::log(open)));
    }
    // Reversed to oldest first, the order that the lower_bound in DayMinutes and the studies rely
    // on.
    std::reverse(bars.begin(), bars.end());
    for (Bar& b : bars) {
        // Prices are snapped to whole ticks, at least one tick, and high and low are widened to
        // hold the rounded open and close.
        b.open = std::max(s.tick, std::round(b.open / s.tick) * s.tick);
        b.close = std::max(s.tick, std::round(b.close / s.tick) * s.tick);
        b.high = std::max({std::round(b.high / s.tick) * s.tick, b.open, b.close});
        b.low = std::max(s.tick, std::min({std::round(b.low / s.tick) * s.tick, b.open, b.close}));
    }
    return bars;
}

const std::vector<CMarketData::Bar>& CMarketData::DailyBars(const std::string& code) const
{
    static const std::vector<Bar> none;
    auto it = m_bars.find(code);
    if (it != m_bars.end()) return it->second;
    const CServerSymbol* s = Find(code);
    // Only exact codes are built and cached; an alias such as "H700" or ".HSI" gets the shared
    // empty list. The returned reference stays valid, since std::map entries do not move.
    if (!s || s->code != code) return none;
    return m_bars[code] = MakeBars(*s);
}

std::vector<CMarketData::Bar> CMarketData::MinuteBars(const std::string& code, std::int64_t now) const
{
    return DayMinutes(code, HkMidnight(now), now);
}

std::vector<CMarketData::Bar> CMarketData::DayMinutes(const std::string& code, std::int64_t day, std::int64_t now) const
{
    std::vector<Bar> bars;
    const CServerSymbol* s = Find(code);
    if (!s || day > now) return bars;
    // The session's minute starts.
    std::vector<std::int64_t> starts;
    // Gives 330 minute starts: 09:30 to 11:59 and 13:00 to 15:59 after the given day start.
    for (std::int64_t m = 9 * 60 + 30; m < 16 * 60; ++m)
        if (m < 12 * 60 || m >= 13 * 60) starts.push_back(day + m * 60);
    // Seeded by seed, code and day number, so a day's minutes come out the same on every call.
    std::mt19937 rng(m_seed ^ CodeHash(s->code) ^ static_cast<std::uint32_t>(day / 86400));
    std::normal_distribution<double> n01(0.0, 1.0);
    const double tick = s->tick;
    auto onTick = [tick](double v) { return std::max(tick, std::round(v / tick) * tick); };
    if (day == HkMidnight(now)) {
        // Today: a walk from the previous close, drawn around it (a stand-in,
        // not a record of the live walk).
        double p = s->prevClose;
        for (std::int64_t t : starts) {
            // Only minutes already complete by now are drawn.
            if (t + 60 > now) break;
            double o = p;
            p = onTick(p * std::exp(0.0008 * n01(rng)));
            double hi = std::max(o, p) + tick, lo = std::max(tick, std::min(o, p) - tick);
            double vol = std::floor(1e4 * (1 + std::fabs(n01(rng))));
            bars.push_back({t, o, hi, lo, p, vol, vol * p, s->openInterest});
        }
        return bars;
    }
    const std::vector<Bar>& days = DailyBars(s->code);
    // The day must equal a bar's time exactly, i.e. the Hong Kong midnight of a weekday in the
    // history; otherwise there are no bars.
    auto it = std::lower_bound(days.begin(), days.end(), day, [](const Bar& b, std::int64_t t) { return b.time < t; });
    if (it == days.end() || it->time != day) return bars;
    const Bar& d = *it;
    // A bridge from the open to the close: a walk with its drift taken out,
    // its rises and falls scaled into the room the day's high and low leave.
    const std::size_t n = starts.size();
    std::vector<double> w(n + 1, 0.0);
    for (std::size_t i = 1; i <= n; ++i) w[i] = w[i - 1] + n01(rng);
    std::vector<double> dev(n + 1, 0.0);
    double up = 0.0, down = 0.0;
    for (std::size_t i = 0; i <= n; ++i) {
        double f = static_cast<double>(i) / static_cast<double>(n);
        // Subtracting the straight line from 0 to w[n] pins dev to zero at both ends, so the path
        // starts on the open and ends on the close.
        dev[i] = w[i] - f * w[n];
        up = std::max(up, dev[i]);
        down = std::min(down, dev[i]);
    }
    double roomUp = d.high - std::max(d.open, d.close), roomDown = std::min(d.open, d.close) - d.low;
    // Rises are scaled so the highest reaches the room above max(open, close), and falls so the
    // lowest reaches the room below; with no rise or no fall the factor is 0.
    double kUp = up > 0 ? roomUp / up : 0.0, kDown = down < 0 ? roomDown / -down : 0.0;
    auto price = [&](std::size_t i) {
        double f = static_cast<double>(i) / static_cast<double>(n);
        double v = d.open + (d.close - d.open) * f + dev[i] * (dev[i] > 0 ? kUp : kDown);
        return std::clamp(onTick(v), d.low, d.high);
    };
    double p = d.open;
    for (std::size_t i = 0; i < n; ++i) {
        double o = p;
        // The last minute closes exactly on the day's close.
        p = i + 1 == n ? d.close : price(i + 1);
        double hi = std::min(d.high, std::max(o, p) + (n01(rng) > 0.5 ? tick : 0.0));
        double lo = std::max(d.low, std::min(o, p) - (n01(rng) > 0.5 ? tick : 0.0));
        // Each minute takes the day's volume per minute times 0.5 plus 0.6 times a half-normal
        // draw, so the minutes need not add up to the day's volume.
        double vol = std::floor(d.volume / static_cast<double>(n) * (0.5 + std::fabs(n01(rng)) * 0.6));
        bars.push_back({starts[i], o, hi, lo, p, vol, vol * p, s->openInterest});
    }
    return bars;
}

std::string CMarketData::CompanyText(const std::string& code, char language) const
{
    const CServerSymbol* s = Find(code);
    if (!s) return {};
    // Stocks, and count lists through their copied type, get a fixed profile; 'E' gives English
    // and any other language code gives Big5 Chinese.
    if (s->type == 'S' || s->type == 'F') {
        if (language == 'E') {
            return s->nameE + " (" + s->code + ")\n"
                   "Business: a company of the stand-in market, made up for tests.\n"
                   "Board lot: 500\nChairman: A. N. Other\nListed: 1990\n"
                   "Issued shares: 12,345,678,901\nEPS: 2.35  DPS: 1.10\n";
        }
        return s->nameC + " (" + s->code + ")\n" + ToBig5("業務：模擬市場的公司，供測試之用。\n每手股數：500\n主席：某先生\n上市年份：1990\n");
    }
    // Every other security gets its own short note.
    if (language == 'E') {
        std::string t = s->nameE + " (" + s->code + ")\n" + s->description + "\nMarket: " + s->marketText + "\n";
        if (!s->underlying.empty()) t += "Underlying: " + s->underlying + "\n";
        return t;
    }
    std::string t = s->nameC + " (" + s->code + ")\n" + ToBig5("市場：") + s->marketText + "\n";
    if (!s->underlying.empty()) t += ToBig5("相關資產：") + s->underlying + "\n";
    return t;
}

std::string CMarketData::Expand(const std::string& text) const
{
    // {FUT0}..{FUT3}: futures months; {OPTn}, {OPTCn}, {OPTPn}: option class and series.
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        // A '{' with no '}' within the next eight characters, or with an unknown key, is copied as
        // plain text.
        if (close == std::string::npos || close - i > 8) { out.push_back(text[i++]); continue; }
        std::string key = text.substr(i + 1, close - i - 1);
        std::string value;
        // {FUT0} is m_front[0] and {OPTC1} is m_front[8], the call of next month's class.
        if (key.size() == 4 && key.compare(0, 3, "FUT") == 0 && key[3] >= '0' && key[3] <= '3') value = m_front[static_cast<std::size_t>(key[3] - '0')];
        else if (key.size() == 4 && key.compare(0, 3, "OPT") == 0 && key[3] >= '0' && key[3] <= '2') value = m_front[4 + 3 * static_cast<std::size_t>(key[3] - '0')];
        else if (key.size() == 5 && key.compare(0, 4, "OPTC") == 0 && key[4] >= '0' && key[4] <= '2') value = m_front[5 + 3 * static_cast<std::size_t>(key[4] - '0')];
        else if (key.size() == 5 && key.compare(0, 4, "OPTP") == 0 && key[4] >= '0' && key[4] <= '2') value = m_front[6 + 3 * static_cast<std::size_t>(key[4] - '0')];
        else { out.push_back(text[i++]); continue; }
        out += value;
        i = close + 1;
    }
    return out;
}

std::int64_t CMarketData::MonthStart() const
{
    std::time_t t = static_cast<std::time_t>(m_start + 8 * 3600);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Day 1 at 00:00 of the start's Hong Kong month, converted back from Hong Kong wall time to
    // UTC seconds.
    tm.tm_mday = 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return static_cast<std::int64_t>(timegm(&tm)) - 8 * 3600;
}
