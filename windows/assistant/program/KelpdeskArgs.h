#pragma once
// Kelpdesk's command line: "-port <digits>" (the client's link port, non-zero, within 32
// bits) and "-path <folder>" (its data folder). An option takes the next argument as its
// value; other arguments are skipped; names match exactly.
#include <cstdint>
#include <string>

namespace kelpdesk {

struct Arguments {
  uint32_t port = 0;
  std::string path;
};

// False when no usable port was given: none, 0, an empty or non-digit text, a value past
// 32 bits, or a "-port" with nothing after it (even after an earlier good one).
bool ParseArguments(int argc, const char* const* argv, Arguments* out);

}  // namespace kelpdesk
