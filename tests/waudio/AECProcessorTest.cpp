#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/waudio/AECProcessor.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "tests/support/AudioFixtures.h"
#include "tests/waudio/WaudioTestHelpers.h"

namespace {

using waudiotest::DelayReports;
using waudiotest::ModuleScope;

// An engine that passes the near frame through and notes which far frame came with it
// (the first sample: frames are filled with their number, silence is 0).
class PassThroughProcessor : public waudio::CAECProcessor {
 public:
  explicit PassThroughProcessor(bool useThread = false) : m_thread(useThread) {}
  // The threads have to stop here and not in the base destructor: the worker calls ProcessAEC,
  // which uses this class's lock and list, and those are gone once this destructor has finished.
  ~PassThroughProcessor() override { StopThreads(); }

  bool Init(WAVEFORMATEX* nearFormat, WAVEFORMATEX* farFormat, WAVEFORMATEX* outFormat) override {
    // The three formats are dereferenced without a check, so none of them may be null.
    return InitBase(m_thread, *nearFormat, *farFormat, *outFormat);
  }
  void SetAEC(int on) override { m_nAEC = on; }
  void SetAGC(int on) override { m_nAGC = on; }
  void SetANS(int on) override { m_nANS = on; }
  void SetVAD(int on) override { m_nVAD = on; }
  void SetCapVolumeAutoAdjust(int on) override { m_nCapVolumeAutoAdjust = on; }

  void ProcessAEC(const int16_t* nearSamples, const int16_t* farSamples, int16_t* out, uint32_t samples, void*,
                  int) override {
    std::copy(nearSamples, nearSamples + samples * m_channels, out);
    std::unique_lock<std::mutex> guard(m_lock);
    // The wait ends after 10 seconds even without Release, so a test that fails while holding the
    // engine does not hang for good.
    m_released.wait_for(guard, std::chrono::seconds(10), [&] { return !m_hold; });
    // One sample identifies the frame because Frame fills a whole frame with one value. It is read
    // even when no far frame is due, so the base has to pass a buffer of zeros then, not null.
    m_farSeen.push_back(farSamples[0]);
  }
  void EnableDelayAgnostic(bool on) override { m_agnostic = on; }

  // Gives Init three separate format objects, since it takes them by non-const pointer.
  bool InitMono(uint32_t rate) {
    WAVEFORMATEX format;
    audio_filter::MakePcmFormat(&format, rate, 1);
    WAVEFORMATEX far = format, out = format;
    return Init(&format, &far, &out);
  }
  // Returns a copy made under the lock, because in thread mode the worker may be adding to the
  // list.
  std::vector<int> FarSeen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_farSeen;
  }
  // Holds the engine (the worker in thread mode) until Release.
  void Hold() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_hold = true;
  }
  void Release() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_hold = false;
    m_released.notify_all();
  }
  // Thread mode: the worker queues a frame after the engine saw it; waits for n queued.
  bool WaitQueued(uint32_t n) {
    // Polls every millisecond, and gives up after 10 seconds so that a stuck worker fails the
    // test. Waiting for FarSeen instead would be too early, as the engine notes a frame before its
    // output is queued.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QueuedOutFrames() < n) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::atomic<bool> m_agnostic{false};

 private:
  const bool m_thread;
  const uint32_t m_channels = 1;
  std::mutex m_lock;
  std::condition_variable m_released;
  bool m_hold = false;
  std::vector<int> m_farSeen;
};

std::vector<int16_t> Frame(uint32_t samples, int16_t value) { return std::vector<int16_t>(samples, value); }

// Events: 'P' queues playout frame number n (n counts the P's from 1), 'C' processes a
// capture frame; `far` lists the far frame each capture frame was processed against.
TEST(AECProcessorFarEnd, AlignmentPolicy) {
  struct Case {
    const char* name;
    int loopbackMode;
    const char* events;
    std::vector<int> far;
  } cases[] = {
      {"the first two playout frames wait", 0, "PCPC", {0, 0}},
      {"the third starts the far end, the oldest goes first", 0, "PCPCPCCCC", {0, 0, 1, 2, 3, 0}},
      {"six queued frames are used", 0, "PPPPPPCC", {1, 2}},
      {"seven queued frames reset the queue: that frame runs against silence", 0, "PPPPPPPCC", {0, 0}},
      {"after a reset the far end starts again from the third frame", 0, "PPPPPPPCPCPPCC", {0, 0, 8, 9}},
      {"loopback reference: no waiting", 1, "PCPPCC", {1, 2, 3}},
  };
  // In "PCPCPCCCC" the first two captures find one and two queued frames and run against silence.
  // The third playout frame starts the far end, so the next three captures get 1, 2 and 3, and the
  // last finds the queue empty and gets 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassThroughProcessor processor;
    ASSERT_TRUE(processor.InitMono(16000));
    // Set before the first frame, because the mode decides whether the far end waits for three
    // queued frames or is used from the first one.
    processor.SetLoopbackRef(c.loopbackMode);
    int16_t next = 1;
    std::vector<int16_t> out(160);
    for (const char* e = c.events; *e; ++e) {
      if (*e == 'P') {
        // The temporary frame is destroyed at the end of this statement, so the processor has to
        // copy the samples during the call.
        processor.PutPlayData(Frame(160, next++).data(), 160);
      } else {
        processor.ProcessCaptureData(Frame(160, 100).data(), 160, out.data(), nullptr);
        // Whatever far frame is used, the near samples must come out as they went in.
        EXPECT_EQ(out[0], 100);
      }
    }
    EXPECT_EQ(processor.FarSeen(), c.far);
  }
}

TEST(AECProcessorFarEnd, FramesOfAnotherLengthAreIgnored) {
  PassThroughProcessor processor;
  ASSERT_TRUE(processor.InitMono(16000));
  // Filled with -1, a value that neither silence nor the input of 100 would leave, so any write
  // shows.
  std::vector<int16_t> out(320, -1);
  processor.PutPlayData(Frame(320, 5).data(), 320);
  // At 16 kHz a frame is 160 samples, so both calls with 320 are dropped, as is the null input of
  // the right length below. The empty FarSeen list proves that the engine was not called.
  processor.ProcessCaptureData(Frame(320, 100).data(), 320, out.data(), nullptr);
  processor.ProcessCaptureData(nullptr, 160, out.data(), nullptr);
  EXPECT_TRUE(processor.FarSeen().empty());
  EXPECT_EQ(out[0], -1) << "out untouched";
}

// The delay handed to the engine: a configured echo time first, then a measured delay,
// then the echo delay time given by the manager, else 20 ms and delay-agnostic.
TEST(AECProcessorDelay, Policy) {
  struct Case {
    const char* name;
    const char* echoTime;  // network value of "sonvix.audio.aec.echotime", or null
    int echoDelayTime;     // given through SetEchoDelayTime, or -1
    bool measure;          // an echo of 100 ms measured first (80 ms after the far queue)
    int delay;
    bool agnostic;
  } cases[] = {
      {"nothing configured", nullptr, -1, false, 20, true},
      {"echo time 10 clamps to 0", "10", -1, false, 0, false},
      {"echo time 100", "100", -1, false, 70, false},
      {"echo delay time", nullptr, 150, false, 150, false},
      {"a measured delay wins over the echo delay time", nullptr, 150, true, 80, false},
      {"the configured echo time wins over a measured delay", "100", 150, true, 70, false},
  };
  std::vector<int16_t> farSignal(16000 * 2);
  std::mt19937 random(7);
  std::normal_distribution<double> gauss(0.0, 3000.0);
  // Noise from a fixed seed gives the same signal in each run, and one clear match when it is
  // compared with its echo. The clamp keeps values inside 16 bits, also after the sign change
  // below; -32768 could not be negated.
  for (int16_t& s : farSignal) s = int16_t(std::clamp(gauss(random), -32000.0, 32000.0));
  // The configured echo time loses 30 ms on its way to the engine: 100 becomes 70, and 10 would
  // become -20, so it ends at 0. The echo delay time is passed on as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the processor, so that the settings outlive it.
    ModuleScope module;
    if (c.echoTime) module.SetNet("sonvix.audio.aec.echotime", c.echoTime);
    PassThroughProcessor processor;
    ASSERT_TRUE(processor.InitMono(16000));
    if (c.echoDelayTime >= 0) processor.SetEchoDelayTime(c.echoDelayTime);
    if (c.measure) {
      DelayReports reports;
      processor.StartDelayDetect(&reports, DelayReports::Callback);
      std::vector<int16_t> nearFrame(160), out(160);
      // Ends at the first report, or after 200 frames when the two seconds of signal are used up.
      for (size_t frame = 0; frame * 160 + 160 <= farSignal.size() && reports.Count() == 0; ++frame) {
        processor.PutPlayData(&farSignal[frame * 160], 160);
        // The microphone hears the far end 100 ms later, inverted.
        for (size_t i = 0; i < 160; ++i) {
          const size_t at = frame * 160 + i;
          // 1600 samples are 100 ms at 16 kHz; until then the microphone hears silence.
          nearFrame[i] = at >= 1600 ? int16_t(-farSignal[at - 1600]) : 0;
        }
        processor.ProcessCaptureData(nearFrame.data(), 160, out.data(), nullptr);
      }
      // The result may arrive after the last frame went in, so the test waits instead of checking
      // at once.
      ASSERT_TRUE(reports.WaitFor(1, std::chrono::seconds(20)));
      EXPECT_EQ(reports.result, 1);
      // With playout and capture taking turns, the far end starts on the third frame and then runs
      // two frames late. The echo is 100 ms behind playout but only 100 - 20 = 80 ms behind the
      // far frame the engine gets.
      EXPECT_EQ(processor.GetAecDetectDelay(), 80);
    }
    EXPECT_EQ(processor.GetAecDelay(), c.delay);
    EXPECT_EQ(processor.m_agnostic.load(), c.agnostic);
  }
}

TEST(AECProcessorDelay, DetectionThatCannotStartTellsTheCaller) {
  PassThroughProcessor processor;  // not initialised: no formats to measure with
  DelayReports reports;
  processor.StartDelayDetect(&reports, DelayReports::Callback);
  // No wait is needed: the failure is reported before StartDelayDetect returns, with result 0 and
  // a delay of -1.
  EXPECT_EQ(reports.Count(), 1);
  EXPECT_EQ(reports.result, 0);
  EXPECT_EQ(reports.delay, -1);
  EXPECT_EQ(processor.StopDelayDetect(), 0);
}

TEST(AECProcessorRecording, ANetworkValueNeverStartsRecording) {
  struct Case {
    const char* net;
    const char* local;
    bool records;
  } cases[] = {{"true", nullptr, false}, {nullptr, "true", true}, {"true", "false", false}};
  // The local setting alone decides: a network "true" does not record by itself, nor does it
  // override a local "false".
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.net ? c.net : "-") + "/" + (c.local ? c.local : "-"));
    ModuleScope module;
    if (c.net) module.SetNet("sonvix.test.audio.engine.record", c.net);
    if (c.local) module.SetLocal("sonvix.test.audio.engine.record", c.local);
    const std::filesystem::path data = module.Home().path() + "/.local/share/Corvalink";
    {
      PassThroughProcessor processor;
      ASSERT_TRUE(processor.InitMono(16000));
      std::vector<int16_t> out(160);
      for (int i = 0; i < 3; ++i) {
        processor.PutPlayData(Frame(160, 1).data(), 160);
        processor.ProcessCaptureData(Frame(160, 2).data(), 160, out.data(), nullptr);
      }
      // The enclosing block ends right after this check, so the processor is gone before the file
      // sizes are read.
      EXPECT_EQ(processor.IsRecording(), c.records);
    }
    for (const char* name : {"near.pcm", "far.pcm", "out.pcm"}) {
      const std::filesystem::path file = data / name;
      // An ASSERT, because the size and permission calls below would throw on a missing file.
      ASSERT_EQ(std::filesystem::exists(file), c.records) << name;
      if (!c.records) continue;
      // Three frames of 160 samples at 2 bytes make 960 bytes. The far file is as long as the
      // others although the far end is still waiting during the first two captures, so silence is
      // recorded as well.
      EXPECT_EQ(std::filesystem::file_size(file), 3u * 320) << name;
      EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << name;
    }
  }
}

// The post noise suppressor works on whole blocks of 160 samples; what is left over
// passes through unchanged (an 8 kHz frame has 80 samples: all of it).
TEST(AECProcessorPostNoiseSuppressor, SuppressesWholeBlocksAndPassesTheRestThrough) {
  struct Case {
    uint32_t rate;
    double minDropDb;
    bool unchanged;
  } cases[] = {{8000, 0.0, true}, {16000, 6.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const testsupport::Pcm noise = testsupport::Noise(int(c.rate), -30.0, 2.0, 11);
    PassThroughProcessor processor;
    ASSERT_TRUE(processor.InitMono(c.rate));
    // The engine is a plain copy, so any drop in level comes from the suppressor in the base
    // class.
    processor.SetANS(1);
    const uint32_t frame = c.rate / 100;
    std::vector<int16_t> out(noise.samples.size());
    for (size_t at = 0; at + frame <= noise.samples.size(); at += frame) {
      processor.ProcessCaptureData(&noise.samples[at], frame, &out[at], nullptr);
    }
    // With 80-sample frames no block of 160 ever fills, so the output must equal the input sample
    // for sample.
    if (c.unchanged) {
      EXPECT_EQ(out, noise.samples);
      continue;
    }
    // Compares the last of the two seconds, leaving the first for the suppressor to learn the
    // noise. A drop of 6 dB means about half the amplitude.
    const std::vector<int16_t> lastIn(noise.samples.end() - c.rate, noise.samples.end());
    const std::vector<int16_t> lastOut(out.end() - c.rate, out.end());
    EXPECT_GE(testsupport::LevelDbfs(lastIn) - testsupport::LevelDbfs(lastOut), c.minDropDb);
  }
}

TEST(AlignedMalloc, ServesPowersOfTwoUpTo128) {
  struct Case {
    size_t alignment;
    bool served;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {16, true}, {24, false},
               {64, true}, {128, true}, {256, false}, {1024, false}};
  // Zero, 3 and 24 are not powers of two, and 256 and 1024 are above the limit; these requests
  // must give null, not a block with weaker alignment.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    void* p = AlignedMalloc(100, c.alignment);
    EXPECT_EQ(p != nullptr, c.served);
    if (!p) continue;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
    // Writes the full 100 bytes, so that a block cut short by moving its start would be noticed by
    // a memory checker.
    std::memset(p, 0xAB, 100);
    AlignedFree(p);
  }
  // Freeing null must be accepted.
  AlignedFree(nullptr);
}

TEST(AECProcessorThreads, ThreadModeOutputLagsByTheWorker) {
  PassThroughProcessor processor(true);
  ASSERT_TRUE(processor.InitMono(16000));
  std::vector<int16_t> out(160, -1);
  // Held before the first capture; otherwise the worker might finish in time and the first output
  // would not reliably be silence.
  processor.Hold();
  processor.ProcessCaptureData(Frame(160, 11).data(), 160, out.data(), nullptr);
  EXPECT_EQ(out, Frame(160, 0)) << "nothing processed yet: silence";
  processor.Release();
  ASSERT_TRUE(processor.WaitQueued(1));
  processor.ProcessCaptureData(Frame(160, 12).data(), 160, out.data(), nullptr);
  EXPECT_EQ(out, Frame(160, 11)) << "the frame before, processed by the worker";
}

// A caller without an out buffer still takes the processed frame off the queue.
TEST(AECProcessorThreads, ANullOutTakesTheProcessedFrameAndWritesNothing) {
  PassThroughProcessor processor(true);
  ASSERT_TRUE(processor.InitMono(16000));
  processor.Hold();
  processor.ProcessCaptureData(Frame(160, 11).data(), 160, nullptr, nullptr);
  processor.Release();
  ASSERT_TRUE(processor.WaitQueued(1));
  // Frame 11 is waiting when this call brings 12, so the call must take 11 off the queue even
  // though it has nowhere to write it. Had 11 stayed, the last call would return it instead of 12.
  processor.ProcessCaptureData(Frame(160, 12).data(), 160, nullptr, nullptr);
  ASSERT_TRUE(processor.WaitQueued(1));
  std::vector<int16_t> out(160, -1);
  processor.ProcessCaptureData(Frame(160, 13).data(), 160, out.data(), nullptr);
  EXPECT_EQ(out, Frame(160, 12));
}

TEST(AECProcessorThreads, DestroyingWhileTheWorkerWaitsReturnsPromptly) {
  auto processor = std::make_unique<PassThroughProcessor>(true);
  ASSERT_TRUE(processor->InitMono(48000));
  // Makes sure there is a worker to stop, without which the timing below would prove nothing.
  ASSERT_TRUE(processor->IsRunning());
  const auto start = std::chrono::steady_clock::now();
  processor.reset();
  // The worker waits without a time-out; a stop it does not see would hang here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Playout and capture on two threads, in both modes: the far queue and the pools are
// what they share (run under the sanitizers).
TEST(AECProcessorThreads, PlayoutAndCaptureOnTwoThreads) {
  for (bool useThread : {false, true}) {
    SCOPED_TRACE(useThread);
    PassThroughProcessor processor(useThread);
    ASSERT_TRUE(processor.InitMono(48000));
    constexpr int kFrames = 3000;
    std::thread playout([&] {
      std::vector<int16_t> frame(480);
      for (int i = 0; i < kFrames; ++i) {
        frame.assign(480, int16_t(i % 1000 + 1));
        processor.PutPlayData(frame.data(), 480);
        // Resets the processor six times per mode from the playout thread while captures are
        // running, so the queue is emptied under load.
        if (i % 500 == 0) processor.Reset();
      }
    });
    std::vector<int16_t> nearFrame(480, 3), out(480);
    // The test's own thread plays the capture side, at full speed and not paced like a real
    // device.
    for (int i = 0; i < kFrames; ++i) processor.ProcessCaptureData(nearFrame.data(), 480, out.data(), nullptr);
    playout.join();
    // Without a worker the engine runs inside the capture call, so the count is exact. In thread
    // mode frames may still be on their way when the loop ends, so nothing is counted.
    if (!useThread) {
      EXPECT_EQ(processor.FarSeen().size(), size_t(kFrames));
    }
  }
}

}  // namespace
