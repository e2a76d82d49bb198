/*
 * Lists, checks and names audio devices through the platform backend, and relays its change
 * notices to one callback. AudioDevice_EnumDevices takes each device id through set-up,
 * verification, the default check and transport flags, then appends a heap record to the caller's
 * list, which AudioDevice_FreeDeviceList later releases. Queries fetch the backend afresh on each
 * call. The listener instead keeps its backend beside the token, so removal reaches the backend
 * that issued it. That listener state is global, guarded by g_listenerMutex, and holds one
 * registration at a time.
 */
#include "media_processor/audio_device/AudioDevice.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media_processor/audio_device/AecDebugLog.h"
#include "platform/audio/AudioBackend.h"

namespace {

using platform::audio::Direction;
using platform::audio::Transport;

Direction DirectionOf(uint32_t isInput) { return isInput != 0 ? Direction::Input : Direction::Output; }

// The installed callback and client, and the backend's listener token.
std::mutex g_listenerMutex;
AudioDeviceChangeCallback g_callback = nullptr;
void* g_client = nullptr;
int g_listenerToken = 0;
std::shared_ptr<platform::audio::AudioBackend> g_listenerBackend;

// Strips spaces, and no other whitespace, from both ends, then cuts to size - 1 bytes and
// terminates. "  Mic " with size 3 gives "Mi".
void CopyTrimmed(const std::string& name, char* buffer, int size) {
  if (size <= 0) return;
  size_t first = name.find_first_not_of(' ');
  size_t last = name.find_last_not_of(' ');
  // An empty or all-space name has no first character to keep; substr would throw if given npos as
  // its start.
  std::string trimmed = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  size_t length = std::min(trimmed.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, trimmed.data(), length);
  buffer[length] = '\0';
}

}  // namespace

// Clearing the whole record matters because callers pass raw malloc or stack memory, and later
// steps only set flags that apply. Only direction 1 means input; any other value means output.
MpcResult AudioDevice_InitInfo(AudioDevice*, AudioDeviceInfo* entry, uint32_t deviceId, int direction) {
  std::memset(entry, 0, sizeof(*entry));
  entry->deviceId = deviceId;
  entry->isInput = direction == 1 ? 1 : 0;
  return MPC_S_OK;
}

void AudioDevice_ReleaseInfo(AudioDevice*, AudioDeviceInfo*) {}

// Accepts a device with a nonzero id, a readable transport other than network and at least one
// channel in the entry's direction. A speaker with no input channels therefore drops out of the
// input list.
MpcResult AudioDevice_Verify(AudioDevice*, AudioDeviceInfo* entry) {
  auto backend = platform::audio::GetAudioBackend();
  if (entry->deviceId == 0 || !backend) return MPC_E_FAIL;
  Transport transport;
  if (!backend->TransportOf(entry->deviceId, &transport) || transport == Transport::Network) {
    return MPC_E_FAIL;
  }
  int channels = 0;
  if (!backend->Channels(entry->deviceId, DirectionOf(entry->isInput), &channels) || channels < 1) {
    return MPC_E_FAIL;
  }
  return MPC_S_OK;
}

// When the backend gives no name, buffer is read as well as written, so it must hold initialised
// text on entry. That text is trimmed through a temporary string, and the call still reports
// failure.
MpcResult AudioDevice_GetName(AudioDevice*, AudioDeviceInfo* entry, char* buffer, int size) {
  auto backend = platform::audio::GetAudioBackend();
  std::string name;
  bool read = backend && backend->Name(entry->deviceId, DirectionOf(entry->isInput), &name);
  if (read) {
    CopyTrimmed(name, buffer, size);
  } else if (size > 0) {
    // Trimmed anyway: what the caller put there.
    CopyTrimmed(std::string(buffer, strnlen(buffer, static_cast<size_t>(size))), buffer, size);
  }
  return read ? MPC_S_OK : MPC_E_FAIL;
}

// buffer must have room for 256 bytes. The result is 0 only for a null buffer: 1 does not mean
// that a name was read.
int AudioDevice_GetNameById(AudioDevice* dev, uint32_t deviceId, char* buffer) {
  if (buffer == nullptr) return 0;
  AudioDeviceInfo entry;
  AudioDevice_InitInfo(dev, &entry, deviceId, 1);
  AudioDevice_GetName(dev, &entry, buffer, 256);
  buffer[255] = '\0';
  return 1;
}

// Answers 0 or -1, not an MpcResult. size must leave room for the terminator: an 8-character id
// needs at least 9.
int AudioDevice_GetUID(AudioDevice*, uint32_t deviceId, char* buffer, int size) {
  auto backend = platform::audio::GetAudioBackend();
  std::string uid;
  if (!backend || size <= 0 || !backend->UniqueId(deviceId, &uid)) return -1;
  // A unique id that does not fit is refused rather than cut: a cut id would name another device.
  if (uid.size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(buffer, uid.c_str(), uid.size() + 1);
  return 0;
}

// outId is written only on a match, so it keeps its old value on failure.
MpcResult AudioDevice_FindByUID(AudioDevice* dev, const char* uid, uint32_t* outId) {
  auto backend = platform::audio::GetAudioBackend();
  std::vector<uint32_t> ids;
  if (!backend || uid == nullptr || !backend->DeviceIds(&ids)) return MPC_E_FAIL;
  int found = 0;
  for (uint32_t id : ids) {
    char buffer[512] = {};
    // A device whose id cannot be read has no id: it must not match an empty one.
    if (AudioDevice_GetUID(dev, id, buffer, sizeof(buffer)) != 0) continue;
    // buffer is always terminated within its 512 bytes, so this compares whole ids, not prefixes.
    if (std::strncmp(buffer, uid, sizeof(buffer)) == 0) {
      *outId = id;  // the last match wins
      ++found;
    }
  }
  return found > 0 ? MPC_S_OK : MPC_E_FAIL;
}

// A device that fails a step is logged or skipped and the rest go on, so success can come with
// nothing added. Failure means a null list, no backend or unreadable device ids.
MpcResult AudioDevice_EnumDevices(AudioDevice* dev, _LIST* list, int direction) {
  if (list == nullptr) return static_cast<MpcResult>(-1);
  AecDebugLog("Init audio %s device list.\n", direction == 1 ? "input" : "output");
  auto backend = platform::audio::GetAudioBackend();
  std::vector<uint32_t> ids;
  if (!backend || !backend->DeviceIds(&ids)) return MPC_E_FAIL;
  const Direction dir = direction == 1 ? Direction::Input : Direction::Output;
  for (size_t i = 0; i < ids.size(); ++i) {
    AecDebugLog("device #%d\n", static_cast<int>(i));
    // Must come from malloc, since AudioDevice_FreeDeviceList releases the records with free.
    auto* entry = static_cast<AudioDeviceInfo*>(std::malloc(sizeof(AudioDeviceInfo)));
    // The null test comes first, so set-up never sees a null entry; free accepts null, so one
    // branch serves both failures.
    if (entry == nullptr || AudioDevice_InitInfo(dev, entry, ids[i], direction) != MPC_S_OK) {
      AecDebugLog("construct audio device fail\n");
      std::free(entry);
      continue;
    }
    if (AudioDevice_Verify(dev, entry) != MPC_S_OK) {
      AecDebugLog("verify device fail\n");
      AudioDevice_ReleaseInfo(dev, entry);
      std::free(entry);
      continue;
    }
    // Verification has refused id 0, so a default id left at 0 marks no entry as default.
    uint32_t defaultId = 0;
    if (!backend->DefaultDevice(dir, &defaultId)) {
      AecDebugLog(direction == 1 ? "failed to get default input device\n"
                                 : "failed to get default output device\n");
    }
    entry->isDefault = defaultId == entry->deviceId ? 1 : 0;
    char name[256] = {};
    // The result can be ignored: the name is only logged, and the zeroed buffer reads as empty if
    // the lookup fails.
    AudioDevice_GetName(dev, entry, name, sizeof(name));
    AecDebugLog("Get audio device name: %s\n", name);
    Transport transport;
    if (backend->TransportOf(entry->deviceId, &transport)) {
      if (transport == Transport::Bluetooth || transport == Transport::BluetoothLe) {
        entry->isBluetooth = 1;
        AecDebugLog("DeviceType is: bluetooth\n");
      } else if (transport == Transport::Usb) {
        entry->isUSB = 1;
        AecDebugLog("DeviceType is: USB\n");
      }
    }
    // From here the list's node carries the entry; without a node nothing else would free it.
    ListNode* node = List_NewNode(entry);
    if (node == nullptr) {
      std::free(entry);
      continue;
    }
    list->AddTail(list, node);
  }
  return MPC_S_OK;
}

// Destroys the list itself as well as its records, so the caller must not use the pointer
// afterwards.
MpcResult AudioDevice_FreeDeviceList(AudioDevice*, _LIST* list) {
  if (list == nullptr) return static_cast<MpcResult>(-1);
  while (ListNode* node = list->RemoveHead(list)) {
    // The record goes first, because the node holds the only pointer to it here.
    std::free(node->data);
    List_FreeNode(node);
  }
  List_Destroy(list);
  return MPC_S_OK;
}

int AHPropertyListenerProc(uint32_t property, void* client) {
  switch (property) {
    case kAudioPropertyDefaultInput:
      AecDebugLog("AHPropertyListenerProc: default input device changed\n");
      break;
    case kAudioPropertyDefaultOutput:
      AecDebugLog("default output device changed\n");
      break;
    case kAudioPropertyDevices:
      AecDebugLog("audio device changed\n");
      break;
    default:
      AecDebugLog("unknown message\n");
      return 0;
  }
  // The callback is copied under the lock but called after it is released, so it may add or remove
  // a listener without blocking on this mutex.
  AudioDeviceChangeCallback callback;
  {
    std::lock_guard<std::mutex> guard(g_listenerMutex);
    callback = g_callback;
  }
  if (callback != nullptr) callback(client);
  return 0;
}

MpcResult AudioDevice_AddListener(AudioDevice* dev, AudioDeviceChangeCallback callback, void* client) {
  // Drops any earlier registration, so a change is not reported twice. Its failure result only
  // means there was none.
  AudioDevice_RemoveListener(dev);
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) return MPC_E_FAIL;
  {
    std::lock_guard<std::mutex> guard(g_listenerMutex);
    // Set before the backend is told, so a notice arriving during registration already finds the
    // callback.
    g_callback = callback;
    g_client = client;
  }
  int token = backend->AddListener([client](platform::audio::Change change) {
    switch (change) {
      case platform::audio::Change::DeviceList:
        AHPropertyListenerProc(kAudioPropertyDevices, client);
        break;
      case platform::audio::Change::DefaultInput:
        AHPropertyListenerProc(kAudioPropertyDefaultInput, client);
        break;
      case platform::audio::Change::DefaultOutput:
        AHPropertyListenerProc(kAudioPropertyDefaultOutput, client);
        break;
    }
  });
  std::lock_guard<std::mutex> guard(g_listenerMutex);
  g_listenerToken = token;
  // Token 0 means the backend refused. No backend is kept then, so a later removal has nothing to
  // undo.
  g_listenerBackend = token != 0 ? backend : nullptr;
  return token != 0 ? MPC_S_OK : MPC_E_FAIL;
}

MpcResult AudioDevice_RemoveListener(AudioDevice*) {
  std::shared_ptr<platform::audio::AudioBackend> backend;
  int token;
  {
    std::lock_guard<std::mutex> guard(g_listenerMutex);
    g_callback = nullptr;
    g_client = nullptr;
    token = g_listenerToken;
    g_listenerToken = 0;
    // Moving the pointer out leaves the global empty, so a second removal returns failure without
    // reaching the backend.
    backend = std::move(g_listenerBackend);
  }
  if (!backend) return MPC_E_FAIL;
  // Called without the lock: a notice already under way needs that mutex to read the callback, and
  // would block if it were held here.
  backend->RemoveListener(token);
  return MPC_S_OK;
}
