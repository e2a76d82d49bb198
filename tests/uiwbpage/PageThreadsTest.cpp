// The page view's setters called from four threads while the main thread draws and drags:
// every update lands on the main queue, each thread's in the order it made them.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/appkit/Renderer.h"
#include "tests/uiwbpage/PageFixture.h"

namespace testsupport {
namespace {

class PageThreads : public PageFixture {};

TEST_F(PageThreads, FourThreadsSetWhileTheMainThreadDrawsAndDrags) {
  Open({800, 1024});
  constexpr int kThreads = 4, kCalls = 300;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 1; i <= kCalls; ++i) {
        auto line = MakeObject<WBPencilGraphics>(uint32_t(t * 100000 + i), {{double(i), 10}, {double(i), 500}});
        page->setPageData({line});
        page->setBKColor(NSColor::colorWithRGBA(t / 4.0, i / double(kCalls), 0, 1));
        page->setIndicator({double(t), double(i)});
      }
      ++finished;
    });
  std::map<int, int> lastSeen;  // thread -> the last call of it seen applied
  bool inOrder = true;
  auto check = [&] {
    // Strokes drawn here (id 0) follow the list last set.
    if (page->pageObjs.empty() || page->pageObjs.front()->m_id == 0) return;
    const uint32_t id = page->pageObjs.front()->m_id;
    const int t = int(id / 100000), i = int(id % 100000);
    if (i < lastSeen[t]) inOrder = false;
    lastSeen[t] = i;
    const int it = int(page->pIndicator.x), ii = int(page->pIndicator.y);
    if (ii < lastSeen[10 + it]) inOrder = false;
    lastSeen[10 + it] = ii;
  };
  tool.type = 3;
  double y = 100;
  while (finished.load() < kThreads) {
    NSRunLoop::runUntilIdle();
    check();
    Mouse(NSEventType::kLeftMouseDown, {50, y});
    Mouse(NSEventType::kLeftMouseDragged, {60, y + 5});
    cairo_surface_destroy(Renderer::renderWindow(*window));
    Mouse(NSEventType::kLeftMouseUp, {70, y + 10});
    y = y > 900 ? 100 : y + 1;
  }
  for (auto& thread : threads) thread.join();
  NSRunLoop::runUntilIdle();
  check();
  EXPECT_TRUE(inOrder);
  ASSERT_FALSE(page->pageObjs.empty());
  EXPECT_EQ(page->pageObjs.front()->m_id % 100000, uint32_t(kCalls));
  EXPECT_EQ(int(page->pIndicator.y), kCalls);
  EXPECT_EQ(page->imgIndicator->frame().origin.y, kCalls - 6);
}

}  // namespace
}  // namespace testsupport
