/*
 * Turns chart bars into the five texts of a grid row and writes them in, newest bar at the top.
 * FillFromBars walks the bar list from its tail, FormatRow builds each row's texts, and the grid's
 * SetCellText stores them one cell at a time.
 */
#include "pages/DataList.h"

#include "platform/Time.h"

#include <cmath>

void CDataList::FormatRow(const CChartBar& bar, int volume, int turnover, int openInterest, CString out[5]) {
    // The bar time in seconds is shifted by the zone offset in minutes times 60, so the shown time
    // is local: a zone 480 minutes east adds 28800 seconds.
    std::int64_t local = bar.GetTime() + static_cast<std::int64_t>(ProgramClock::ZoneMinutesEast()) * 60;
    int hour = -1, minute = -1, second = -1, month = -1, day = -1;
    // A time outside these bounds is never converted; all five fields stay -1 and the text shows
    // them as -1.
    if (local > -62135596800LL && local < 253402300800LL) {
        SYSTEMTIME st = SystemTimeFromMs(local * 1000);
        hour = st.wHour, minute = st.wMinute, second = st.wSecond, month = st.wMonth, day = st.wDay;
    }
    out[0].Format(L"%02d:%02d:%02d %02d/%02d", hour, minute, second, month, day);
    // Prices from 10 up show two decimals, below 10 four: 12.3456 gives 12.35, 9.87654 gives
    // 9.8765.
    out[1].Format(bar.GetClose() >= 10.0 ? L"%.02f" : L"%.04f", bar.GetClose());
    auto whole = [](double v) {
        CString t;
        // Values under 2e9 in size print through an int; larger ones print truncated as a double,
        // and NaN or infinity prints as 0.
        if (std::isfinite(v) && std::fabs(v) < 2.0e9) t.Format(L"%d", static_cast<int>(v));
        else t.Format(L"%.0f", std::isfinite(v) ? std::trunc(v) : 0.0);
        return t;
    };
    // A -1 flag means the chart has no such value, so the cell is emptied, not left as it was.
    out[2] = volume != -1 ? whole(bar.GetVolume()) : CString();
    out[3] = turnover != -1 ? whole(bar.GetTurnover()) : CString();
    out[4] = openInterest != -1 ? whole(bar.GetOpenInterest()) : CString();
}

void CDataList::FillFromBars(const CChartBarList* bars, int volume, int turnover, int openInterest) {
    if (!bars) return;
    int row = 0;
    int columns = GetColumnCount();
    // A null bar still uses up its row (the increment runs on continue), so that row keeps its old
    // texts.
    for (POSITION pos = bars->GetTailPosition(); pos && row < GetRowCount(); ++row) {
        const CChartBar* bar = bars->GetPrev(pos);
        if (!bar) continue;
        CString text[5];
        FormatRow(*bar, volume, turnover, openInterest, text);
        for (int c = 0; c < 5 && c < columns; ++c) SetCellText(c, row, c, row, text[c]);
    }
}
