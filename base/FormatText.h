#pragma once
// printf-style formatting into a string of whatever length the text needs.
#include <cstdarg>
#include <string>

namespace WBASELIB {

// The formatted text; empty when the format fails. Leaves `args` consumed.
std::string FormatTextV(const char* format, va_list args);

}  // namespace WBASELIB
