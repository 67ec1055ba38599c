// The stand-in's own small market: a fixed universe of symbols with their
// security records, base field values that move by a seeded random walk,
// option quote records, daily bars and company texts.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

struct CServerSymbol {
    std::string code;
    std::string series;      // series code used in chart requests
    long recordBase = 0;     // quote record id (options), else 0
    std::string nameE;
    std::string nameC;       // Big5 bytes
    std::string fields;      // offered base field codes (options: "nn" + code + "%02d" position)
    int market = 0;
    std::string marketText;
    char type = 'S';         // B C F I O S W X
    char flag = ' ';
    std::string page;
    std::string description;
    double price = 0;        // last price (bid for forex)
    double prevClose = 0;
    double open = 0, high = 0, low = 0;
    double volume = 0, turnover = 0;
    double openInterest = 0;
    int decimals = 3;
    double tick = 0.05;
    std::string underlying;  // options and warrants
    double strike = 0;
    char callPut = 0;
};

class CMarketData {
public:
    CMarketData(unsigned seed, std::int64_t now);

    // A symbol by its code, or by the forms the pages ask for: "." and a
    // code (".HSINF1"), "H" and a stock number ("H700"), and the count
    // lists "H" and a number and "." ("H5.").
    const CServerSymbol* Find(const std::string& code) const;
    const std::vector<CServerSymbol>& Symbols() const { return m_symbols; }
    // The security record text after the class ("DQRF" follows it).
    std::string SecurityRecord(const CServerSymbol& s, const std::string& asked = std::string()) const;
    // Value text of a base field, empty where the symbol has none.
    std::string Value(const std::string& code, char field) const;
    // Value of a file field (256 and up), empty where there is none: 256
    // English name, 257 board lot, 258 to 263 the daily studies SMA(10),
    // SMA(50), RSI(9), RSI(18), KD 9,5,5 and SAR(14), 264 underlying, 265
    // strike.
    std::string FileValue(const std::string& code, int number) const;
    // The quote record of an option by its record id, empty when unknown.
    std::string RecordText(long record) const;
    // One step of the random walk for every symbol. A symbol whose day
    // started without trades (StartWithoutTrades) trades once a step, at
    // `now` (when given, else the time its last-trade text names).
    void Step(std::int64_t now = -1);
    std::uint64_t Steps() const { return m_steps; }
    // Daily bars (time, open, high, low, close, volume, turnover), oldest first:
    // kHistoryYears of weekdays ending the day before the clock's start.
    struct Bar { std::int64_t time; double open, high, low, close, volume, turnover, oi; };
    static constexpr int kHistoryYears = 30;
    const std::vector<Bar>& DailyBars(const std::string& code) const;
    // Today's minutes from the open up to now.
    std::vector<Bar> MinuteBars(const std::string& code, std::int64_t now) const;
    // The minutes of the trading day that starts at Hong Kong midnight `day`
    // (09:30 to 12:00 and 13:00 to 16:00, each bar stamped at its minute's
    // start): today's up to now, a past day's running from its daily open to
    // its close inside its high and low; none for a day without a daily bar
    // or after now. The same for the same seed, symbol and day.
    std::vector<Bar> DayMinutes(const std::string& code, std::int64_t day, std::int64_t now) const;
    // Hong Kong midnight of the day holding t.
    static std::int64_t HkMidnight(std::int64_t t);
    // A trade of the day: its time, price, volume and side ('A' or 'B').
    struct Trade { std::int64_t time; double price, volume; char side; };
    // The symbol's day starts with no trades: its last-trade value stays
    // empty and its day's trades are the ones each step makes from now on.
    void StartWithoutTrades(const std::string& code);
    // The trades a symbol started without trades has made, oldest first;
    // null for every other symbol (whose day's trades are its minutes).
    const std::vector<Trade>* MadeTrades(const std::string& code) const;
    static constexpr std::size_t kMaxMadeTrades = 100000;
    const CServerSymbol* FindSeries(const std::string& series) const;
    // Company text for the symbol in 'E' or 'C' (Big5); empty when none.
    std::string CompanyText(const std::string& code, char language) const;
    // A symbol file with the current contract codes filled in.
    std::string Expand(const std::string& text) const;
    // Hong Kong midnight of the first day of the clock's month at start.
    std::int64_t MonthStart() const;

private:
    std::string Price(const CServerSymbol& s, double v) const;
    std::vector<Bar> MakeBars(const CServerSymbol& s) const;
    std::uint32_t CodeHash(const std::string& code) const;
    std::string RankText(int table, int row) const;
    std::string StockItem(const CServerSymbol& s, int item) const;
    std::string CountItem(const CServerSymbol& s, int row) const;
    // Field 209: the codes linked to the symbol ("A,B<=C").
    std::string LinkCodes(const CServerSymbol& s) const;
    // File fields 258 to 263: the symbol's daily study values.
    std::string StudyValue(const CServerSymbol& s, int number) const;

    // The last-trade text of a trade.
    std::string TradeText(const CServerSymbol& s, const Trade& t) const;
    // The trade a step makes for a symbol (the one its last-trade text names).
    Trade StepTrade(const CServerSymbol& s) const;

    std::vector<CServerSymbol> m_symbols;
    std::map<std::string, std::vector<Trade>> m_madeTrades;  // symbols started without trades
    std::vector<std::string> m_front;  // four futures months, then class, call, put of three option months
    mutable std::map<std::string, std::vector<Bar>> m_bars;  // made when first asked for
    std::mt19937 m_rng;
    unsigned m_seed;
    std::uint64_t m_steps = 0;
    std::int64_t m_start;
};
