// The render adaptor over the real "VideoRenderManager": render events reach only their
// own adaptor's target on the main thread, never after destroy, also while render
// threads fire; the state and text operations; the local capture index.
#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/Render/render_proxy_raw_video.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"

namespace {

// Runs the render adaptor against a real render manager whose coded-video proxy is swapped for one
// that raises an event on each frame. A test sends frames, often from a thread of its own; the
// event passes through the adaptor's callback, and the action runs on the target only when the
// main loop turns. Tests therefore join their render threads, run the loop and only then read a
// target's counts. The factory makes the proxies out of the tests' reach, so the text lengths they
// receive are left in a global map under this lock.
std::mutex g_textLock;
std::map<uint32_t, size_t> g_textLengths;  // render id -> characters of its last text

// A coded-video proxy whose every frame raises a render event, as a format change does.
class EventProxy final : public wvideo::RenderProxyRawVideo {
 public:
  EventProxy(uint32_t id, void* window, const WBASE_NOTIFY* notify, uint32_t stmid)
      : RenderProxyRawVideo(id, window, notify, stmid), m_id(id) {}
  // The sample is ignored, so one frame gives exactly one event and event counts can be compared
  // with frame counts.
  void WriteFrame(const VideoSampleInfo*) override { RaiseRenderEvent(); }
  void GetState(wvideo::VideoRenderState* state) override {
    *state = wvideo::VideoRenderState{};
    // The five values all differ, so two fields swapped on the way through getState would show.
    state->frameRate = 25;
    state->bitRate = 800000;
    state->codecId = 3;
    state->width = 640;
    state->height = 360;
  }
  void ShowText(const wchar_t* text) override {
    std::lock_guard<std::mutex> hold(g_textLock);
    g_textLengths[m_id] = std::wcslen(text);
  }

 private:
  uint32_t m_id;
};

// A target that counts the events per render id (the event's lParam).
class Target final : public NSObject {
 public:
  // Needs no lock: the action writes it from the main loop, and the test reads it on that same
  // thread.
  std::map<int64_t, int> events;
  int messages200 = 0;
};

// Builds the action the adaptor runs with its target and the event's values. The cast to Target is
// unchecked, so the action may only be registered together with a Target. A value that is absent
// or not a number gives a null pointer and leaves its counter alone.
VideoRenderManagerAdaptor::Action CountEvent() {
  return [](NSObject& object, const NSDictionary& event) {
    auto& target = static_cast<Target&>(object);
    auto lParam = std::dynamic_pointer_cast<NSNumber>(event.objectForKey("lParam"));
    auto message = std::dynamic_pointer_cast<NSNumber>(event.objectForKey("nMsgID"));
    if (lParam) ++target.events[lParam->integerValue()];
    if (message && message->integerValue() == 200) ++target.messages200;
  };
}

class RenderAdaptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FakeAudioEngine::Install(true);
    // Must be set before a test adds a render, or the manager would not make EventProxy objects
    // for it; TearDown clears it again.
    wvideo::SetCodedProxyFactory([](uint32_t id, void* window, const WBASE_NOTIFY* notify,
                                    uint32_t stmid) -> wvideo::RenderProxyBase* {
      return new EventProxy(id, window, notify, stmid);
    });
    void* out = nullptr;
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_VideoRenderManager, IID_IVideoRenderManager, nullptr,
                                                        &out),
              S_OK);
    manager = static_cast<IVideoRenderManager*>(out);
    // The adaptor looks its manager up through this function when it needs it, so clearing present
    // in the middle of a test acts as a container that has let go of its manager.
    managers.remote = [this] { return present ? manager : nullptr; };
    // The same manager is returned for any index, so the index asked for is recorded to be
    // checked.
    managers.local = [this](int32_t index) {
      askedIndex = index;
      return manager;
    };
    managers.localPerIndex = [this] { return perIndex; };
  }
  void TearDown() override {
    // Runs what this test still has queued while the manager exists, and leaves nothing for the
    // next test's loop.
    NSRunLoop::runUntilIdle();
    if (manager) manager->Release();
    wvideo::SetCodedProxyFactory(nullptr);
    testsupport::FakeAudioEngine::Install(false);
  }
  // Sends one frame on whichever thread calls it. The event is queued by the time this returns, so
  // a test can join that thread and then turn the main loop once.
  void Frame(uint32_t renderId) {
    const uint8_t frame[64] = {0x13};
    manager->WriteData(renderId, frame, sizeof frame, nullptr);
  }

  IVideoRenderManager* manager = nullptr;
  VideoRenderManagerAdaptor::Managers managers;
  bool present = true;
  bool perIndex = false;
  int32_t askedIndex = -1;
  // Not the address of a real object; it is only a value to pass as the window and must not be
  // read through.
  static inline void* const kView = reinterpret_cast<void*>(0x2000);
};

TEST_F(RenderAdaptorTest, TwoAdaptorsWithTwoTargetsEachGetOnlyTheirOwnEvents) {
  auto first = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  auto second = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  ASSERT_TRUE(first && second);
  auto a = std::make_shared<Target>(), b = std::make_shared<Target>();
  auto c = std::make_shared<Target>(), d = std::make_shared<Target>();
  uint32_t ra = 0, rb = 0, rc = 0, rd = 0;
  ASSERT_EQ(first->addRender(kView, &ra, a, CountEvent()), S_OK);
  ASSERT_EQ(first->addRender(kView, &rb, b, CountEvent()), S_OK);
  ASSERT_EQ(second->addRender(kView, &rc, c, CountEvent()), S_OK);
  ASSERT_EQ(second->addRender(kView, &rd, d, CountEvent()), S_OK);
  std::thread renderThread([&] {
    for (uint32_t id : {ra, rc, rc, rd}) Frame(id);
  });
  renderThread.join();
  EXPECT_TRUE(a->events.empty() && b->events.empty() && c->events.empty()) << "not before the main loop runs";
  NSRunLoop::runUntilIdle();
  // An adaptor's target is its latest addRender's: a and c were replaced by b and d.
  EXPECT_TRUE(a->events.empty());
  EXPECT_TRUE(c->events.empty());
  // The event of ra counts on b under its own render id, since a new target takes over for the
  // adaptor's earlier renders too. In the same way d gets two events of rc and one of rd, and 1 +
  // 2 + 1 gives the four messages below.
  EXPECT_EQ(b->events, (std::map<int64_t, int>{{ra, 1}}));
  EXPECT_EQ(d->events, (std::map<int64_t, int>{{rc, 2}, {rd, 1}}));
  EXPECT_EQ(b->messages200 + d->messages200, 4);
}

// The view that owned the target went while its event was still queued for the main
// thread: the queued post neither keeps the target alive nor reaches it.
TEST_F(RenderAdaptorTest, ATargetFreedBeforeItsPostRunsIsNotReached) {
  auto adaptor = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  auto target = std::make_shared<Target>();
  uint32_t id = 0;
  ASSERT_EQ(adaptor->addRender(kView, &id, target, CountEvent()), S_OK);
  const std::weak_ptr<Target> watched = target;
  std::thread renderThread([&] { Frame(id); });
  renderThread.join();
  // Neither the adaptor nor the queued post may own the target, so it must be destroyed on this
  // line and not when the loop runs.
  target.reset();
  EXPECT_TRUE(watched.expired()) << "a queued event holds the target";
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(watched.expired());
  adaptor->removeRender(id);
}

TEST_F(RenderAdaptorTest, AnEventAfterDestroyIsDroppedAndAnsweredOne) {
  auto adaptor = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  auto target = std::make_shared<Target>();
  uint32_t id = 0;
  adaptor->addRender(kView, &id, target, CountEvent());
  // The count covers the adaptors of the whole process, so it is compared with its value before
  // destroy and not with a fixed number.
  const size_t live = VideoRenderManagerAdaptor::registeredCount();
  adaptor->destroy();
  EXPECT_EQ(VideoRenderManagerAdaptor::registeredCount(), live - 1);
  // Called by hand first, because the callback's answer can be checked only this way; the frame
  // below then sends an event through the manager.
  EXPECT_EQ(VideoRenderManagerAdaptor::RenderCallback(200, 1, id, 0, reinterpret_cast<uint64_t>(adaptor.get()),
                                                      nullptr),
            1);
  Frame(id);
  NSRunLoop::runUntilIdle();
  EXPECT_TRUE(target->events.empty());
  EXPECT_EQ(adaptor->show(id, true), 0) << "no manager after destroy";
  // The adaptor has no manager any more, so the test removes the render itself.
  manager->RemoveRender(id);
}

// An adaptor freed without removing its render leaves the render with the manager; when
// the allocator hands its address to the next adaptor, the old render's late event must
// not reach the new adaptor's target.
TEST_F(RenderAdaptorTest, ALateEventOfAFreedAdaptorMissesTheAdaptorNowAtItsAddress) {
  auto freed = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  auto freedTarget = std::make_shared<Target>();
  uint32_t freedId = 0;
  ASSERT_EQ(freed->addRender(kView, &freedId, freedTarget, CountEvent()), S_OK);
  // Kept for comparison only; the object is freed on the next line.
  const void* const address = freed.get();
  freed.reset();
  auto adaptor = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  // Reuse of the address is up to the allocator. Without it there is nothing to show, so the old
  // render is removed and the test skipped.
  if (adaptor.get() != address) {
    manager->RemoveRender(freedId);
    GTEST_SKIP() << "the allocator gave the new adaptor another address";
  }
  auto target = std::make_shared<Target>();
  uint32_t id = 0;
  ASSERT_EQ(adaptor->addRender(kView, &id, target, CountEvent()), S_OK);
  Frame(freedId);  // the freed adaptor's render fires late
  Frame(id);
  NSRunLoop::runUntilIdle();
  // An event matched by address alone would appear here as a second key, freedId.
  EXPECT_EQ(target->events, (std::map<int64_t, int>{{id, 1}}));
  EXPECT_TRUE(freedTarget->events.empty());
  manager->RemoveRender(freedId);
  manager->RemoveRender(id);
}

TEST_F(RenderAdaptorTest, RenderThreadsFireWhileAdaptorsAreDestroyed) {
  constexpr int kAdaptors = 6;
  std::vector<std::unique_ptr<VideoRenderManagerAdaptor>> adaptors;
  std::vector<std::shared_ptr<Target>> targets;
  std::vector<uint32_t> ids;
  for (int i = 0; i < kAdaptors; ++i) {
    adaptors.push_back(VideoRenderManagerAdaptor::initForRemoteRenderManager(managers));
    targets.push_back(std::make_shared<Target>());
    uint32_t id = 0;
    adaptors.back()->addRender(kView, &id, targets.back(), CountEvent());
    ids.push_back(id);
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> renderThreads;
  for (int t = 0; t < 3; ++t) {
    renderThreads.emplace_back([&] {
      while (!stop.load()) {
        // Of the vectors, the render threads read only ids, which is complete before they start
        // and does not change; adaptors and targets are touched by the main thread alone.
        for (uint32_t id : ids) Frame(id);
      }
    });
  }
  for (int i = 0; i < kAdaptors; ++i) {
    std::this_thread::yield();
    // Adaptors 1, 3 and 5 are destroyed but their objects stay; 0, 2 and 4 are freed together with
    // their targets. Both ways of going meet frames in flight.
    if (i % 2) {
      adaptors[i]->destroy();  // its target stays, to see that nothing more reaches it
    } else {
      adaptors[i].reset();
      targets[i].reset();  // events already handed over find no target
    }
  }
  stop = true;
  for (auto& thread : renderThreads) thread.join();
  NSRunLoop::runUntilIdle();
  // How many events got through before each destroy depends on scheduling, so no fixed number can
  // be expected. The counts are taken once the threads are joined and the queue is empty, and must
  // not move when every render fires again.
  std::vector<std::map<int64_t, int>> settled;
  for (int i = 1; i < kAdaptors; i += 2) settled.push_back(targets[i]->events);
  for (uint32_t id : ids) Frame(id);
  NSRunLoop::runUntilIdle();
  // The odd indexes 1, 3 and 5 match the entries 0, 1 and 2 of settled.
  for (int i = 1, k = 0; i < kAdaptors; i += 2, ++k) EXPECT_EQ(targets[i]->events, settled[k]) << i;
  for (uint32_t id : ids) manager->RemoveRender(id);
}

TEST_F(RenderAdaptorTest, StateAndTextsReachTheRender) {
  auto adaptor = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
  auto target = std::make_shared<Target>();
  uint32_t id = 0;
  adaptor->addRender(kView, &id, target, CountEvent());
  VideoRender_StateObj state;
  ASSERT_EQ(adaptor->getState(id, &state), S_OK);
  EXPECT_EQ(state.nFrameRate, 25);
  EXPECT_EQ(state.nBitrate, 800000);
  EXPECT_EQ(state.nEncoderID, 3);
  EXPECT_EQ(state.dwWidth, 640u);
  EXPECT_EQ(state.dwHeight, 360u);

  EXPECT_EQ(adaptor->showText(id, std::string(300, 'x')), S_OK);
  {
    std::lock_guard<std::mutex> hold(g_textLock);
    // 300 characters go in and 255 reach the proxy, the same limit EngineTextBuffer keeps.
    EXPECT_EQ(g_textLengths[id], 255u);
  }

  // The container let go of the manager: the existence check answers 0, state untouched.
  present = false;
  VideoRender_StateObj untouched;
  // A call that still reached the proxy would put 25 here. S_OK is 0 too, so the answer alone
  // would not show that nothing was read.
  untouched.nFrameRate = 9;
  EXPECT_EQ(adaptor->getState(id, &untouched), 0);
  EXPECT_EQ(untouched.nFrameRate, 9);
  EXPECT_EQ(adaptor->setRenderPos(id, NSRect{{0, 0}, {10, 10}}), 0);
  manager->RemoveRender(id);
}

TEST_F(RenderAdaptorTest, TheLocalCaptureIndexNeedsThePerIndexFlag) {
  // Without the flag an index of 2 is turned into 0; with it, 2 and 1 are used as given.
  const struct {
    bool perIndex;
    uint64_t index;
    int32_t used;
  } cases[] = {{false, 2, 0}, {true, 2, 2}, {false, 0, 0}, {true, 1, 1}};
  for (const auto& c : cases) {
    perIndex = c.perIndex;
    auto adaptor = VideoRenderManagerAdaptor::initForLocalRenderManagerWithIndex(c.index, managers);
    ASSERT_TRUE(adaptor);
    EXPECT_TRUE(adaptor->bLocalVideo());
    // The expected index changes in each round, from -1 to 0, 2, 0 and 1, so a value left over
    // from the round before cannot pass.
    EXPECT_EQ(askedIndex, c.used);
    EXPECT_EQ(adaptor->renderIndex(), uint64_t(c.used));
  }
  // With no manager to be had, the initialiser gives null instead of an adaptor that could do
  // nothing.
  managers.local = [](int32_t) -> IVideoRenderManager* { return nullptr; };
  EXPECT_FALSE(VideoRenderManagerAdaptor::initForLocalRenderManagerWithIndex(0, managers));
}

}  // namespace
