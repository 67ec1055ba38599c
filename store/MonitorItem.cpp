/*
 * Parses one monitor item line into a key and four texts. The key is an optionally signed decimal
 * number, and each text is introduced by a tab and converted from server 8-bit text into a
 * CString.
 */
#include "store/MonitorItem.h"

#include "platform/CodePage.h"
#include "platform/TextHelpers.h"

bool CMonitorItem::ParseLine(std::string_view line, int& key, CMonitorItem& out) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    long v = 0;
    bool digits = false;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        digits = true;
        // Digits stop accumulating once the value reaches 10000000, which keeps it from
        // overflowing. For example, "123456789" gives the key 12345678.
        if (v < 10000000) v = v * 10 + (line[i] - '0');
        ++i;
    }
    if (!digits) return false;
    std::string_view texts[4];
    for (int t = 0; t < 4; ++t) {
        std::size_t tab = line.find('\t', i);
        if (tab == std::string_view::npos) return false;
        std::size_t end = t < 3 ? line.find('\t', tab + 1) : line.size();
        if (end == std::string_view::npos) return false;
        texts[t] = line.substr(tab + 1, end - tab - 1);
        i = end;
    }
    // key and out are written only after all four texts are found, so a short line leaves both
    // unchanged.
    key = static_cast<int>(negative ? -v : v);
    for (int t = 0; t < 4; ++t) out.m_text[t] = ServerTextToCString(texts[t].data(), texts[t].size());
    return true;
}
