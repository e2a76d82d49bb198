#pragma once
// Outside text made safe for one log line.
#include <string>
#include <string_view>

namespace WBASELIB {

// The text with every byte that could end, forge or garble a log line written as
// "\xNN": C0 controls, DEL, the C1 controls and the line and paragraph separators
// (U+0085, U+2028, U+2029), and bytes that are not well-formed UTF-8. Other UTF-8
// characters pass as they are.
std::string LogSafeText(std::string_view text);

}  // namespace WBASELIB
