// The capture thread's work on each picture, on its own Xvfb: once warmed up it grabs,
// scales, publishes and reads damage without allocating, while the screen changes and the
// server's side takes pictures and damage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/desktop/DesktopCapture.h"
#include "Sonvix/WVncMP/desktop/VncEncodingSize.h"
#include "platform/screen/ScreenGrab.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/XvfbServer.h"
#include "tests/wvncdesktop/DesktopXPeers.h"

namespace {

constexpr int kWarmUpPictures = 3;
constexpr int kCountedPictures = 15;

// Wraps the desktop's picture callback, noting the grab thread's allocations as each
// picture arrives.
struct CountingCapture {
  rfb::DesktopCapture* capture = nullptr;
  uint64_t allocationsAt[kCountedPictures + 1] = {};
  std::atomic<int> pictures{0};
  std::atomic<int> refused{0};
};

void CountPicture(const uint8_t* data, int width, int height, int stride, uint32_t lateMs, void* user) {
  auto* counting = static_cast<CountingCapture*>(user);
  const int n = counting->pictures.load();
  if (n <= kCountedPictures) counting->allocationsAt[n] = testsupport::AllocationsOnThisThread();
  if (!data) ++counting->refused;
  rfb::DesktopCapture::OnPicture(data, width, height, stride, lateMs, counting->capture);
  counting->pictures.store(n + 1);
}

struct CaptureAllocationCase {
  const char* screen;
  rfb::Rect shared;  // in the encoded picture; empty: all of it
};

class DesktopCaptureAllocations : public ::testing::TestWithParam<CaptureAllocationCase> {};

TEST_P(DesktopCaptureAllocations, AWarmCaptureOfAnUnchangedSizeAllocatesNothing) {
  const CaptureAllocationCase& c = GetParam();
  testsupport::XvfbServer x(c.screen);
  ASSERT_FALSE(x.display().empty());
  int sw = 0, sh = 0;
  ASSERT_EQ(std::sscanf(c.screen, "%dx%d", &sw, &sh), 2);
  wvncdesktoptest::PaintedWindow window(x.display(), 0, 0, sw, sh);
  ASSERT_TRUE(window.Ok());

  rfb::DesktopGeometry geometry;
  geometry.screenWidth = sw;
  geometry.screenHeight = sh;
  geometry.encoding = rfb::VncEncodingSize(sw, sh);
  geometry.rect = c.shared.is_empty() ? rfb::Rect(0, 0, geometry.encoding.x, geometry.encoding.y) : c.shared;
  ASSERT_TRUE(geometry.Valid());
  const rfb::Rect area = geometry.ScreenArea();

  rfb::DesktopFrame frame;
  frame.Reset(geometry.rect.width(), geometry.rect.height());
  platform::ScreenDamage damage;
  ASSERT_TRUE(damage.Open(x.display().c_str()));
  rfb::DesktopCapture capture;
  capture.Begin(geometry, &frame, &damage);
  CountingCapture counting;
  counting.capture = &capture;
  platform::ScreenGrab grab;
  ASSERT_TRUE(grab.Start(x.display().c_str(), {area.tl.x, area.tl.y, area.width(), area.height()}, 30, &CountPicture,
                         &counting));

  // The screen keeps changing, and the server's side reads as it would.
  std::vector<uint8_t> copy(static_cast<size_t>(geometry.rect.width()) * geometry.rect.height() * 4);
  rfb::Rect taken[rfb::DesktopFrame::kMaxDamage];
  int reported = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; counting.pictures.load() <= kCountedPictures && std::chrono::steady_clock::now() < end; ++i) {
    window.Fill((i * 37) % (sw - 50), (i * 23) % (sh - 50), 50, 50, 0x102030u * (i % 7 + 1));
    bool resized = false;
    reported += frame.TakeDamage(taken, &resized);
    frame.CopyTo(copy.data(), geometry.rect.width() * 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  grab.Stop();
  ASSERT_GT(counting.pictures.load(), kCountedPictures);
  EXPECT_EQ(counting.refused.load(), 0);
  EXPECT_GT(reported, 0);
  EXPECT_EQ(counting.allocationsAt[kCountedPictures] - counting.allocationsAt[kWarmUpPictures], 0u)
      << "allocations on the capture thread per picture after warm-up";
}

INSTANTIATE_TEST_SUITE_P(Screens, DesktopCaptureAllocations,
                         ::testing::Values(
                             // Copied at its own size.
                             CaptureAllocationCase{"1920x1080x24", rfb::Rect()},
                             // Scaled by three quarters.
                             CaptureAllocationCase{"2560x1440x24", rfb::Rect()},
                             // A shared rectangle of the scaled picture.
                             CaptureAllocationCase{"2560x1440x24", rfb::Rect(960, 540, 1920, 1080)}));

}  // namespace
