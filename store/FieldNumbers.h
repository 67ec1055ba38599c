// Named field numbers: the base field codes the server sends (one printable
// character each) and the derived fields 128..209 computed on the client.
// Code that tests or sets a particular field uses these names.
#pragma once

// ------------------------------------------------------------ base codes
namespace FieldCode {
constexpr int kBid = '1';
constexpr int kAsk = '2';
constexpr int kLast = '3';
constexpr int kHigh = '4';
constexpr int kLow = '5';
constexpr int kVolume = '6';
constexpr int kTradedVolume = '7';
constexpr int kBidAsk = '9';              // "bid/ask" in one text
constexpr int kPreviousClose = '0';
constexpr int kSettle = '"';
constexpr int kPreviousTrade = '$';
constexpr int kCloseAndOpen = 'P';        // previous close and opening price
constexpr int kPercentChange = 'Y';
constexpr int kNetChange = 'Z';
constexpr int kLastPair = 'L';            // the last trade is its second token
constexpr int kLastHistory = 'H';
constexpr int kMidPrice = 'M';
constexpr int kOpen = 'O';
constexpr int kTurnover = 'E';
constexpr int kVolumeTurnover = 'N';      // volume and turnover
constexpr int kVolumeInterest = 'V';      // volume and open interest
constexpr int kSettleInterest = 'X';      // settlement price and open interest
constexpr int kOpenInterest = 'I';
constexpr int kTradedVolumeText = ';';    // traded volume at characters 6-10
constexpr int kStrike = 'S';
constexpr int kSizes = '|';               // bid size and ask size
constexpr int kBidVolume = '!';
constexpr int kAskVolume = '@';
constexpr int kLinkStock = '=';
constexpr int kCalculatedOpen = '^';
constexpr int kAuctionBid = '_';
constexpr int kAuctionAsk = '`';
constexpr int kAuctionBidVolume = 'J';
constexpr int kAuctionAskVolume = 'K';
constexpr int kShareCapital = 'q';
constexpr int kEpsDps = 'r';
constexpr int kPeYield = 's';
constexpr int kHighLow52Weeks = 't';
constexpr int kMarketVolume = 'u';
constexpr int kMarketInterest = 'z';
constexpr int kDepthFirst = 'a';          // 'a'..'p': bid 2 .. ask volume 5
constexpr int kDepthLast = 'p';
// Queues: volumes of levels 1-3 and 4-5, counts of single levels and runs.
constexpr int kBuyVolumes = '(';
constexpr int kSellVolumes = ')';
constexpr int kBuyVolumesDeep = '[';
constexpr int kSellVolumesDeep = ']';
constexpr int kBuyCount1 = 'A';
constexpr int kBuyCount2 = 'B';
constexpr int kSellCount1 = 'C';
constexpr int kSellCount2 = 'D';
constexpr int kBuyCountsDeep = '<';       // levels 3 to 5
constexpr int kSellCountsDeep = '>';
constexpr int kBuyCountsTop = '{';        // levels 1 and 2
constexpr int kSellCountsTop = '}';
constexpr int kTopCounts = 'U';           // level 1, buy and sell
} // namespace FieldCode

// ------------------------------------------------------------ derived fields
namespace Field {
constexpr int kTimeGmt = 128;
constexpr int kBid = 129;
constexpr int kAsk = 130;
constexpr int kBidAsk = 131;
constexpr int kMid = 132;
constexpr int kLast = 133;
constexpr int kLast1 = 134;               // 134..137: the four latest earlier trades
constexpr int kLast2 = 135;
constexpr int kLast3 = 136;
constexpr int kLast4 = 137;
constexpr int kPreviousTrade = 138;
constexpr int kPercentChange = 139;
constexpr int kNetChange = 140;
constexpr int kMarket = 141;
constexpr int kName = 142;
constexpr int kDescription = 143;
constexpr int kHigh = 144;
constexpr int kLow = 145;
constexpr int kHighLow = 146;
constexpr int kCumVolume = 147;
constexpr int kTurnover = 148;
constexpr int kBidSize = 149;
constexpr int kAskSize = 150;
constexpr int kBidVolume = 151;
constexpr int kAskVolume = 152;
constexpr int kPreviousClose = 153;
constexpr int kOpen = 154;
constexpr int kOpenInterest = 155;
constexpr int kBuyQueue = 156;            // five order counts "a/b/c/d/e"
constexpr int kSellQueue = 157;
constexpr int kBuyQueueVolume = 158;      // five volumes "a/b/c/d/e"
constexpr int kSellQueueVolume = 159;
constexpr int kSettle = 160;
constexpr int kTimeLocal = 161;
constexpr int kLimitHigh = 162;
constexpr int kLimitLow = 163;
constexpr int kQueueLevel1 = 164;         // 164..168: one price level each
constexpr int kQueueLevel2 = 165;
constexpr int kQueueLevel3 = 166;
constexpr int kQueueLevel4 = 167;
constexpr int kQueueLevel5 = 168;
constexpr int kStrike = 169;
constexpr int kLast5 = 170;               // 170..174: the next five earlier trades
constexpr int kLast6 = 171;
constexpr int kLast7 = 172;
constexpr int kLast8 = 173;
constexpr int kLast9 = 174;
constexpr int kFutureMonth = 175;
constexpr int kShareCapital = 176;
constexpr int kEps = 177;
constexpr int kDps = 178;
constexpr int kEpsDps = 179;
constexpr int kPeRatio = 180;
constexpr int kYield = 181;
constexpr int kPeYield = 182;
constexpr int kHighLow52Weeks = 183;
constexpr int kCalculatedOpen = 184;
constexpr int kAuctionBid = 185;
constexpr int kAuctionAsk = 186;
constexpr int kAuctionBidVolume = 187;
constexpr int kAuctionAskVolume = 188;
constexpr int kProductType = 189;
constexpr int kTradedVolume = 190;
constexpr int kDepthFirst = 191;          // 191..206: bid 2 .. ask volume 5
constexpr int kMarketVolume = 207;
constexpr int kMarketInterest = 208;
constexpr int kLinkStock = 209;
} // namespace Field

// The nine-deep trade history, newest first.
constexpr int kTradeHistory[9] = {Field::kLast1, Field::kLast2, Field::kLast3, Field::kLast4, Field::kLast5,
                                  Field::kLast6, Field::kLast7, Field::kLast8, Field::kLast9};
