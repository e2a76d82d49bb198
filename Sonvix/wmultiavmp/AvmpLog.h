#pragma once
// The Multi-AV module's log: one stream logger "VEVAZuz" registered with the
// framework's log centre. Until AvmpLogOpen, lines go nowhere (an observer set for a
// test still sees them). Any thread may log; open and close on one thread.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace wmultiavmp {

inline constexpr const char* kAvmpLoggerName = "VEVAZuz";

// Registers "VEVAZuz" with the framework's log centre; a second open while one is
// held returns S_OK.
HRESULT AvmpLogOpen(IUnknown* framework);
void AvmpLogClose();

// Sees every formatted line (level, text) on the logging thread, whether or not a
// logger is open; null stops it.
typedef void (*AvmpLogObserver)(int level, const char* text);
void SetAvmpLogObserver(AvmpLogObserver observer);

void AvmpLog(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace wmultiavmp

#define AVMP_LOG(level, ...) ::wmultiavmp::AvmpLog((level), __FILE__, __LINE__, __VA_ARGS__)
