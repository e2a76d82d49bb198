#pragma once
// Colours from six-digit hexadecimal texts: the strict form for texts written in code
// (the first six characters, no prefix removed) and the tolerant one (trims, upper
// case, "0X" then "#" prefixes; black for anything that is not six digits then).
#include <string_view>

#include "platform/appkit/NSColor.h"

NSColorRef kq_rgbByHexString(std::string_view text, double alpha = 1.0);
NSColorRef hexStringToColor(std::string_view text);
