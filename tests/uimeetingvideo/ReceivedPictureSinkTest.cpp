// A program that keeps what it receives sets a sink for decoded pictures: each remote
// tile hands it to its render with the tile's user id, the own camera's tile never, and
// with no sink set no tile asks its render for pictures.
#include <gtest/gtest.h>

#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/RenderManagerDefaults.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/adaptors/ReceivedPictureSink.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

struct RawDataCall {
  uint32_t renderId;
  uint64_t user;
  wvideo::RenderRawDataCallback data;
};

class RawDataRenderManager final : public testsupport::RenderManagerDefaults<IVideoRenderManager> {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT AddRender(void*, const WBASE_NOTIFY*, uint32_t* renderId) override {
    *renderId = ++m_lastId;
    return S_OK;
  }
  HRESULT RemoveRender(uint32_t) override { return S_OK; }
  HRESULT SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                             wvideo::RenderWindowSizeCallback) override {
    calls.push_back({renderId, user, data});
    return S_OK;
  }
  std::vector<RawDataCall> calls;

 private:
  uint32_t m_lastId = 0;
};

void Sink(uint64_t, const VideoSampleInfo*) {}

class ReceivedPictureSink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override {
    received_pictures::SetSink(nullptr);
    NSRunLoop::runUntilIdle();
  }
  std::shared_ptr<KQViewVideoItem> Tile(int64_t user) {
    auto tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
    VideoRenderManagerAdaptor::Managers managers;
    managers.remote = [this]() -> IVideoRenderManager* { return &remoteManager; };
    managers.local = [this](int32_t) -> IVideoRenderManager* { return &localManager; };
    tile->renderManagers = managers;
    tile->mediaProcessor = [this] { return room.MultiAV(); };
    EXPECT_TRUE(tile->setUserVideo(user, 0));
    EXPECT_TRUE(tile->startVideo());
    return tile;
  }

  testsupport::ScriptedMeetingRoom room{{{4001, "me", "attendee", 1, 0, 1, {0}},
                                         {4002, "guest", "attendee", 1, 0, 1, {0}},
                                         {4003, "other", "attendee", 1, 0, 1, {0}}},
                                        {{"attendee", {"Audio", "Video"}}}};
  RawDataRenderManager remoteManager, localManager;
};

TEST_F(ReceivedPictureSink, EachRemoteTileHandsItToItsRenderWithItsUserAndTheOwnTileNever) {
  received_pictures::SetSink(&Sink);
  auto guest = Tile(4002);
  auto other = Tile(4003);
  auto own = Tile(4001);
  ASSERT_EQ(remoteManager.calls.size(), 2u);
  EXPECT_EQ(remoteManager.calls[0].renderId, guest->userRenderID);
  EXPECT_EQ(remoteManager.calls[0].user, 4002u);
  EXPECT_EQ(remoteManager.calls[0].data, &Sink);
  EXPECT_EQ(remoteManager.calls[1].renderId, other->userRenderID);
  EXPECT_EQ(remoteManager.calls[1].user, 4003u);
  EXPECT_TRUE(localManager.calls.empty()) << "the own preview is not received";
  EXPECT_NE(own->userRenderID, 0u);
}

TEST_F(ReceivedPictureSink, WithoutASinkNoTileAsksForPictures) {
  auto guest = Tile(4002);
  auto own = Tile(4001);
  EXPECT_TRUE(remoteManager.calls.empty());
  EXPECT_TRUE(localManager.calls.empty());
}

}  // namespace
