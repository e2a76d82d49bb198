/*
 * Casts an opaque handle back to its audio manager and forwards the call, answering a null handle
 * here without touching a manager. Creation builds a RealAudioManager from two configuration
 * switches, and destruction stops its streams and deletes it. Nothing here locks or counts the
 * handle, so other calls on it must have returned before it is destroyed.
 */
#include "Sonvix/waudio/waudio.h"

#include <new>

#include "Sonvix/waudio/RealAudioManager.h"
#include "Sonvix/waudio/WAudioModule.h"
#include "gantrel/framework/iconfigcenter.h"

namespace {

// The statistic calls return this for a null handle; as an int32_t it is negative, -2147467259.
constexpr int32_t kNoManager = static_cast<int32_t>(0x80004005);

// Valid only because WAudio_Create converts to this same base before the pointer becomes void*.
waudio::CAudioManagerBase* Manager(WAudioHandle handle) { return static_cast<waudio::CAudioManagerBase*>(handle); }

// False when there is no configuration centre, when GetBool fails or when the stored value is
// false. The order matters: value is read only after GetBool has had its chance to write it.
bool ConfigBool(const char* key) {
  IConfigCenter* config = WAudio_GetConfigCenter();
  bool value = false;
  return config != nullptr && config->GetBool(key, &value) && value;
}

}  // namespace

// The argument is ignored. A manager publishes itself when constructed, so a second one takes the
// SDK callbacks over from the first.
WAudioHandle WAudio_Create(int) {
  WAUDIO_LOG("WAudio_Create.\n");
  auto* manager = new (std::nothrow)
      waudio::RealAudioManager(ConfigBool("sonvix.audio.sample.48k"), ConfigBool("sonvix.audio.channel.stereo"));
  // The nothrow new gives null when memory runs out, and the constructor is then not run.
  if (manager == nullptr) return nullptr;
  manager->InitAudioManager();
  // The base may sit at another address than the whole object, so the conversion comes before the
  // pointer loses its type.
  return static_cast<waudio::CAudioManagerBase*>(manager);
}

// Must not run inside an SDK callback: the manager's destructor waits until the count of callbacks
// inside is zero, so it would wait for its own caller.
void WAudio_Destroy(WAudioHandle handle) {
  waudio::CAudioManagerBase* manager = Manager(handle);
  if (manager == nullptr) return;
  manager->StopPlay();
  manager->StopCapture();
  delete manager;
}

bool WAudio_Init(WAudioHandle handle, const WAVEFORMATEX* format) {
  if (handle == nullptr || format == nullptr) return false;
  return Manager(handle)->InitBeforeRun(format);
}

bool WAudio_StartCapture(WAudioHandle handle, int index, void* user, waudio::CaptureDataCallback callback) {
  return handle != nullptr && Manager(handle)->StartCapture(index, user, callback);
}

void WAudio_StopCapture(WAudioHandle handle) {
  if (handle != nullptr) Manager(handle)->StopCapture();
}

bool WAudio_StartPlay(WAudioHandle handle, int index, void* user, waudio::PlayDataCallback callback) {
  return handle != nullptr && Manager(handle)->StartPlay(index, user, callback);
}

void WAudio_StopPlay(WAudioHandle handle) {
  if (handle != nullptr) Manager(handle)->StopPlay();
}

// Only the handle is checked here; value and size go to the manager as given.
bool WAudio_SetParam(WAudioHandle handle, uint32_t id, const void* value, uint32_t size) {
  return handle != nullptr && Manager(handle)->SetParam(id, value, size);
}

bool WAudio_GetParam(WAudioHandle handle, uint32_t id, void* out, uint32_t size) {
  return handle != nullptr && Manager(handle)->GetParam(id, out, size);
}

int WAudio_GetCapDevCount(WAudioHandle handle) {
  return handle != nullptr ? Manager(handle)->RealAudioGetCaptureDevsCount() : 0;
}

// A null handle gives -1, not the 0 of the count calls, since 0 could be taken for an index.
int WAudio_GetDefaultCapDev(WAudioHandle handle) {
  return handle != nullptr ? Manager(handle)->GetDefaultCapDevIndex() : -1;
}

// With a null handle the name buffer is not written, so read it only after a result of 0.
int WAudio_GetCapDevName(WAudioHandle handle, int index, wchar_t* name, uint32_t capacity) {
  return handle != nullptr ? Manager(handle)->RealGetCapDevName(index, name, capacity) : -1;
}

int WAudio_GetCapDevUniqueId(WAudioHandle handle, int index, char* uid, uint32_t capacity) {
  return handle != nullptr ? Manager(handle)->RealGetCapDevUniqueId(index, uid, capacity) : -1;
}

int WAudio_GetPlayDevCount(WAudioHandle handle) {
  return handle != nullptr ? Manager(handle)->RealGetPlayDevCount() : 0;
}

int WAudio_GetDefaultPlayDev(WAudioHandle handle) {
  return handle != nullptr ? Manager(handle)->GetDefaultPlayDevIndex() : -1;
}

int WAudio_GetPlayDevName(WAudioHandle handle, int index, wchar_t* name, uint32_t capacity) {
  return handle != nullptr ? Manager(handle)->RealGetPlayDevName(index, name, capacity) : -1;
}

int WAudio_GetPlayDevUniqueId(WAudioHandle handle, int index, char* uid, uint32_t capacity) {
  return handle != nullptr ? Manager(handle)->RealGetPlayDevUniqueId(index, uid, capacity) : -1;
}

// Logged before the handle check, so the line appears for a null handle too.
bool WAudio_StartDelayDetect(WAudioHandle handle, const char* name, uint32_t length, void* user,
                             waudio::DelayDetectNotify callback) {
  WAUDIO_LOG("WAudio_StartDelayDetect \n");
  return handle != nullptr && Manager(handle)->StartDelayDetect(name, length, user, callback);
}

void WAudio_StopDelayDetect(WAudioHandle handle) {
  WAUDIO_LOG("WAudio_StopDelayDetect \n");
  if (handle != nullptr) Manager(handle)->StopDelayDetect();
}

void WAudio_SetEchoDelayTime(WAudioHandle handle, int ms) {
  WAUDIO_LOG("WAudio_SetEchoDelayTime %d\n", ms);
  if (handle != nullptr) Manager(handle)->SetEchoDelayTime(ms);
}

bool WAudio_GetCapFormat(WAudioHandle handle, WAVEFORMATEX* out) {
  return handle != nullptr && Manager(handle)->GetCapFormat(out);
}

int WAudio_GetCapEnergy(WAudioHandle handle) { return handle != nullptr ? Manager(handle)->GetCapEnergy() : 0; }

int WAudio_GetPlayEnergy(WAudioHandle handle) { return handle != nullptr ? Manager(handle)->GetPlayEnergy() : 0; }

int32_t WAudio_StartStatistic(WAudioHandle handle, uint32_t timeMs) {
  return handle != nullptr ? Manager(handle)->StartStatistic(timeMs) : kNoManager;
}

int32_t WAudio_StopStatistic(WAudioHandle handle) {
  return handle != nullptr ? Manager(handle)->StopStatistic() : kNoManager;
}

// A null handle leaves average and value unwritten.
int32_t WAudio_GetStatistic(WAudioHandle handle, uint32_t timeMs, uint32_t* average, uint32_t* value) {
  return handle != nullptr ? Manager(handle)->GetStatistic(timeMs, average, value) : kNoManager;
}
