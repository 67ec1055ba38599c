#include "store/StoreContext.h"

#include "platform/Time.h"

// Time-outs measure elapsed time, so they read the clock's monotonic side.
std::time_t CStoreContext::GetTime() { return static_cast<std::time_t>(ProgramClock::MonotonicMs() / 1000); }

void CStoreContext::GetLocalTime(std::tm& out)
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    out = std::tm{};
    out.tm_year = st.wYear - 1900;
    out.tm_mon = st.wMonth - 1;
    out.tm_mday = st.wDay;
    out.tm_hour = st.wHour;
    out.tm_min = st.wMinute;
    out.tm_sec = st.wSecond;
    out.tm_wday = st.wDayOfWeek;
}
