// Binary resources compiled into the program (the code-conversion tables),
// found by their numeric id ("#133").
// The resource library registers them at start-up (or a test does).
#pragma once

#include "platform/Types.h"

#include <cstddef>

void RegisterBinaryResource(UINT id, const BYTE* data, std::size_t size);
// The bytes of a resource, or null (size 0) when there is none.
const BYTE* FindBinaryResource(UINT id, std::size_t& size);
// Forgets one resource (tests: "the table is not loaded").
void UnregisterBinaryResource(UINT id);
