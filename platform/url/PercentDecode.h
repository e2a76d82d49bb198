#pragma once
// "%XY" escapes of URL text read back into bytes. Pure function; any thread.
#include <optional>
#include <string>

namespace platform {

// The text with every escape decoded, one round; nothing when an escape is broken
// (fewer than two characters after '%', or one that is no hex digit).
std::optional<std::string> PercentDecoded(const std::string& text);

}  // namespace platform
