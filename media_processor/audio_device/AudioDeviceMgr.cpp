#include "media_processor/audio_device/AudioDeviceMgr.h"

#include <cstring>
#include <mutex>
#include <new>

#include "media_processor/audio_device/AecDebugLog.h"

namespace {

constexpr int kInitialCapacity = 10;

struct ChangeTarget {
  AudioDeviceChangeHandler handler = nullptr;
  void* engine = nullptr;
};
std::mutex g_changeMutex;  // guards g_changeTarget; never held while the handler runs
ChangeTarget g_changeTarget;

bool InitArray(AudioDeviceArray* array) {
  if (array == nullptr) return false;
  array->Count = 0;
  array->Items = new (std::nothrow) AudioDeviceRecord*[kInitialCapacity]();
  array->Capacity = array->Items ? kInitialCapacity : 0;
  return array->Items != nullptr;
}

void FreeRecord(AudioDeviceRecord* record) {
  if (record == nullptr) return;
  delete[] record->Name;
  delete[] record->UniqueId;
  delete record;
}

void FreeArray(AudioDeviceArray* array) {
  if (array == nullptr) return;
  for (int i = 0; i < array->Capacity && array->Items; ++i) FreeRecord(array->Items[i]);
  delete[] array->Items;
  array->Items = nullptr;
  array->Capacity = array->Count = 0;
}

bool AppendMade(AudioDeviceMgr* mgr, AudioDeviceArray* array, AudioDeviceInfo* entry, int direction) {
  AudioDeviceRecord* record = DeviceRecord_Make(mgr, entry, direction);
  if (record == nullptr) return false;
  if (!AudioDeviceArray_Append(array, record)) {
    FreeRecord(record);
    return false;
  }
  return true;
}

bool FillArray(AudioDeviceMgr* mgr, AudioDeviceArray* array, int direction) {
  if (mgr == nullptr || array == nullptr) return false;
  _LIST* list = List_Create();
  if (list == nullptr) return false;
  if (AudioDevice_EnumDevices(mgr->device, list, direction) != MPC_S_OK) {
    AudioDevice_FreeDeviceList(mgr->device, list);  // also destroys the list
    return false;
  }
  AudioDeviceInfo* defaultEntry = nullptr;
  bool anyUsb = false;
  for (ListNode* node = list->GetFirst(list); node != nullptr; node = list->GetNext(list)) {
    auto* entry = static_cast<AudioDeviceInfo*>(node->data);
    if (entry->isDefault) defaultEntry = entry;  // the last default counts
    if (entry->isUSB) anyUsb = true;
  }
  bool ok = true;
  if (defaultEntry != nullptr && (!defaultEntry->isBluetooth || !anyUsb))
    ok = AppendMade(mgr, array, defaultEntry, direction);
  for (ListNode* node = list->GetFirst(list); node != nullptr; node = list->GetNext(list)) {
    auto* entry = static_cast<AudioDeviceInfo*>(node->data);
    if (entry == defaultEntry || (entry->isBluetooth && anyUsb)) continue;
    ok = AppendMade(mgr, array, entry, direction) && ok;
  }
  AudioDevice_FreeDeviceList(mgr->device, list);  // also destroys the list
  return ok;
}

char* CopyString(const char* text) {
  const size_t length = std::strlen(text);
  auto* copy = new (std::nothrow) char[length + 1];
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

void OnHardwareChange(void*) {
  ChangeTarget target;
  {
    std::lock_guard<std::mutex> guard(g_changeMutex);
    target = g_changeTarget;
  }
  AecDebugLog("Audio input device changed");
  if (target.handler) target.handler(target.engine);
  AecDebugLog("Audio output device changed");
  if (target.handler) target.handler(target.engine);
}

}  // namespace

bool AudioDeviceMgr_Create(AudioDeviceMgr** slot) {
  if (slot == nullptr) return false;
  auto* mgr = new (std::nothrow) AudioDeviceMgr;
  if (mgr) mgr->device = new (std::nothrow) AudioDevice;
  if (mgr == nullptr || mgr->device == nullptr) {
    delete mgr;
    *slot = nullptr;
    return false;
  }
  *slot = mgr;
  return true;
}

void AudioDeviceMgr_Destroy(AudioDeviceMgr** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  delete (*slot)->device;
  delete *slot;
  *slot = nullptr;
}

bool AudioDeviceMgr_InitInputArray(AudioDeviceMgr*, AudioDeviceArray* array) { return InitArray(array); }
bool AudioDeviceMgr_InitOutputArray(AudioDeviceMgr*, AudioDeviceArray* array) { return InitArray(array); }
void AudioDeviceMgr_FreeInputArray(AudioDeviceArray* array) { FreeArray(array); }
void AudioDeviceMgr_FreeOutputArray(AudioDeviceArray* array) { FreeArray(array); }
bool AudioDeviceMgr_FillInputArray(AudioDeviceMgr* mgr, AudioDeviceArray* array) { return FillArray(mgr, array, 1); }
bool AudioDeviceMgr_FillOutputArray(AudioDeviceMgr* mgr, AudioDeviceArray* array) { return FillArray(mgr, array, 0); }

bool AudioDeviceArray_Append(AudioDeviceArray* array, AudioDeviceRecord* record) {
  if (array == nullptr || record == nullptr) return false;
  for (int i = 0; i < array->Capacity; ++i) {
    if (array->Items[i] == nullptr) {
      array->Items[i] = record;
      ++array->Count;
      return true;
    }
  }
  const int old = array->Capacity;
  const int grown = old > 0 ? old * 2 : kInitialCapacity;
  auto* items = new (std::nothrow) AudioDeviceRecord*[grown]();
  if (items == nullptr) {
    AecDebugLog("failed to grow the audio device list to %d\n", grown);
    return false;
  }
  for (int i = 0; i < old; ++i) items[i] = array->Items[i];
  items[old] = record;
  delete[] array->Items;
  array->Items = items;
  array->Capacity = grown;
  ++array->Count;
  return true;
}

AudioDeviceRecord* DeviceRecord_Make(AudioDeviceMgr* mgr, AudioDeviceInfo* entry, int direction) {
  if (mgr == nullptr || entry == nullptr) return nullptr;
  char name[200] = {};
  char uid[256] = {};
  AudioDevice_GetName(mgr->device, entry, name, sizeof(name));
  AudioDevice_GetUID(mgr->device, entry->deviceId, uid, sizeof(uid));
  name[sizeof(name) - 1] = '\0';
  uid[sizeof(uid) - 1] = '\0';
  auto* record = new (std::nothrow) AudioDeviceRecord{};
  if (record) {
    record->Name = CopyString(name);
    record->UniqueId = CopyString(uid);
  }
  if (record == nullptr || record->Name == nullptr || record->UniqueId == nullptr) {
    FreeRecord(record);
    AecDebugLog("failed to allocate an audio device record\n");
    return nullptr;
  }
  AecDebugLog(direction == 1 ? "GetAudioInputDevice, name %s, nameLen %d, id %s, idLen %d\n"
                             : "GetAudioOutputDevice, name %s, nameLen %d, id %s, idLen %d.\n",
              record->Name, static_cast<int>(std::strlen(record->Name)), record->UniqueId,
              static_cast<int>(std::strlen(record->UniqueId)));
  return record;
}

bool AudioDeviceMgr_FindDeviceId(AudioDeviceMgr* mgr, const char* uniqueId, uint32_t* deviceId) {
  if (mgr == nullptr || uniqueId == nullptr || deviceId == nullptr) return false;
  uint32_t found = 0;
  if (AudioDevice_FindByUID(mgr->device, uniqueId, &found) != MPC_S_OK) {
    AecDebugLog("Cannot find audio unique ID  %s. \n", uniqueId);
    return false;
  }
  *deviceId = found;
  AecDebugLog("Audio unique Id to AudioDeviceID %s -> %d\n", uniqueId, static_cast<int>(found));
  return true;
}

bool AudioDeviceMgr_GetDeviceName(AudioDeviceMgr* mgr, uint32_t deviceId, char* buffer) {
  if (mgr == nullptr || buffer == nullptr) return false;
  const bool ok = AudioDevice_GetNameById(mgr->device, deviceId, buffer) == 1;
  buffer[255] = '\0';
  return ok;
}

bool AudioDeviceMgr_SetChangeHandler(AudioDeviceMgr* mgr, AudioDeviceChangeHandler handler, void* engine) {
  if (mgr == nullptr) return false;
  {
    std::lock_guard<std::mutex> guard(g_changeMutex);
    g_changeTarget = {handler, engine};
  }
  return AudioDevice_AddListener(mgr->device, OnHardwareChange, nullptr) == MPC_S_OK;
}

void AudioDeviceMgr_RemoveListener(AudioDeviceMgr* mgr) {
  if (mgr == nullptr) return;
  AudioDevice_RemoveListener(mgr->device);
}
