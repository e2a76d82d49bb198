// The core's notices of a board come on the whiteboard thread while the main thread keeps
// asking the core for things: every notice reaches the board in the order it came.
#include <array>
#include <atomic>

#include "tests/uiwbctrl/BoardsFixture.h"

namespace boards {
namespace {

using BoardNoticeOrder = BoardsFixture;

TEST_F(BoardNoticeOrder, TenThousandNoticesFromTheCoreThreadRunInOrder) {
  Enter({"Whiteboard", "CreateWhiteboard", "MarkWhiteboard"});
  Announce(7, kPeer, "plan");
  Announce(8, kPeer, "other");
  auto ctrl = Ctrl();
  auto item = ctrl->findItem(7);
  ASSERT_TRUE(item);
  constexpr uint32_t kNotices = 10000;
  constexpr std::array<int32_t, 7> kZooms{25, 50, 75, 100, 150, 200, 400};
  std::atomic<uint32_t> next{1};
  board.StartFiring([&](IMultiWhiteBoardNotify* n) {
    const uint32_t i = next.load();
    if (i > kNotices) return;
    if (i % 100 == 0) {
      n->OnSetCurZoom(7, kZooms[(i / 100) % kZooms.size()]);
    } else if (i == kNotices - 1) {
      n->OnCloseWB(8);
    } else {
      auto stroke = Stroke(i, static_cast<int32_t>(i % 700));
      n->OnAddWBObject(7, 1, stroke.get());
    }
    next.store(i + 1);
  });
  // The main thread asks meanwhile, as the user and the data area do.
  while (next.load() <= kNotices) {
    ctrl->setWBScale(7, 100);
    ctrl->activeWB(7);
    ctrl->updateWBAccessMode();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  board.StopFiring();
  Idle();
  std::vector<uint32_t> expected;
  for (uint32_t i = 1; i <= kNotices; ++i)
    if (i % 100 != 0 && i != kNotices - 1) expected.push_back(i);
  std::vector<uint32_t> got;
  for (const auto& obj : item->pageObjects(1)) got.push_back(obj->m_id);
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(ctrl->findItem(8));
  // The last zoom sent is the one shown.
  EXPECT_DOUBLE_EQ(item->containerView->float_Scale, kZooms[(kNotices / 100) % kZooms.size()] / 100.0);
}

}  // namespace
}  // namespace boards
