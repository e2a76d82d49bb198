#pragma once
// The AV device module's log: one stream logger "KQAVDev" registered with the
// framework's log centre when the module's first component is created. The waudiofilter
// module's log callback writes here too, at level 2. Until the logger is open lines go
// nowhere (an observer set for a test still sees them). Any thread may log; open and
// close on one thread.
#include <cstdarg>
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace av_device {

inline constexpr const char* kAVDeviceLoggerName = "KQAVDev";

HRESULT AVDeviceLogOpen(IUnknown* framework);
void AVDeviceLogClose();

// Sees every formatted line (level, source file, text), logger open or not; null stops it.
typedef void (*AVDeviceLogObserver)(int level, const char* file, const char* text);
void SetAVDeviceLogObserver(AVDeviceLogObserver observer);

void AVDeviceLog(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
void AVDeviceLogV(int level, const char* file, int line, const char* format, va_list args);
// The waudiofilter log callback: level 2.
void AVDeviceFilterLog(const char* file, int line, const char* format, va_list args);

}  // namespace av_device
