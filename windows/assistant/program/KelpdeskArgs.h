#pragma once
// Kelpdesk's command line: "-port <digits>" (the client's link port, non-zero, within 32
// bits), "-path <folder>" (its data folder) and "-channels <token>" (the random part of
// the link's media channel names, 1 to 32 lowercase hex digits). An option takes the next argument as its
// value; other arguments are skipped; names match exactly.
#include <cstdint>
#include <string>

namespace kelpdesk {

struct Arguments {
  uint32_t port = 0;
  std::string path;
  std::string channels;
};

// False when no usable port was given: none, 0, an empty or non-digit text, a value past
// 32 bits, or a "-port" with nothing after it (even after an earlier good one); and
// false for a "-channels" without a token of that form.
bool ParseArguments(int argc, const char* const* argv, Arguments* out);

}  // namespace kelpdesk
