// The price formats now live in the platform layer; this name stays for
// the files that still include it here.
#pragma once
#include "platform/PriceFormat.h"
