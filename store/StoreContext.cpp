#include "store/StoreContext.h"

#include "platform/Time.h"

// Time-outs measure elapsed time, so they read the clock's monotonic side.
std::time_t CStoreContext::GetTime() { return static_cast<std::time_t>(ProgramClock::MonotonicMs() / 1000); }

void CStoreContext::GetLocalTime(std::tm& out)
{
    // Price updates read the clock many times a second: the breakdown is
    // redone only when the second changes.
    const std::int64_t second = ProgramClock::NowLocalMs() / 1000;
    if (!m_localValid || second != m_localSecond) {
        const SYSTEMTIME st = SystemTimeFromMs(second * 1000);
        m_local = std::tm{};
        m_local.tm_year = st.wYear - 1900;
        m_local.tm_mon = st.wMonth - 1;
        m_local.tm_mday = st.wDay;
        m_local.tm_hour = st.wHour;
        m_local.tm_min = st.wMinute;
        m_local.tm_sec = st.wSecond;
        m_local.tm_wday = st.wDayOfWeek;
        m_localSecond = second;
        m_localValid = true;
    }
    out = m_local;
}
