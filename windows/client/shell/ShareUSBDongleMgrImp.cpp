/*
 * Tracks share dongles through the device manager it gets from the AV environment, and drives
 * rendering, pairing and screen sharing on it. Init must come first: without a stored device
 * manager the operations fail, and SetNotify merely remembers the notify without registering for
 * events. Events enter through the static callback, gain a number and a kind in OnDeviceEvent and
 * go on to the notify; AddLocalRender later turns that number back into the device handle. The
 * operations take their own reference through Manager() and release it when done, so Init may swap
 * the pointer meanwhile.
 */
#include "windows/client/shell/ShareUSBDongleMgrImp.h"

#include <string>

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace {

// Event codes this class translates into a kind and an arrived or left event; other codes reach
// the notify unchanged.
constexpr uint32_t kKind2Arrived = 4101;
constexpr uint32_t kKind2Left = 4102;
constexpr uint32_t kKind1Arrived = 4103;
constexpr uint32_t kKind1Left = 4104;
constexpr int32_t kSetupValue = 202;

unsigned long long Address(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

ShareUSBDongleMgrImp& ShareUSBDongleMgrImp::Instance() {
  // Never destroyed: the device manager's thread may call it until the process ends.
  static ShareUSBDongleMgrImp* const manager = new ShareUSBDongleMgrImp();
  return *manager;
}

ShareUSBDongleMgrImp::~ShareUSBDongleMgrImp() {
  // Events are cut off first, so that none reaches the object while the rest is torn down.
  SetNotify(nullptr);
  // Pairing threads hold their own references to the device manager and give them back before they
  // end.
  m_pairing.Join();
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_devManager) m_devManager->Release();
  m_devManager = nullptr;
}

sharedongle::IAVDevManager* ShareUSBDongleMgrImp::Manager() {
  std::lock_guard<std::mutex> hold(m_lock);
  // Taken under m_lock: otherwise Init could release the last reference between the read of the
  // pointer and the AddRef. Each caller must pair a non-null result with one Release.
  if (m_devManager) m_devManager->AddRef();
  return m_devManager;
}

VideoCaptureParam ShareUSBDongleMgrImp::RenderParam() {
  VideoCaptureParam param;
  param.words[2] = 1920;
  param.words[3] = 1080;
  param.words[4] = 30;
  param.words[15] = 60;
  param.words[35] = 3072000;
  return param;
}

// May be called again: the new device manager replaces the old one. A failure before that point
// leaves the stored one as it was.
bool ShareUSBDongleMgrImp::Init(IComponentFactory* factory) {
  KQ_LOG("ShareUSBDongleMgrImp_Init.\n");
  if (!factory) {
    KQ_LOG("ShareUSBDongleMgrImp_Init failed pFactory=%#x.\n", 0u);
    return false;
  }
  void* object = nullptr;
  if (FAILED(factory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &object)) || !object) {
    KQ_LOG("ShareUSBDongleMgrImp_Init CreateComponent IAVEnv failed.\n");
    return false;
  }
  auto* env = static_cast<IAVEnv*>(object);
  void* answer = nullptr;
  if (FAILED(env->QueryInterface(sharedongle::IID_IAVDevManager, &answer))) answer = nullptr;
  KQ_LOG("ShareUSBDongleMgrImp_Init m_pShareDeviceManager=%#llx.\n", Address(answer));
  if (!answer) KQ_LOG("ShareUSBDongleMgrImp_Init QueryInterface IID_IAVDevManager Component failed.\n");
  // The environment is needed just for the query; the interface obtained holds a reference of its
  // own, which m_devManager takes over.
  env->Release();
  if (!answer) return false;
  auto* manager = static_cast<sharedongle::IAVDevManager*>(answer);
  // Set up before it is stored, so that no other thread can fetch it through Manager() too early.
  manager->Setup(kSetupValue);
  sharedongle::IAVDevManager* previous = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    previous = m_devManager;
    m_devManager = manager;
  }
  if (previous) previous->Release();
  return true;
}

// Tells whether an audio device was found, not whether the meeting was stored: a meeting without a
// device is still kept for AddLocalRender, yet the result is false. A null meeting clears both
// stored pointers.
bool ShareUSBDongleMgrImp::InitAudio(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("ShareUSBDongleMgrImp_InitAudio.\n");
  sharedongle::IAVDevManager* manager = Manager();
  if (!manager) {
    KQ_LOG("ShareUSBDongleMgrImp_InitAudio error.\n");
    return false;
  }
  IAudioDevice* device = nullptr;
  if (meeting) {
    meetingcore::MeetingDataContainer* data = meeting->GetDataContainer();
    meetingcore::AVShareComponent* share = data ? data->GetAVShareComponent() : nullptr;
    device = share ? share->GetAudioDevice() : nullptr;
  } else {
    KQ_LOG("ShareUSBDongleMgrImp_Init failed m_meetingApp=%#x.\n", 0u);
  }
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_meetingApp = meeting;
    m_audioDevice = device;
  }
  if (meeting) KQ_LOG("ShareUSBDongleMgrImp_InitAudio m_pAudioDevice=%#llx.\n", Address(device));
  if (device) manager->SetAudioDevice(device);
  manager->Release();
  return device != nullptr;
}

// Registers with the device manager held at this moment, so a call before Init brings no events.
// Must not be called from within OnEvent: that runs under m_notifyLock, which this method takes
// too.
void ShareUSBDongleMgrImp::SetNotify(IShareUSBDongleNotify* notify) {
  sharedongle::IAVDevManager* manager = Manager();
  if (manager) {
    WBASE_NOTIFY record;
    record.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    record.pCallback = &ShareUSBDongleMgrImp::OnEventCallback;
    record.nMessage = sharedongle::kEventMessage;
    // The manager itself, so that each manager hears only its own device manager.
    record.nUserData = reinterpret_cast<uintptr_t>(this);
    manager->SetEventNotify(notify ? &record : nullptr);
    manager->Release();
  }
  // After the device manager's own unregistering: an event it is telling now still
  // holds m_notifyLock, and the old notify is not used once this returns.
  std::lock_guard<std::mutex> hold(m_notifyLock);
  m_notify = notify;
}

int ShareUSBDongleMgrImp::OnEventCallback(uint32_t message, uint64_t event, uint64_t handle, uint32_t /*reserved*/,
                                          uint64_t user, const WBASE_NOTIFY* /*notify*/) {
  KQ_LOG("ShareUSBDongleMgrImp_OnEventCallback: nMsgID=%#x, wParam=%#llx, lParam=%#llx, dwUserData=%d\n", message,
         static_cast<unsigned long long>(event), static_cast<unsigned long long>(handle), user != 0 ? 1 : 0);
  if (message != sharedongle::kEventMessage) return 1;
  // The user value is the pointer SetNotify registered; zero falls back to the process's manager.
  ShareUSBDongleMgrImp* manager = user ? reinterpret_cast<ShareUSBDongleMgrImp*>(uintptr_t(user)) : &Instance();
  manager->OnDeviceEvent(uint32_t(event), uint32_t(handle));
  return 1;
}

// Turns a device event into what the shell is told. For example, 4103 with handle 7 on an empty
// map stores dongle 1 of kind 1 and tells arrived, 1, 1; a later 4104 with handle 7 finds that
// entry and tells left, 1, 1. A departure that matches no entry is told with number 0, and an
// unlisted code goes out as it came with number and kind 0.
void ShareUSBDongleMgrImp::OnDeviceEvent(uint32_t event, uint32_t handle) {
  uint32_t told = event;
  uint32_t number = 0;
  uint32_t kind = 0;
  if (event == kKind2Arrived || event == kKind1Arrived) {
    kind = event == kKind2Arrived ? 2 : 1;
    told = kDongleEventArrived;
    std::lock_guard<std::mutex> hold(m_lock);
    // Entries are not erased when a dongle leaves, so size + 1 is a number not yet used.
    number = uint32_t(m_dongles.size() + 1);
    m_dongles[int32_t(number)] = Dongle{int32_t(number), handle, kind};
  } else if (event == kKind2Left || event == kKind1Left) {
    kind = event == kKind2Left ? 2 : 1;
    told = kDongleEventLeft;
    std::lock_guard<std::mutex> hold(m_lock);
    // Handle and kind must both match, as the same handle value may occur under either kind.
    for (const auto& [key, dongle] : m_dongles)
      if (dongle.handle == handle && dongle.kind == kind) {
        number = uint32_t(key);
        break;
      }
  }
  // m_lock has been let go by now, so the notify may call back into methods that take it, such as
  // AddLocalRender with the number just stored.
  std::lock_guard<std::mutex> hold(m_notifyLock);
  if (m_notify) m_notify->OnEvent(told, number, kind);
}

// True means that the pairing thread was started, not that the pairing worked. Null texts are
// treated as empty.
bool ShareUSBDongleMgrImp::MakePair(int32_t channel, const char* ssid, const char* password, const char* address) {
  sharedongle::IAVDevManager* manager = Manager();
  if (!manager) return false;
  std::string name = ssid ? ssid : "";
  std::string key = password ? password : "";
  std::string ip = address ? address : "";
  // The texts are copied into the thread, as the caller's pointers need not outlive this call. The
  // reference to the device manager passes to the thread as well, which releases it after the
  // call.
  const bool started = m_pairing.Start([manager, channel, name = std::move(name), key = std::move(key),
                                        ip = std::move(ip)] {
    KQ_LOG("MakePair ssid=%s, psd=%s, ip=%s, channel=%d.\n", name.c_str(), key.empty() ? "" : "***", ip.c_str(),
           channel);
    manager->MakePair(name.c_str(), key.c_str(), ip.c_str(), std::to_string(channel).c_str());
    manager->Release();
  });
  // A refused body never runs, so the reference is still held here.
  if (!started) manager->Release();
  return started;
}

// Gives the render id, or 0 when the number already has a render or there is no device manager. A
// number that is not in m_dongles goes on with handle 0.
uint32_t ShareUSBDongleMgrImp::AddLocalRender(int32_t number, void* window, int32_t option) {
  KQ_LOG("ShareUSBDongleMgrImp_AddLocalRender.\n");
  // Held to the end, so that two calls for one number cannot both pass the check below and add two
  // renders. Lock order is m_renderLock, then m_lock.
  std::lock_guard<std::mutex> order(m_renderLock);
  if (HasLocalRender(number)) return 0;
  sharedongle::IAVDevManager* manager = Manager();
  if (!manager) {
    KQ_LOG("ShareUSBDongleMgrImp_AddLocalRender error.\n");
    return 0;
  }
  KQ_LOG("ShareUSBDongleMgrImp_AddLocalRender pManager=%#llx.\n", Address(manager));
  const VideoCaptureParam param = RenderParam();
  KQ_LOG("ShareUSBDongleMgrImp_AddLocalRender SetParam.\n");
  manager->SetRenderParam(0, param.words.data());
  uint32_t handle = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_dongles.find(number);
    if (found != m_dongles.end()) handle = found->second.handle;
  }
  KQ_LOG("ShareUSBDongleMgrImp_AddLocalRender AddRender, tc=%d, devId=%d, hWnd=%llx.\n", int(handle), number,
         Address(window));
  const uint32_t renderId = manager->AddRender(handle, 0, window, option);
  IAudioDevice* device = nullptr;
  int playIndex = -1;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_renders[number] = renderId;
    device = m_audioDevice;
    meetingcore::IAppConfig* config = m_meetingApp ? m_meetingApp->GetAppConfig() : nullptr;
    const meetingcore::AudioParam* audio = config ? config->GetAudioParamRef() : nullptr;
    if (audio) playIndex = audio->nPlayDevId;
  }
  KQ_LOG("ShareUSBDongleMgrImp_BindReceive nDeviceId=%d, nRenderId=%d.\n", number, int(renderId));
  // Playback starts outside m_lock and is skipped without an audio device, without audio settings
  // or with a negative play index; the render is kept in each of these cases.
  if (device && playIndex >= 0) device->StartPlay(playIndex);
  manager->Release();
  return renderId;
}

// False when the number has no render or there is no device manager; in the latter case the entry
// stays, so HasLocalRender still answers true.
bool ShareUSBDongleMgrImp::RemoveLocalRender(int32_t number) {
  KQ_LOG("ShareUSBDongleMgrImp_RemoveLocalRender.\n");
  std::lock_guard<std::mutex> order(m_renderLock);
  uint32_t renderId = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_renders.find(number);
    if (found == m_renders.end()) return false;
    renderId = found->second;
  }
  sharedongle::IAVDevManager* manager = Manager();
  if (!manager) {
    KQ_LOG("ShareUSBDongleMgrImp_RemoveLocalRender error.\n");
    return false;
  }
  manager->RemoveRender(renderId);
  manager->Release();
  {
    // Erased after the device manager has dropped the render; m_renderLock keeps an add for the
    // same number out until then.
    std::lock_guard<std::mutex> hold(m_lock);
    m_renders.erase(number);
  }
  KQ_LOG("ShareUSBDongleMgrImp_RemoveReceive nDeviceId=%d.\n", number);
  return true;
}

bool ShareUSBDongleMgrImp::HasLocalRender(int32_t number) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_renders.count(number) != 0;
}

// True means that the request was handed to the device manager; its outcome is not reported.
// StopScreenShare works the same way.
bool ShareUSBDongleMgrImp::StartScreenShare(int32_t value) {
  KQ_LOG("ShareUSBDongleMgrImp_StartScreenShare.\n");
  sharedongle::IAVDevManager* manager = Manager();
  if (!manager) {
    KQ_LOG("ShareUSBDongleMgrImp_StartScreenShare error.\n");
    return false;
  }
  manager->StartScreenShare(value);
  manager->Release();
  return true;
}

bool ShareUSBDongleMgrImp::StopScreenShare(int32_t value) {
  KQ_LOG("ShareUSBDongleMgrImp_StopScreenShare.\n");
  sharedongle::IAVDevManager* manager = Manager();
  if (!manager) {
    KQ_LOG("ShareUSBDongleMgrImp_StopScreenShare error.\n");
    return false;
  }
  manager->StopScreenShare(value);
  manager->Release();
  return true;
}
