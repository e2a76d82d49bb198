// The capture channel's and device arrays' diagnostic lines go to the SDK's debug log:
// nothing without the marker, the stamped lines with it. Each test runs in its own process
// (the log opens its file and sees the marker once per process).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "media_processor/audio_device/AudioDeviceMgr.h"
#include "media_processor/audio_device/AudioUnitSourceChan.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/paths.h"
#include "tests/support/TempDir.h"

namespace {

using platform::audio::Direction;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

// Atomic because the test polls it while notifications may still be arriving.
std::atomic<int> g_logHandlerCalls{0};
void CountLogHandler(void*) { g_logHandlerCalls.fetch_add(1); }

// Gives each test its own home directory and a virtual backend with no devices. The process-wide
// backend is unset in TearDown, while the fixture's members still exist.
class SourceChanLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before DataDir is asked for, so that the marker and the log land in the temporary
    // directory. The data directory is created here because the marker is written straight into
    // it.
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    std::filesystem::create_directories(platform::DataDir());
    platform::audio::SetAudioBackend(m_backend);
  }
  void TearDown() override {
    platform::audio::SetAudioBackend(nullptr);
    unsetenv("CORVALINK_HOME");
  }
  // The default period limits reappear in the expected log text as 16 and 4096, and the "uid:"
  // prefix is what the lookups search for.
  uint32_t AddMic(const std::string& name, int rate, int minPeriod = 16, int maxPeriod = 4096) {
    VirtualDeviceSpec spec;
    spec.uniqueId = "uid:" + name;
    spec.name = name;
    spec.inputChannels = 1;
    spec.inputRate = rate;
    spec.minPeriod = minPeriod;
    spec.maxPeriod = maxPeriod;
    return m_backend->AddDevice(spec);
  }
  // Configures on one microphone and switches to another while running, so one pass logs two
  // configurations. At 44100 Hz a 10 ms period is 441 frames and fits the first device; at 48000
  // Hz the 480 frames asked for are raised to the second device's minimum of 600.
  void Exercise() {
    const uint32_t first = AddMic("first", 44100);
    // Its sizes leave out the 480 frames asked for.
    m_second = AddMic("second", 48000, 600, 2048);
    // Must come before the channel is configured, which picks up the default input; the expected
    // 44100 line depends on it.
    m_backend->SetDefault(Direction::Input, first);
    AudioUnitSourceChan chan;
    ASSERT_EQ(chan.configAudioUnitforSource(), 0);
    ASSERT_EQ(chan.startAudioUnit(), 0);
    m_backend->Advance(100000000);
    EXPECT_TRUE(chan.setCaptureDevice(m_second));
    EXPECT_EQ(chan.stopAudioUnit(), 0);
  }
  // A log that was never created reads the same as an empty one, so the test without the marker
  // accepts either.
  std::string Log() {
    const std::string path = platform::DataDir() + "AEC.log";
    return std::filesystem::exists(path) ? testsupport::ReadFile(path) : std::string();
  }
  testsupport::TempDir m_home;
  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  uint32_t m_second = 0;
};

TEST_F(SourceChanLog, NothingWithoutTheMarker) {
  Exercise();
  AudioDeviceMgr* mgr = nullptr;
  ASSERT_TRUE(AudioDeviceMgr_Create(&mgr));
  uint32_t id = 0;
  // This failing lookup writes a line when the marker is there, so it also checks that the device
  // arrays keep quiet without it.
  EXPECT_FALSE(AudioDeviceMgr_FindDeviceId(mgr, "uid:nowhere", &id));
  AudioDeviceMgr_Destroy(&mgr);
  EXPECT_EQ(Log(), "");
}

TEST_F(SourceChanLog, StampedLinesWithTheMarker) {
  // Its presence is enough; the content is empty. It has to exist before Exercise produces the
  // first log call.
  testsupport::WriteFile(platform::DataDir() + "audio.debug", "");
  Exercise();
  AudioDeviceMgr* mgr = nullptr;
  ASSERT_TRUE(AudioDeviceMgr_Create(&mgr));
  uint32_t id = 0;
  EXPECT_FALSE(AudioDeviceMgr_FindDeviceId(mgr, "uid:nowhere", &id));
  EXPECT_TRUE(AudioDeviceMgr_FindDeviceId(mgr, "uid:second", &id));
  AudioInputDeviceArray array;
  ASSERT_TRUE(AudioDeviceMgr_InitInputArray(mgr, &array));
  ASSERT_TRUE(AudioDeviceMgr_FillInputArray(mgr, &array));
  AudioDeviceMgr_FreeInputArray(&array);
  // Starts the count afresh for the handler registered next.
  g_logHandlerCalls = 0;
  ASSERT_TRUE(AudioDeviceMgr_SetChangeHandler(mgr, CountLogHandler, nullptr));
  // One change of the default input is expected to bring two handler calls, matching the input and
  // output "device changed" lines looked for below.
  m_backend->SetDefault(Direction::Input, m_second);
  // Notifications arrive on their own time, so the wait ends at the second call or after five
  // seconds. Reading the log straight away could miss their lines.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_logHandlerCalls.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  AudioDeviceMgr_RemoveListener(mgr);
  AudioDeviceMgr_Destroy(&mgr);
  // Earlier changes of this test may still be on their way: at least this one's pair.
  EXPECT_GE(g_logHandlerCalls.load(), 2);

  const std::string log = Log();
  const std::string stamp = R"(\[\d\d-\d\d \d\d:\d\d:\d\d\] - )";
  const std::string id2 = std::to_string(m_second);
  // Each pattern is searched for anywhere in the log, so order is not checked. Inside the raw
  // strings \n is left to the regex, which matches a real line end; patterns without it accept
  // further text after them. The lengths 5 and 9 are those of "first" and "uid:first", without a
  // terminator.
  for (const std::string& line :
       {stamp + R"(\[-\[AudioUnitSourceChan configAudioUnitforSource\]\] after AudioHardwareGetProperty, err = 0)",
        stamp + R"(Active microphone device ID: \d+\n)",
        stamp + R"(Configure: BufFrameSizeRange\.mMinimum = 16\.000000, BufFrameSizeRange\.mMaximum = 4096\.000000\n)",
        stamp + R"(Configure: IO buffer size: 441\n)",
        stamp + R"(Configure: BufFrameSizeRange\.mMinimum = 600\.000000, BufFrameSizeRange\.mMaximum = 2048\.000000\n)",
        stamp + R"(Configure: IO buffer size: 600\n)",
        stamp + R"(Configure: m_nSampleRate : 44100\n)", stamp + R"(Configure: AudioUnitInitialize succeed\.\n)",
        stamp + R"(mic device change: old = \d+, new = )" + id2,
        stamp + R"(Configure: m_nSampleRate : 48000\n)", stamp + R"(Cannot find audio unique ID  uid:nowhere\. \n)",
        stamp + R"(Audio unique Id to AudioDeviceID uid:second -> )" + id2 + R"(\n)",
        stamp + R"(GetAudioInputDevice, name first, nameLen 5, id uid:first, idLen 9\n)",
        stamp + "Audio input device changed", stamp + "Audio output device changed"}) {
    EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line << "\nin:\n" << log;
  }
}

}  // namespace
