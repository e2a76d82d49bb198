#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "Sonvix/WRecordFile/Mp4Record.h"
#include "Sonvix/WRecordFile/ScreenRecorderComponent.h"
#include "tests/support/ProcessThreads.h"
#include "tests/wrecordfile/RecordPeers.h"

namespace {

using recordtest::Listing;
using recordtest::Probe;
using recordtest::Wide;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kScreenRemuxWaitMs = 120000;
constexpr size_t kBlockBytes = 2048;
constexpr double kBlockSeconds = 2048.0 / 192000.0;

ScreenRecordParam Param(int width, int height, bool audio) {
  ScreenRecordParam param;
  param.size = sizeof(param);
  param.hasVideo = 1;
  param.width = width;
  param.height = height;
  param.frameRate = 15;
  param.videoBitrate = 2'000'000;
  param.hasAudio = audio ? 1 : 0;
  param.sampleRate = 48000;
  param.channels = 2;
  param.bitsPerSample = 16;
  param.audioBitrate = 64000;
  param.fileType = 1;
  return param;
}

double Number(const std::string& text) { return text.empty() ? -1 : std::atof(text.c_str()); }

class ScreenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screen = std::make_unique<recordtest::XvfbScreen>(m_screenWidth, m_screenHeight, m_dir.path());
    ASSERT_TRUE(m_screen->Ready());
    setenv("DISPLAY", m_screen->Display().c_str(), 1);
    m_recorder = recordtest::CreateRecorder();
    ASSERT_NE(m_recorder, nullptr);
    ASSERT_EQ(testsupport::Shell("mkdir '" + Out() + "'"), 0);
  }
  void TearDown() override {
    if (m_recorder) m_recorder->Release();
    EXPECT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
    m_screen.reset();
  }
  std::string Out() const { return m_dir / "out"; }
  wrecordfile::CScreenRecorder* Component() { return static_cast<wrecordfile::CScreenRecorder*>(m_recorder); }
  template <class Condition>
  static bool WaitFor(Condition condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool WaitForFrames(uint64_t count, int timeoutMs) {
    return WaitFor([&] { return Component()->FramesWritten() >= count; }, timeoutMs);
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<recordtest::XvfbScreen> m_screen;
  IScreenRecorder* m_recorder = nullptr;
  int m_screenWidth = 1280;
  int m_screenHeight = 720;
};

// A 1920 x 1080 screen: each picture's encode takes long enough to stall a waiting caller.
class FullScreenRecording : public ScreenRecording {
 protected:
  FullScreenRecording() {
    m_screenWidth = 1920;
    m_screenHeight = 1080;
  }
};

TEST_F(ScreenRecording, TenSecondsOfScreenAndSoxAudioBecomeOnePlayableFile) {
  constexpr double kSeconds = 10;
  const std::vector<uint8_t> bed = recordtest::SoxTone(kSeconds, 440, 0.02, m_dir.path());
  const std::vector<uint8_t> beep = recordtest::SoxTone(0.2, 1000, 0.5, m_dir.path());
  ASSERT_EQ(bed.size(), 1920000u);
  ASSERT_EQ(beep.size(), 38400u);
  const ScreenRecordParam param = Param(1280, 720, true);
  const std::string file = Out() + "/meeting.mp4";
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(file).c_str()), S_OK);

  // The recording's clock starts at its first sample: the audio starts with the first
  // frame, however long a loaded machine takes to grab it.
  ASSERT_TRUE(WaitForFrames(1, 20000));
  // Audio paced by the clock, as the audio thread delivers it. Every 2 s the screen turns
  // white, and a beep starts at the sample the clock has reached then: when this thread
  // runs late that sample lies in a block not yet written, so flash and beep still meet.
  // The white is painted again for 300 ms, over the animation's own frames.
  const auto start = Clock::now();
  std::vector<size_t> beepsAt;  // byte offsets into the PCM
  size_t written = 0;
  uint64_t audioUnits = 0;
  int nextFlash = 2;
  Clock::time_point flashEnd = start;
  bool white = false;
  for (size_t at = 0; at < bed.size(); at += kBlockBytes) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(at / kBlockBytes) * kBlockSeconds));
    const size_t size = std::min(kBlockBytes, bed.size() - at);  // the last block is shorter
    std::vector<uint8_t> block(bed.begin() + static_cast<long>(at), bed.begin() + static_cast<long>(at + size));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (nextFlash < kSeconds && elapsed >= nextFlash) {
      beepsAt.push_back(std::max(at, static_cast<size_t>(elapsed * 48000) * 4));
      nextFlash += 2;
      m_screen->Flash();
      white = true;
      flashEnd = Clock::now() + std::chrono::milliseconds(300);
    } else if (white) {
      white = Clock::now() < flashEnd;
      m_screen->Flash(white);
    }
    for (const size_t beepAt : beepsAt) {
      const size_t from = std::max(at, beepAt);
      const size_t to = std::min(at + size, beepAt + beep.size());
      if (from < to) {
        std::copy(beep.begin() + static_cast<long>(from - beepAt), beep.begin() + static_cast<long>(to - beepAt),
                  block.begin() + static_cast<long>(from - at));
      }
    }
    ASSERT_EQ(m_recorder->WriteAudioData(block.data(), static_cast<uint32_t>(block.size())), S_OK);
    written += block.size();
    audioUnits += block.size() * 10'000'000 / 192000;  // each block advances in whole units
  }
  // The grab has passed every slot of the 10 s, with a picture or counted as late.
  EXPECT_TRUE(WaitFor([&] { return Component()->FramesWritten() + Component()->FramesLate() >= 150; }, 5000));
  EXPECT_EQ(m_recorder->GetRecordTime(), audioUnits / 10'000'000);  // 9.9999 s: 9
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));

  EXPECT_EQ(Listing(Out()), std::vector<std::string>{"meeting.mp4"});
  EXPECT_EQ(Probe(file, "stream=codec_name,profile,width,height", "v"), "h264\nConstrained Baseline\n1280\n720");
  EXPECT_EQ(Probe(file, "stream=codec_name,sample_rate,channels", "a"), "aac\n48000\n2");
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + file + "' -f null - 2>&1", 120), "");
  const std::vector<std::string> boxes = recordtest::TopLevelBoxes(file);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov, mdat);
  EXPECT_NEAR(Number(Probe(file, "format=duration")), kSeconds, 0.3);
  EXPECT_NEAR(Number(Probe(file, "stream=nb_frames", "v")), 150, 5);
  // The audio holds the PCM written, within one AAC frame: the encoder's priming is
  // skipped, and less than one frame of silence completes the last one.
  const size_t decoded = recordtest::DecodedSamples(file);
  EXPECT_GE(decoded, written / 4);
  EXPECT_LT(decoded, written / 4 + 1024);

  const std::vector<double> flashes = recordtest::FlashTimes(file);
  const std::vector<double> beeps = recordtest::BeepTimes(file);
  ASSERT_EQ(flashes.size(), 4u);
  ASSERT_EQ(beeps.size(), 4u);
  for (size_t i = 0; i < flashes.size(); ++i) {
    EXPECT_NEAR(flashes[i], beeps[i], 0.1) << "flash " << i;
    EXPECT_NEAR(flashes[i], 2.0 * static_cast<double>(i + 1), 0.5) << "flash " << i;
  }
}

TEST_F(ScreenRecording, APauseOfThreeSecondsShortensTheFile) {
  const ScreenRecordParam param = Param(640, 360, false);
  const std::string file = Out() + "/paused.mp4";
  const auto called = Clock::now();  // the recorder's clock starts in the call
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(file).c_str()), S_OK);
  const auto start = Clock::now();  // the first frame comes after it
  std::this_thread::sleep_until(start + std::chrono::milliseconds(2000));
  ASSERT_EQ(m_recorder->PauseRecord(1), S_OK);
  ASSERT_EQ(m_recorder->PauseRecord(1), S_OK);  // one pause only
  const uint64_t framesAtPause = Component()->FramesWritten();
  std::this_thread::sleep_until(start + std::chrono::milliseconds(5000));
  EXPECT_LE(Component()->FramesWritten(), framesAtPause + 1);
  ASSERT_EQ(m_recorder->PauseRecord(0), S_OK);
  // No audio: audio blocks are not taken.
  const uint8_t block[kBlockBytes] = {};
  EXPECT_EQ(m_recorder->WriteAudioData(block, sizeof(block)), S_OK);
  EXPECT_EQ(Component()->AudioTime(), 0u);
  std::this_thread::sleep_until(start + std::chrono::milliseconds(6500));
  // Whole seconds of the clock since the call, less the 3 s pause.
  const auto Seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  const uint64_t recordTime = m_recorder->GetRecordTime();
  EXPECT_GE(recordTime, static_cast<uint64_t>(Seconds(Clock::now() - start) - 3.0 - 0.05));
  EXPECT_LE(recordTime, static_cast<uint64_t>(Seconds(Clock::now() - called) - 3.0 + 0.05));
  const auto stopped = Clock::now();
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  EXPECT_EQ(Listing(Out()), std::vector<std::string>{"paused.mp4"});
  // 6.5 s recorded, 3 s of it paused (the call's own time may count too).
  const double duration = Number(Probe(file, "format=duration"));
  EXPECT_GE(duration, Seconds(stopped - start) - 3.0 - 0.3);
  EXPECT_LE(duration, Seconds(stopped - called) - 3.0 + 0.3);
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + file + "' -f null - 2>&1", 120), "");
}

// Holds the next picture write of the grab's thread, in the recorder's record lock,
// until released: an encode that takes as long as the test wants.
class HeldPictureWrite {
 public:
  static HeldPictureWrite& Get() {
    static HeldPictureWrite held;
    return held;
  }
  static void Hook(int kind) {
    if (kind == wrecordfile::kMp4SampleVideo) Get().Hold();
  }
  void Arm() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_armed = true;
    m_entered = false;
  }
  bool WaitEntered(int timeoutMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_armed = false;
    m_changed.notify_all();
  }

 private:
  void Hold() {
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_armed) return;
    m_entered = true;
    m_changed.notify_all();
    m_changed.wait(guard, [this] { return !m_armed; });
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_armed = false;
  bool m_entered = false;
};

TEST_F(ScreenRecording, PauseResumeAndTheRecordTimeNeverWaitForAPictureEncode) {
  // The link's requests steer the recording from one thread: a picture that takes long
  // to encode must not hold up a pause, a resume or the record time behind it.
  const ScreenRecordParam param = Param(640, 360, true);
  const std::string file = Out() + "/held.mp4";
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(file).c_str()), S_OK);
  ASSERT_TRUE(WaitForFrames(1, 20000));
  const uint8_t block[kBlockBytes] = {};
  ASSERT_EQ(m_recorder->WriteAudioData(block, sizeof(block)), S_OK);

  HeldPictureWrite& held = HeldPictureWrite::Get();
  held.Arm();
  wrecordfile::CMp4Record::SetSampleHookForTest(&HeldPictureWrite::Hook);
  struct Unhold {
    HeldPictureWrite& held;
    ~Unhold() {
      held.Release();
      wrecordfile::CMp4Record::SetSampleHookForTest(nullptr);
    }
  } unhold{held};
  ASSERT_TRUE(held.WaitEntered(20000)) << "no picture came to be written";

  std::atomic<uint64_t> audioInPause{~0ull};
  std::atomic<uint64_t> audioBefore{0};
  auto control = std::async(std::launch::async, [&] {
    const uint64_t seconds = m_recorder->GetRecordTime();
    EXPECT_EQ(m_recorder->PauseRecord(1), S_OK);
    audioBefore = Component()->AudioTime();
    m_recorder->WriteAudioData(block, sizeof(block));  // dropped: the recording is paused
    audioInPause = Component()->AudioTime();
    EXPECT_EQ(m_recorder->GetRecordTime(), seconds);
    EXPECT_EQ(m_recorder->PauseRecord(0), S_OK);
  });
  const bool answered = control.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  held.Release();
  control.wait();
  EXPECT_TRUE(answered) << "the control calls waited for the held picture";
  EXPECT_EQ(audioInPause.load(), audioBefore.load()) << "the pause took effect at once";

  // The recording goes on after the held picture, and the file is whole.
  const uint64_t frames = Component()->FramesWritten();
  ASSERT_TRUE(WaitForFrames(frames + 3, 20000));
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  EXPECT_EQ(Listing(Out()), std::vector<std::string>{"held.mp4"});
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + file + "' -f null - 2>&1", 120), "");
}

TEST_F(ScreenRecording, SoundThatFirstComesAfterAPauseStartsWhereTheClockStands) {
  // One picture a second: the sound after the resume is written before the next picture
  // comes, so the pause must reach the writer with the resume itself.
  ScreenRecordParam param = Param(640, 360, true);
  param.frameRate = 1;
  const std::string file = Out() + "/late-sound.mp4";
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(file).c_str()), S_OK);
  ASSERT_TRUE(WaitForFrames(1, 20000));
  ASSERT_EQ(m_recorder->PauseRecord(1), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the pause, as long as the test wants it
  ASSERT_EQ(m_recorder->PauseRecord(0), S_OK);
  const uint8_t block[kBlockBytes] = {};
  for (int n = 0; n < 50; ++n) ASSERT_EQ(m_recorder->WriteAudioData(block, sizeof(block)), S_OK);
  const uint64_t frames = Component()->FramesWritten();
  ASSERT_TRUE(WaitForFrames(frames + 2, 20000));
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  // The sound starts about where the picture stood at the pause, not 2.5 s later.
  const double sound = Number(Probe(file, "stream=start_time", "a"));
  ASSERT_GE(sound, 0.0);
  EXPECT_LT(sound, 1.5) << "the pause was counted in the sound's start";
}

TEST_F(ScreenRecording, TwoRecordersInOneProcessKeepTheirOwnPauseAndCounts) {
  // Two recordings at once, of two halves of the screen: each grab thread writes through
  // its own recorder, so a pause, the frame and audio counts and the statistics of one
  // never touch the other's.
  IScreenRecorder* second = recordtest::CreateRecorder();
  ASSERT_NE(second, nullptr);
  auto* other = static_cast<wrecordfile::CScreenRecorder*>(second);
  ScreenRecordParam left = Param(640, 360, true);
  ScreenRecordParam right = left;
  right.left = 640;
  const std::string leftFile = Out() + "/left.mp4";
  const std::string rightFile = Out() + "/right.mp4";
  ASSERT_EQ(m_recorder->StartRecord(&left, Wide(leftFile).c_str()), S_OK);
  ASSERT_EQ(second->StartRecord(&right, Wide(rightFile).c_str()), S_OK);
  constexpr int kWaitMs = 20000;
  ASSERT_TRUE(WaitFor([&] { return Component()->FramesWritten() >= 3 && other->FramesWritten() >= 3; }, kWaitMs));

  ASSERT_EQ(m_recorder->PauseRecord(1), S_OK);
  // The pause never waits for an encode: a picture already being written when it came
  // still counts. Once the other has written a few more, the paused count stands.
  const uint64_t running = other->FramesWritten();
  EXPECT_TRUE(WaitFor([&] { return other->FramesWritten() >= running + 3; }, kWaitMs));
  const uint64_t pausedAt = Component()->FramesWritten();
  EXPECT_TRUE(WaitFor([&] { return other->FramesWritten() >= running + 13; }, kWaitMs));
  EXPECT_EQ(Component()->FramesWritten(), pausedAt);
  const uint8_t block[1920] = {};
  EXPECT_EQ(m_recorder->WriteAudioData(block, sizeof(block)), S_OK);
  EXPECT_EQ(second->WriteAudioData(block, sizeof(block)), S_OK);
  EXPECT_EQ(Component()->AudioTime(), 0u);
  EXPECT_EQ(other->AudioTime(), 100000u);

  ASSERT_EQ(m_recorder->PauseRecord(0), S_OK);
  EXPECT_TRUE(WaitFor([&] { return Component()->FramesWritten() >= pausedAt + 10; }, kWaitMs));
  EXPECT_EQ(m_recorder->WriteAudioData(block, sizeof(block)), S_OK);
  EXPECT_EQ(Component()->AudioTime(), 100000u);
  EXPECT_EQ(other->AudioTime(), 100000u);

  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_EQ(second->StopRecord(), S_OK);
  const uint64_t leftFrames = Component()->FramesWritten();
  const uint64_t rightFrames = other->FramesWritten();
  second->Release();
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  EXPECT_EQ(Listing(Out()), (std::vector<std::string>{"left.mp4", "right.mp4"}));
  // Every frame a recorder counted is in its own file, and only those.
  EXPECT_EQ(Probe(leftFile, "stream=nb_frames", "v"), std::to_string(leftFrames));
  EXPECT_EQ(Probe(rightFile, "stream=nb_frames", "v"), std::to_string(rightFrames));
}

TEST_F(ScreenRecording, ASecondStartFailsAndTheRunningRecordingGoesOn) {
  recordtest::RecordLogCapture log;
  const ScreenRecordParam param = Param(640, 360, false);
  const std::string first = Out() + "/first.mp4";
  const auto called = Clock::now();
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(first).c_str()), S_OK);
  const auto start = Clock::now();
  ASSERT_TRUE(WaitForFrames(5, 10000));
  EXPECT_EQ(m_recorder->StartRecord(&param, Wide(Out() + "/second.mp4").c_str()), E_FAIL);
  EXPECT_TRUE(log.Logged("Recording..., Failed to start screen recorder stop and try again.\n"));
  const uint64_t before = Component()->FramesWritten();
  ASSERT_TRUE(WaitForFrames(before + 10, 10000));
  std::this_thread::sleep_until(start + std::chrono::milliseconds(3000));
  const auto stopped = Clock::now();
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  EXPECT_EQ(Listing(Out()), std::vector<std::string>{"first.mp4"});
  // The whole recording, from the first frame (during or after the call) to the stop.
  const double duration = Number(Probe(first, "format=duration"));
  EXPECT_GE(duration, std::chrono::duration<double>(stopped - start).count() - 0.4);
  EXPECT_LE(duration, std::chrono::duration<double>(stopped - called).count() + 0.4);
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + first + "' -f null - 2>&1", 120), "");
  // A new start after the stop records a new file.
  const std::string third = Out() + "/third.mp4";
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(third).c_str()), S_OK);
  ASSERT_TRUE(WaitForFrames(3, 10000));
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  EXPECT_EQ(Listing(Out()), (std::vector<std::string>{"first.mp4", "third.mp4"}));
}

// Two control threads start the same recorder at once, a hundred times: one start wins,
// the other is refused, and after the stop no grab thread is left running.
TEST_F(ScreenRecording, TwoStartsAtOnceRunOneRecordingAndLeaveNoGrab) {
  const ScreenRecordParam param = Param(64, 64, false);
  // The remuxer threads of earlier recordings are gone before counting.
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  const int threadsBefore = testsupport::ThreadsOfThisProcessSettled();
  for (int round = 0; round < 100; ++round) {
    std::atomic<int> ready{0};
    HRESULT results[2] = {E_PENDING, E_PENDING};
    std::vector<std::thread> starters;
    for (int t = 0; t < 2; ++t) {
      starters.emplace_back([&, t] {
        const std::wstring file = Wide(Out() + "/r" + std::to_string(round) + "-" + std::to_string(t) + ".mp4");
        ++ready;
        while (ready.load() < 2) {
        }
        results[t] = m_recorder->StartRecord(&param, file.c_str());
      });
    }
    for (std::thread& starter : starters) starter.join();
    EXPECT_EQ((results[0] == S_OK) + (results[1] == S_OK), 1) << "round " << round;
    EXPECT_EQ((results[0] == E_FAIL) + (results[1] == E_FAIL), 1) << "round " << round;
    ASSERT_EQ(m_recorder->StopRecord(), S_OK);
    EXPECT_EQ(Component()->FramesLate(), 0u) << "a grab is still attached";
  }
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  // The last remuxer thread may still be on its way out; a leaked grab never goes.
  const int threadsAfter = testsupport::WaitForThreadsOfThisProcess(threadsBefore);
  EXPECT_EQ(threadsAfter, threadsBefore) << "a grab thread outlived its recording";
  EXPECT_EQ(Listing(Out()).size(), 100u);
}

// A waiting write took 100 ms and more (one encode); a sanitizer slows the write itself.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kLongestAudioWriteMs = 50;
#else
constexpr double kLongestAudioWriteMs = 20;
#endif

TEST_F(FullScreenRecording, AudioWritesNeverWaitForAPictureEncodeAndAllReachTheFile) {
  // The audio thread hands the recorder 4 s of mix, paced by the clock, while full-size
  // pictures are encoded: no hand-over may wait for an encode, and every block is in the file.
  constexpr double kSeconds = 4;
  const std::vector<uint8_t> bed = recordtest::SoxTone(kSeconds, 440, 0.3, m_dir.path());
  const ScreenRecordParam param = Param(1920, 1080, true);
  const std::string file = Out() + "/full.mp4";
  ASSERT_EQ(m_recorder->StartRecord(&param, Wide(file).c_str()), S_OK);
  ASSERT_TRUE(WaitForFrames(1, 20000));
  const auto start = Clock::now();
  Clock::duration longest{};
  size_t written = 0;
  for (size_t at = 0; at < bed.size(); at += kBlockBytes) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(at / kBlockBytes) * kBlockSeconds));
    const size_t size = std::min(kBlockBytes, bed.size() - at);
    const auto called = Clock::now();
    ASSERT_EQ(m_recorder->WriteAudioData(bed.data() + at, static_cast<uint32_t>(size)), S_OK);
    longest = std::max(longest, Clock::now() - called);
    written += size;
  }
  const uint64_t frames = Component()->FramesWritten();
  ASSERT_EQ(m_recorder->StopRecord(), S_OK);
  ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
  EXPECT_GE(frames, 10u);  // pictures were encoded beside the audio
  using Ms = std::chrono::duration<double, std::milli>;
  EXPECT_LT(Ms(longest).count(), kLongestAudioWriteMs);

  EXPECT_EQ(Probe(file, "stream=width,height", "v"), "1920\n1080");
  EXPECT_EQ(recordtest::Run("ffmpeg -v error -i '" + file + "' -f null - 2>&1", 120), "");
  EXPECT_NEAR(Number(Probe(file, "stream=duration", "a")), kSeconds, 0.05);
  // All of the PCM, within the one AAC frame that completes the last.
  const size_t decoded = recordtest::DecodedSamples(file);
  EXPECT_GE(decoded, written / 4);
  EXPECT_LT(decoded, written / 4 + 1024);
}

}  // namespace

namespace {

// A start record whose MP4 word is 0 with a .wmv or .wma name: the Windows Media files of
// recording modes 3 and 4, written by the asf muxer in wmv2 and wmav2 (sound only for
// .wma). The same record with an .mp4 name keeps its MP4.
TEST_F(ScreenRecording, AnMp4WordOf0WritesWindowsMediaFilesForWmvAndWmaNames) {
  const std::vector<uint8_t> tone = recordtest::SoxTone(3, 440, 0.3, m_dir.path());
  struct Row {
    const char* name;
    bool video;
    const char* format;
    const char* codecs;
  };
  const Row rows[] = {{"screen.wmv", true, "asf", "wmav2\nwmv2\n"},
                      {"sound.wma", false, "asf", "wmav2\n"},
                      {"older.mp4", true, "\"mov,mp4,m4a,3gp,3g2,mj2\"", "aac\nh264\n"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScreenRecordParam param = Param(320, 240, true);
    param.hasVideo = row.video ? 1 : 0;
    param.fileType = 0;
    const std::string file = Out() + "/" + row.name;
    ASSERT_EQ(m_recorder->StartRecord(&param, Wide(file).c_str()), S_OK);
    if (row.video) {
      ASSERT_TRUE(WaitForFrames(1, 20000));
    }
    const auto start = Clock::now();
    for (size_t at = 0; at + kBlockBytes <= tone.size(); at += kBlockBytes) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(double(at / kBlockBytes) * kBlockSeconds));
      ASSERT_EQ(m_recorder->WriteAudioData(tone.data() + at, uint32_t(kBlockBytes)), S_OK);
    }
    ASSERT_EQ(m_recorder->StopRecord(), S_OK);
    ASSERT_TRUE(wrecordfile::CMp4ReMuxer::WaitIdle(kScreenRemuxWaitMs));
    ASSERT_TRUE(recordtest::Exists(file));
    EXPECT_EQ(recordtest::Run("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + file + "'"),
              std::string(row.format) + "\n");
    EXPECT_EQ(recordtest::Run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file + "'"),
              row.codecs);
    EXPECT_EQ(recordtest::Run("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>&1"), "")
        << "it plays";
    const double seconds = std::atof(
        recordtest::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'").c_str());
    EXPECT_GT(seconds, 2.0);
  }
}

}  // namespace
