#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "media_processor/audio_device/AudioDevice.h"
#include "media_processor/audio_device/AudioDeviceMgr.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "platform/audio/AlsaBackend.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

// ALSA reads its configuration once per process, from the HOME of that moment: each
// test runs in a process of its own (the suite is ISOLATED in CMakeLists.txt) with a
// HOME of its own.
class AlsaFileDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", m_home.path().c_str(), 1);
    testsupport::WriteFile(m_home / ".asoundrc", Config());
    m_backend = std::make_shared<platform::audio::AlsaBackend>();
    platform::audio::SetAudioBackend(m_backend);
  }
  void TearDown() override { platform::audio::SetAudioBackend(nullptr); }

  // "default" and "corva_out" are file PCMs over the null PCM; only corva_out has a hint.
  std::string Config(const std::string& extra = {}) {
    return "pcm.!default {\n type file\n slave.pcm \"null\"\n file \"" + (m_home / "default.raw") +
           "\"\n format \"raw\"\n}\n"
           "pcm.corva_out {\n type file\n slave.pcm \"null\"\n file \"" + (m_home / "out.raw") +
           "\"\n format \"raw\"\n hint {\n  show on\n  description \"  Corva test speaker \"\n"
           "  ioid \"Output\"\n }\n}\n" + extra;
  }

  TempDir m_home;
  std::shared_ptr<platform::audio::AlsaBackend> m_backend;
};

std::vector<std::string> OutputNames() {
  AudioDevice dev;
  _LIST* list = List_Create();
  EXPECT_EQ(AudioDevice_EnumDevices(&dev, list, 0), MPC_S_OK);
  std::vector<std::string> names;
  for (ListNode* node = list->GetFirst(list); node != nullptr; node = list->GetNext(list)) {
    char name[256] = {};
    AudioDevice_GetName(&dev, static_cast<AudioDeviceInfo*>(node->data), name, sizeof(name));
    names.push_back(name);
  }
  AudioDevice_FreeDeviceList(&dev, list);
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(AlsaFileDevice, ListsHintedPcms) {
  std::vector<std::string> names = OutputNames();
  EXPECT_TRUE(Contains(names, "Corva test speaker"));
  uint32_t id = 0;
  ASSERT_EQ(AudioDevice_FindByUID(nullptr, "corva_out", &id), MPC_S_OK);
  char name[256];
  AudioDevice_GetNameById(nullptr, id, name);
  EXPECT_STREQ(name, "Corva test speaker");
}

// Hands out the tone, then silence, and tells when the tone is all out.
class ToneDelegate : public AudioUnitInputChanDelegate {
 public:
  explicit ToneDelegate(std::vector<int16_t> tone) : m_tone(std::move(tone)) {}
  void getAudioData(void* buffer, unsigned length, unsigned) override {
    auto* out = static_cast<int16_t*>(buffer);
    std::lock_guard<std::mutex> guard(m_mutex);
    for (unsigned i = 0; i < length / 2; ++i) out[i] = m_next < m_tone.size() ? m_tone[m_next++] : 0;
    m_asksAfterTone += m_next == m_tone.size() ? 1 : 0;
    m_changed.notify_all();
  }
  bool WaitUntilPlayed() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A few asks of silence after the tone: every tone sample has passed through ALSA.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_asksAfterTone > 8; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<int16_t> m_tone;
  size_t m_next = 0;
  int m_asksAfterTone = 0;
};

// A device whose card is gone fails at every open, and libasound has something to say
// each time: the log gets one line a second of it, not one an open.
TEST_F(AlsaFileDevice, ADeviceThatFailsAtEveryOpenIsLoggedOnceASecond) {
  const std::string errors = m_home / "stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* capture = std::fopen(errors.c_str(), "w");
  ASSERT_NE(capture, nullptr);
  dup2(fileno(capture), 2);
  testsupport::WriteFile(m_home / ".asoundrc",
                         Config("pcm.corva_gone {\n type hw\n card 57\n hint {\n  show on\n  description \"Gone\"\n"
                                "  ioid \"Output\"\n }\n}\n"));
  m_backend = std::make_shared<platform::audio::AlsaBackend>();
  platform::audio::SetAudioBackend(m_backend);
  std::vector<uint32_t> ids;
  ASSERT_TRUE(m_backend->DeviceIds(&ids));
  uint32_t gone = 0;
  for (uint32_t id : ids) {
    std::string name;
    if (m_backend->Name(id, platform::audio::Direction::Output, &name) && name.find("Gone") != std::string::npos) gone = id;
  }
  EXPECT_NE(gone, 0u);
  for (int i = 0; i < 200; ++i) {
    std::unique_ptr<platform::audio::AudioStream> stream;
    EXPECT_NE(m_backend->OpenOutput(gone, 480, [](int16_t*, int) {}, &stream), platform::audio::OpenStatus::Ok);
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(capture);
  const std::string said = testsupport::ReadFile(errors);
  size_t lines = 0;
  for (size_t at = said.find("ALSA lib"); at != std::string::npos; at = said.find("ALSA lib", at + 1)) ++lines;
  EXPECT_GE(lines, 1u) << "libasound said nothing of the gone card";
  EXPECT_LE(lines, 3u) << said;
}

TEST_F(AlsaFileDevice, ToneThroughThePlayoutChannelLandsInTheFile) {
  std::string tonePath = m_home / "tone.raw";
  ASSERT_EQ(testsupport::Shell("sox -n -r 48000 -c 1 -b 16 -e signed-integer -t raw " + tonePath +
                               " synth 0.25 sine 1000 vol 0.5"),
            0);
  std::string toneBytes = testsupport::ReadFile(tonePath);
  std::vector<int16_t> tone(toneBytes.size() / 2);
  std::memcpy(tone.data(), toneBytes.data(), tone.size() * 2);
  ASSERT_EQ(tone.size(), 12000u);

  auto delegate = std::make_shared<ToneDelegate>(tone);
  AudioUnitSinkChan chan;
  chan.setInputDelegate(delegate);
  ASSERT_EQ(chan.configAudioUnitforSink(), 0);
  uint32_t corvaOut = 0;
  ASSERT_EQ(AudioDevice_FindByUID(nullptr, "corva_out", &corvaOut), MPC_S_OK);
  ASSERT_TRUE(chan.setPlaybackDevice(corvaOut));
  ASSERT_TRUE(delegate->WaitUntilPlayed());
  EXPECT_EQ(chan.stopAudioUnit(), 0);

  std::string written = testsupport::ReadFile(m_home / "out.raw");
  ASSERT_GE(written.size(), toneBytes.size());
  EXPECT_EQ(written.compare(0, toneBytes.size(), toneBytes), 0) << "the file starts with the tone, sample for sample";
}

TEST_F(AlsaFileDevice, EditingTheConfigurationFiresTheListener) {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  int token = m_backend->AddListener([&](platform::audio::Change) {
    std::lock_guard<std::mutex> guard(mutex);
    ++calls;
    changed.notify_all();
  });
  testsupport::WriteFile(m_home / ".asoundrc",
                         Config("pcm.corva_new {\n type null\n hint {\n  show on\n  description \"Corva new\"\n }\n}\n"));
  // The edit may fall in the second of the first reading; the file's time moves on.
  std::filesystem::last_write_time(m_home / ".asoundrc",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls > 0; }));
  }
  m_backend->RemoveListener(token);
  EXPECT_TRUE(Contains(OutputNames(), "Corva new"));
}

// The meeting's volume watcher asks for both default devices five times a second: the
// hints (ALSA's whole configuration and its plugins, loaded and dropped again) are read
// once, and again only after the watcher saw the configuration change.
TEST_F(AlsaFileDevice, TheDefaultDeviceIsAskedAgainWithoutReadingTheHintsUntilAChange) {
  using platform::audio::Direction;
  uint32_t first = 0;
  ASSERT_TRUE(m_backend->DefaultDevice(Direction::Output, &first));
  {
    testsupport::AllocationCount count;
    for (int tick = 0; tick < 50; ++tick)
      for (Direction direction : {Direction::Output, Direction::Input}) {
        uint32_t id = 0;
        ASSERT_TRUE(m_backend->DefaultDevice(direction, &id));
        EXPECT_EQ(id, first);
      }
    EXPECT_EQ(count.Made(), 0u) << "the hints were read again";
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool seen = false;
  const int token = m_backend->AddListener([&](platform::audio::Change) {
    std::lock_guard<std::mutex> guard(mutex);
    seen = true;
    changed.notify_all();
  });
  testsupport::WriteFile(m_home / ".asoundrc",
                         Config("pcm.corva_new {\n type null\n hint {\n  show on\n  description \"Corva new\"\n }\n}\n"));
  std::filesystem::last_write_time(m_home / ".asoundrc",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen; }));
  }
  m_backend->RemoveListener(token);
  testsupport::AllocationCount count;
  uint32_t id = 0;
  ASSERT_TRUE(m_backend->DefaultDevice(Direction::Output, &id));
  EXPECT_EQ(id, first);
  EXPECT_GT(count.Made(), 0u) << "the changed configuration was not read";
  uint32_t added = 0;
  EXPECT_EQ(AudioDevice_FindByUID(nullptr, "corva_new", &added), MPC_S_OK);
}

// Stop from the render callback cannot wait for its own thread: it only asks the thread
// to end. The owner's Stop after it still returns only once the callback has returned,
// and the stream then closes under no running callback.
TEST_F(AlsaFileDevice, StopFromTheRenderCallbackLeavesTheOwnersStopToWaitForIt) {
  uint32_t corvaOut = 0;
  ASSERT_EQ(AudioDevice_FindByUID(nullptr, "corva_out", &corvaOut), MPC_S_OK);
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  bool innerStopped = false;
  bool ownerStopReturned = false;
  bool callbackReturned = false;
  std::unique_ptr<platform::audio::AudioStream> stream;
  const auto render = [&](int16_t*, int) {
    std::unique_lock<std::mutex> lock(mutex);
    if (++calls > 1) return;
    lock.unlock();
    EXPECT_EQ(stream->Stop(), 0);
    lock.lock();
    innerStopped = true;
    changed.notify_all();
    // Held until the owner's Stop returns or a second passes: a Stop that waits for the
    // callback returns only after the second.
    changed.wait_for(lock, std::chrono::seconds(1), [&] { return ownerStopReturned; });
    callbackReturned = true;
  };
  ASSERT_EQ(m_backend->OpenOutput(corvaOut, 512, render, &stream), platform::audio::OpenStatus::Ok);
  ASSERT_EQ(stream->Start(), 0);
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return innerStopped; }));
  }
  EXPECT_EQ(stream->Stop(), 0);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(callbackReturned);
    ownerStopReturned = true;
  }
  changed.notify_all();
  EXPECT_EQ(stream->Close(), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

std::atomic<int> g_fileDeviceHandlerCalls{0};
void CountFileDeviceHandler(void*) { g_fileDeviceHandlerCalls.fetch_add(1); }

// The engine's change handler hears every notification of a configuration edit twice.
TEST_F(AlsaFileDevice, AddedDeviceRunsTheEngineHandlerTwicePerNotification) {
  std::atomic<int> notifications{0};
  int token = m_backend->AddListener([&](platform::audio::Change) { notifications.fetch_add(1); });
  AudioDeviceMgr* mgr = nullptr;
  ASSERT_TRUE(AudioDeviceMgr_Create(&mgr));
  ASSERT_TRUE(AudioDeviceMgr_SetChangeHandler(mgr, CountFileDeviceHandler, nullptr));
  testsupport::WriteFile(m_home / ".asoundrc",
                         Config("pcm.corva_new {\n type null\n hint {\n  show on\n  description \"Corva new\"\n }\n}\n"));
  std::filesystem::last_write_time(m_home / ".asoundrc",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((notifications.load() == 0 || g_fileDeviceHandlerCalls.load() < 2 * notifications.load()) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  AudioDeviceMgr_RemoveListener(mgr);
  m_backend->RemoveListener(token);
  AudioDeviceMgr_Destroy(&mgr);
  EXPECT_GT(notifications.load(), 0);
  EXPECT_EQ(g_fileDeviceHandlerCalls.load(), 2 * notifications.load());
}

}  // namespace

namespace {

int g_alsaEngineFrames = 0;
void CountAlsaEngineFrame(int16_t*, int, int) { ++g_alsaEngineFrames; }
void SilentAlsaPlayout(uint8_t* buffer, int* length, int*) { std::memset(buffer, 0, size_t(*length)); }

// The engine on ALSA, both directions on file and null PCMs whose names are 40 characters
// long: its periodic settings updates on "AECQueue" ask the backend nothing, so 1,000
// frames there (two updates among them) allocate nothing.
TEST_F(AlsaFileDevice, EngineQueueWithLongDeviceNamesAllocatesNothing) {
  const std::string name = "Corvalink Conference Room Array 40 chars";
  ASSERT_EQ(name.size(), 40u);
  testsupport::WriteFile(m_home / ".asoundrc",
                         "pcm.!default {\n type file\n slave.pcm \"null\"\n file \"" + (m_home / "default.raw") +
                             "\"\n format \"raw\"\n hint {\n  show on\n  description \"" + name + "\"\n }\n}\n");
  m_backend = std::make_shared<platform::audio::AlsaBackend>();
  platform::audio::SetAudioBackend(m_backend);
  auto engine = AudioUnitCapture::Create(m_home.path() + "/");
  ASSERT_TRUE(engine);
  engine->setCallback(&CountAlsaEngineFrame, &SilentAlsaPlayout, nullptr);
  ASSERT_EQ(engine->runAudioUnit(), 0);
  std::vector<int16_t> near(960 * 8);
  for (size_t i = 0; i < near.size(); ++i) near[i] = int16_t((i * 7919) % 6001) - 3000;
  uint64_t made = 0;
  std::string mic, spk;
  engine->WithSettings([&](AudioSettingsContext* settings) {
    mic = settings->micName;
    spk = settings->spkName;
    for (int i = 0; i < 20; ++i)
      engine->MicDataProcess(reinterpret_cast<const uint8_t*>(near.data() + (i % 8) * 960), 1920);
    testsupport::AllocationCount count;
    for (int i = 0; i < 1000; ++i)
      engine->MicDataProcess(reinterpret_cast<const uint8_t*>(near.data() + (i % 8) * 960), 1920);
    made = count.Made();
  });
  engine->stopAudioUnit();
  engine.reset();
  EXPECT_EQ(mic, name);
  EXPECT_EQ(spk, name);
  EXPECT_EQ(made, 0u);
  EXPECT_GE(g_alsaEngineFrames, 1020);
}

}  // namespace
