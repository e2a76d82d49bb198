#pragma once
// The X server's keyboard auto-repeat delay: how long a key must be held before it
// repeats, which is also how quickly a tap must end to count as a tap.
// Threads: any; each call opens and closes its own connection.
#include <optional>

namespace platform {

// Seconds, read from $DISPLAY's keyboard; nullopt when no display can be opened.
std::optional<double> AutoRepeatDelaySeconds();

}  // namespace platform
