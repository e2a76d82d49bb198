// The audio manager base over a test manager (48 kHz mono devices, a test volume
// control, no echo processor): 10 ms reframing of capture and playout, the parameter
// table, the far-end switch, the test-file player of echo-delay detection (also against
// sox's own conversion), the dumps' switch and no allocation on the audio paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sonvix/waudio/AudioManagerBase.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"
#include "tests/waudio/WaudioTestHelpers.h"

namespace {

using waudio::CAudioManagerBase;

// A volume control without hardware: it keeps the raw speaker and microphone levels in two public
// fields, so a test can set what the manager reads and check what it wrote. Mute calls report
// success but store nothing, so muting seen in the tests is done by the manager on the samples.
class TestVolume : public waudio::IVolumeControl {
 public:
  int OpenSpeaker(uint32_t) override { return 1; }
  int CloseSpeaker() override { return 1; }
  int SetSpeakerMute(int) override { return 1; }
  int SpeakerMute(bool*) override { return 1; }
  int SetSpeakerVolume(uint32_t v) override {
    speaker = v;
    return 1;
  }
  int SpeakerVolume(uint32_t* v) override {
    *v = speaker;
    return 1;
  }
  // The raw range of 0 to 65535 is what the manager scales percentages against.
  uint32_t MaxSpeakerVolume() override { return 65535; }
  uint32_t MinSpeakerVolume() override { return 0; }
  int OpenMicrophone(uint32_t) override { return 1; }
  int CloseMicrophone() override { return 1; }
  int SetMicrophoneMute(int) override { return 1; }
  int MicrophoneMute(bool*) override { return 1; }
  int SetMicrophoneVolume(uint32_t v) override {
    microphone = v;
    return 1;
  }
  int MicrophoneVolume(uint32_t* v) override {
    *v = microphone;
    return 1;
  }
  uint32_t MaxMicrophoneVolume() override { return 65535; }
  uint32_t MinMicrophoneVolume() override { return 0; }
  int SelectInputByType(int) override { return 0; }
  int GetInputType(int*) override { return 0; }

  uint32_t speaker = 0;
  uint32_t microphone = 0;
};

// The smallest set of devices the manager base can run on: one capture and one playout device that
// open at once and move no audio themselves. The tests take the place of the device threads by
// calling PutCaptureData and GetPlayData.
class TestManager : public CAudioManagerBase {
 public:
  int RealAudioGetCaptureDevsCount() override { return 1; }
  int RealGetCapDevName(int, wchar_t*, uint32_t) override { return 0; }
  int RealGetPlayDevCount() override { return 1; }
  int RealGetPlayDevName(int, wchar_t*, uint32_t) override { return 0; }
  int GetDefaultCapDevIndex() override { return 0; }
  int GetDefaultPlayDevIndex() override { return 0; }
  bool RealAudioSetCaptureDevID(int, WAVEFORMATEX* format) override { return Fill(format); }
  bool RealAudioSetPlayoutDevID(int, WAVEFORMATEX* format) override { return Fill(format); }
  void CloseCaptureDevice() override {}
  void ClosePlayDevice() override {}
  // With no echo processor, the processed capture frames take the manager's path without one.
  waudio::IAECDataProc* GetAECDataProc() override { return nullptr; }
  waudio::IAECControl* GetAECControl() override { return nullptr; }
  waudio::IVolumeControl* GetVolumeControl() override { return &volume; }

  // Mono 16-bit at 48 kHz: 2 bytes a sample make 96000 bytes a second, so a 10 ms frame is 480
  // samples or 960 bytes. The sizes in the tests below build on this.
  static bool Fill(WAVEFORMATEX* format) {
    format->nChannels = 1;
    format->nSamplesPerSec = 48000;
    format->nAvgBytesPerSec = 96000;
    format->nBlockAlign = 2;
    return true;
  }
  TestVolume volume;
};

// What the manager handed to the engine's callbacks.
struct Engine {
  std::vector<std::pair<int, uint32_t>> captured;  // raw flag, bytes
  // Switched off by the allocation tests, because a growing list would be counted against the
  // manager.
  bool keep = true;
  int16_t next = 0;  // the playout callback writes a running count

  static void OnCapture(void* user, int raw, const uint8_t*, uint32_t bytes) {
    auto* self = static_cast<Engine*>(user);
    if (self->keep) self->captured.emplace_back(raw, bytes);
  }
  static void OnPlay(void* user, void*, uint8_t* buffer, uint32_t bytes) {
    auto* self = static_cast<Engine*>(user);
    auto* samples = reinterpret_cast<int16_t*>(buffer);
    // The count runs on from call to call, so a lost, repeated or reordered sample in the playout
    // shows as a jump.
    for (uint32_t i = 0; i < bytes / 2; ++i) samples[i] = self->next++;
  }
};

class AudioManagerBase : public ::testing::Test {
 protected:
  // Every test in this fixture starts with capture and playout running, both tied to the same
  // engine. An ASSERT that fails here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(m_manager.InitBeforeRun(&m_format));
    ASSERT_TRUE(m_manager.StartCapture(0, &m_engine, &Engine::OnCapture));
    ASSERT_TRUE(m_manager.StartPlay(0, &m_engine, &Engine::OnPlay));
  }
  void Capture(uint32_t bytes) {
    std::vector<uint8_t> data(bytes, 1);
    m_manager.PutCaptureData(data.data(), bytes);
  }
  // The size is in bytes, the result in 16-bit samples: Play(1000) returns 500 of them.
  std::vector<int16_t> Play(uint32_t bytes) {
    std::vector<int16_t> out(bytes / 2);
    m_manager.GetPlayData(reinterpret_cast<uint8_t*>(out.data()), bytes);
    return out;
  }
  bool Set(uint32_t id, int32_t value) { return m_manager.SetParam(id, &value, 4); }
  // Starts from -1, so a call that succeeds without writing a value is not mistaken for a 0.
  int32_t Get(uint32_t id) {
    int32_t value = -1;
    EXPECT_TRUE(m_manager.GetParam(id, &value, 4)) << id;
    return value;
  }

  // Declared before the manager, so it is built first and still there while the manager is
  // destroyed.
  waudiotest::ModuleScope m_module;
  WAVEFORMATEX m_format{};
  TestManager m_manager;
  Engine m_engine;
};

TEST_F(AudioManagerBase, CaptureIsCutInto10MsFramesAcrossCalls) {
  Capture(1920);
  const std::vector<std::pair<int, uint32_t>> two = {{1, 960}, {0, 960}, {1, 960}, {0, 960}};
  EXPECT_EQ(m_engine.captured, two) << "each frame raw first, then processed";
  EXPECT_EQ(m_manager.CaptureFill(), 0u);

  m_engine.captured.clear();
  // 1000 bytes give one frame of 960 and leave 40 waiting. The frame reaches the callback twice,
  // raw and processed, hence two entries.
  Capture(1000);
  EXPECT_EQ(m_engine.captured.size(), 2u);
  EXPECT_EQ(m_manager.CaptureFill(), 40u);
  Capture(920);
  EXPECT_EQ(m_engine.captured.size(), 4u) << "40 kept bytes and 920 new ones make one frame";
  EXPECT_EQ(m_manager.CaptureFill(), 0u);
  // 500 bytes do not fill a frame, so the callback is not called and the bytes are kept.
  Capture(500);
  EXPECT_EQ(m_engine.captured.size(), 4u);
  EXPECT_EQ(m_manager.CaptureFill(), 500u);
}

TEST_F(AudioManagerBase, PlayoutCarriesThePartOfAFrameNotYetAskedFor) {
  const std::vector<int16_t> first = Play(1000);
  const std::vector<int16_t> second = Play(1000);
  // 500 samples = one 480-sample frame and 20 of the next; then the other 460 first.
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], int16_t(i)) << i;
  for (size_t i = 0; i < second.size(); ++i) ASSERT_EQ(second[i], int16_t(500 + i)) << i;
  // The second request takes the 460 samples left over and 40 of a third frame. The engine is
  // asked for whole frames only, so its count stands at 1440 and 440 samples stay with the
  // manager.
  EXPECT_EQ(m_engine.next, 3 * 480) << "three frames produced for 1000 samples";
}

TEST_F(AudioManagerBase, VolumeParametersScaleBetweenPercentAndRaw) {
  const struct {
    uint32_t raw;
    int32_t percent;
  } reads[] = {{65535, 100}, {32767, 50}, {32768, 51}, {0, 0}, {655, 1}};
  // Reading rounds up: 32768 * 100 / 65535 is just over 50 and gives 51, while 655 is just under 1
  // and gives 1. Writing rounds down: 50 percent is 32767.5 and becomes 32767. Together they let a
  // written 50 read back as 50; rounding down both ways would give 49.
  for (const auto& r : reads) {
    m_manager.volume.microphone = r.raw;
    m_manager.volume.speaker = r.raw;
    EXPECT_EQ(Get(4106), r.percent) << r.raw;
    EXPECT_EQ(Get(4107), r.percent) << r.raw;
    EXPECT_EQ(Get(4110), r.percent) << "the system volume answers as 4106";
  }
  const struct {
    int32_t percent;
    uint32_t raw;
  } writes[] = {{50, 32767}, {100, 65535}, {0, 0}};
  for (const auto& w : writes) {
    EXPECT_TRUE(Set(4106, w.percent));
    EXPECT_EQ(m_manager.volume.microphone, w.raw) << w.percent;
    EXPECT_TRUE(Set(4107, w.percent));
    EXPECT_EQ(m_manager.volume.speaker, w.raw) << w.percent;
  }
  EXPECT_FALSE(Set(4110, 20)) << "the system volume is read only";
}

TEST_F(AudioManagerBase, LoopbackReferenceOnlyInItsCaptureMode) {
  ASSERT_EQ(m_manager.CaptureMode(), 0);
  // The call reports success even though the mode keeps the value at 0, so a caller has to read it
  // back to know whether it took effect.
  EXPECT_TRUE(Set(4120, 1));
  EXPECT_EQ(Get(4120), 0) << "capture mode 0 changes nothing";
  m_manager.SetCaptureModeForTest(CAudioManagerBase::kLoopbackCaptureMode);
  EXPECT_TRUE(Set(4120, 1));
  EXPECT_EQ(Get(4120), 1);
}

TEST_F(AudioManagerBase, ACapturedFrameClearsTheFarEndSwitchUntilSetAgain) {
  EXPECT_EQ(Get(4129), 1);
  Capture(500);
  EXPECT_EQ(Get(4129), 1) << "no whole frame yet";
  // 500 and 460 bytes complete the first frame of 960, and it is the finished frame, not the call,
  // that clears the switch.
  Capture(460);
  EXPECT_EQ(Get(4129), 0);
  Play(1920);
  EXPECT_EQ(Get(4129), 0) << "playout does not set it";
  EXPECT_TRUE(Set(4129, 1));
  EXPECT_EQ(Get(4129), 1);
}

TEST_F(AudioManagerBase, MutesSilenceTheirDirection) {
  // 0x101 has the low byte 1, so it mutes and reads back as 1. With 4108 set, the processed frame
  // is withheld while the raw one is still delivered.
  EXPECT_TRUE(Set(4108, 0x101));
  EXPECT_EQ(Get(4108), 1) << "the low byte";
  Capture(960);
  const std::vector<std::pair<int, uint32_t>> rawOnly = {{1, 960}};
  EXPECT_EQ(m_engine.captured, rawOnly) << "the raw frame still goes out";
  EXPECT_TRUE(Set(4109, 1));
  for (int16_t s : Play(960)) ASSERT_EQ(s, 0);
  // Non-zero as a whole number, yet it unmutes, because the low byte alone counts.
  EXPECT_TRUE(Set(4109, 0x100));
  EXPECT_EQ(Get(4109), 0) << "0x100 has a zero low byte";
}

TEST_F(AudioManagerBase, DelayDetectionRefusesLongNamesAndPlaysNoFileButARegularOne) {
  waudiotest::DelayReports reports;
  // The folder path plus 255 letters is longer than the limit. Cutting the name could point at a
  // different file, so the call has to fail and leave no detection running.
  const std::string longName = m_module.Home().path() + "/" + std::string(255, 'a');
  ASSERT_GT(longName.size(), 255u);
  EXPECT_FALSE(m_manager.StartDelayDetect(longName.c_str(), uint32_t(longName.size()), &reports,
                                          &waudiotest::DelayReports::Callback))
      << "refused, not cut to 255 characters";
  EXPECT_FALSE(m_manager.IsDetecting());

  const struct {
    const char* name;
    const char* make;  // shell command run in the folder, or null
  } cases[] = {{"missing.wav", nullptr}, {"fifo.wav", "mkfifo fifo.wav"}, {"folder.wav", "mkdir folder.wav"}};
  // Opening a FIFO that has no writer would block the audio path, and a folder can be opened but
  // not read as sound, so both must be turned away as firmly as a missing file.
  for (const auto& c : cases) {
    if (c.make) {
      ASSERT_EQ(testsupport::Shell("cd " + m_module.Home().path() + " && " + c.make), 0);
    }
    const std::string path = m_module.Home() / c.name;
    // The start succeeds even for an unusable file; the problem comes out at the first playout
    // request.
    ASSERT_TRUE(m_manager.StartDelayDetect(path.c_str(), uint32_t(path.size()), &reports,
                                           &waudiotest::DelayReports::Callback));
    // 1920 bytes are two frames: the first ends detection and is silent, the second already comes
    // from the engine. One engine frame was produced, so it began at the present count minus 480.
    const std::vector<int16_t> out = Play(1920);
    EXPECT_FALSE(m_manager.IsDetecting()) << c.name;
    EXPECT_EQ(out[0], 0) << c.name << ": the frame that ends detection is silent";
    EXPECT_EQ(out[480], int16_t(m_engine.next - 480)) << c.name << ": then the engine's own data plays";
    m_manager.StopDelayDetect();
  }
  EXPECT_EQ(reports.Count(), 0) << "an unusable file ends detection silently";
}

// The test file as the manager plays it, against sox's own 16 -> 48 kHz conversion.
TEST_F(AudioManagerBase, TestFileIsPlayedAt48kHzAndItsEndReportedOnce) {
  const std::string wav = m_module.Home() / "test16k.wav";
  const std::string reference = m_module.Home() / "ref48k.raw";
  // A 1.5 second sweep from 300 to 3000 Hz. A changing pitch gives one clear best match in the
  // alignment below, where a steady tone would match again after each period.
  ASSERT_EQ(testsupport::Shell("sox -n -r 16000 -c 1 -b 16 " + wav + " synth 1.5 sine 300:3000 gain -6"), 0);
  ASSERT_EQ(testsupport::Shell("sox " + wav + " -r 48000 -t raw -e signed -b 16 " + reference), 0);
  const std::string bytes = testsupport::ReadFile(reference);
  std::vector<int16_t> expected(bytes.size() / 2);
  std::memcpy(expected.data(), bytes.data(), expected.size() * 2);
  // Guarantees that the stretch compared below, up to sample 36000, exists.
  ASSERT_GT(expected.size(), 48000u);

  m_manager.StopPlay();  // no engine data: only the file is heard
  waudiotest::DelayReports reports;
  ASSERT_TRUE(m_manager.StartDelayDetect(wav.c_str(), uint32_t(wav.size()), &reports,
                                         &waudiotest::DelayReports::Callback));
  std::vector<int16_t> played;
  // At 20 ms a request, 200 rounds are 4 seconds, well over the length of the file; the limit
  // stops the loop if the end is never noticed.
  for (int i = 0; i < 200 && m_manager.IsDetecting(); ++i) {
    const std::vector<int16_t> out = Play(1920);
    played.insert(played.end(), out.begin(), out.end());
  }
  EXPECT_FALSE(m_manager.IsDetecting());
  EXPECT_EQ(reports.Count(), 1);
  // Result 2 with a delay of 0 stands for a file that ended without a measurement; no capture data
  // was fed here.
  EXPECT_EQ(reports.result, 2);
  EXPECT_EQ(reports.delay, 0);
  Play(1920);
  EXPECT_EQ(reports.Count(), 1) << "the end is reported once";
  // The output may be up to 960 samples short, one request of 20 ms. This also keeps the index i +
  // lag inside the played data, as the largest one used is 36199.
  ASSERT_GE(played.size(), expected.size() - 960);

  // Aligned within +-200 samples, on the middle second.
  double best = -1e300;
  int bestLag = 0;
  const size_t from = 12000, length = 24000;
  // The two converters may delay the signal differently, so each shift is scored by the sum of
  // products, which is largest where the waveforms line up. Starting at sample 12000 keeps the
  // index positive at a lag of -200.
  for (int lag = -200; lag <= 200; ++lag) {
    double dot = 0;
    for (size_t i = from; i < from + length; ++i) dot += double(played[i + lag]) * expected[i];
    if (dot > best) best = dot, bestLag = lag;
  }
  double signal = 0, noise = 0;
  for (size_t i = from; i < from + length; ++i) {
    const double e = expected[i];
    const double d = double(played[i + bestLag]) - e;
    signal += e * e;
    noise += d * d;
  }
  // The floor of 1 avoids a division by zero if both signals are identical. At least 30 dB means
  // that the difference holds no more than a thousandth of the signal's energy.
  const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
  EXPECT_GE(snr, 30.0) << "lag " << bestLag;
}

TEST_F(AudioManagerBase, DumpsOnlyOnTheLocalSwitchAndPrivate) {
  const std::string folder = m_module.Home().path() + "/.local/share/Corvalink/";
  const struct {
    const char* net;
    const char* local;
    bool dumps;
  } cases[] = {{"true", nullptr, false}, {nullptr, "true", true}, {"true", "false", false}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder);
    // Each case gets its own settings and home folder, which is why the dump path is worked out
    // again from this object and not from the fixture's.
    waudiotest::ModuleScope module;
    if (c.net) module.SetNet("sonvix.test.audio.engine.record", c.net);
    if (c.local) module.SetLocal("sonvix.test.audio.engine.record", c.local);
    const std::string dataFolder = module.Home().path() + "/.local/share/Corvalink/";
    {
      // The inner block destroys the manager, so the dumps are complete before they are looked at.
      TestManager manager;
      ASSERT_TRUE(manager.InitBeforeRun(&m_format));
      ASSERT_TRUE(manager.StartCapture(0, &m_engine, &Engine::OnCapture));
      std::vector<uint8_t> frame(960, 3);
      manager.PutCaptureData(frame.data(), 960);
    }
    // Playout is not started in this test, yet the play file is expected along with the capture
    // file whenever dumping is on.
    for (const char* name : {"capfile.pcm", "playfile.pcm"}) {
      struct stat info {};
      const bool exists = stat((dataFolder + name).c_str(), &info) == 0;
      EXPECT_EQ(exists, c.dumps) << name;
      if (exists) {
        // The mask drops the file type bits; what is left must be read and write for the owner and
        // nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
      }
    }
    if (c.dumps) {
      EXPECT_EQ(testsupport::ReadFile(dataFolder + "capfile.pcm").size(), 960u);
    }
  }
}

TEST_F(AudioManagerBase, AudioPathsAllocateNothingAfterWarmUp) {
  m_engine.keep = false;
  std::vector<uint8_t> capture(1920, 2);
  std::vector<uint8_t> play(1100);
  // Warm-up rounds let the internal buffers reach their working size, as growth during the first
  // calls is allowed.
  for (int i = 0; i < 20; ++i) {
    m_manager.PutCaptureData(capture.data(), 1000);
    m_manager.GetPlayData(play.data(), 1000);
  }
  testsupport::AllocationCount count;
  for (int i = 0; i < 200; ++i) {
    // The sizes vary from 1000 to 1006 bytes, so the remainder kept between calls keeps changing
    // and the frames are cut at shifting places. Playout sizes stay even, to ask for whole 16-bit
    // samples, and fit the 1100-byte buffer.
    m_manager.PutCaptureData(capture.data(), 1000 + i % 7);
    m_manager.GetPlayData(play.data(), 1000 + 2 * (i % 5));
  }
  EXPECT_EQ(count.Made(), 0u);
}

// The delay-test file is read and converted when the test starts: playing it on the
// render path, through to its end, reads no file and allocates nothing.
TEST_F(AudioManagerBase, PlayingTheDelayTestFileAllocatesNothing) {
  const std::string wav = m_module.Home() / "test16k.wav";
  ASSERT_EQ(testsupport::Shell("sox -n -r 16000 -c 1 -b 16 " + wav + " synth 1.5 sine 300:3000 gain -6"), 0);
  m_engine.keep = false;
  std::vector<uint8_t> play(1920);
  for (int i = 0; i < 20; ++i) m_manager.GetPlayData(play.data(), 1920);
  waudiotest::DelayReports reports;
  // Starts before the counter exists, because reading and converting the file allocates.
  ASSERT_TRUE(m_manager.StartDelayDetect(wav.c_str(), uint32_t(wav.size()), &reports,
                                         &waudiotest::DelayReports::Callback));
  uint64_t made = 0;
  int frames = 0;
  {
    testsupport::AllocationCount count;
    // The counted stretch runs through the end of the file, so the final report is included in it.
    for (; frames < 200 && m_manager.IsDetecting(); ++frames) m_manager.GetPlayData(play.data(), 1920);
    made = count.Made();
  }
  EXPECT_FALSE(m_manager.IsDetecting());
  // 1.5 seconds at 20 ms a request are about 75 rounds; far fewer would mean that the file was not
  // really played.
  EXPECT_GT(frames, 70) << "a second and a half of 20 ms requests";
  EXPECT_EQ(reports.Count(), 1);
  EXPECT_EQ(made, 0u);
}

// While a control operation holds the manager for a device call, the audio threads go on.
TEST(AudioManagerBaseThreads, AStartInProgressNeverMakesAnAudioCallWait) {
  // A manager whose playout device does not finish opening until the test allows it. The first
  // flag tells the test that the control thread is inside the device call, the second lets it out.
  struct Blocking : TestManager {
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    bool RealAudioSetPlayoutDevID(int, WAVEFORMATEX* format) override {
      inside.store(true);
      while (!release.load()) std::this_thread::yield();
      return Fill(format);
    }
  };
  waudiotest::ModuleScope module;
  WAVEFORMATEX format{};
  Blocking manager;
  Engine engine;
  ASSERT_TRUE(manager.InitBeforeRun(&format));
  std::thread control([&] { manager.StartPlay(0, &engine, &Engine::OnPlay); });
  while (!manager.inside.load()) std::this_thread::yield();
  // Runs on a thread of its own, so that a blocked audio call shows up as a time-out and does not
  // freeze the test.
  auto audio = std::async(std::launch::async, [&] {
    std::vector<uint8_t> capture(960, 1), play(1920, 7);
    manager.PutCaptureData(capture.data(), 960);
    manager.GetPlayData(play.data(), 1920);
    // The play buffer was filled with 7, so zeros at both ends show that the manager wrote silence
    // and did not return without touching it.
    return play[0] == 0 && play[1919] == 0;
  });
  const bool returned = audio.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The release and the join come before the ASSERT. Returning early with the control thread still
  // joinable would end the program, and the future's destructor would wait for an audio call that
  // could not finish.
  manager.release.store(true);
  control.join();
  ASSERT_TRUE(returned) << "an audio call waited for the control thread";
  EXPECT_TRUE(audio.get()) << "no engine data yet: silence";
}

}  // namespace
