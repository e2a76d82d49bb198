/*
 * Walks the arguments once, left to right, over a freshly reset result, so a repeated option keeps
 * its last value and a false return can leave some fields already filled.
 */
#include "windows/assistant/program/KelpdeskArgs.h"

#include <cstring>

#include "windows/common/mediachannel/ChannelLayout.h"

namespace kelpdesk {

namespace {

bool ParsePort(const char* text, uint32_t* port) {
  if (*text == '\0') return false;
  uint64_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    // Checked after each digit, so value enters the next multiplication within 32 bits and cannot
    // wrap its 64: 4294967296 fails at its tenth digit.
    if (value > UINT32_MAX) return false;
  }
  *port = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool ParseArguments(int argc, const char* const* argv, Arguments* out) {
  *out = Arguments{};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-port") == 0) {
      if (i + 1 >= argc || !ParsePort(argv[i + 1], &out->port)) return false;
      ++i;
    } else if (std::strcmp(argv[i], "-path") == 0) {
      if (i + 1 < argc) out->path = argv[++i];
    } else if (std::strcmp(argv[i], "-channels") == 0) {
      if (i + 1 >= argc || !mediachannel::IsChannelToken(argv[i + 1])) return false;
      out->channels = argv[++i];
    }
  }
  return out->port != 0;
}

}  // namespace kelpdesk
