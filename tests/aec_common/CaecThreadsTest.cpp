#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "tests/support/TempDir.h"

namespace {

// The render thread queues far-end frames, the processing thread runs frames and a
// control thread resets, saves and loads, all at once for a bounded number of frames.
TEST(CaecThreads, RenderProcessingAndControlThreadsShareOneInstance) {
  testsupport::TempDir dir;
  CAEC aec(dir.path() + "/");
  ASSERT_TRUE(aec.ok());
  aec.SetDataFilePath((dir / "aec.dat").c_str());
  constexpr uint64_t kFarFrames = 150;
  std::atomic<bool> renderDone{false};
  std::atomic<bool> processingDone{false};

  std::thread render([&] {
    std::vector<int16_t> far(AEC_FRAME);
    for (uint64_t f = 0; f < kFarFrames; ++f) {
      for (int n = 0; n < AEC_FRAME; ++n) far[n] = int16_t((n * 37 + f * 11) % 4000 - 2000);
      // Keep within the queue, as a real render thread a frame ahead of capture does.
      while (true) {
        const AecFarEndCounts c = aec.FarEndCounts();
        if (c.queued - c.dropped - c.read < AEC_FAR_QUEUE_FRAMES / 2) break;
        std::this_thread::yield();
      }
      aec.PutFarEnd(far.data());
    }
    renderDone = true;
  });
  std::thread processing([&] {
    std::vector<int16_t> mic(AEC_FRAME, 100), out(AEC_FRAME);
    AECFrame frame{};
    frame.mic = mic.data();
    frame.micBytes = AEC_FRAME_BYTES;
    frame.out = out.data();
    frame.clockRatio = 1.0001f;
    frame.secondPath = 1;
    while (!renderDone.load()) aec.Process(frame);
    // Anything queued last is taken by the next frame that finds the instance free (one
    // that finds a control call running passes the microphone through and leaves it).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (aec.FarEndCounts().read < kFarFrames && std::chrono::steady_clock::now() < deadline) {
      aec.Process(frame);
      std::this_thread::yield();
    }
    processingDone = true;
  });
  std::thread control([&] {
    int round = 0;
    while (!processingDone.load()) {
      aec.ResetDelayTracking();
      aec.Restart(round % 2 == 0);
      aec.SaveState("mic", "spk", round % 5 == 0, round % 3 == 0);
      aec.LoadState("mic", "spk");
      AecStats stats{};
      aec.GetStats(&stats);
      aec.ResetGain();
      aec.ResetFrameCount();
      ++round;
    }
  });
  render.join();
  processing.join();
  control.join();
  const AecFarEndCounts counts = aec.FarEndCounts();
  EXPECT_EQ(counts.queued, kFarFrames);
  EXPECT_EQ(counts.dropped, 0u);
  EXPECT_EQ(counts.read, kFarFrames);  // every frame handed over reached the line once
}

TEST(CaecThreads, AFullQueueDropsAndCountsTheNewestFrames) {
  testsupport::TempDir dir;
  CAEC aec(dir.path() + "/");
  ASSERT_TRUE(aec.ok());
  const std::vector<int16_t> far(AEC_FRAME, 1);
  for (int i = 0; i < AEC_FAR_QUEUE_FRAMES + 5; ++i) aec.PutFarEnd(far.data());
  std::vector<int16_t> mic(AEC_FRAME), out(AEC_FRAME);
  AECFrame frame{};
  frame.mic = mic.data();
  frame.micBytes = AEC_FRAME_BYTES;
  frame.out = out.data();
  aec.Process(frame);
  const AecFarEndCounts counts = aec.FarEndCounts();
  EXPECT_EQ(counts.queued, uint64_t(AEC_FAR_QUEUE_FRAMES + 5));
  EXPECT_EQ(counts.dropped, 5u);
  EXPECT_EQ(counts.read, uint64_t(AEC_FAR_QUEUE_FRAMES));
}

}  // namespace
