// The real audio manager over the audio SDK on the virtual backend: its device list,
// the switches starting as the SDK runs, volumes and the capture volume auto-adjust
// reaching the SDK, and WAudio_Destroy while the SDK's callbacks run in real time.
// Each test runs in a process of its own: the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/waudio/RealAudioManager.h"
#include "Sonvix/waudio/waudio.h"
#include "media_processor/audio_device/AudioLib.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/waudio/WaudioTestHelpers.h"

namespace {

using platform::audio::Control;
using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;

// The marker text tells a failed lookup from a name that is merely empty.
std::wstring NameOf(WAudioHandle manager, int index) {
  wchar_t name[512] = {};
  if (WAudio_GetCapDevName(manager, index, name, 512) != 0) return L"<failed>";
  return name;
}

// Here the marker matters more, since the default entry's id is a valid empty string.
std::string UidOf(WAudioHandle manager, int index) {
  char uid[256] = {};
  if (WAudio_GetCapDevUniqueId(manager, index, uid, sizeof(uid)) != 0) return "<failed>";
  return uid;
}

class RealAudioManager : public ::testing::Test {
 protected:
  // Tests run on the virtual clock unless a derived fixture asks for real time.
  explicit RealAudioManager(VirtualBackend::ClockMode mode = VirtualBackend::ClockMode::Virtual)
      : m_backend(std::make_shared<VirtualBackend>(mode)) {}
  // The backend is installed and filled before any test creates a manager, so the devices are
  // there from the first listing.
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    m_speaker = m_backend->AddDevice({"uid:spk", "Desk Speaker", Transport::Other, 0, 1});
    m_mic = m_backend->AddDevice({"uid:a", "Desk Mic", Transport::Other, 1, 0});
    m_usbMic = m_backend->AddDevice({"uid:b", "USB Mic", Transport::Other, 1, 0});
    // Only the desk microphone, which is also the default input, gets a volume control. It starts
    // at 0.5, so a volume that reaches it shows as a change.
    m_backend->DefineControl(m_mic, Direction::Input, Control::Volume, 0, true, 0.5f);
    m_backend->SetDefault(Direction::Output, m_speaker);
    m_backend->SetDefault(Direction::Input, m_mic);
    audio_filter::MakePcmFormat(&m_format, 48000, 1);
  }
  // The manager goes first, then the engine, and the backend they work on is taken away last.
  // m_manager is still null here in a test that never called Create.
  void TearDown() override {
    WAudio_Destroy(m_manager);
    CloseRealAudioEngine();
    platform::audio::SetAudioBackend(nullptr);
  }
  void Create() {
    m_manager = WAudio_Create(0);
    ASSERT_NE(m_manager, nullptr);
    ASSERT_TRUE(WAudio_Init(m_manager, &m_format));
  }
  // Kept apart from Create, because the listing and switch tests need a manager but no open
  // engine.
  void Open() {
    ASSERT_EQ(OpenRealAudioEngine(&waudio::RealAudioManager::OnCaptureData, &waudio::RealAudioManager::OnPlayoutData,
                                  &waudio::RealAudioManager::OnDeviceChange),
              0);
  }
  bool Set(uint32_t id, int32_t value) { return WAudio_SetParam(m_manager, id, &value, 4); }
  // A failed read fails the test and returns -1, which matches none of the values expected here.
  int32_t Get(uint32_t id) {
    int32_t value = -1;
    EXPECT_TRUE(WAudio_GetParam(m_manager, id, &value, 4)) << id;
    return value;
  }
  static AudioUnitCapture* Sdk() { return AudioUnitCapture::sharedAudioUnitCapture(); }

  // Declared first, so it is constructed before the other members and destroyed after them.
  waudiotest::ModuleScope m_module;
  std::shared_ptr<VirtualBackend> m_backend;
  uint32_t m_speaker = 0, m_mic = 0, m_usbMic = 0;
  WAVEFORMATEX m_format{};
  WAudioHandle m_manager = nullptr;
};

TEST_F(RealAudioManager, ListsTheDefaultEntryThenTheSdkDevicesWithTheirIds) {
  Create();
  // The default entry plus two microphones; index 3 is therefore one past the end and must fail.
  ASSERT_EQ(WAudio_GetCapDevCount(m_manager), 3);
  EXPECT_EQ(NameOf(m_manager, 0), L"系统默认采集");
  EXPECT_EQ(NameOf(m_manager, 1), L"Desk Mic");
  EXPECT_EQ(NameOf(m_manager, 2), L"USB Mic");
  EXPECT_EQ(NameOf(m_manager, 3), L"<failed>");
  EXPECT_EQ(UidOf(m_manager, 0), "") << "the default entry is known by its name";
  EXPECT_EQ(UidOf(m_manager, 1), "uid:a");
  EXPECT_EQ(UidOf(m_manager, 2), "uid:b");
  EXPECT_EQ(WAudio_GetPlayDevCount(m_manager), 2);
  WAVEFORMATEX format{};
  ASSERT_TRUE(WAudio_GetCapFormat(m_manager, &format));
  EXPECT_EQ(format.nSamplesPerSec, 48000u);
  EXPECT_EQ(format.nChannels, 1u);
  // Neither the home directory nor the working directory may contain a dump of the captured sound.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_module.Home().path()))
    EXPECT_NE(entry.path().filename(), "UserCaptureCallBack.pcm");
  EXPECT_FALSE(std::filesystem::exists("Documents/UserCaptureCallBack.pcm"));
}

TEST_F(RealAudioManager, UnreadableDeviceListsAnswerEmpty) {
  // Set before Create so that the manager never sees a readable list. The counts must then be 0,
  // without even the default entry.
  m_backend->SetListReadable(false);
  Create();
  EXPECT_EQ(WAudio_GetCapDevCount(m_manager), 0);
  EXPECT_EQ(WAudio_GetPlayDevCount(m_manager), 0);
}

TEST_F(RealAudioManager, AFirstSwitchOffReachesTheSdk) {
  Create();
  // Nothing has been set yet: the SDK starts with echo cancellation on, so the first switch off is
  // a real change and must not be dropped.
  EXPECT_TRUE(Sdk()->aecEnabled());
  EXPECT_EQ(Get(4097), 1) << "the cache says what the SDK runs with";
  EXPECT_TRUE(Set(4097, 0));
  EXPECT_FALSE(Sdk()->aecEnabled());
  // Switching 4097 off must leave the other switch, 4098, as it was.
  EXPECT_TRUE(Sdk()->ansEnabled());
  EXPECT_TRUE(Set(4098, 0));
  EXPECT_FALSE(Sdk()->ansEnabled());
  EXPECT_TRUE(Set(4097, 1));
  EXPECT_TRUE(Sdk()->aecEnabled());
  EXPECT_EQ(Get(4097), 1);
  EXPECT_EQ(Get(4098), 0);
}

TEST_F(RealAudioManager, VolumesReachTheSdkAndReadBack) {
  Create();
  Open();
  EXPECT_EQ(Get(4106), 100) << "full scale until one is set";
  EXPECT_TRUE(Set(4106, 40));
  EXPECT_EQ(Get(4106), 40);
  // 40 out of 100 becomes 0.40 on the device's scale, with 0.02 allowed for rounding.
  EXPECT_NEAR(m_backend->ControlValue(m_mic, Direction::Input, Control::Volume, 0), 0.40f, 0.02f);
  EXPECT_TRUE(Set(4107, 30));
  EXPECT_EQ(Get(4107), 30);
  // A value set through 4107 is also what 4111 reads.
  EXPECT_EQ(Get(4111), 30);
}

TEST_F(RealAudioManager, CaptureVolumeAutoAdjustReachesTheMicGainControl) {
  Create();
  Open();
  // Writes are counted instead of comparing volumes, since a write that repeats the current value
  // would otherwise go unnoticed.
  const auto writes = [&] { return m_backend->ControlWrites(m_mic, Direction::Input, Control::Volume, 0); };
  EXPECT_TRUE(Set(4103, 0));
  // The baseline is taken after opening and switching off, so writes made by those steps do not
  // count.
  const int before = writes();
  ResetRealAudioEngine();
  EXPECT_EQ(writes(), before) << "off: the microphone volume is left alone";
  EXPECT_EQ(Get(4103), 0);
  EXPECT_TRUE(Set(4103, 1));
  EXPECT_EQ(Get(4103), 1);
  ResetRealAudioEngine();
  EXPECT_GT(writes(), before) << "on: a reset sets the starting gain";
}

// The SDK's callbacks reach the current manager from its audio threads while the
// control thread creates and destroys managers.
class RealAudioManagerDestroy : public RealAudioManager {
 protected:
  RealAudioManagerDestroy() : RealAudioManager(VirtualBackend::ClockMode::RealTime) {}
  // The user pointer is a counter owned by the test. It is atomic because the callback runs on
  // other threads than the one reading it.
  static void OnCapture(void* user, int, const uint8_t*, uint32_t) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
  }
  static void OnPlay(void* user, void*, uint8_t* buffer, uint32_t bytes) {
    // The buffer is filled with silence, so the playout side always gets defined samples.
    std::memset(buffer, 0, bytes);
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
  }
};

TEST_F(RealAudioManagerDestroy, WhileTheSdkCallbacksRunInRealTime) {
  std::vector<int16_t> near(48000, 0);
  for (size_t i = 0; i < near.size(); ++i) near[i] = int16_t(3000 * std::sin(i * 0.05));
  m_backend->SetAcoustics(m_mic, m_speaker, {}, 0, near, 0);
  Open();
  // The managers hold the addresses of these counters, so both must outlive every round below.
  std::atomic<int> captured{0}, played{0};
  // Besides the SDK's own threads, two more call its callbacks back to back, so that
  // calls meet every destruction.
  std::atomic<bool> stop{false};
  std::vector<std::thread> callers;
  // This thread also calls between a Destroy and the next Create, when the test has no manager
  // alive.
  callers.emplace_back([&] {
    std::vector<int16_t> frame(500, 100);
    while (!stop.load()) waudio::RealAudioManager::OnCaptureData(frame.data(), 500, 1);
  });
  callers.emplace_back([&] {
    std::vector<uint8_t> buffer(1000);
    while (!stop.load()) {
      // The callback gets both by pointer, so they are set afresh for each call. 1000 bytes match
      // the buffer and hold 500 samples of 16 bits.
      int length = 1000, samples = 0;
      waudio::RealAudioManager::OnPlayoutData(buffer.data(), &length, &samples);
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end) {
    WAudioHandle manager = WAudio_Create(0);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(WAudio_Init(manager, &m_format));
    WAudio_StartPlay(manager, 0, &played, &OnPlay);
    WAudio_StartCapture(manager, 0, &captured, &OnCapture);
    // The pause cycles through 0, 5 and 10 ms, so a manager is destroyed right after its start in
    // some rounds and with callbacks well under way in others.
    std::this_thread::sleep_for(std::chrono::milliseconds(rounds % 3 * 5));
    // Destroyed without stopping play or capture first: Destroy itself has to cope with both still
    // running.
    WAudio_Destroy(manager);
    ++rounds;
  }
  // Both callers are stopped and joined before the engine closes, and before the flag they read
  // goes out of scope.
  stop.store(true);
  for (std::thread& caller : callers) caller.join();
  CloseRealAudioEngine();
  EXPECT_GT(rounds, 5);
  EXPECT_GT(played.load(), 0) << "the playout callback ran during the rounds";
}

}  // namespace
