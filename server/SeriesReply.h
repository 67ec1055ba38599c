// Chart series for "RQRH" requests: the request "DR%02d <series> <period>
// <bars> <fields>" is answered with "DS" and "DT" texts carrying records
// "R<time code> <tokens>", oldest first.
#pragma once

#include "server/MarketData.h"

#include <cstdint>
#include <string>
#include <vector>

class CSeriesReply {
public:
    // The reply texts (each goes after "DQRH"), empty when the request is not
    // one; slot is set from the request. With tradePairs every trade of the
    // day's trades comes twice, the same record in the same second.
    static std::vector<std::string> Build(const CMarketData& market, const std::string& request, std::int64_t now, int& slot,
                                          bool tradePairs = false);

    // Time code of a moment for a period letter, from its Hong Kong fields.
    static std::string EncodeTime(char period, std::int64_t time);
    // Moment of a time code read as Hong Kong time; -1 when it is too short.
    static std::int64_t DecodeTime(const std::string& code);
    // Value token: field letter, signed 32-bit hexadecimal, scale character.
    static std::string Token(char field, double value, int decimals);
};
