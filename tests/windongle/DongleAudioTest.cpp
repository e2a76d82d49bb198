// The shell's dongle steps over a recording dongle manager, without a network. Message
// 6026 (the devices of a meeting are ready) on the share-dongle terminal: the meeting it
// names gets its play device chosen once per process and its audio handed to the dongle
// manager; a meeting of another product gets neither. Pairing requests repeated while
// one pairing runs start no more threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "platform/winport/HotspotBackend.h"
#include "tests/winshell/ShellKit.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/base/WlanManager.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/shell/KQParam.h"

namespace meetingcore {
namespace {

// Records the play-device choices; every other operation answers nothing.
class PlayDeviceRecorder final : public ILocalAVDevice {
 public:
  // Stores index and origin as one text, so a test can compare the whole choice at once: index 3
  // with userChoice false becomes "3 auto".
  void SelectPlayDevice(int index, bool userChoice) override {
    selected.push_back(std::to_string(index) + (userChoice ? " user" : " auto"));
  }
  // Differs from the 0 the other index getters give, so a recorded 3 shows that the index was
  // asked for here.
  int GetCurPlayDeviceIndex() override { return 3; }
  bool InitDefaultData() override { return false; }
  void AddAudioDeviceChangeNotify(IAudioDeviceChangeNotify*) override {}
  void RemoveAudioDeviceChangeNotify(IAudioDeviceChangeNotify*) override {}
  void ClearAudioDeviceChangeNotify() override {}
  void AddVideoDeviceChangeNotify(IVideoDeviceChangeNotify*) override {}
  void RemoveVideoDeviceChangeNotify(IVideoDeviceChangeNotify*) override {}
  void ClearVideoDeviceChangeNotify() override {}
  void AddSystemDefaultDeviceChangeNotify(ISystemDefaultDeviceChangeNotify*) override {}
  void RemoveSystemDefaultDeviceChangeNotify(ISystemDefaultDeviceChangeNotify*) override {}
  void ClearSystemDefaultDeviceChangeNotify() override {}
  int GetCapDeviceCount() override { return 0; }
  void GetCapDeviceInfo(int, wchar_t*, int) override {}
  bool GetEnableCapDevice() override { return false; }
  void SetEnableCapDevice(bool) override {}
  bool GetCapVolume(int*, int*, int*) override { return false; }
  void SetCapVolume(int) override {}
  bool GetCapEnergy(int*, int*, int*) override { return false; }
  void SelectCapDevice(int, bool) override {}
  int GetCurCapDeviceIndex() override { return 0; }
  int GetPlayDeviceCount() override { return 0; }
  void GetPlayDeviceInfo(int, wchar_t*, int) override {}
  bool GetEnablePlayDevice() override { return false; }
  void SetEnablePlayDevice(bool) override {}
  void SetPlaySoftMute(int) override {}
  bool GetPlayVolume(int*, int*, int*) override { return false; }
  void SetPlayVolume(int) override {}
  bool GetPlayEnergy(int*, int*, int*) override { return false; }
  int GetVideoInputCount(int) override { return 0; }
  void GetVideoInputInfo(int, int, wchar_t*, int, int*) override {}
  int GetVideoDeviceCount() override { return 0; }
  void GetLocalVideoDevice(VideoCaptureDeviceInfo*, int*) override {}
  bool IsVideoDeviceExist(const wchar_t*) override { return false; }
  bool GetEnableVideo() override { return false; }
  void SetEnableVideo(bool) override {}
  int GetDefaultVideoDevice() override { return 0; }
  bool SetDefaultVideoDevice(int) override { return false; }
  int GetVideoDeviceIndexByID(int) override { return 0; }
  int GetVideoDeviceIDByIndex(int) override { return 0; }
  bool CreateLocalVideoView(VideoViewInfo*, void*) override { return false; }
  void DestroyVideoView(VideoViewInfo*) override {}
  void ShowPropertyPage(int, void*) override {}
  bool GetSourceEnergy(uint32_t, int*, int*, int*) override { return false; }
  bool ApplyAudioParam(const AudioParam&) override { return false; }
  bool ApplyVideoParam(int, const VideoParam&) override { return false; }
  bool ApplyVideoParam(const VideoParam&) override { return false; }
  int GetProviderDeviceList(void*, int*) override { return 0; }
  IAudioDevice* GetAudioDevice() override { return nullptr; }
  void SetDefaultVideoDeviceName(const wchar_t*) override {}
  // Choices in call order; a repeated choice adds a second entry and fails the comparison.
  std::vector<std::string> selected;
};

// Offers the shell nothing but the audio and video device: the other getters give null and the
// other operations 0. Code under test that needs more of a meeting needs more here.
class Components final : public IAppComponent {
 public:
  explicit Components(ILocalAVDevice* device) : m_device(device) {}
  int InitDeviceFeature() override { return 0; }
  int ReloadFeature(ISettingsStore*, uint8_t, uint8_t) override { return 0; }
  int EnableDevice(const AppDeviceInfo&) override { return 0; }
  IComponentFactory* GetComponentFactory() override { return nullptr; }
  IWNetwork* GetNetwork() override { return nullptr; }
  ISessionManager2* GetSessionManager() override { return nullptr; }
  IMsgPumpFactory* GetMsgPumpFactory() override { return nullptr; }
  IDatabaseManager* GetDatabaseManager() override { return nullptr; }
  webrequest::IWebRequest* GetWebRequest() override { return nullptr; }
  ISettingsStore* GetLocalSettings() override { return nullptr; }
  ILocalAVDevice* GetAVDevice() override { return m_device; }
  AudioTestImpl* GetAudioTest() override { return nullptr; }
  EntranceServer* GetEntranceServer() override { return nullptr; }
  void* GetReservedComponent() override { return nullptr; }
  AVEnvComponent* GetAVEnv() override { return nullptr; }
  IAVMonitorData* GetAVMonitorData() override { return nullptr; }
  void* GetAVDeviceExtension() override { return nullptr; }
  ConfigChannel* GetConfigChannel() override { return nullptr; }

 private:
  // Not owned; the test's recorder must outlive the meeting that holds this.
  ILocalAVDevice* const m_device;
};

// A meeting of a product, with its configuration and components.
class ProductMeeting final : public IMeetingApplication {
 public:
  // The product id goes into a real AppConfig, so the shell reads it through GetAppConfig as it
  // would for any meeting. The device is passed on to the components.
  ProductMeeting(const std::wstring& productId, ILocalAVDevice* device) : m_components(device) {
    ProductInfo product;
    product.strProductID = productId;
    m_config.SetProductInfo(product);
  }
  // Points into this object, as does GetAppConfig, so neither result may be used after the meeting
  // is gone.
  IAppComponent* GetAppComponent() override { return &m_components; }
  IAppConfig* GetAppConfig() override { return &m_config; }
  bool InitComponents() override { return true; }
  void UnInitComponents() override {}
  commonutil::AppMsgPump* GetMsgPump() override { return nullptr; }
  meetingmanager::IMeetingManager* GetMeetingManager() override { return nullptr; }
  onlinemanager::IOnlineManager* GetOnlineManager() override { return nullptr; }
  IServiceComponent* GetServiceComponent() override { return nullptr; }
  MeetingDataContainer* GetDataContainer() override { return nullptr; }
  IStartupMeetingAction* GetStartupAction() override { return nullptr; }
  IAction* GetAction(int) override { return nullptr; }
  IMeetingApplication* GetParentMeeting() override { return nullptr; }

 private:
  Components m_components;
  AppConfig m_config;
};

// The dongle manager as the shell calls it: the meetings InitAudio is given.
class DongleManagerRecorder final : public IShareUSBDongleMgr {
 public:
  bool Init(IComponentFactory*) override { return true; }
  // Keeps the pointers in call order without touching the meetings. The lock lets the shell call
  // from one thread while a test reads from another.
  bool InitAudio(IMeetingApplication* meeting) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_audio.push_back(meeting);
    return true;
  }
  // The latest registration replaces the one before it. Tests use the stored pointer to play the
  // dongle's part and send events to the shell.
  void SetNotify(IShareUSBDongleNotify* notify) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_notify = notify;
  }
  // Held while the gate is closed.
  bool MakePair(int32_t, const char*, const char*, const char*) override {
    // The pairing is counted and announced before it waits, so WaitPairings can return while this
    // call is still held at the gate.
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_pairings;
    m_changed.notify_all();
    // Waiting gives up m_lock, without which OpenGate and Pairings would block. With the gate open
    // the condition already holds and the call returns at once.
    m_changed.wait(hold, [&] { return m_open; });
    return true;
  }
  uint32_t AddLocalRender(int32_t, void*, int32_t) override { return 0; }
  bool RemoveLocalRender(int32_t) override { return false; }
  bool HasLocalRender(int32_t) override { return false; }
  bool StartScreenShare(int32_t) override { return false; }
  bool StopScreenShare(int32_t) override { return false; }
  // Returns a copy, so the caller can compare it without the lock while more meetings arrive.
  std::vector<IMeetingApplication*> Audio() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_audio;
  }
  IShareUSBDongleNotify* Notify() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_notify;
  }
  // Needs no wake-up, as nothing waits for the gate to close. A pairing that has already passed is
  // not affected.
  void CloseGate() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = false;
  }
  void OpenGate() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_open = true;
    // All waiters are woken because MakePair and WaitPairings share this condition variable;
    // waking one might reach the wrong one and leave a pairing held.
    m_changed.notify_all();
  }
  // Waits until at least count pairings have begun since the recorder was made, not count new
  // ones. Gives false after ten seconds.
  bool WaitPairings(int count) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::seconds(10), [&] { return m_pairings >= count; });
  }
  int Pairings() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pairings;
  }

 private:
  // Guards all the fields below except the condition variable.
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<IMeetingApplication*> m_audio;
  IShareUSBDongleNotify* m_notify = nullptr;
  // Open from the start, so pairings run straight through unless a test closes the gate.
  bool m_open = true;
  // Pairings begun, whether or not they have returned.
  int m_pairings = 0;
};

// A shell with the recording dongle manager and a backend without a hotspot, so that the tests
// deal with the ready notification alone.
class DongleAudio : public shelltest::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The shell takes ownership of the WlanManager, while the manager and the hotspot backend stay
    // members of the fixture and are lent by address.
    shell->InitShareUSBDongle(nullptr, &manager, nullptr, std::make_unique<kqcommon::WlanManager>(&noHotspot));
  }
  // What a module posts when a meeting's devices are ready.
  void DevicesReady(IMeetingApplication* meeting) {
    // The parameter is a local whose address is posted, so Settle runs before it goes out of
    // scope. It also means a test can check the results as soon as this returns.
    uiframework::AVDeviceCompletedParam param(meeting);
    ModuleInterface(KQAppNotificationCenter::kFrontFrame)->PostNotification(L"KQNotify.AVDevice.Completed", &param);
    Settle();
  }

  // As members of the fixture these two are still alive while the base class's TearDown runs.
  winport::NoHotspotBackend noHotspot;
  DongleManagerRecorder manager;
};

TEST_F(DongleAudio, TheReadyMeetingGetsItsPlayDeviceOnceAndItsAudioHandedToTheDongleManager) {
  PlayDeviceRecorder device;
  // The model code sits in the middle of the id, so it has to be found inside the text and not by
  // comparing the whole.
  ProductMeeting meeting(std::wstring(L"T-") + winclient::kShareDongleModelCode + L"-01", &device);
  DevicesReady(&meeting);
  EXPECT_EQ(device.selected, std::vector<std::string>{"3 auto"}) << "the current play device, not a user's choice";
  EXPECT_EQ(manager.Audio(), std::vector<IMeetingApplication*>{&meeting});
  EXPECT_TRUE(shell->DevicesReady().load());

  // A second meeting: its audio goes to the dongle manager, the play device stays chosen.
  PlayDeviceRecorder second;
  // A recorder of its own keeps a choice made for this meeting apart from the first one's.
  ProductMeeting next(std::wstring(L"T-") + winclient::kShareDongleModelCode + L"-01", &second);
  DevicesReady(&next);
  EXPECT_TRUE(second.selected.empty()) << "once per process";
  // Both meetings, in the order their notifications were posted, each once.
  EXPECT_EQ(manager.Audio(), (std::vector<IMeetingApplication*>{&meeting, &next}));
}

// Covers an id without the model code and a notification that carries no meeting at all; the null
// must be taken without a crash.
TEST_F(DongleAudio, AMeetingOfAnotherProductOrNoneGetsNeither) {
  PlayDeviceRecorder device;
  ProductMeeting meeting(L"KQD100", &device);
  DevicesReady(&meeting);
  DevicesReady(nullptr);
  EXPECT_TRUE(device.selected.empty());
  EXPECT_TRUE(manager.Audio().empty());
  // The devices count as ready whatever the product: the flag is set although no dongle step was
  // taken.
  EXPECT_TRUE(shell->DevicesReady().load());
}

// The access point runs; the dongle manager holds the first pairing while the dongle
// asks again and again.
class DonglePairing : public shelltest::ShellFixture {
 protected:
  // Same wiring as in DongleAudio, but over a virtual hotspot whose start can be counted.
  void SetUp() override {
    ShellFixture::SetUp();
    shell->InitShareUSBDongle(nullptr, &manager, nullptr, std::make_unique<kqcommon::WlanManager>(&hotspot));
  }
  void TearDown() override {
    // The gate opens before the shell is torn down. An assertion that fails while it is closed
    // ends the test early, and the worker held in MakePair would then never return.
    manager.OpenGate();
    ShellFixture::TearDown();
  }

  winport::VirtualHotspotBackend hotspot;
  DongleManagerRecorder manager;
};

TEST_F(DonglePairing, RequestsRepeatedWhileAPairingRunsStartNoMoreThreadsAndOneMoreRoundFollows) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits for three things: the notify is registered, the access point has started and the
  // start-up workers are done. Without the last, a leftover worker would spoil the count of
  // running threads below. On a time-out the loop just ends and the assertions after it report
  // what is missing.
  while ((!manager.Notify() || hotspot.Changes().starts == 0 || shell->Workers().Running() != 0) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  IShareUSBDongleNotify* notify = manager.Notify();
  ASSERT_NE(notify, nullptr) << "no notify a second after start";
  ASSERT_EQ(hotspot.Changes().starts, 1) << "the access point did not open";

  manager.CloseGate();
  notify->OnEvent(4097, 0, 0);
  // The first pairing must be inside MakePair before the repeats are sent; otherwise they would
  // not be requests made during a running pairing.
  ASSERT_TRUE(manager.WaitPairings(1));
  for (int i = 0; i < 50; ++i) notify->OnEvent(4097, 0, 0);
  // Gives threads or pairings that should not exist time to appear before they are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The one worker is the one held at the gate.
  EXPECT_EQ(shell->Workers().Running(), 1u) << "a thread per request";
  EXPECT_EQ(manager.Pairings(), 1);
  manager.OpenGate();
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Opening the gate frees the held pairing and lets the follow-up pass at once; the loop waits
  // for the workers to finish, so the pairing count is final when it is checked.
  while (shell->Workers().Running() != 0 && std::chrono::steady_clock::now() < settled)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(shell->Workers().Running(), 0u);
  // 51 requests make two pairings: one for the first and one for the 50 that came while it was
  // held. None would mean lost requests, more would mean they were queued one by one.
  EXPECT_EQ(manager.Pairings(), 2) << "the requests made while it ran are answered by one more pairing";
  Settle();
}

}  // namespace
}  // namespace meetingcore
