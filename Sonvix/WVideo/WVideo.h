#pragma once
// Process-wide set-up of the video engine: the log callback every plain-function part of
// the engine writes through, the module handle, and the framework's timer manager and
// configuration centre. The AV device module sets it up from its entry and takes it down
// at unload. Any thread may call these; one lock guards the state, and the log callback
// is called outside it, so a logger may call back into this module.
#include <cstdint>

#include "base/LineLog.h"

class IUnknown;
class IConfigCenter;
class IJwTimerManager;

// printf-like: (source path, line, format, arguments...).
using WVideoLogCallback = LineLogCallback;

// Filled by the codec loader: it receives the configuration centre (null to clear it)
// under its own lock, and unloads its codec wrappers. Both are called with the module's
// lock held, so they must not call the functions below.
struct WVideoCodecLoaderHook {
  void (*SetConfigCenter)(IConfigCenter* center);
  void (*Unload)();
};

// 1 after setting up; 0 when already initialised (a given log callback is still taken).
// Without a framework object both services stay absent; a failed query is logged and
// the set-up goes on.
int WVideo_Initialize(void* module, WVideoLogCallback log, IUnknown* framework);
// Marks the set-up done: until then a new WVideo_Initialize sets up again. Answers 1.
int WVideo_SetInitialized();
// Hands the loader's services back and releases both services.
void WVideo_Release();

// Null clears the hook.
void WVideo_SetCodecLoaderHook(const WVideoCodecLoaderHook* hook);

// The services while set up, else null. Not referenced for the caller: valid until
// WVideo_Release.
IConfigCenter* WVideo_GetConfigCenter();
IJwTimerManager* WVideo_GetTimerManager();
void* WVideo_GetModuleHandle();
IUnknown* WVideo_GetFramework();

// The render type ("sonvix.mac.render.type") a view takes where the configuration holds
// none: 0 (OpenGL) until the program sets the one that suits its machine. Any thread.
void WVideo_SetDefaultRenderType(int64_t type);
int64_t WVideo_DefaultRenderType();

// One log line through the callback (skipped while there is none).
void WVideo_Log(const char* source, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
