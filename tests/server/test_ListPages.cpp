// The market the fixed monitor lists need: every symbol of "Index.mon" and
// "Forex.mon" is in it, with a last price that moves.
#include "server/MarketData.h"
#include "tests/StandInFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Collects the values of the "ROW" lines that stand in the "[Symbol]" section; each '[' line
// starts a new section. A missing file gives an empty list. In a line with no '=', find gives
// npos, and npos + 1 wraps to 0, so the whole line is taken.
std::vector<std::string> RowSymbols(const std::string& file)
{
    std::ifstream f(StandInDataDir() + "/pages/" + file);
    std::vector<std::string> out;
    std::string line;
    bool inSymbols = false;
    while (std::getline(f, line)) {
        if (!line.empty() && line[0] == '[') inSymbols = line == "[Symbol]";
        else if (inSymbols && line.rfind("ROW", 0) == 0) out.push_back(line.substr(line.find('=') + 1));
    }
    return out;
}
}  // namespace

TEST(ServerListPages, every_symbol_of_the_fixed_lists_is_in_the_market_and_its_price_moves)
{
    // The first argument is a fixed seed, so the price moves repeat from run to run.
    CMarketData market(7, 1797300000);
    for (const char* file : {"Index.mon", "Forex.mon"}) {
        std::vector<std::string> symbols = RowSymbols(file);
        ASSERT_GE(symbols.size(), 9u) << file;
        EXPECT_LE(symbols.size(), std::string(file) == "Index.mon" ? 15u : 14u) << file;
        for (const std::string& s : symbols) {
            const CServerSymbol* sym = market.Find(s);
            ASSERT_NE(sym, nullptr) << s;
            // Field '3' is read when the symbol has it, field '9' otherwise.
            const char field = sym->fields.find('3') != std::string::npos ? '3' : '9';
            std::string before = market.Value(s, field);
            EXPECT_FALSE(before.empty()) << s;
            bool moved = false;
            // Up to 20 steps; the loop stops at the first change.
            for (int i = 0; i < 20 && !moved; ++i) {
                market.Step();
                moved = market.Value(s, field) != before;
            }
            EXPECT_TRUE(moved) << s;
        }
    }
}
