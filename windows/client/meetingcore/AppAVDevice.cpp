// The lifecycle, the observer passes and the audio operations of the application's
// AV devices; the video operations and the overlay are in AppAVDeviceVideo.cpp.
#include "windows/client/meetingcore/AppAVDevice.h"

#include <algorithm>
#include <cstring>

#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace meetingcore {

namespace {

// The follow setting is an integer of two bits, while the two default settings hold a device name
// as text. OnDeviceChange compares those names with the devices that were just added.
constexpr const wchar_t* kFollowSystemKey = L"User.Last.Audio.Follow.System";
constexpr const wchar_t* kDefaultCaptureKey = L"User.Default.Audio.Capture";
constexpr const wchar_t* kDefaultPlayKey = L"User.Default.Audio.Play";

std::string Narrow(const std::wstring& text) {
  std::string out;
  WStringToUtf8(text, &out);
  return out;
}

void LogEntry(const char* name) { KQ_LOG("%s()\n", name); }

// The added name equal to the stored one, when one is.
bool StoredNameAdded(ISettingsStore* store, const wchar_t* key, const std::list<std::wstring>& added,
                     std::wstring* found) {
  // With no added device there is nothing to match, so the store isn't read.
  if (!store || added.empty()) return false;
  wchar_t text[kSettingTextChars] = {};
  // The length goes in as the capacity of the buffer in characters.
  int32_t length = kSettingTextChars;
  if (!store->GetString(key, text, &length)) return false;
  // Building the string below reads up to a terminator, so one is forced into the last place in
  // case the setting filled the buffer.
  text[kSettingTextChars - 1] = L'\0';
  const std::wstring stored(text);
  const auto at = std::find(added.begin(), added.end(), stored);
  if (at == added.end()) return false;
  *found = *at;
  return true;
}

}  // namespace

// Only the configuration is handed on here. PreInit creates the components, and Init registers
// with the pump and sets m_audio and m_video.
AppAVDevice::AppAVDevice(IAppComponent* components, IAppConfig* config)
    : m_components(components), m_config(config) {
  m_audioDevice.SetConfig(config);
  m_appVideo.SetConfig(config);
}

// Release lets the audio component go but not the LocalAudioDevice around it, so that one is
// released separately afterwards.
AppAVDevice::~AppAVDevice() {
  Release();
  m_audioDevice.Release();
}

HRESULT AppAVDevice::PreInit() {
  LogEntry("meetingcore::AppAVDevice::PreInit");
  // The first result is kept, a failure included, and later calls return it without creating
  // anything again. Release clears the flag, after which PreInit does the work anew.
  if (m_preInit) return m_preInitResult;
  m_preInit = true;
  IComponentFactory* factory = m_components ? m_components->GetComponentFactory() : nullptr;
  const HRESULT audio = m_audioDevice.CreateAudioComponent(factory);
  bool video = false;
  {
    std::lock_guard<std::recursive_mutex> hold(m_videoLock);
    video = m_appVideo.PreInit(factory);
  }
  // Both halves are tried even if audio fails, but one failure is enough to make the whole result
  // E_FAIL.
  m_preInitResult = audio == S_OK && video ? S_OK : E_FAIL;
  return m_preInitResult;
}

// Registering with the pump is the only step that can make this fail, and it comes before any
// state is changed. If audio or video doesn't start, the result is still S_OK and m_audio or
// m_video stays null, so users of those pointers have to test them.
HRESULT AppAVDevice::Init(commonutil::AppMsgPump* pump) {
  LogEntry("meetingcore::AppAVDevice::Init");
  if (!pump) return E_FAIL;
  // A repeated call ends here, so the handler isn't added to the pump a second time.
  if (m_initialised) return S_OK;
  if (!pump->AddHandler(this)) return E_FAIL;
  {
    std::lock_guard<std::mutex> hold(m_pumpLock);
    m_pump = pump;
  }
  pump->MapHandler(kMsgOsdTick, this);
  IComponentFactory* factory = m_components ? m_components->GetComponentFactory() : nullptr;
  {
    std::lock_guard<std::mutex> hold(m_audioLock);
    // m_audio owns nothing: it points at the member m_audioDevice and doubles as the mark that
    // audio is ready. The audio operations below do nothing, or answer 0 or false, while it is
    // null.
    if (m_audioDevice.Init(factory) == S_OK) m_audio = &m_audioDevice;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(m_videoLock);
    if (m_appVideo.Init(factory)) m_video = &m_appVideo.Devices();
    if (m_video) m_video->SetBackgroundFolder(VirtualBackgroundFolder(m_config));
  }
  KQ_LOG("AppAVDevice::Init: AV Init Completed.\n");
  InitDefaultData();
  KQ_LOG("AppAVDevice::Init: InitDefaultData.\n");
  m_initialised = true;
  return S_OK;
}

// Joins the data folder and "vbg/" with exactly one slash between them if the folder ends in at
// most one: "/data" and "/data/" both give "/data/vbg/". Without a configuration or data folder
// the result is empty, not a relative path.
std::wstring AppAVDevice::VirtualBackgroundFolder(IAppConfig* config) {
  const wchar_t* data = config ? config->GetDataFolder() : nullptr;
  if (!data || !*data) return L"";
  std::wstring folder = data;
  if (folder.back() != L'/') folder += L'/';
  return folder + L"vbg/";
}

// Ends the tick thread first, then leaves the pump, then lets audio and video go. It can run again
// on an object already released, as happens when the destructor follows an explicit call.
bool AppAVDevice::Release() {
  LogEntry("meetingcore::AppAVDevice::Release");
  m_preInit = false;
  m_initialised = false;
  if (m_osdStarted && m_osdThread) {
    // The stop flag is raised before StopThread so that the thread can see it while it is being
    // stopped. It is lowered again below, otherwise a thread started after the next Init would
    // find it already set.
    m_osdStop.exchange(true);
    m_osdThread->StopThread();
  }
  m_osdThread.reset();
  m_osdStarted = false;
  m_osdStop.store(false);
  commonutil::AppMsgPump* pump = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_pumpLock);
    // The pointer is taken and cleared under the lock but used after it, so the pump's own methods
    // don't run with m_pumpLock held.
    pump = m_pump;
    m_pump = nullptr;
  }
  if (pump) {
    pump->UnmapHandler(kMsgOsdTick);
    pump->RemoveHandler(this);
  }
  {
    std::lock_guard<std::mutex> hold(m_audioLock);
    // Cleared before the component is released and under the same lock, so CopyAudioDeviceTo,
    // which takes m_audioLock, sees either a usable device or none.
    m_audio = nullptr;
    m_audioDevice.ReleaseAudioComponent();
  }
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  m_video = nullptr;
  m_appVideo.Release();
  return true;
}

// --- Configuration and meetings ---

AudioParam AppAVDevice::StoredAudioParam() {
  // The configuration hands out a record that has to be given back, so it is copied and freed at
  // once and callers work on their own copy. Without a configuration or a stored record they get a
  // default AudioParam.
  AudioParam copy;
  AudioParam* stored = nullptr;
  if (m_config && m_config->GetAudioParam(&stored) && stored) {
    copy = *stored;
    m_config->FreeAudioParam(stored, false);
  }
  return copy;
}

void AppAVDevice::StoreAudioParam(const AudioParam& param) {
  if (m_config) m_config->SetAudioParam(param);
}

// Follows the same copy-and-free pattern as StoredAudioParam; changing the returned record has no
// effect until it is passed to SetDefaultDevices.
AVDeviceNameRecord AppAVDevice::StoredDefaultDevices() {
  AVDeviceNameRecord copy;
  AVDeviceNameRecord* stored = nullptr;
  if (m_config && m_config->GetDefaultDevices(&stored) && stored) {
    copy = *stored;
    m_config->FreeDefaultDevices(stored, false);
  }
  return copy;
}

// Visits the share component of each running meeting. A meeting that has no data container or no
// share component yet is skipped, so the callback never gets null.
void AppAVDevice::ForEachShare(const std::function<void(AVShareComponent*)>& call) {
  KQApplication::GetInstance()->ForEachMeeting([&](MeetingApplication* meeting) {
    MeetingDataContainer* data = meeting ? meeting->GetDataContainer() : nullptr;
    AVShareComponent* share = data ? data->GetAVShareComponent() : nullptr;
    if (share) call(share);
  });
}

// --- Device changes ---

bool AppAVDevice::OnDeviceChange(bool checkVideo) {
  LogEntry("meetingcore::AppAVDevice::OnDeviceChange");
  // The component hears of the change before the added and removed lists are read from the device.
  if (IAudioDevice* device = m_audioDevice.Component()) device->NotifyAudioDeviceChange();
  std::list<std::wstring> capAdded, capRemoved, playAdded, playRemoved;
  {
    // The lists are local copies, so the lock ends with this block. m_audioLock is not recursive:
    // an observer that called CopyAudioDeviceTo while it was held here would block on itself.
    std::lock_guard<std::mutex> hold(m_audioLock);
    m_audioDevice.GetDeviceLists(&capAdded, &capRemoved, &playAdded, &playRemoved);
  }
  const bool capChanged = !capAdded.empty() || !capRemoved.empty();
  const bool playChanged = !playAdded.empty() || !playRemoved.empty();

  ISettingsStore* store = m_components ? m_components->GetLocalSettings() : nullptr;
  bool capFollows = false, playFollows = false;
  int32_t follow = 0;
  // Bit 1 is for capture and bit 2 for playback: a stored 2 means that playback follows the system
  // and capture doesn't. A missing setting leaves both false.
  if (store && store->GetInt(kFollowSystemKey, &follow)) {
    capFollows = (follow & 1) != 0;
    playFollows = (follow & 2) != 0;
  }
  std::wstring name;
  // When the device stored as the default comes back and capture doesn't follow the system, it is
  // selected again. The index is looked up by name now, since a device may return at another
  // position than before.
  if (!capFollows && StoredNameAdded(store, kDefaultCaptureKey, capAdded, &name))
    SelectCapDevice(m_audioDevice.GetCapDeviceIndex(name), true);
  if (!playFollows && StoredNameAdded(store, kDefaultPlayKey, playAdded, &name))
    SelectPlayDevice(m_audioDevice.GetPlayDeviceIndex(name), true);

  // Observers are told after the selection above, so one that asks for the current device already
  // gets the new one.
  if (capChanged || playChanged)
    m_audioObservers.Notify([&](IAudioDeviceChangeNotify* observer) {
      observer->OnAudioDeviceChange(capAdded, capRemoved, playAdded, playRemoved);
    });
  // VideoChange gets a statement of its own so that it also runs when audio has changed; placed in
  // the return expression, it would be skipped by the short circuit.
  const bool videoChanged = checkVideo && VideoChange();
  return capChanged || playChanged || videoChanged;
}

void AppAVDevice::OnSystemDefaultDeviceChange() {
  LogEntry("meetingcore::AppAVDevice::OnSystemDefaultDeviceChange");
  m_defaultObservers.Notify(
      [](ISystemDefaultDeviceChangeNotify* observer) { observer->OnSystemDefaultDeviceChange(); });
}

// --- Audio operations ---

int AppAVDevice::GetCapDeviceCount() {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  return device ? device->GetCapDevicesCount() : 0;
}

int AppAVDevice::GetPlayDeviceCount() {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  return device ? device->GetPlayDevicesCount() : 0;
}

// The buffer is filled with zeros first, so an unknown index gives an empty text. Long names are
// cut: with a size of 4, "Speaker" becomes "Spe" and a terminator. The size test above the copy
// also keeps size - 1 from going below zero. Without audio the buffer is left untouched.
void AppAVDevice::GetDeviceInfo(int index, wchar_t* buffer, int size, bool play) {
  if (!m_audio || !buffer || size <= 0) return;
  std::wstring name;
  if (!(play ? m_audio->GetPlayDeviceName(index, &name) : m_audio->GetCapDeviceName(index, &name))) name.clear();
  std::fill(buffer, buffer + size, L'\0');
  // The terminator stays inside the buffer.
  std::copy_n(name.begin(), std::min(name.size(), size_t(size - 1)), buffer);
}

void AppAVDevice::GetCapDeviceInfo(int index, wchar_t* buffer, int size) {
  LogEntry("meetingcore::AppAVDevice::GetCapDeviceInfo");
  GetDeviceInfo(index, buffer, size, false);
}

void AppAVDevice::GetPlayDeviceInfo(int index, wchar_t* buffer, int size) {
  LogEntry("meetingcore::AppAVDevice::GetPlayDeviceInfo");
  GetDeviceInfo(index, buffer, size, true);
}

// False stands for "muted" and also for "no device" or "state not readable". ApplyAudioParam
// relies on this to keep the stored volume in all three cases.
bool AppAVDevice::GetEnableCapDevice() {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  bool mute = false;
  if (!device || device->GetCapMute(&mute) != S_OK) return false;
  return !mute;
}

bool AppAVDevice::GetEnablePlayDevice() {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  bool mute = false;
  if (!device || device->GetPlayMute(&mute) != S_OK) return false;
  return !mute;
}

void AppAVDevice::SetEnableCapDevice(bool enable) {
  LogEntry("meetingcore::AppAVDevice::SetEnableCapDevice");
  if (m_audio) m_audio->SetCapMute(!enable);
}

void AppAVDevice::SetEnablePlayDevice(bool enable) {
  LogEntry("meetingcore::AppAVDevice::SetEnablePlayDevice");
  if (!m_audio) return;
  m_audio->SetPlayMute(!enable);
  // Disabling also takes the device volume to 0 but leaves the stored volume alone, which is what
  // enabling reads back: with 70 stored, the device goes to 0 and then to 70 again.
  m_audio->SetPlayVolume(enable ? StoredAudioParam().nPlayVolume : 0);
}

void AppAVDevice::SetPlaySoftMute(int value) {
  LogEntry("meetingcore::AppAVDevice::SetPlaySoftMute");
  if (m_audio) m_audio->SetPlaySoftMute(value);
}

// Reads the volume and also brings the configuration into line with it. If 40 is stored and the
// capture device reports 55, 55 is returned and stored, and the meetings' shares are told. The
// shares are told for capture only.
bool AppAVDevice::GetVolume(int* volume, int* arg2, int* arg3, bool play) {
  if (!m_audio || !volume) return false;
  AudioParam copy = StoredAudioParam();
  if (IAudioDevice* device = m_audio->Component()) {
    uint32_t value = uint32_t(*volume);
    // The device takes unsigned values, so the optional arguments pass through locals; a null
    // argument is passed on as null and never written.
    uint32_t second = arg2 ? uint32_t(*arg2) : 0, third = arg3 ? uint32_t(*arg3) : 0;
    const HRESULT hr = play ? device->GetPlayVolume(&value, arg2 ? &second : nullptr, arg3 ? &third : nullptr)
                            : device->GetCapVolume(&value, arg2 ? &second : nullptr, arg3 ? &third : nullptr);
    // A failed read leaves the caller's value as it was.
    if (SUCCEEDED(hr)) {
      *volume = int(value);
      if (arg2) *arg2 = int(second);
      if (arg3) *arg3 = int(third);
    }
  }
  int32_t& stored = play ? copy.nPlayVolume : copy.nCapVolume;
  if (*volume == stored) return true;
  stored = *volume;
  StoreAudioParam(copy);
  if (!play) ForEachShare([&](AVShareComponent* share) { share->SaveCapVolume(*volume); });
  return true;
}

bool AppAVDevice::GetCapVolume(int* volume, int* arg2, int* arg3) { return GetVolume(volume, arg2, arg3, false); }

bool AppAVDevice::GetPlayVolume(int* volume, int* arg2, int* arg3) { return GetVolume(volume, arg2, arg3, true); }

// The value is stored before it is set on the device, and the device's answer isn't checked, so
// the stored volume is the one asked for. Without audio nothing is stored.
void AppAVDevice::SetCapVolume(int volume) {
  LogEntry("meetingcore::AppAVDevice::SetCapVolume");
  if (!m_audio) return;
  AudioParam copy = StoredAudioParam();
  copy.nCapVolume = volume;
  StoreAudioParam(copy);
  m_audio->SetCapVolume(volume);
  ForEachShare([&](AVShareComponent* share) { share->SaveCapVolume(volume); });
}

void AppAVDevice::SetPlayVolume(int volume) {
  LogEntry("meetingcore::AppAVDevice::SetPlayVolume");
  if (!m_audio) return;
  AudioParam copy = StoredAudioParam();
  copy.nPlayVolume = volume;
  StoreAudioParam(copy);
  m_audio->SetPlayVolume(volume);
  ForEachShare([&](AVShareComponent* share) { share->SavePlayVolume(volume); });
}

// True means that a device was there to ask. The result of the read itself isn't passed on, and
// the same holds for the two methods below.
bool AppAVDevice::GetCapEnergy(int* level, int* maximum, int* minimum) {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  if (!device) return false;
  device->GetEngineStatistic2(level, maximum, minimum);
  return true;
}

bool AppAVDevice::GetPlayEnergy(int* level, int* maximum, int* minimum) {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  if (!device) return false;
  device->GetPlayEnergy(level, maximum, minimum);
  return true;
}

bool AppAVDevice::GetSourceEnergy(uint32_t source, int* level, int* maximum, int* minimum) {
  IAudioDevice* device = m_audio ? m_audio->Component() : nullptr;
  if (!device) return false;
  device->GetSourceEnergy(source, level, maximum, minimum);
  return true;
}

// Shared by the capture and playback selection. The choice is written to the audio parameters and
// to the default device names, then the device is started, and last the shares of the meetings are
// told. An index without a name is still stored and started, with an empty name beside it.
void AppAVDevice::SelectDevice(int index, bool userChoice, bool play) {
  LogEntry(play ? "meetingcore::AppAVDevice::SelectPlayDevice" : "meetingcore::AppAVDevice::SelectCapDevice");
  if (!m_audio) return;
  std::wstring name;
  if (!(play ? m_audio->GetPlayDeviceName(index, &name) : m_audio->GetCapDeviceName(index, &name))) name.clear();
  AudioParam copy = StoredAudioParam();
  (play ? copy.nPlayDevId : copy.nCapDevId) = index;
  (play ? copy.strPlayDevName : copy.strCapDevName) = name;
  StoreAudioParam(copy);
  AVDeviceNameRecord names = StoredDefaultDevices();
  (play ? names.audioPlay : names.audioCapture) = name;
  // Only a choice by the user ends following the system, and only for the direction chosen; the
  // other flag keeps its stored value.
  if (userChoice) (play ? names.followSystemPlay : names.followSystemCapture) = false;
  if (m_config) m_config->SetDefaultDevices(names);
  if (play) {
    m_audio->StartPlay(index);
    ForEachShare([&](AVShareComponent* share) { share->OnSelectPlayDevice(index, userChoice); });
  } else {
    m_audio->StartCapture(index);
    ForEachShare([&](AVShareComponent* share) { share->OnSelectCapDevice(index, userChoice); });
  }
}

void AppAVDevice::SelectCapDevice(int index, bool userChoice) { SelectDevice(index, userChoice, false); }

void AppAVDevice::SelectPlayDevice(int index, bool userChoice) { SelectDevice(index, userChoice, true); }

int AppAVDevice::GetCurCapDeviceIndex() { return ResolveDeviceIndex(m_audio, StoredAudioParam(), false); }

int AppAVDevice::GetCurPlayDeviceIndex() { return ResolveDeviceIndex(m_audio, StoredAudioParam(), true); }

// Applies a whole parameter set. Playback and capture are each kept, reported as not found, left
// running or restarted, then the remaining settings are applied and the outcome is stored. A
// device that fails to start is only logged; the method answers false only without audio.
bool AppAVDevice::ApplyAudioParam(const AudioParam& param) {
  LogEntry("meetingcore::AppAVDevice::ApplyAudioParam");
  if (!m_audio) return false;
  const AudioParam current = StoredAudioParam();
  KQ_LOG("%s currentParam \\ cap_dev_index = %d, cap_dev_name: %s,            play_dev_index = %d, play_dev_name: %s.\n",
         "meetingcore::AppAVDevice::ApplyAudioParam", current.nCapDevId, Narrow(current.strCapDevName).c_str(),
         current.nPlayDevId, Narrow(current.strPlayDevName).c_str());
  AudioParam next = param;
  // Holds the last start attempt and serves the log alone. It stays E_FAIL when neither device had
  // to be started.
  HRESULT result = E_FAIL;

  // A negative index means "leave this device": with -1 requested and 2 stored, the set goes on
  // with 2 and its stored name, and nothing is restarted.
  if (next.nPlayDevId < 0) {
    next.nPlayDevId = current.nPlayDevId;
    next.strPlayDevName = current.strPlayDevName;
  } else if (std::wstring name; !m_audio->GetPlayDeviceName(next.nPlayDevId, &name)) {
    KQ_LOG("Start Audio Play Device - Not Find. %d : %s .\n", next.nPlayDevId, Narrow(next.strPlayDevName).c_str());
  } else if ((next.strPlayDevName = name) == current.strPlayDevName && next.nPlayDevId == current.nPlayDevId) {
    KQ_LOG("Start Audio Play Device - Select Same Play Device. %d : %s .\n", next.nPlayDevId, Narrow(name).c_str());
  } else {
    // Reached when the index or the name differs from the stored one. Index 1 may still be 1 and
    // yet name another device after a change, so comparing indexes alone would miss that. The
    // condition above has already put the found name into next.
    result = m_audio->StartPlay(next.nPlayDevId);
    if (FAILED(result)) KQ_LOG("Start Audio Play Device %d Failed.\n", next.nPlayDevId);
  }

  if (next.nCapDevId < 0) {
    next.nCapDevId = current.nCapDevId;
    next.strCapDevName = current.strCapDevName;
  } else if (std::wstring name; !m_audio->GetCapDeviceName(next.nCapDevId, &name)) {
    KQ_LOG("Start Audio Capture Device - Not Find. %d : %s .\n", next.nCapDevId, Narrow(next.strCapDevName).c_str());
  } else if ((next.strCapDevName = name) == current.strCapDevName && next.nCapDevId == current.nCapDevId) {
    KQ_LOG("Start Audio Capture Device Select Same Capture Device. %d : %s .\n", next.nCapDevId, Narrow(name).c_str());
  } else {
    // A capture start overwrites the playback result, so a playback failure shows in its own log
    // line and not in the summary below.
    result = m_audio->StartCapture(next.nCapDevId);
    if (FAILED(result)) KQ_LOG("Start Audio Capture Device %d Failed.\n", next.nCapDevId);
  }
  KQ_LOG("Start Audio Device :%d,Cap:%d [%s],Play:%d [%s].\n", int(result), next.nCapDevId,
         Narrow(next.strCapDevName).c_str(), next.nPlayDevId, Narrow(next.strPlayDevName).c_str());

  m_audio->ApplyAudioParam(&next);
  // While a direction is muted or its state can't be read, the volume in next is replaced by the
  // stored one, so a set applied during mute doesn't overwrite the level to return to.
  if (!GetEnableCapDevice()) next.nCapVolume = current.nCapVolume;
  if (!GetEnablePlayDevice()) next.nPlayVolume = current.nPlayVolume;
  StoreAudioParam(next);
  KQ_LOG("ApplyAudioParam:capIndex=%d, capName=%s, playIndex=%d, playName=%s,            capVolume=%d, playVolume=%d, \n"
         " \t\t    is_auto_adjust=%d, is_cap_volume_auto_adjust=%d, encoder_id=%d,\n             aec=%d, ans=%d, fec=%d, "
         "agc=%d, vad=%d, audio_engine=%d, howl_detect=%d \n",
         next.nCapDevId, Narrow(next.strCapDevName).c_str(), next.nPlayDevId, Narrow(next.strPlayDevName).c_str(),
         next.nCapVolume, next.nPlayVolume, next.nAutoAdjust, next.nCapVolumeAutoAdjust, next.nEncoderID, next.nAEC,
         next.nANS, next.nFEC, next.nAGC, next.nVAD, next.nAudioEngine, next.nHowlDetect);
  // The shares get the set as it was stored, with kept devices, found names and kept volumes
  // filled in, not the one the caller passed.
  ForEachShare([&](AVShareComponent* share) { share->OnApplyAudioParam(next); });
  return true;
}

// Neither argument is written, so a caller has to look at the result before reading the count.
int AppAVDevice::GetProviderDeviceList(void* /*buffer*/, int* /*count*/) {
  // No device list provider is installed in this system.
  return -2;
}

IAudioDevice* AppAVDevice::GetAudioDevice() { return m_audio ? m_audio->Component() : nullptr; }

void AppAVDevice::CopyAudioDeviceTo(LocalAudioDevice* target, int32_t* changed) {
  // Held for the whole copy, so Init and Release can't change m_audio or release its component in
  // the middle of it.
  std::lock_guard<std::mutex> hold(m_audioLock);
  if (m_audio) {
    m_audio->CopyTo(target, changed);
    return;
  }
  // Copying an empty device lets the target's reference go without stopping the device.
  LocalAudioDevice none;
  none.CopyTo(target, changed);
}

}  // namespace meetingcore
