#pragma once
// The waudio module's function interface over an opaque audio manager handle, as the
// audio engine object uses it. Every function that takes a handle does nothing, or
// returns the stated value, for a null handle. The functions run on the engine's
// threads; the callbacks on the SDK's audio threads (AudioManagerBase.h).
#include <cstdint>

#include "Sonvix/waudio/AudioManagerBase.h"
#include "Sonvix/waudiofilter/PcmFormat.h"

using WAudioHandle = void*;

// A new real manager with its SDK lists prepared; null when it cannot be made.
WAudioHandle WAudio_Create(int kind);
// Stops playout and capture, then destroys the manager once no SDK callback is inside it.
void WAudio_Destroy(WAudioHandle handle);
bool WAudio_Init(WAudioHandle handle, const WAVEFORMATEX* format);
bool WAudio_StartCapture(WAudioHandle handle, int index, void* user, waudio::CaptureDataCallback callback);
void WAudio_StopCapture(WAudioHandle handle);
bool WAudio_StartPlay(WAudioHandle handle, int index, void* user, waudio::PlayDataCallback callback);
void WAudio_StopPlay(WAudioHandle handle);
bool WAudio_SetParam(WAudioHandle handle, uint32_t id, const void* value, uint32_t size);
bool WAudio_GetParam(WAudioHandle handle, uint32_t id, void* out, uint32_t size);
int WAudio_GetCapDevCount(WAudioHandle handle);           // 0 for null
int WAudio_GetDefaultCapDev(WAudioHandle handle);         // -1 for null
// 0, or -1 (also for null).
int WAudio_GetCapDevName(WAudioHandle handle, int index, wchar_t* name, uint32_t capacity);
// The device's unique id, empty when it has none: 0, or -1 (also for null).
int WAudio_GetCapDevUniqueId(WAudioHandle handle, int index, char* uid, uint32_t capacity);
int WAudio_GetPlayDevCount(WAudioHandle handle);
int WAudio_GetDefaultPlayDev(WAudioHandle handle);
int WAudio_GetPlayDevName(WAudioHandle handle, int index, wchar_t* name, uint32_t capacity);
int WAudio_GetPlayDevUniqueId(WAudioHandle handle, int index, char* uid, uint32_t capacity);
// False when the name is refused (see CAudioManagerBase::StartDelayDetect) or for null.
bool WAudio_StartDelayDetect(WAudioHandle handle, const char* name, uint32_t length, void* user,
                             waudio::DelayDetectNotify callback);
void WAudio_StopDelayDetect(WAudioHandle handle);
void WAudio_SetEchoDelayTime(WAudioHandle handle, int ms);
bool WAudio_GetCapFormat(WAudioHandle handle, WAVEFORMATEX* out);
int WAudio_GetCapEnergy(WAudioHandle handle);
int WAudio_GetPlayEnergy(WAudioHandle handle);
int32_t WAudio_StartStatistic(WAudioHandle handle, uint32_t timeMs);
int32_t WAudio_StopStatistic(WAudioHandle handle);
int32_t WAudio_GetStatistic(WAudioHandle handle, uint32_t timeMs, uint32_t* average, uint32_t* value);
