// Leaving the room while a remote tile's render events and a local tile's 2-s step are
// still pending: the tiles are destroyed and released, and nothing that comes later
// reaches them (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/RenderManagerDefaults.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

// A render manager whose render reports events from a thread of its own, as the real
// one does from its render threads, as fast as it can until told to stop.
class EventingRenderManager final : public testsupport::RenderManagerDefaults<IVideoRenderManager> {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT AddRender(void*, const WBASE_NOTIFY* notify, uint32_t* renderId) override {
    m_notify = *notify;
    *renderId = 7;
    return S_OK;
  }
  HRESULT RemoveRender(uint32_t) override { return S_OK; }
  HRESULT GetState(uint32_t, VideoRenderState* state) override {
    *state = {25, 500000, 0, 320, 180, 0};
    return S_OK;
  }
  void Start() {
    m_thread = std::thread([this] {
      while (!m_stop) {
        VideoRenderManagerAdaptor::RenderCallback(m_notify.nMessage, 4097, 1, 0, m_notify.nUserData, &m_notify);
        ++sent;
        std::this_thread::yield();
      }
    });
  }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::atomic<size_t> sent{0};

 private:
  WBASE_NOTIFY m_notify{};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class VideoTileLifetime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  // The tiles' labels are measured without fontconfig.
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override {
    manager.Stop();
    NSRunLoop::runUntilIdle();
  }

  testsupport::ScriptedMeetingRoom room{{{4001, "me", "attendee", 1, 0, 1, {0}},
                                         {4002, "guest", "attendee", 1, 0, 1, {0}}},
                                        {{"attendee", {"Audio", "Video"}}}};
  EventingRenderManager manager;
};

TEST_F(VideoTileLifetime, LeavingWithRenderEventsAndTheLoadingStepPendingTouchesNoReleasedTile) {
  auto remote = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
  VideoRenderManagerAdaptor::Managers managers;
  managers.remote = [this]() -> IVideoRenderManager* { return &manager; };
  remote->renderManagers = managers;
  remote->mediaProcessor = [this] { return room.MultiAV(); };
  ASSERT_TRUE(remote->setUserVideo(4002, 0));
  ASSERT_TRUE(remote->startVideo());
  remote->setHiddenVideoInfo(false);

  // A local tile waiting for its 2-s step.
  auto local = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
  local->renderManagers = room.RenderManagers();
  ASSERT_TRUE(local->setUserVideo(4001, 0));
  ASSERT_TRUE(local->startVideo());
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !local->isAwaitingCameraAccess(); }, 10000));

  manager.Start();
  // Events flow: the first one ended the remote tile's loading.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return remote->state == 2; }, 10000));
  // More events are sent while the main queue is not served, so they wait there.
  const size_t mark = manager.sent;
  while (manager.sent < mark + 50) std::this_thread::yield();

  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  EXPECT_FALSE(remote->videoRender);
  EXPECT_FALSE(local->videoRender);
  std::weak_ptr<KQViewVideoItem> remoteGone = remote, localGone = local;
  remote.reset();
  local.reset();
  EXPECT_TRUE(remoteGone.expired());
  EXPECT_TRUE(localGone.expired());

  // The waiting events, those sent after, and the 2-s step all find nothing.
  while (manager.sent < mark + 100) std::this_thread::yield();
  manager.Stop();
  NSRunLoop::runUntilIdle();
  NSRunLoop::advance(3000);
}

}  // namespace
