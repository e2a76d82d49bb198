// Views destroyed while pictures are drawn, and synchronous calls made from the render
// thread itself; run under the sanitizers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Sonvix/WVideo/Render/CocoaRenderView.h"
#include "tests/support/WaitUntil.h"
#include "tests/videorendermac/ViewFixture.h"

namespace viewtest {

namespace {

// Each test runs once per backend string; SetUp passes the string to StartViews, so the views are
// running before a test body begins and are stopped even when an assertion ends it early.
class ViewLifetime : public ::testing::TestWithParam<const char*>, protected ViewFixture {
 protected:
  void SetUp() override { StartViews(GetParam()); }
  void TearDown() override { StopViews(); }
};

// Bytes A, R, G, B: opaque green.
std::vector<uint8_t> BgraPicture(int width, int height) {
  std::vector<uint8_t> picture(size_t(width) * size_t(height) * 4);
  // The vector starts zeroed, so red and blue stay 0 and only alpha and green need writing.
  for (size_t i = 0; i < picture.size(); i += 4) {
    picture[i] = 255;
    picture[i + 2] = 200;
  }
  return picture;
}

TEST_P(ViewLifetime, NoDrawOutlivesItsPictureOrAViewDestroyedFromAnotherThread) {
  auto parent = Parent(320, 180);
  ASSERT_TRUE(parent);
  for (int round = 0; round < 3; ++round) {
    wvideo::MacRenderView view;
    wvideo::MacRenderView_Create(&view, reinterpret_cast<void*>(parent->window()));
    std::atomic<int> drawn{0};
    std::atomic<bool> stop{false};
    // Pictures at 60 per second, as an executor draws them.
    std::thread drawer([&] {
      auto next = std::chrono::steady_clock::now();
      while (!stop.load()) {
        {
          // Each picture is freed as soon as the draw returns, as the render's buffer may be.
          const std::vector<uint8_t> picture = BgraPicture(320, 180);
          wvideo::MacRenderView_Draw(&view, picture.data(), uint32_t(picture.size()), 320, 180);
        }
        // Counted after the draw returns, so a count of 5 means five finished draws.
        drawn.fetch_add(1);
        // The deadline moves by a fixed step from the previous one, so a slow draw shortens the
        // next sleep instead of lowering the rate.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
      }
    });
    // A failed wait must still end the drawer: a joinable thread left behind ends the
    // whole program.
    const bool started = testsupport::WaitUntil([&] { return drawn.load() >= 5; }, 10000, 1);
    // The destroying thread is neither the test's nor the drawer's, and the drawer keeps calling
    // with the same view meanwhile.
    std::thread destroyer([&] { wvideo::MacRenderView_Destroy(&view); });
    destroyer.join();
    const int atDestroy = drawn.load();
    // One draw may have begun before the destruction; three more finished ones mean at least two
    // began after it.
    const bool drewOn = started && testsupport::WaitUntil([&] { return drawn.load() >= atDestroy + 3; }, 10000, 1);
    stop.store(true);
    drawer.join();
    ASSERT_TRUE(started) << "the drawer never drew 5 pictures";
    ASSERT_TRUE(drewOn) << "the drawer stopped after the view was destroyed";
    EXPECT_FALSE(view.renderer);
    EXPECT_GE(testsupport::CountCallbackLog("ERROR:MacRenderView_Draw"), 1u);
    // Emptying the log makes the next round's error count start from zero, so an earlier round
    // cannot satisfy it.
    testsupport::TakeCallbackLog();
  }
}

TEST_P(ViewLifetime, SoftwareFlagsHoldUnderResizesAndModeChanges) {
  if (std::string(GetParam()) != "1") GTEST_SKIP() << "the software view's flags";
  auto parent = Parent(640, 360);
  ASSERT_TRUE(parent);
  wvideo::MacRenderView view;
  wvideo::MacRenderView_Create(&view, reinterpret_cast<void*>(parent->window()));
  ASSERT_EQ(view.renderType, 1u);
  const std::vector<uint8_t> picture = BgraPicture(320, 180);
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    for (uint32_t i = 0; !stop.load(); ++i) {
      // The mode alternates between 2 and 3, changing before every picture.
      wvideo::MacRenderView_SetDisplayMode(&view, 2 + i % 2);
      wvideo::MacRenderView_Draw(&view, picture.data(), uint32_t(picture.size()), 320, 180);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  // Each resize reaches the view on its render thread while pictures arrive on the drawer.
  char id[32];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(parent->window()));
  for (int i = 0; i < 12; ++i) {
    // Widths cycle through 400, 440 and 480, so every call asks for a size other than the last.
    // Run gives a single space for a tool that prints nothing, so an empty result means the resize
    // failed.
    const std::string size = std::to_string(400 + 40 * (i % 3));
    EXPECT_FALSE(m_screen->Run({"xdotool", "windowsize", id, size, "300"}).empty());
  }
  stop.store(true);
  drawer.join();
  // The drawer has been joined by now, so nothing draws while the renderer is read.
  wvideo::MetalRenderer* software = static_cast<wvideo::VideoRenderMacMetal*>(view.renderer.get())->view();
  EXPECT_GT(software->draws(), 1u);
}

TEST_P(ViewLifetime, SyncCallFromTheRenderThreadRunsInline) {
  auto parent = Parent(320, 180);
  ASSERT_TRUE(parent);
  auto surface = platform::VideoWindow::Create(parent->window(), platform::VideoWindow::Kind::Software,
                                               wvideo::kRenderQueueLabel);
  ASSERT_TRUE(surface);
  platform::RenderThread& queue = surface->thread();
  auto outcome = std::async(std::launch::async, [&] {
    bool inner = false;
    bool onQueue = false;
    // The outer call comes from the async thread, the inner one from the queue's own thread. If
    // the inner call queued its work and waited, it would wait for the very thread it blocks.
    wvideo::RunSyncOnRenderQueue(queue, [&] {
      wvideo::RunSyncOnRenderQueue(queue, [&] {
        inner = true;
        onQueue = queue.IsCurrent();
      });
    });
    return inner && onQueue;
  });
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "dead-lock";
  EXPECT_TRUE(outcome.get());
}

INSTANTIATE_TEST_SUITE_P(Backends, ViewLifetime, ::testing::Values("0", "1"), BackendName);

}  // namespace

}  // namespace viewtest
