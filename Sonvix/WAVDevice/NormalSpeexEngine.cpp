/*
 * Runs one audio capture stream and one playback stream over the WAudio library and passes their
 * sound to a single IAudioEngineCallback. Capture comes either from a device of the WAudio manager
 * or from an IAudioPlugin; m_sourceMode tells which, and many controls answer differently while it
 * is 1. Device lists, start and stop of capture and device changes run under m_lock, while the
 * data callbacks read atomics and take no lock. Initialize sets the callback and format and fills
 * the lists; UpdateAudioDevice later rebuilds them, finds the running devices again and restarts
 * them with the saved parameters.
 */
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/waudio/AudioParamIds.h"
#include "Sonvix/waudio/RealAudioManager.h"
#include "base/WClock.h"
#include "media_processor/audio_device/AudioLib.h"
#include "platform/audio/AlsaBackend.h"

// A macro and not a function, so that __LINE__ gives the line of the caller.
#define ENGINE_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/NormalSpeexEngine", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

// The value of E_NOTIMPL: the answer of capture controls that go through the WAudio manager and so
// have no effect on a plugin.
constexpr HRESULT kNotWithPlugin = HRESULT(0x80004001u);
constexpr uint32_t kUidBytes = 256;

// Replayed after a device change, in this order.
constexpr uint32_t kSavedIds[9] = {kAudioParamAec,         kAudioParamAns,        kAudioParamVad,
                                   kAudioParamAgc,         kAudioParamFarEndRef,  kAudioParamAutoCapVolume,
                                   kAudioParamLoopbackRef, kAudioParamCapMute,    kAudioParamPlayMute};

// A parameter's slot in m_saved is its position in kSavedIds, so table and array must keep the
// same length. An id outside the table gives -1, which must not be used as an index; SaveParam
// checks for it.
int SavedSlot(uint32_t id) {
  const auto* at = std::find(std::begin(kSavedIds), std::end(kSavedIds), id);
  return at == std::end(kSavedIds) ? -1 : static_cast<int>(at - std::begin(kSavedIds));
}

// The switches SetParam accepts. The first test is a numeric range, so it relies on the ids from
// kAudioParamAec to kAudioParamAgc being consecutive. The two mute ids are saved too but are not
// listed here; they are set through SetCapMute and SetPlayMute.
bool IsSwitchParam(uint32_t id) {
  return (id >= kAudioParamAec && id <= kAudioParamAgc) || id == kAudioParamAutoCapVolume ||
         id == kAudioParamLoopbackRef || id == kAudioParamFarEndRef;
}

// Decides whether an entry of a new scan is the device of an old one, since indexes shift when
// devices come and go. Plugins match by pointer. Devices match by unique id as soon as either side
// has one, so an entry with an id never equals one without; names count only when both ids are
// empty.
bool SameDevice(const AudioDevEntry& a, const AudioDevEntry& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == 1) return a.plugin == b.plugin;
  if (!a.uniqueId.empty() || !b.uniqueId.empty()) return a.uniqueId == b.uniqueId;
  return std::wcscmp(a.name, b.name) == 0;
}

// The target must hold kNameChars characters. A longer name is cut to kNameChars - 1 so that the
// terminator always fits.
void CopyName(wchar_t* to, const wchar_t* from) {
  const size_t length = std::min<size_t>(std::wcslen(from), AudioDevEntry::kNameChars - 1);
  std::wmemcpy(to, from, length);
  to[length] = L'\0';
}

// Builds the device entries of one direction from the manager and finds the entry that
// was running (-1 when gone). Reports whether the list changed.
bool RebuildList(WAudioHandle manager, bool capture, bool running, const AudioDevEntry* old,
                 std::vector<AudioDevEntry>* list, int32_t* index) {
  // A negative count is treated as an empty list: the loops do not run and the size calculations
  // clamp it to 0.
  const int count = capture ? WAudio_GetCapDevCount(manager) : WAudio_GetPlayDevCount(manager);
  std::vector<AudioDevEntry> fresh;
  fresh.reserve(static_cast<size_t>(std::max(count, 0)) + list->size());
  // There is no early exit on a match, so if two entries equal the old one, the later index wins.
  int32_t found = -1;
  for (int i = 0; i < count; ++i) {
    AudioDevEntry& entry = fresh.emplace_back();
    char uid[kUidBytes] = {};
    if (capture) {
      WAudio_GetCapDevName(manager, i, entry.name, AudioDevEntry::kNameChars);
      WAudio_GetCapDevUniqueId(manager, i, uid, kUidBytes);
    } else {
      WAudio_GetPlayDevName(manager, i, entry.name, AudioDevEntry::kNameChars);
      WAudio_GetPlayDevUniqueId(manager, i, uid, kUidBytes);
    }
    entry.name[AudioDevEntry::kNameChars - 1] = L'\0';
    uid[kUidBytes - 1] = '\0';
    entry.uniqueId = uid;
    if (running && old != nullptr && SameDevice(entry, *old)) found = i;
  }
  // The manager does not know the plugins, so they are carried over from the old list behind the
  // devices. With 2 devices found and one plugin, the plugin gets index 2; if a third device
  // appears it moves to 3, and found follows it when it is the running source.
  for (const AudioDevEntry& entry : *list) {
    if (entry.kind != 1 || entry.plugin == nullptr) continue;
    if (running && old != nullptr && SameDevice(entry, *old)) found = static_cast<int32_t>(fresh.size());
    fresh.push_back(entry);
  }
  // Must be worked out before the new list is moved in. The element comparison runs only when the
  // sizes agree, which keeps both indexes in range; a changed order of the same devices counts as
  // a change.
  bool changed = list->size() != static_cast<size_t>(std::max(count, 0));
  for (int i = 0; !changed && i < count; ++i) changed = !SameDevice((*list)[i], fresh[i]);
  *list = std::move(fresh);
  *index = found;
  return changed;
}

}  // namespace

// Builds a stand-alone engine with no outer object. The reference is taken before the owner
// pointer is returned, and the caller has to release it.
IUnknown* CNormalSpeexEngine::Create() {
  auto* engine = new CNormalSpeexEngine(nullptr, nullptr);
  engine->NonDelegatingAddRef();
  return engine->GetOwner();
}

CNormalSpeexEngine::CNormalSpeexEngine(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("NormalSpeexEngine", outer, factory) {
  ENGINE_LOG("Construction CNormalSpeexEngine Component.pUnkOuter %p, this %p, this2 %p, time %u",
             static_cast<void*>(outer), static_cast<void*>(this), static_cast<void*>(static_cast<IAudioEngine*>(this)),
             WBASELIB::WGetTickCount());
  // The backend is shared by the process, so one that was set earlier is kept. It is put in place
  // before the manager is created below.
  if (!platform::audio::GetAudioBackend()) platform::audio::SetAudioBackend(std::make_shared<platform::audio::AlsaBackend>());
  ResetSavedParams();
  // ResetSavedParams skips the mutes, so they need their starting value here.
  m_saved[SavedSlot(kAudioParamCapMute)].store(0);
  m_saved[SavedSlot(kAudioParamPlayMute)].store(0);
  // Only the device lists: the audio units open with Initialize.
  CreateManager("NormalSpeexEngine: Construction WAudio_Create Failed.\n");
  ENGINE_LOG("Construction NormalSpeexEngine");
}

CNormalSpeexEngine::~CNormalSpeexEngine() {
  ENGINE_LOG("Destruction NormalSpeexEngine");
  // Returns at once if the engine is not initialised. The manager made by the constructor, or by a
  // device scan after UnInitialize, is then still there and is destroyed by the next line.
  UnInitialize();
  WAudio_Destroy(m_manager.exchange(nullptr));
}

HRESULT CNormalSpeexEngine::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IAudioEngine) return FrameGetInterface(static_cast<IAudioEngine*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// Keeps an existing manager, so callers can use it freely before they need one. On failure
// m_manager stays null and only the log tells; methods that need the manager have to cope with
// that.
void CNormalSpeexEngine::CreateManager(const char* failureLog) {
  if (m_manager.load() != nullptr) return;
  WAudioHandle manager = WAudio_Create(0);
  if (manager == nullptr) ENGINE_LOG("%s", failureLog);
  m_manager.store(manager);
}

// Returns the switches to their defaults: the far-end reference on, the others off. The mutes are
// left alone, so a user's mute outlives UnInitialize and is there for the next replay.
void CNormalSpeexEngine::ResetSavedParams() {
  for (uint32_t id : kSavedIds) {
    if (id == kAudioParamCapMute || id == kAudioParamPlayMute) continue;
    m_saved[SavedSlot(id)].store(id == kAudioParamFarEndRef ? 1 : 0);
  }
}

void CNormalSpeexEngine::SaveParam(uint32_t id, int32_t value) {
  const int slot = SavedSlot(id);
  if (slot >= 0) m_saved[slot].store(value);
}

// Pushes the saved values into the manager in table order, mutes last. Results are ignored, so one
// refused parameter does not stop the rest.
void CNormalSpeexEngine::ReplaySavedParams() {
  WAudioHandle manager = m_manager.load();
  for (uint32_t id : kSavedIds) {
    const int32_t value = m_saved[SavedSlot(id)].load();
    WAudio_SetParam(manager, id, &value, 4);
  }
}

HRESULT CNormalSpeexEngine::Initialize(IAudioEngineCallback* callback, const WAVEFORMATEX* format) {
  ENGINE_LOG("NormalSpeexEngine::use normal audio module.\n");
  // m_lock has to be re-entrant: this method calls UnInitialize and UpdateAudioDevice while
  // holding it, and both take it again.
  WBASELIB::WAutoLock hold(&m_lock);
  // A second Initialize starts from scratch. This must come before the callback and format are
  // stored, because UnInitialize clears both.
  if (m_initialised.load()) UnInitialize();
  m_callback.store(callback);
  if (format != nullptr) m_appFormat = *format;
  CreateManager("NormalSpeexEngine: WAudio_Create Failed.\n");
  WAudio_Init(m_manager.load(), &m_appFormat);
  if (OpenRealAudioEngine(&waudio::RealAudioManager::OnCaptureData, &waudio::RealAudioManager::OnPlayoutData,
                          &waudio::RealAudioManager::OnDeviceChange) != 0)
    ENGINE_LOG("NormalSpeexEngine: Mac OpenRealAudioEngine Failed.\n");
  m_unitsOpen = true;
  m_initialised.store(true);
  // Fills the device lists. Its result is dropped because E_FAIL here only means that the scan
  // found nothing different.
  UpdateAudioDevice();
  return S_OK;
}

HRESULT CNormalSpeexEngine::UnInitialize() {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_initialised.load()) return S_OK;
  // Streams stop first, while m_sourceMode, m_activePlugin and the manager are still valid;
  // StopCapture needs them to know what to stop.
  if (m_capturing.load()) StopCapture();
  if (m_playing.load()) StopPlay();
  if (m_sourceMode.load() == 1) {
    m_activePlugin = nullptr;
    m_sourceMode.store(0);
  }
  WAudio_Destroy(m_manager.exchange(nullptr));
  if (m_unitsOpen) CloseRealAudioEngine();
  m_unitsOpen = false;
  m_callback.store(nullptr);
  ResetSavedParams();
  m_appFormat = WAVEFORMATEX{};
  m_initialised.store(false);
  // This drops the plugin entries as well, so plugins have to be added again after the next
  // Initialize.
  m_capEntries.clear();
  m_playEntries.clear();
  ENGINE_LOG("%s \n", "UnInitialize");
  return S_OK;
}

// Starts capture from an entry of m_capEntries, either a device or a plugin. The index that is
// already running is a success with no effect; another index stops the old source first.
// m_capIndex and m_capturing are set only at the end, so a failed start leaves the engine not
// capturing.
HRESULT CNormalSpeexEngine::StartCapture(int32_t index) {
  ENGINE_LOG("Start Audio Capture Device %d", index);
  WBASELIB::WAutoLock hold(&m_lock);
  WAudioHandle manager = m_manager.load();
  if (index == kDefaultIndex) index = WAudio_GetDefaultCapDev(manager);
  if (index < 0 || static_cast<size_t>(index) >= m_capEntries.size()) return E_FAIL;
  if (m_capturing.load()) {
    if (m_capIndex.load() == index) return S_OK;
    // Has to run before m_sourceMode changes below, since StopCapture uses the mode to choose
    // between plugin and manager.
    StopCapture();
  }
  const AudioDevEntry& entry = m_capEntries[static_cast<size_t>(index)];
  if (static_cast<int32_t>(entry.kind) != m_sourceMode.load()) {
    m_sourceMode.store(static_cast<int32_t>(entry.kind));
    if (entry.kind == 1)
      for (auto& field : m_pluginFormat) field.store(0);
  }
  if (m_sourceMode.load() == 0) {
    if (!WAudio_StartCapture(manager, index, this, &CNormalSpeexEngine::OnCaptureData)) {
      ENGINE_LOG("Start Audio Capture Device %d Failed", index);
      return E_FAIL;
    }
  } else {
    if (entry.kind != 1 || entry.plugin == nullptr) return E_NOINTERFACE;
    m_activePlugin = entry.plugin;
    AudioPluginFormat format{20, m_appFormat.wFormatTag, m_appFormat.nSamplesPerSec, m_appFormat.nChannels,
                             m_appFormat.wBitsPerSample};
    // OnPluginData compares incoming samples with these fields without taking the lock, so they
    // are stored before the plugin is given the callback.
    m_pluginFormat[0].store(format.size);
    m_pluginFormat[1].store(format.formatTag);
    m_pluginFormat[2].store(format.sampleRate);
    m_pluginFormat[3].store(format.channels);
    m_pluginFormat[4].store(format.bitsPerSample);
    const HRESULT hr = m_activePlugin->SetFormat(1, &format, sizeof(format));
    if (FAILED(hr)) {
      ENGINE_LOG("Start Audio Capture Device %d Failed,hr = 0x%08x", index, static_cast<unsigned>(hr));
      return hr;
    }
    // The callback is set before the stream is enabled, so that the first sample has a receiver.
    // StopCapture undoes the two steps in reverse order.
    m_activePlugin->SetDataCallback(1, &CNormalSpeexEngine::OnPluginData, this);
    m_activePlugin->EnableStream(1, 1);
  }
  m_capIndex.store(index);
  m_capturing.store(true);
  ENGINE_LOG("Start Audio Capture Device %d OK", index);
  return S_OK;
}

// Leaves m_sourceMode as it is. After a plugin capture stops, the mode stays 1 until a device is
// started, the active plugin is removed or the engine is uninitialised.
HRESULT CNormalSpeexEngine::StopCapture() {
  ENGINE_LOG("Stop Capture capDevIdx:%d", m_capIndex.load());
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_capturing.load()) return S_OK;
  m_capturing.store(false);
  if (m_sourceMode.load() == 1) {
    if (m_activePlugin != nullptr) {
      m_activePlugin->EnableStream(1, 0);
      m_activePlugin->SetDataCallback(1, nullptr, nullptr);
    }
  } else {
    WAudio_StopCapture(m_manager.load());
  }
  m_capIndex.store(-1);
  return S_OK;
}

HRESULT CNormalSpeexEngine::StartPlay(int32_t index) {
  ENGINE_LOG("Start Audio Play Device %d", index);
  WBASELIB::WAutoLock hold(&m_lock);
  WAudioHandle manager = m_manager.load();
  if (index == kDefaultIndex) index = WAudio_GetDefaultPlayDev(manager);
  if (index < 0 || static_cast<size_t>(index) >= m_playEntries.size()) return E_FAIL;
  if (m_playing.load() && m_playIndex.load() == index) return S_OK;
  if (manager == nullptr || !WAudio_StartPlay(manager, index, this, &CNormalSpeexEngine::OnPlayData)) {
    ENGINE_LOG("Start Audio Play Device %d Failed", index);
    return E_FAIL;
  }
  m_playIndex.store(index);
  m_playing.store(true);
  ENGINE_LOG("Start Audio Play Device %d OK", index);
  return S_OK;
}

HRESULT CNormalSpeexEngine::StopPlay() {
  ENGINE_LOG("Stop Play PlayDevIdx: %d", m_playIndex.load());
  // The exchange lets only one of two concurrent callers stop the stream, as this method does not
  // take m_lock.
  if (m_playing.exchange(false)) {
    WAudio_StopPlay(m_manager.load());
    m_playIndex.store(-1);
  }
  return S_OK;
}

HRESULT CNormalSpeexEngine::SetParam(uint32_t id, const void* value, uint32_t size) {
  if (value == nullptr) return E_POINTER;
  // While a plugin is the source the call succeeds without effect. The value is not saved either,
  // so a later replay does not include it.
  if (m_sourceMode.load() == 1) return S_OK;
  if (id == kAudioParamHowlDetect) {
    int32_t v = 0;
    std::memcpy(&v, value, std::min<uint32_t>(size, 4));
    // Howl detection is held only in the engine and never sent to the manager. Just the low byte
    // is kept: 300 (0x12C) is stored as 44 (0x2C), and GetParam returns 44.
    m_howlDetect.store(static_cast<int8_t>(v & 0xFF));
    return S_OK;
  }
  if (!IsSwitchParam(id)) return E_FAIL;
  WAudioHandle manager = m_manager.load();
  if (manager == nullptr) return E_FAIL;
  const bool ok = WAudio_SetParam(manager, id, value, size);
  int32_t v = 0;
  std::memcpy(&v, value, 4);
  // Kept whether or not the manager took it: a device change replays what was asked.
  SaveParam(id, v);
  return ok ? S_OK : E_FAIL;
}

HRESULT CNormalSpeexEngine::GetParam(uint32_t id, void* out, uint32_t size) {
  if (out == nullptr) return E_POINTER;
  if (m_sourceMode.load() == 1) return S_OK;
  if (id < kAudioParamAec || id > kAudioParamHowlDetect) return E_FAIL;
  if (id == kAudioParamHowlDetect) {
    const int32_t v = m_howlDetect.load();
    std::memcpy(out, &v, std::min<uint32_t>(size, 4));
    return S_OK;
  }
  if (!IsSwitchParam(id) && id != kAudioParamStatistic) return E_FAIL;
  return WAudio_GetParam(m_manager.load(), id, out, size) ? S_OK : E_FAIL;
}

HRESULT CNormalSpeexEngine::SetCapVolume(uint32_t volume) {
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  const int32_t v = static_cast<int32_t>(volume);
  return WAudio_SetParam(m_manager.load(), kAudioParamCapVolume, &v, 4) ? S_OK : E_FAIL;
}

// Shared by the volume getters, each output being optional. With noManagerFails false, a missing
// manager reads as volume 0 in the range 0 to 100 with S_OK. If the manager refuses the read, the
// outputs are not written.
HRESULT CNormalSpeexEngine::ReadVolume(uint32_t id, bool noManagerFails, uint32_t* volume, uint32_t* maximum,
                                       uint32_t* minimum) {
  WAudioHandle manager = m_manager.load();
  int32_t v = 0;
  if (manager != nullptr) {
    if (!WAudio_GetParam(manager, id, &v, 4)) return E_FAIL;
  } else if (noManagerFails) {
    return E_FAIL;
  }
  if (volume != nullptr) *volume = static_cast<uint32_t>(v);
  if (maximum != nullptr) *maximum = 100;
  if (minimum != nullptr) *minimum = 0;
  return S_OK;
}

HRESULT CNormalSpeexEngine::GetCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  return ReadVolume(kAudioParamCapVolume, false, volume, maximum, minimum);
}

HRESULT CNormalSpeexEngine::GetSysCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  // Ends in kNotWithPlugin, since GetCapVolume refuses plugin mode.
  if (m_sourceMode.load() == 1) return GetCapVolume(volume, maximum, minimum);
  ReadVolume(kAudioParamSysCapVolume, false, volume, maximum, minimum);
  return S_OK;
}

HRESULT CNormalSpeexEngine::SetPlayVolume(uint32_t volume) {
  WAudioHandle manager = m_manager.load();
  if (manager == nullptr) return S_OK;
  const int32_t v = static_cast<int32_t>(volume);
  return WAudio_SetParam(manager, kAudioParamPlayVolume, &v, 4) ? S_OK : E_FAIL;
}

HRESULT CNormalSpeexEngine::GetPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  return ReadVolume(kAudioParamPlayVolume, false, volume, maximum, minimum);
}

HRESULT CNormalSpeexEngine::GetSysPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  if (m_sourceMode.load() == 1) return GetPlayVolume(volume, maximum, minimum);
  ReadVolume(kAudioParamSysPlayVolume, false, volume, maximum, minimum);
  return S_OK;
}

HRESULT CNormalSpeexEngine::ReadMute(uint32_t id, uint8_t* mute) {
  if (mute == nullptr) return E_POINTER;
  WAudioHandle manager = m_manager.load();
  int32_t v = 0;
  if (manager == nullptr || !WAudio_GetParam(manager, id, &v, 4)) return E_FAIL;
  *mute = static_cast<uint8_t>(v & 0xFF);
  return S_OK;
}

HRESULT CNormalSpeexEngine::SetCapMute(uint8_t mute) {
  ENGINE_LOG("SetCapMute %d", mute);
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  // Saved before the manager is asked, so the wish survives a failed call and is applied by the
  // next ReplaySavedParams.
  SaveParam(kAudioParamCapMute, mute);
  const int32_t v = mute;
  return WAudio_SetParam(m_manager.load(), kAudioParamCapMute, &v, 4) ? S_OK : E_FAIL;
}

HRESULT CNormalSpeexEngine::GetCapMute(uint8_t* mute) {
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  return ReadMute(kAudioParamCapMute, mute);
}

HRESULT CNormalSpeexEngine::GetSysCapMute(uint8_t* mute) {
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  return ReadMute(kAudioParamSysCapMute, mute);
}

// Works in plugin mode too, unlike SetCapMute, because playback goes through the manager whatever
// the capture source is.
HRESULT CNormalSpeexEngine::SetPlayMute(uint8_t mute) {
  ENGINE_LOG("SetPlayMute %d", mute);
  SaveParam(kAudioParamPlayMute, mute);
  const int32_t v = mute;
  return WAudio_SetParam(m_manager.load(), kAudioParamPlayMute, &v, 4) ? S_OK : E_FAIL;
}

HRESULT CNormalSpeexEngine::GetPlayMute(uint8_t* mute) { return ReadMute(kAudioParamPlayMute, mute); }

HRESULT CNormalSpeexEngine::GetSysPlayMute(uint8_t* mute) {
  return ReadMute(m_sourceMode.load() == 1 ? kAudioParamPlayMute : kAudioParamSysPlayMute, mute);
}

HRESULT CNormalSpeexEngine::SetCapInputType(int32_t type) {
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  return WAudio_SetParam(m_manager.load(), kAudioParamInputType, &type, 4) ? S_OK : E_FAIL;
}

HRESULT CNormalSpeexEngine::GetCapInputType(int32_t* type) {
  if (m_sourceMode.load() == 1) return kNotWithPlugin;
  if (type == nullptr) return E_POINTER;
  return WAudio_GetParam(m_manager.load(), kAudioParamInputType, type, 4) ? S_OK : E_FAIL;
}

// Agrees with what SetParam handles. The answer changes with the capture source: in plugin mode no
// parameter is supported.
bool CNormalSpeexEngine::IsParamSupported(uint32_t id) {
  if (m_sourceMode.load() == 1) return false;
  return IsSwitchParam(id) || id == kAudioParamHowlDetect;
}

// Only starts the measurement; the result comes later through HandleDelayDetectCallback. E_FAIL
// means there is no manager, E_INVALIDARG that the library refused the request.
HRESULT CNormalSpeexEngine::StartDelayDetect(const char* file, uint32_t length) {
  ENGINE_LOG("StartDelayDetect");
  WAudioHandle manager = m_manager.load();
  if (manager == nullptr) return E_FAIL;
  return WAudio_StartDelayDetect(manager, file, length, this, &CNormalSpeexEngine::HandleDelayDetectCallback)
             ? S_OK
             : E_INVALIDARG;
}

HRESULT CNormalSpeexEngine::StopDelayDetect() {
  ENGINE_LOG("StopDelayDetect");
  WAudioHandle manager = m_manager.load();
  if (manager == nullptr) return E_FAIL;
  WAudio_StopDelayDetect(manager);
  return S_OK;
}

HRESULT CNormalSpeexEngine::SetEchoDelayTime(int32_t delayMs) {
  ENGINE_LOG("SetEchoDelayTime %d", delayMs);
  WAudioHandle manager = m_manager.load();
  if (manager == nullptr) return E_FAIL;
  WAudio_SetEchoDelayTime(manager, delayMs);
  return S_OK;
}

HRESULT CNormalSpeexEngine::GetEngineInfo(WAVEFORMATEX* format) {
  if (format == nullptr) return E_FAIL;
  return WAudio_GetCapFormat(m_manager.load(), format) ? S_OK : E_FAIL;
}

uint32_t CNormalSpeexEngine::GetCapDevCount() {
  WBASELIB::WAutoLock hold(&m_lock);
  // An empty list triggers a scan, so devices can be counted before Initialize. The scan also
  // creates the manager if it is gone.
  if (m_capEntries.empty()) UpdateAudioDevice();
  ENGINE_LOG("GetCapDevCount %d", static_cast<int>(m_capEntries.size()));
  return static_cast<uint32_t>(m_capEntries.size());
}

HRESULT CNormalSpeexEngine::GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) {
  ENGINE_LOG("GetAudioCapDevInfo nDevIndex[%d]", static_cast<int>(index));
  WBASELIB::WAutoLock hold(&m_lock);
  // The wider signed type holds both a large unsigned index and a negative default device. An
  // index of 0xFFFFFFFF that is not the default marker stays 4294967295 and fails the range check
  // instead of turning into -1.
  int64_t at = index;
  if (index == kDefaultIndex) at = WAudio_GetDefaultCapDev(m_manager.load());
  if (name == nullptr || length == 0 || at < 0 || static_cast<size_t>(at) >= m_capEntries.size()) return E_INVALIDARG;
  const wchar_t* entryName = m_capEntries[static_cast<size_t>(at)].name;
  const size_t nameLength = std::wcslen(entryName);
  // length counts characters including the terminator: a name of 5 characters needs a length of at
  // least 6. Nothing is written when it does not fit.
  if (nameLength >= length) return E_OUTOFMEMORY;
  std::wmemcpy(name, entryName, nameLength + 1);
  return S_OK;
}

uint32_t CNormalSpeexEngine::GetPlayDevCount() {
  WBASELIB::WAutoLock hold(&m_lock);
  if (m_playEntries.empty()) UpdateAudioDevice();
  return static_cast<uint32_t>(m_playEntries.size());
}

HRESULT CNormalSpeexEngine::GetPlayDevInfo(uint32_t index, wchar_t* name) {
  ENGINE_LOG("GetPlayDevInfo nDevIndex[%d]", static_cast<int>(index));
  if (name == nullptr) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_lock);
  int64_t at = index;
  if (index == kDefaultIndex) at = WAudio_GetDefaultPlayDev(m_manager.load());
  if (at < 0 || static_cast<size_t>(at) >= m_playEntries.size()) {
    ENGINE_LOG("Invalid audio play device index = %d.\n", static_cast<int>(index));
    return E_FAIL;
  }
  // Copies the whole name field whatever the name's length, so the caller's buffer must hold
  // kNameChars characters.
  std::wmemcpy(name, m_playEntries[static_cast<size_t>(at)].name, AudioDevEntry::kNameChars);
  return S_OK;
}

HRESULT CNormalSpeexEngine::AddAudioPlugin(void* plugin, const wchar_t* name) {
  if (plugin == nullptr || name == nullptr) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_lock);
  // The void pointer must have been made from an IAudioPlugin pointer; one made from another base
  // of the same object would give a wrong address here.
  auto* audioPlugin = static_cast<IAudioPlugin*>(plugin);
  for (const AudioDevEntry& entry : m_capEntries)
    if (entry.kind == 1 && entry.plugin == audioPlugin) return S_OK;
  AudioDevEntry& entry = m_capEntries.emplace_back();
  entry.kind = 1;
  entry.plugin = audioPlugin;
  CopyName(entry.name, name);
  return S_OK;
}

HRESULT CNormalSpeexEngine::RemoveAudioPlugin(void* plugin) {
  WBASELIB::WAutoLock hold(&m_lock);
  auto* audioPlugin = static_cast<IAudioPlugin*>(plugin);
  auto at = std::find_if(m_capEntries.begin(), m_capEntries.end(),
                         [&](const AudioDevEntry& entry) { return entry.kind == 1 && entry.plugin == audioPlugin; });
  if (at == m_capEntries.end()) return S_OK;
  if (audioPlugin == m_activePlugin) {
    // The stream has to stop while m_activePlugin is still set, because StopCapture disables the
    // stream through it.
    StopCapture();
    m_activePlugin = nullptr;
    m_sourceMode.store(0);
  }
  // StopCapture leaves the list as it was.
  at = std::find_if(m_capEntries.begin(), m_capEntries.end(),
                    [&](const AudioDevEntry& entry) { return entry.kind == 1 && entry.plugin == audioPlugin; });
  // With devices at 0 and 1 and plugins at 2 and 3, removing the plugin at 2 while 3 is captured
  // gives position 2, and m_capIndex drops from 3 to 2. If the removed plugin was the active one,
  // capture is already stopped and no index is adjusted.
  const int32_t position = static_cast<int32_t>(at - m_capEntries.begin());
  m_capEntries.erase(at);
  // A plugin captured after the removed one keeps its entry.
  if (m_capturing.load() && m_capIndex.load() > position) m_capIndex.fetch_sub(1);
  return S_OK;
}

// Takes the running indexes in and gives the new ones back, -1 for a device that is gone or a
// direction that is not running. It changes the lists but no stream; UpdateAudioDevice does the
// restarts.
bool CNormalSpeexEngine::RefreshDeviceLists(int32_t* capIndex, int32_t* playIndex) {
  const bool capturing = m_capturing.load() && *capIndex >= 0 && *capIndex != kDefaultIndex &&
                         static_cast<size_t>(*capIndex) < m_capEntries.size();
  const bool playing = m_playing.load() && *playIndex >= 0 && *playIndex != kDefaultIndex &&
                       static_cast<size_t>(*playIndex) < m_playEntries.size();
  // Copies, not references: RebuildList replaces the lists these entries live in.
  const AudioDevEntry oldCapture = capturing ? m_capEntries[static_cast<size_t>(*capIndex)] : AudioDevEntry{};
  const AudioDevEntry oldPlay = playing ? m_playEntries[static_cast<size_t>(*playIndex)] : AudioDevEntry{};
  CreateManager("NormalSpeexEngine: WAudio_Create Failed.\n");
  WAudioHandle manager = m_manager.load();
  const bool capChanged = RebuildList(manager, true, capturing, &oldCapture, &m_capEntries, capIndex);
  const bool playChanged = RebuildList(manager, false, playing, &oldPlay, &m_playEntries, playIndex);
  return capChanged || playChanged;
}

// Returns S_OK only when a list changed, and E_FAIL when there was nothing to do. On a change in
// either list both running streams are stopped and started again, even if their own device stayed
// in place. The callback is called with m_lock held, so a handler that waits for another thread
// using this engine would block.
HRESULT CNormalSpeexEngine::UpdateAudioDevice() {
  WBASELIB::WAutoLock hold(&m_lock);
  const bool wasCapturing = m_capturing.load();
  const bool wasPlaying = m_playing.load();
  const int32_t oldCapIndex = m_capIndex.load();
  const int32_t oldPlayIndex = m_playIndex.load();
  const uint32_t start = WBASELIB::WGetTickCount();
  int32_t capIndex = oldCapIndex;
  int32_t playIndex = oldPlayIndex;
  if (!RefreshDeviceLists(&capIndex, &playIndex)) {
    ENGINE_LOG("UpdateAudioDevice none device change");
    return E_FAIL;
  }
  if (wasPlaying) StopPlay();
  IAudioEngineCallback* callback = m_callback.load();
  if (wasCapturing) {
    StopCapture();
    if (callback != nullptr) {
      if (capIndex < 0) {
        callback->HandleDeviceChangeCallback(kCaptureDeviceGone, -1);
      } else {
        // Parameters go in before capture restarts. For example, if device 1 is captured and
        // device 0 is unplugged, capIndex becomes 0, the callback hears kCaptureDeviceMoved with
        // 0, and then StartCapture(0) runs.
        ReplaySavedParams();
        if (capIndex != oldCapIndex) callback->HandleDeviceChangeCallback(kCaptureDeviceMoved, capIndex);
        StartCapture(capIndex);
      }
    }
  }
  if (wasPlaying && callback != nullptr) {
    if (playIndex < 0) {
      callback->HandleDeviceChangeCallback(kPlayDeviceGone, -1);
    } else {
      if (playIndex != oldPlayIndex) callback->HandleDeviceChangeCallback(kPlayDeviceMoved, playIndex);
      StartPlay(playIndex);
    }
  }
  ENGINE_LOG("INF: UpdateAudioDevice audio device successful timeuse[%d]",
             static_cast<int>(WBASELIB::WGetTickCount() - start));
  return S_OK;
}

int32_t CNormalSpeexEngine::GetCapEnergy() { return WAudio_GetCapEnergy(m_manager.load()); }

int32_t CNormalSpeexEngine::GetPlayEnergy() { return WAudio_GetPlayEnergy(m_manager.load()); }

HRESULT CNormalSpeexEngine::StartStatistic(uint32_t timeMs) { return WAudio_StartStatistic(m_manager.load(), timeMs); }

HRESULT CNormalSpeexEngine::StopStatistic() { return WAudio_StopStatistic(m_manager.load()); }

HRESULT CNormalSpeexEngine::GetStatistic(uint32_t timeMs, uint32_t* average, uint32_t* value) {
  return WAudio_GetStatistic(m_manager.load(), timeMs, average, value);
}

// Takes no lock, because StopCapture holds m_lock while it stops the stream that calls this. A
// non-zero raw marks sound before processing; zero marks the processed signal.
void CNormalSpeexEngine::OnCaptureData(void* engine, int raw, const uint8_t* data, uint32_t bytes) {
  IAudioEngineCallback* callback = static_cast<CNormalSpeexEngine*>(engine)->m_callback.load();
  if (callback == nullptr) return;
  if (raw != 0) {
    callback->HandleCaptureDataCallback(data, bytes);
  } else {
    callback->HandleCaptureProcessedCallback(data, bytes);
  }
}

void CNormalSpeexEngine::OnPlayData(void* engine, void*, uint8_t* buffer, uint32_t bytes) {
  IAudioEngineCallback* callback = static_cast<CNormalSpeexEngine*>(engine)->m_callback.load();
  if (callback != nullptr) {
    callback->HandlePlayDataCallback(buffer, bytes);
  } else {
    // The buffer has to be filled in any case; zeros play as silence for signed PCM.
    std::memset(buffer, 0, bytes);
  }
}

void CNormalSpeexEngine::OnPluginData(const AudioPluginSample* sample, void* engine) {
  auto* self = static_cast<CNormalSpeexEngine*>(engine);
  if (sample == nullptr || self == nullptr) return;
  // A sample that names its format must match all five values asked for in StartCapture, or it is
  // dropped: with 16000 Hz requested, a 48000 Hz sample goes no further. A sample without a format
  // is taken as being in the requested one.
  if (sample->format != nullptr) {
    if (sample->formatLength != sizeof(AudioPluginFormat)) return;
    const uint32_t fields[5] = {sample->format->size, sample->format->formatTag, sample->format->sampleRate,
                                sample->format->channels, sample->format->bitsPerSample};
    for (int i = 0; i < 5; ++i)
      if (fields[i] != self->m_pluginFormat[i].load()) return;
  }
  // Plugin sound is delivered as already processed; the raw capture callback is not used for it.
  IAudioEngineCallback* callback = self->m_callback.load();
  if (callback != nullptr && sample->data != nullptr) callback->HandleCaptureProcessedCallback(sample->data, sample->length);
}

int CNormalSpeexEngine::HandleDelayDetectCallback(void* engine, int kind, int delay) {
  ENGINE_LOG("HandleDelayDetectCallback nDelay:%d", delay);
  IAudioEngineCallback* callback = static_cast<CNormalSpeexEngine*>(engine)->m_callback.load();
  if (callback != nullptr) callback->HandleDelayDetectCallback(kind, delay);
  return 0;
}

}  // namespace av_device
