#include "platform/screen/KeyRepeat.h"

#include <X11/XKBlib.h>

#include <cstdlib>

#include "platform/screen/XConnection.h"

namespace platform {

std::optional<double> AutoRepeatDelaySeconds() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return std::nullopt;
  Display* display = OpenScreenConnection(name);
  if (!display) return std::nullopt;
  unsigned delayMs = 0, intervalMs = 0;
  const bool ok = XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delayMs, &intervalMs);
  CloseScreenConnection(display);
  if (!ok || delayMs == 0) return std::nullopt;
  return delayMs / 1000.0;
}

}  // namespace platform
