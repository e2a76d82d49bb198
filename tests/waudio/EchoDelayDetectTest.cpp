/*
 * Feeds synthetic near and far signals with a known delay into the echo delay detector and checks
 * the delay it reports through its callback. A measurement runs from Start through a series of
 * PutData calls to one report, which comes from the detector's worker or from a Reset or a new
 * Start that ends it early. Tests of the worker's report wait for it with a time limit, while
 * those that end a measurement themselves read the count at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <algorithm>
#include <mutex>
#include <condition_variable>
#include <vector>

#include "Sonvix/waudio/EchoDelayCalc.h"
#include "tests/waudio/WaudioTestHelpers.h"

namespace {

using waudio::EchoDelayDetect;
using waudiotest::DelayReports;

// An upper bound for waiting on the worker, not an expected duration.
constexpr std::chrono::seconds kReportLimit{20};

// Noise-like far signal and the near signal that is it delayed by `delay` samples,
// polarity inverted, as an echo path that inverts would give.
void DelayedInverted(size_t samples, size_t delay, std::vector<int16_t>* farSignal, std::vector<int16_t>* nearSignal) {
  // The fixed seed gives every test the same noise, so results do not vary from run to run.
  std::mt19937 random(42);
  std::normal_distribution<double> gauss(0.0, 3000.0);
  farSignal->resize(samples);
  nearSignal->assign(samples, 0);
  for (size_t i = 0; i < samples; ++i) (*farSignal)[i] = int16_t(std::clamp(gauss(random), -32000.0, 32000.0));
  // The first `delay` near samples stay zero, as no far sample has arrived yet. The clamp above
  // also keeps the negation within 16 bits.
  for (size_t i = delay; i < samples; ++i) (*nearSignal)[i] = int16_t(-(*farSignal)[i - delay]);
}

// Feeds 10 ms frames at 16 kHz mono from `from` until `count` samples went in.
void Feed(EchoDelayDetect& detect, const std::vector<int16_t>& nearSignal, const std::vector<int16_t>& farSignal,
          size_t from, size_t count, uint32_t frame = 160) {
  // Each call passes a full frame, so count should be a multiple of frame: 7840 with 160 makes 49
  // calls. A remainder would be rounded up to one more whole frame.
  for (size_t at = from; at < from + count; at += frame) detect.PutData(&nearSignal[at], &farSignal[at], frame);
}

TEST(EchoDelayDetect, InvertedEchoDelayedBy1600SamplesReads100Ms) {
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(12000, 1600, &farSignal, &nearSignal);
  DelayReports reports;
  EchoDelayDetect detect;
  ASSERT_TRUE(detect.Start(&reports, 16000, 1, 16000, 1, DelayReports::Callback));
  const auto start = std::chrono::steady_clock::now();
  // 63 frames of 160 go in and nothing calls Reset, so the report has to come from the worker.
  Feed(detect, nearSignal, farSignal, 0, 10080);
  ASSERT_TRUE(reports.WaitFor(1, kReportLimit));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("one measurement took %.3f s\n", seconds);
  EXPECT_EQ(reports.result, 1);
  EXPECT_EQ(reports.delay, 100);
  EXPECT_GT(detect.LastCorrelation(), 0.99f);
  EXPECT_EQ(detect.CollectedSamples(), 0u) << "the measurement ends with its report";
}

// A callback that starts the next measurement keeps it: the worker has ended the one it
// reports before calling back.
struct Restarter {
  EchoDelayDetect* detect = nullptr;
  DelayReports reports;
  bool restarted = false;

  // The flag is set before Start, so the restart happens once and the second report starts no
  // third measurement. The report is recorded only after Start returns; a test woken by the first
  // report can therefore feed the second measurement straight away.
  static int Callback(void* user, int result, int delayMs) {
    Restarter* self = static_cast<Restarter*>(user);
    if (!self->restarted) {
      self->restarted = true;
      self->detect->Start(self, 16000, 1, 16000, 1, Callback);
    }
    // The user pointer here is the Restarter itself, so the report is passed on to its inner
    // DelayReports.
    return DelayReports::Callback(&self->reports, result, delayMs);
  }
};

TEST(EchoDelayDetect, AMeasurementStartedFromTheCallbackRuns) {
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(12000, 1600, &farSignal, &nearSignal);
  EchoDelayDetect detect;
  Restarter restarter;
  restarter.detect = &detect;
  ASSERT_TRUE(detect.Start(&restarter, 16000, 1, 16000, 1, Restarter::Callback));
  Feed(detect, nearSignal, farSignal, 0, 10080);
  ASSERT_TRUE(restarter.reports.WaitFor(1, kReportLimit));
  Feed(detect, nearSignal, farSignal, 0, 10080);
  ASSERT_TRUE(restarter.reports.WaitFor(2, kReportLimit));
  EXPECT_EQ(restarter.reports.delay, 100);
}

TEST(EchoDelayDetect, ConvertsNearAndFarTo16kHzMonoFirst) {
  // 48 kHz stereo on both sides, the same 16 kHz signals underneath.
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(12000, 1600, &farSignal, &nearSignal);
  // Three times the rate and two channels make six values for each 16 kHz sample.
  std::vector<int16_t> near48(nearSignal.size() * 6), far48(farSignal.size() * 6);
  for (size_t i = 0; i < nearSignal.size() * 6; ++i) {
    // Integer division repeats each sample: values 0 to 5 all take sample 0, which is three stereo
    // pairs with equal channels.
    near48[i] = nearSignal[i / 6];
    far48[i] = farSignal[i / 6];
  }
  DelayReports reports;
  EchoDelayDetect detect;
  ASSERT_TRUE(detect.Start(&reports, 48000, 2, 48000, 2, DelayReports::Callback));
  // PutData is given 480 samples per channel, but the interleaved buffers advance by 960 values.
  // 70 frames come to 11200 samples once converted.
  for (size_t frame = 0; frame < 70; ++frame) detect.PutData(&near48[frame * 960], &far48[frame * 960], 480);
  ASSERT_TRUE(reports.WaitFor(1, kReportLimit));
  EXPECT_EQ(reports.result, 1);
  EXPECT_EQ(reports.delay, 100);
}

TEST(EchoDelayDetect, AStopReportsFrom8000CollectedSamplesOn) {
  struct Case {
    size_t collected;
    int reports;
  } cases[] = {{7999, 0}, {8000, 1}};
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(12000, 1600, &farSignal, &nearSignal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collected);
    DelayReports reports;
    EchoDelayDetect detect;
    ASSERT_TRUE(detect.Start(&reports, 16000, 1, 16000, 1, DelayReports::Callback));
    Feed(detect, nearSignal, farSignal, 0, 7840);
    // The 49 frames before this reach 7840; one last chunk of 159 or 160 samples lands exactly on
    // 7999 or 8000, either side of the limit.
    Feed(detect, nearSignal, farSignal, 7840, c.collected - 7840, uint32_t(c.collected - 7840));
    ASSERT_EQ(detect.CollectedSamples(), c.collected);
    detect.Reset();
    // Read without waiting: Reset must have delivered the report by the time it returns.
    EXPECT_EQ(reports.Count(), c.reports);
    if (c.reports) {
      EXPECT_EQ(reports.delay, 100);
    }
    EXPECT_EQ(detect.CollectedSamples(), 0u);
  }
}

TEST(EchoDelayDetect, AStartReportsTheMeasurementItEnds) {
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(12000, 1600, &farSignal, &nearSignal);
  DelayReports first, second;
  EchoDelayDetect detect;
  ASSERT_TRUE(detect.Start(&first, 16000, 1, 16000, 1, DelayReports::Callback));
  Feed(detect, nearSignal, farSignal, 0, 8000);
  ASSERT_TRUE(detect.Start(&second, 16000, 1, 16000, 1, DelayReports::Callback));
  // The second Start must report to the callback data of the measurement it ends, before
  // returning, and leave the new one without a report.
  EXPECT_EQ(first.Count(), 1);
  EXPECT_EQ(first.delay, 100);
  EXPECT_EQ(second.Count(), 0);
}

// What PutData meets while the worker computes: the detector's lock held by another
// thread. The frame is skipped at once, without waiting.
TEST(EchoDelayDetect, PutDataWhileTheWorkerComputesIsSkipped) {
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(12000, 1600, &farSignal, &nearSignal);
  DelayReports reports;
  EchoDelayDetect detect;
  ASSERT_TRUE(detect.Start(&reports, 16000, 1, 16000, 1, DelayReports::Callback));
  Feed(detect, nearSignal, farSignal, 0, 1600);

  std::mutex gate;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread worker([&] {
    detect.DataLock().Lock();
    std::unique_lock<std::mutex> guard(gate);
    held = true;
    cv.notify_all();
    // The predicate covers spurious wakeups and a release that was set before this wait began.
    cv.wait(guard, [&] { return release; });
    detect.DataLock().UnLock();
  });
  {
    std::unique_lock<std::mutex> guard(gate);
    // Feeding may begin only once the worker really holds the detector's lock, otherwise the
    // frames would be collected.
    ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] { return held; }));
  }
  // The lock is released only after this call returns, so a PutData that waited for it would hang
  // the test here.
  Feed(detect, nearSignal, farSignal, 1600, 1600);
  {
    std::lock_guard<std::mutex> guard(gate);
    release = true;
    cv.notify_all();
  }
  worker.join();
  EXPECT_EQ(detect.CollectedSamples(), 1600u) << "frames met while the lock was held were skipped";
  // With the lock free again, one more frame is collected: 1600 + 160 = 1760.
  Feed(detect, nearSignal, farSignal, 1600, 160);
  EXPECT_EQ(detect.CollectedSamples(), 1760u);
}

// A far chunk longer than the near one (near at 32 kHz, far already at 16 kHz) close to
// the end of the buffers must stay inside the far buffer.
TEST(EchoDelayDetect, AFarChunkLongerThanTheNearOneStaysInsideTheFarBuffer) {
  std::vector<int16_t> farSignal, nearSignal;
  DelayedInverted(24000, 1600, &farSignal, &nearSignal);
  std::vector<int16_t> near32(nearSignal.size() * 2);
  // Each 16 kHz sample is written twice to make the 32 kHz near signal.
  for (size_t i = 0; i < nearSignal.size(); ++i) near32[i * 2] = near32[i * 2 + 1] = nearSignal[i];
  DelayReports reports;
  EchoDelayDetect detect;
  ASSERT_TRUE(detect.Start(&reports, 32000, 1, 16000, 1, DelayReports::Callback));
  // Each frame: 320 near samples (160 once converted) and 320 far samples.
  for (size_t frame = 0; frame < 70; ++frame) detect.PutData(&near32[frame * 320], &farSignal[frame * 320], 320);
  ASSERT_TRUE(reports.WaitFor(1, kReportLimit));
  // No delay is checked: each frame moves the near signal on by 160 samples at 16 kHz but the far
  // one by 320, so the two have no constant offset.
  EXPECT_EQ(reports.result, 1);
}

}  // namespace
