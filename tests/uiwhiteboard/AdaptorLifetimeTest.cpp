// Two whiteboard facades made and released, in either order, while the kit's whiteboard
// fires callbacks from its own thread: the shared notify lives until the last facade
// goes, which ends the session first, and no callback reaches anyone after that. Run
// under AddressSanitizer and ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "multiwhiteboard/WBGraphicsObj.h"
#include "tests/support/FakeComponents.h"
#include "tests/uiwhiteboard/WBRecordingDelegates.h"
#include "ui/whiteboard/bridge/MultiWBOperateAdaptor.h"
#include "ui/whiteboard/bridge/RemoteFileConvertAdaptor.h"

namespace wblifetime {

using multiwhiteboard::IMultiWhiteBoardNotify;

// Waits (bounded) until the delegate has heard more than it had.
bool HearsMore(const wbtest::RecordingLines& delegate) {
  // The baseline is taken on entry, so lines heard earlier do not count: a delegate holding 7
  // lines passes at the 8th. The deadline turns a lost callback into a failed assertion after five
  // seconds instead of a hang.
  const size_t before = delegate.Count();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (delegate.Count() <= before) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The name becomes the last part of the generated test name, so it must be unique and made of
// letters, digits or underscores.
struct Order {
  const char* name;
  bool firstGoesFirst;
};

class WBAdaptorLifetime : public ::testing::TestWithParam<Order> {};

TEST_P(WBAdaptorLifetime, TheNotifyOutlivesEveryFacadeAndNothingIsCalledAfterTheLast) {
  testsupport::ComponentTrace trace;
  testsupport::FakeWhiteBoard board;
  board.SetTrace(&trace);
  // A facade calls this source to get its component. Create binds the notify to the board and
  // leaves a line in the trace, so counting those lines tells how often a session was really
  // opened.
  auto source = [&](IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
    board.Create(2, GUID{}, 5001, 0, 13, "", L"", notify);
    return &board;
  };
  auto first = std::make_shared<wbtest::RecordingBoardDelegate>();
  auto second = std::make_shared<wbtest::RecordingBoardDelegate>();
  // An optional lets the test destroy a facade at a chosen step, and a reset on an empty one does
  // nothing, which the later pair of resets relies on.
  std::optional<MultiWBOperateAdaptor> a(std::in_place, first, source);
  multiwhiteboard::WBRectGraphics rect;
  rect.m_point = multiwhiteboard::MakePlaneHandles(0, 0, 30, 20);
  board.StartFiring([&rect](IMultiWhiteBoardNotify* n) {
    n->OnSetCurPage(1, 2);
    n->OnAddWBObject(1, 1, &rect);
  });
  ASSERT_TRUE(HearsMore(*first));
  // The second facade re-targets the shared notify while callbacks arrive.
  std::optional<MultiWBOperateAdaptor> b(std::in_place, second, source);
  ASSERT_TRUE(HearsMore(*second));
  // One Create for two facades shows that the second joined the running session and did not open
  // its own.
  EXPECT_TRUE(trace.CallsOf("MultiWhiteBoard.Create").size() == 1u);

  if (GetParam().firstGoesFirst)
    a.reset();
  else
    b.reset();
  // One facade gone: the notify the core still calls is alive and still delivers.
  EXPECT_NE(board.BoundNotify(), nullptr);
  EXPECT_NE(MultiWBOperateAdaptor::sharedNotify(), nullptr);
  // The second delegate is expected to hear in both orders. When its own facade is the one that
  // went, the notify still points at it and does not fall back to the first; the test's shared_ptr
  // keeps the delegate alive.
  ASSERT_TRUE(HearsMore(*second));
  EXPECT_TRUE(trace.CallsOf("MultiWhiteBoard.Destroy").empty());

  // One of the two is already empty here, so this pair releases a single facade, and that release
  // must give exactly one Destroy.
  a.reset();
  b.reset();
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Destroy").size(), 1u);
  EXPECT_EQ(board.BoundNotify(), nullptr);
  EXPECT_EQ(MultiWBOperateAdaptor::sharedNotify(), nullptr);
  // The board's thread is still firing on purpose. The counts are taken once both facades are
  // gone, so growth during the pause would be a callback delivered after the teardown.
  const size_t heardFirst = first->Count();
  const size_t heardSecond = second->Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(board.Fire([](IMultiWhiteBoardNotify* n) { n->OnConnectFail(); }));
  EXPECT_EQ(first->Count(), heardFirst);
  EXPECT_EQ(second->Count(), heardSecond);
  board.StopFiring();
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, WBAdaptorLifetime,
                         ::testing::Values(Order{"FirstMadeGoesFirst", true}, Order{"LastMadeGoesFirst", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(WBAdaptorLifetimeOnce, AnExplicitDestroyIsNotRepeatedAndTheNextFacadeAsksAgain) {
  testsupport::ComponentTrace trace;
  testsupport::FakeWhiteBoard board;
  board.SetTrace(&trace);
  int asked = 0;
  auto source = [&](IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
    ++asked;
    board.Create(2, GUID{}, 5001, 0, 13, "", L"", notify);
    return &board;
  };
  auto delegate = std::make_shared<wbtest::RecordingBoardDelegate>();
  {
    // The inner scope runs the destructor right after the explicit Destroy. The trace must still
    // hold one Destroy, so the destructor has to notice that the session is already over.
    MultiWBOperateAdaptor facade(delegate, source);
    EXPECT_EQ(facade.Destroy(), 0);
  }
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Destroy").size(), 1u);
  { MultiWBOperateAdaptor again(delegate, source); }
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Destroy").size(), 2u);
}

TEST(WBAdaptorLifetimeOnce, AFacadeMadeAfterAnExplicitDestroyGetsALiveSession) {
  testsupport::ComponentTrace trace;
  testsupport::FakeWhiteBoard board;
  board.SetTrace(&trace);
  int asked = 0;
  auto source = [&](IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
    ++asked;
    board.Create(2, GUID{}, 5001, 0, 13, "", L"", notify);
    return &board;
  };
  auto first = std::make_shared<wbtest::RecordingBoardDelegate>();
  auto second = std::make_shared<wbtest::RecordingBoardDelegate>();
  auto a = std::make_unique<MultiWBOperateAdaptor>(first, source);
  EXPECT_EQ(a->Destroy(), 0);
  // The old facade is still alive while the next one is made.
  auto b = std::make_unique<MultiWBOperateAdaptor>(second, source);
  // Although the first facade still lives, its session was ended by hand, so there is nothing to
  // join and the source is called a second time.
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(board.Fire([](IMultiWhiteBoardNotify* n) { n->OnConnectFail(); }));
  EXPECT_EQ(second->Count(), 1u);
  // Releasing the facade of the ended session must not end the new one: the count stays at 1 here
  // and reaches 2 when b goes.
  a.reset();
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Destroy").size(), 1u);
  b.reset();
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Destroy").size(), 2u);

  testsupport::FakeRemoteFileConvert converter;
  int inits = 0;
  // The first callable initialises and the second hands over the converter. The increment is
  // positive on each run, so initialising succeeds and is counted; 2 at the end means the second
  // session was initialised anew.
  RemoteFileConvertAdaptor::Sources sources{[&] { return ++inits > 0; }, [&](IRemoteFileConvertNotify* n) {
                                              converter.Create(n);
                                              return &converter;
                                            }};
  auto convertsA = std::make_shared<wbtest::RecordingConvertDelegate>();
  auto convertsB = std::make_shared<wbtest::RecordingConvertDelegate>();
  auto c = std::make_unique<RemoteFileConvertAdaptor>(convertsA, sources);
  EXPECT_EQ(c->destory(), 0);
  auto d = std::make_unique<RemoteFileConvertAdaptor>(convertsB, sources);
  EXPECT_EQ(inits, 2);
  ASSERT_TRUE(converter.Fire([](IRemoteFileConvertNotify* n) { n->OnFileUploadState(1, 10, 5, 1); }));
  EXPECT_EQ(convertsB->Count(), 1u);
  c.reset();
  d.reset();
}

TEST(WBAdaptorLifetimeOnce, TheConverterFacadesShareTheirNotifyUntilTheLastGoes) {
  testsupport::ComponentTrace trace;
  testsupport::FakeRemoteFileConvert converter;
  converter.SetTrace(&trace);
  RemoteFileConvertAdaptor::Sources sources{[] { return true; }, [&](IRemoteFileConvertNotify* n) {
                                              converter.Create(n);
                                              return &converter;
                                            }};
  auto first = std::make_shared<wbtest::RecordingConvertDelegate>();
  auto second = std::make_shared<wbtest::RecordingConvertDelegate>();
  auto a = std::make_unique<RemoteFileConvertAdaptor>(first, sources);
  auto b = std::make_unique<RemoteFileConvertAdaptor>(second, sources);
  a.reset();
  // The first facade is gone, yet the callback still goes to the second delegate, and no Destroy
  // is recorded until b follows.
  ASSERT_TRUE(converter.Fire([](IRemoteFileConvertNotify* n) { n->OnFileUploadState(1, 10, 5, 1); }));
  EXPECT_EQ(second->Count(), 1u);
  EXPECT_TRUE(trace.CallsOf("RemoteFileConvert.Destroy").empty());
  b.reset();
  EXPECT_EQ(trace.CallsOf("RemoteFileConvert.Destroy").size(), 1u);
  EXPECT_FALSE(converter.Fire([](IRemoteFileConvertNotify* n) { n->OnFileUploadState(1, 10, 5, 1); }));
  EXPECT_EQ(RemoteFileConvertAdaptor::sharedNotify(), nullptr);
}

}  // namespace wblifetime
