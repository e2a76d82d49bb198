#pragma once
// The record module's log: the stream logger "KQRecord" registered with the framework's
// log centre from the first component creation until the module is found unloadable.
// Until it is open, lines go only to an observer a test or tool has set. Any thread logs.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace wrecordfile {

inline constexpr const char* kRecordLoggerName = "KQRecord";

// Opens the logger once; later calls while it is open answer 0.
HRESULT RecordLogOpen(IUnknown* framework);
void RecordLogClose();
bool RecordLogIsOpen();

// Sees every formatted line (source, text); null stops it.
typedef void (*RecordLogObserver)(const char* source, const char* text);
void SetRecordLogObserver(RecordLogObserver observer);

void RecordLog(const char* source, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace wrecordfile
