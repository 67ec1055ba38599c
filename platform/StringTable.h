// The program's string table: texts by resource id. The table itself is
// registered by the resources at start-up (or by a test).
#pragma once

#include "platform/Types.h"

// The text of a string resource, or nullptr when there is none.
const wchar_t* LookupStringResource(UINT id);
// Adds or replaces one text of the table.
void RegisterStringResource(UINT id, const wchar_t* text);
