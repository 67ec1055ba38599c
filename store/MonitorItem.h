// One line of the monitor item set "MonitorDBItem.cfg": a field number and
// its four texts (Chinese name, Chinese label, English name, English
// label), decoded from 8-bit text through the ANSI code page.
#pragma once

#include "platform/CString.h"

#include <string_view>

class CMonitorItem {
public:
    CMonitorItem() = default;
    CMonitorItem(const CString& a, const CString& b, const CString& c, const CString& d) {
        m_text[0] = a;
        m_text[1] = b;
        m_text[2] = c;
        m_text[3] = d;
    }

    const CString& GetText(int i) const { return m_text[i < 0 ? 0 : (i > 3 ? 3 : i)]; }

    // Reads one line (without its line end): the decimal key at its start,
    // then four texts each introduced by a tab. False for a line that does
    // not have that shape (the server's file is outside input).
    static bool ParseLine(std::string_view line, int& key, CMonitorItem& out);

private:
    CString m_text[4];
};
