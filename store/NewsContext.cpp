/*
 * Supplies the news clock: program-clock milliseconds truncated to whole seconds.
 */
#include "store/NewsContext.h"

#include "platform/Time.h"

std::int64_t CNewsContext::GetTime() { return ProgramClock::NowUtcMs() / 1000; }
