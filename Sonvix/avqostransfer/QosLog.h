#pragma once
// The QoS library's log: one stream logger "AVQuality" registered with the framework's
// log centre. Lines begin with their operation's name and carry the stream's
// [channel id, session id]. Until QosLogOpen, lines go nowhere (an observer set for a
// test still sees them). The congestion-control code's log callback is pointed here
// while the logger is open (its own default writes to "AVQuality" otherwise). Any
// thread may log; open and close on one thread.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace avqos_transfer {

inline constexpr const char* kQosLoggerName = "AVQuality";

// Registers "AVQuality" with the framework's log centre; the result of
// FrameOpenLogCenterLogger. A second open while one is held returns S_OK.
HRESULT QosLogOpen(IUnknown* framework);
void QosLogClose();

// Sees every formatted line (level, text) on the logging thread, whether or not a
// logger is open; null stops it.
typedef void (*QosLogObserver)(int level, const char* text);
void SetQosLogObserver(QosLogObserver observer);

void QosLog(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace avqos_transfer

#define AVQOS_LOG(level, ...) ::avqos_transfer::QosLog((level), __FILE__, __LINE__, __VA_ARGS__)
