#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"
#include "tests/videorender/RecordingRender.h"

namespace {

// 8 threads add, write to, pre-destroy and destroy renders of one manager with 2
// executors, and look up each other's renders, while ticks last up to 1.5 s. The
// sanitizers watch for races and freed memory; the recording proxy counts ticks that
// ran into their render's removal.
TEST(RenderLifetime, ManyThreadsAddWriteAndDestroyRendersWhileExecutorsTick) {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  rendertest::RecordingProxyScope scope;
  rendertest::TickRandomMaxMs() = 1500;
  std::atomic<uint64_t> rendersMade{0};
  {
    wvideo::RenderProxyManager manager;
    manager.SetThreadNum(2);
    std::atomic<uint32_t> lastId{0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937 random(uint32_t(t) * 7919u + 1);
        std::vector<uint8_t> picture(32 * 16 * 3 / 2, uint8_t(t));
        VideoSampleInfo frame{};
        frame.width = 32;
        frame.height = 16;
        frame.dataType = WVideo::FOURCC_I420;
        frame.data = picture.data();
        frame.length = uint32_t(picture.size());
        while (std::chrono::steady_clock::now() < end) {
          const bool windowless = random() % 4 == 0;
          const uint32_t id = windowless ? manager.AddRender2(nullptr, uint32_t(t), 0)
                                         : manager.AddRender(reinterpret_cast<void*>(0x3000), nullptr, uint32_t(t),
                                                             WVideo::FOURCC_I420);
          ++rendersMade;
          lastId.store(id);
          for (int i = 0; i < 5; ++i) {
            manager.WriteFrame(id, &frame);
            manager.WriteFrame(lastId.load(), &frame);  // often another thread's render
            manager.OnDraw(id);
          }
          manager.WriteFrameToAll(&frame, false);
          manager.GetRenderCount();
          manager.PreDestroyRender(id);
          manager.WriteFrame(id, &frame);
          manager.DestroyRender(id);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(manager.GetRenderCount(), 0u);
  }
  EXPECT_GT(rendersMade.load(), 8u);
  EXPECT_EQ(rendertest::TicksOverlappingStop().load(), 0u);
  EXPECT_EQ(rendertest::TicksRunning().load(), 0);
}

}  // namespace
