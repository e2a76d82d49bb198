#pragma once
// Process-wide state of the waudio module: the log callback every waudio file writes
// through and the framework's configuration centre. The AV device module sets it up from
// its entry and takes it down at unload. Any thread may call these; one lock guards the
// state and the log callback is called outside it.
#include <cstdint>

#include "base/LineLog.h"

class IUnknown;
class IConfigCenter;

namespace waudio {
class RealAudioManager;
}

// printf-like: (source path, line, format, arguments...).
using WAudioLogCallback = LineLogCallback;

// Takes a non-null log callback; when not yet initialised also keeps the module handle
// and the framework object and queries the configuration centre from it. 1 after
// setting up, 0 when already initialised.
int WAudio_Initialize(void* module, WAudioLogCallback log, IUnknown* framework);
int WAudio_SetInitialized();
// Releases the configuration centre and clears the callback, the flag and the handles.
void WAudio_Release();

// The configuration centre while set up, else null; not referenced for the caller.
IConfigCenter* WAudio_GetConfigCenter();

// Formats one line and hands it to the log callback; nothing without one.
void WAudio_Log(const char* source, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

#define WAUDIO_LOG(...) WAudio_Log(__FILE__, __LINE__, __VA_ARGS__)

// The current real manager, which the SDK's callbacks reach. A manager publishes itself
// at construction; its destructor withdraws it (only when it is still the current one)
// and returns once no callback is inside it, so a later callback finds none.
void WAudio_PublishRealManager(waudio::RealAudioManager* manager);
void WAudio_WithdrawRealManager(waudio::RealAudioManager* manager);

// Held by an SDK callback for its whole call: the manager it may use, or null. Never
// waits; any number may live at once on different threads.
class WAudioCurrentManager {
 public:
  WAudioCurrentManager();
  ~WAudioCurrentManager();
  WAudioCurrentManager(const WAudioCurrentManager&) = delete;
  WAudioCurrentManager& operator=(const WAudioCurrentManager&) = delete;
  waudio::RealAudioManager* get() const { return m_manager; }

 private:
  waudio::RealAudioManager* m_manager;
};
