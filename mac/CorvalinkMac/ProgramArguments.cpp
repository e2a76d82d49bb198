#include "mac/CorvalinkMac/ProgramArguments.h"

#include <cstdlib>
#include <cstring>

namespace corvalinkmac {

namespace {

bool Seconds(const char* text, double* out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value > 0) || value > 86400) return false;
  *out = value;
  return true;
}

bool RoomNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::strtoull(text.c_str(), nullptr, 10) <= 0xFFFFFFFFull;
}

}  // namespace

bool ParseProgramArguments(int argc, char** argv, ProgramArguments* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--virtual-camera") {
      out->media.virtualCamera = true;
      continue;
    }
    if (arg == "--stats") {
      out->run.stats = true;
      continue;
    }
    const bool takesValue = arg == "--join" || arg == "--name" || arg == "--mic-file" || arg == "--png-every" ||
                            arg == "--png-dir" || arg == "--leave-after" || arg == "--config" ||
                            arg == "--dump-received";
    if (!takesValue) continue;
    if (i + 1 >= argc) return *error = arg + " wants a value", false;
    const char* value = argv[++i];
    if (arg == "--join") {
      if (!RoomNumber(value)) return *error = std::string("--join wants a room number, not ") + value, false;
      out->run.joinRoom = value;
    } else if (arg == "--name") {
      out->run.name = value;
    } else if (arg == "--mic-file") {
      out->media.micFile = value;
    } else if (arg == "--config") {
      out->configFile = value;
    } else if (arg == "--dump-received") {
      if (!*value) return *error = "--dump-received wants a folder", false;
      out->dumpDir = value;
    } else if (arg == "--png-dir") {
      out->run.pngDir = value;
    } else if (arg == "--png-every") {
      if (!Seconds(value, &out->run.pngEverySeconds)) return *error = "--png-every wants seconds", false;
    } else if (!Seconds(value, &out->run.leaveAfterSeconds)) {
      return *error = "--leave-after wants seconds", false;
    }
  }
  if (out->run.pngEverySeconds > 0 && out->run.pngDir.empty()) return *error = "--png-every wants --png-dir", false;
  return true;
}

}  // namespace corvalinkmac
