// The video tile over the scripted room's recording adaptors: what each of start, pause,
// stop, remove and take-over does in every state for the local and a remote user (the
// media processor's and the render manager's calls, the receive flag written back into
// the core, the views shown), the information text and its 2-s timer on the virtual
// clock, the mouse gestures, and tiles released while their delayed steps are pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/DispatchTimerManager.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

using testsupport::ScriptedMeetingRoom;

// The fixture's room treats kMe as the local user and kGuest as a remote one; both have cameras 0
// and 1. The literal 4002 in the expected call strings below is kGuest, so changing this number
// means changing those strings too.
constexpr uint32_t kMe = 4001;
constexpr uint32_t kGuest = 4002;

// The space goes in only once there is text before it, so "a" and "b" give "a b" and an empty list
// gives "". That is why "" in an expectation means that no call was made.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

// Each test gets its own room, while the virtual clock is shared by the whole suite. Tests
// therefore count time from their own steps and not from an absolute clock value.
class VideoTile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  // The labels are read as texts, never as glyphs: fixed metrics, and no fontconfig.
  void SetUp() override { TextSystem::useFixedMetrics(); }
  // Steps still queued run here, while the room member is alive: TearDown comes before the
  // fixture's destructor. Without this they would stay in the shared run loop and fire during the
  // next test.
  void TearDown() override { NSRunLoop::runUntilIdle(); }

  // Builds a tile bound to a user and camera but not yet started, so its state is 0. Both closures
  // reach the room through the fixture's this pointer, so the tile must not call them after the
  // fixture is gone.
  std::shared_ptr<KQViewVideoItem> makeTile(uint32_t user, int64_t media) {
    auto tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
    auto managers = room.RenderManagers();
    // The room's own factory is copied before the member is replaced. The wrapper calls this copy;
    // calling the replaced member would lead back into the wrapper itself.
    auto inner = managers.local;
    managers.local = [this, inner](int32_t index) {
      localIndices.push_back(index);
      return inner(index);
    };
    tile->renderManagers = managers;
    tile->mediaProcessor = [this] { return room.MultiAV(); };
    // EXPECT and not ASSERT, because gtest's fatal macros return without a value and so cannot be
    // used in a function that returns the tile.
    EXPECT_TRUE(tile->setUserVideo(user, media));
    return tile;
  }

  // The calls to the media processor and the render manager, in order.
  std::string mediaCalls() const {
    // rfind with position 0 is a prefix test. Display mode calls are left out, so the expected
    // strings need not list them, and every other call of the room outside the two prefixes is
    // ignored as well.
    std::vector<std::string> calls;
    for (const auto& call : room.Calls())
      if ((call.rfind("MultiAVMP.", 0) == 0 || call.rfind("Render.", 0) == 0) &&
          call.rfind("Render.SetDisplayMode", 0) != 0)
        calls.push_back(call);
    return joined(calls);
  }

  // Reads the flag from the room's own user records and not from the tile, which shows that the
  // tile's change really reached the core.
  int recvFlag(uint32_t user, uint8_t media) {
    RoomUserInfoObj record;
    EXPECT_TRUE(room.DataContainer()->userMgr->getUser(user, &record));
    VideoChannelObj channel;
    record.vclMgr->getChannel(media, &channel);
    return channel.bRecvVideo;
  }

  // Waits for the tile's camera-access answer, which comes back through a worker thread.
  static void settleAccess(const KQViewVideoItem& tile) {
    // The condition needs a worker thread's answer, so advancing the virtual clock alone would not
    // do. A failure here marks the test as failed but returns only from this helper, and the
    // calling test goes on.
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return !tile.isAwaitingCameraAccess(); }, 10000));
  }

  // Users 1 and 12 have just camera 0. Their ids are chosen for the timer name test, where each id
  // is followed by a render id and the digits run together.
  ScriptedMeetingRoom room{{{kMe, "me", "attendee", 1, 0, 1, {0, 1}},
                            {kGuest, "guest", "attendee", 1, 0, 1, {0, 1}},
                            {1, "one", "attendee", 1, 0, 1, {0}},
                            {12, "twelve", "attendee", 1, 0, 1, {0}}},
                           {{"attendee", {"Audio", "Video"}}}};
  // Camera indices asked of the local render factory, added up over all tiles of the test. A test
  // interested in a later start clears the list first.
  std::vector<int32_t> localIndices;
};

// Which views a state shows: loading, video, no-video background, paused picture.
struct Shown {
  // True means visible. The views report isHidden, so the checks negate it before comparing.
  bool loading, video, noVideo, paused;
};
// The states as the tests use them: 0 is empty, 1 loading, 2 playing, 3 paused and 4 stopped.
// Loading and paused both keep the no-video background and add their own view to it.
Shown shownIn(int32_t state) {
  switch (state) {
    case 1: return {true, false, true, false};
    case 2: return {false, true, false, false};
    case 3: return {false, false, true, true};
    case 4: return {false, false, true, false};
    // State 0 looks the same as state 4 in these four views. The name label tells them apart: it
    // is hidden for 0 and may show for 4.
    default: return {false, false, true, false};
  }
}

enum class Act { Start, Pause, Stop, Remove };

// One row: a tile is brought to the state from, the act is done once, and calls must then match
// the whole log, order included. An extra call fails the row just as a missing one does.
struct TransitionCase {
  bool local;
  int32_t from;
  Act act;
  std::string calls;
  int32_t to;
  int recv;  // the receive flag of the tile's camera afterwards
};

TEST_F(VideoTile, TransitionsOverEveryStateForLocalAndRemoteUsers) {
  // Both strings are equal because the log of AddRender2 carries no id. The two names record which
  // render the row means: the first start of a tile gets 7 and a second start gets 8.
  const std::string add7 = "Render.AddRender2()", add8 = "Render.AddRender2()";
  const std::string gone7 = "Render.RemoveRender(7)";
  // The arguments that vary here are the user 4002, the camera 0 in third place and the render id
  // last. A receive is thus tied to the render added just before it.
  const std::string recv7 = "MultiAVMP.StartRecvMediaDefault(4002,2,0,7)";
  const std::string recv8 = "MultiAVMP.StartRecvMediaDefault(4002,2,0,8)";
  const std::string stopRecv = "MultiAVMP.StopRecvMedia(4002,2,0)";
  // All 40 combinations of two users, five states and four acts. Start does nothing while playing,
  // but from loading or paused it first takes down the old render and receive. Pause toggles a
  // remote tile between 2 and 3, with a last argument of 1 to pause and 0 to resume. From 4 it
  // starts the camera again, and a playing local tile is stopped by it.
  const std::vector<TransitionCase> cases = {
      // A remote camera.
      {false, 0, Act::Start, add7 + " " + recv7, 1, 1},
      {false, 1, Act::Start, gone7 + " " + stopRecv + " " + add8 + " " + recv8, 1, 1},
      {false, 2, Act::Start, "", 2, 1},
      {false, 3, Act::Start, gone7 + " " + stopRecv + " " + add8 + " " + recv8, 1, 1},
      {false, 4, Act::Start, add8 + " " + recv8, 1, 1},
      {false, 0, Act::Pause, "", 0, 0},
      {false, 1, Act::Pause, "", 1, 1},
      {false, 2, Act::Pause, "MultiAVMP.PauseRecvMedia(4002,2,0,1)", 3, 1},
      {false, 3, Act::Pause, "MultiAVMP.PauseRecvMedia(4002,2,0,0)", 2, 1},
      {false, 4, Act::Pause, add8 + " " + recv8, 1, 1},
      {false, 0, Act::Stop, "", 4, 0},
      {false, 1, Act::Stop, gone7 + " " + stopRecv, 4, 0},
      {false, 2, Act::Stop, gone7 + " " + stopRecv, 4, 0},
      {false, 3, Act::Stop, gone7 + " " + stopRecv, 4, 0},
      {false, 4, Act::Stop, "", 4, 0},
      {false, 0, Act::Remove, "", 0, 0},
      {false, 1, Act::Remove, gone7 + " " + stopRecv, 0, 0},
      {false, 2, Act::Remove, gone7 + " " + stopRecv, 0, 0},
      {false, 3, Act::Remove, gone7 + " " + stopRecv, 0, 0},
      {false, 4, Act::Remove, "", 0, 0},
      // The local camera 1: never a receive.
      {true, 0, Act::Start, add7, 1, 1},
      {true, 1, Act::Start, gone7 + " " + add8, 1, 1},
      {true, 2, Act::Start, "", 2, 1},
      {true, 3, Act::Start, gone7 + " " + add8, 1, 1},
      {true, 4, Act::Start, add8, 1, 1},
      {true, 0, Act::Pause, "", 0, 0},
      {true, 1, Act::Pause, "", 1, 1},
      {true, 2, Act::Pause, gone7, 4, 0},
      {true, 3, Act::Pause, "", 3, 1},
      {true, 4, Act::Pause, add8, 1, 1},
      {true, 0, Act::Stop, "", 4, 0},
      {true, 1, Act::Stop, gone7, 4, 0},
      {true, 2, Act::Stop, gone7, 4, 0},
      {true, 3, Act::Stop, gone7, 4, 0},
      {true, 4, Act::Stop, "", 4, 0},
      {true, 0, Act::Remove, "", 0, 0},
      {true, 1, Act::Remove, gone7, 0, 0},
      {true, 2, Act::Remove, gone7, 0, 0},
      {true, 3, Act::Remove, gone7, 0, 0},
      {true, 4, Act::Remove, "", 0, 0},
  };
  for (const auto& c : cases) {
    const uint32_t user = c.local ? kMe : kGuest;
    const int64_t media = c.local ? 1 : 0;
    SCOPED_TRACE(std::string(c.local ? "local" : "remote") + " from " + std::to_string(c.from) + " act " +
                 std::to_string(int(c.act)));
    // Set again for every row, so the first start always yields 7 whatever ids the rows before
    // used up.
    room.render().SetNextRenderId(7);
    auto tile = makeTile(user, media);
    // Both overlays are asked for before the start, so whether they show later depends on the
    // states passed through and not on a flag left hidden.
    tile->setHiddenUserNameAndVideoInfo(false, false);
    if (c.from != 0) {
      ASSERT_TRUE(tile->startVideo());
    }
    // Loading is ended by hand. Otherwise a remote tile would wait for a picture and a local one
    // for its timer.
    if (c.from == 2 || c.from == 3) tile->completeLoadingVideo();
    if (c.from == 3 && !c.local) tile->pauseVideo();
    if (c.from == 3 && c.local) tile->state = 3;  // the local user has no pause of its own
    if (c.from == 4) tile->stopVideo();
    ASSERT_EQ(tile->state, c.from);
    // Drops the calls made on the way to the starting state, so that the log holds those of the
    // act alone.
    room.ClearCalls();

    // Each act answers true in every state, also where it has nothing to do, such as Pause on an
    // empty tile.
    switch (c.act) {
      case Act::Start: EXPECT_TRUE(tile->startVideo()); break;
      case Act::Pause: EXPECT_TRUE(tile->pauseVideo()); break;
      case Act::Stop: EXPECT_TRUE(tile->stopVideo()); break;
      case Act::Remove: EXPECT_TRUE(tile->removeVideo()); break;
    }
    EXPECT_EQ(mediaCalls(), c.calls);
    EXPECT_EQ(tile->state, c.to);
    // The flag is 1 in states 1, 2 and 3 and 0 in the others. A paused remote camera therefore
    // still counts as received, and the local camera's flag is kept too, although no receive is
    // ever started for it.
    EXPECT_EQ(recvFlag(user, uint8_t(media)), c.recv);
    const Shown shown = shownIn(c.to);
    EXPECT_EQ(!tile->imgView_NoVideo_Loading->isHidden(), shown.loading);
    EXPECT_EQ(!tile->view_VideoData->isHidden(), shown.video);
    EXPECT_EQ(!tile->view_VideoParent->isHidden(), shown.video);
    EXPECT_EQ(!tile->view_NoVideo->isHidden(), shown.noVideo);
    EXPECT_EQ(!tile->view_PauseVideo->isHidden(), shown.paused);
    EXPECT_EQ(tile->lab_UserName->isHidden(), c.to == 0);
    // A stop on the way keeps the information hidden until it is asked for again.
    const bool stopped = c.from == 4 || c.calls.find("RemoveRender") != std::string::npos;
    EXPECT_EQ(tile->lab_VideoInfo->isHidden(), c.to == 0 || c.to == 4 || stopped);
    // Removing sets the receive flag back to 0 in the room, which all rows share. Left at 1, it
    // would fail later rows for the same camera that expect 0, such as Pause from 0.
    tile->removeVideo();
    tile->destroy();
  }
}

// The single tile takes over the running render and the view it draws into, as opposed to starting
// a second one.
TEST_F(VideoTile, TakingOverCarriesStateRenderAndPictureInEveryState) {
  for (bool local : {false, true}) {
    for (int32_t from = 0; from <= 4; ++from) {
      SCOPED_TRACE(std::string(local ? "local" : "remote") + " from " + std::to_string(from));
      room.render().SetNextRenderId(7);
      auto origin = makeTile(local ? kMe : kGuest, local ? 1 : 0);
      if (from != 0) {
        ASSERT_TRUE(origin->startVideo());
      }
      if (from >= 2) origin->completeLoadingVideo();
      // Written directly for both users, since what is checked is how a state is carried over and
      // not how it was reached.
      if (from == 3) origin->state = 3;
      if (from == 4) origin->stopVideo();
      auto single = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 640, 360));
      // Kept before the take-over, because afterwards the origin's member names another view.
      auto picture = origin->view_VideoParent;
      room.ClearCalls();

      single->setVideoViewWithOther(origin);
      // No call at all: the render and the receive keep running while the picture moves, so the
      // takeover needs no new loading.
      EXPECT_EQ(mediaCalls(), "");
      EXPECT_EQ(single->state, from);
      EXPECT_EQ(single->userID, origin->userID);
      EXPECT_EQ(single->mediaID, origin->mediaID);
      EXPECT_EQ(single->userRenderID, origin->userRenderID);
      EXPECT_EQ(single->videoRender, origin->videoRender);
      ASSERT_EQ(single->view_VideoParent, picture);
      // The view itself moved: it now hangs in the single tile and has grown from the origin's 320
      // to the new width of 640.
      EXPECT_EQ(picture->superview(), single->view_VideoData);
      EXPECT_EQ(picture->frame().size.width, 640);
      // The origin has a replacement in its own view tree, so it is still a complete tile after
      // giving its picture away.
      EXPECT_EQ(origin->view_VideoParent->superview(), origin->view_VideoData);
      single->destroy();
      origin->removeVideo();
      origin->destroy();
    }
  }
}

// Emptying a tile writes both hide flags: a user bound to it later shows no overlay until
// the video area asks for one.
TEST_F(VideoTile, AnEmptiedTileKeepsItsOverlaysHiddenUntilAskedAgain) {
  room.render().SetNextRenderId(7);
  auto tile = makeTile(kGuest, 0);
  tile->setHiddenUserNameAndVideoInfo(false, false);
  ASSERT_TRUE(tile->startVideo());
  ASSERT_FALSE(tile->lab_UserName->isHidden());
  tile->removeVideo();
  EXPECT_TRUE(tile->isHideUserName);
  EXPECT_TRUE(tile->isHideVideoInfo);

  // The same tile is bound to another user. Neither setUserVideo, setUserName nor startVideo
  // clears the hide flags; that takes the explicit call further down.
  ASSERT_TRUE(tile->setUserVideo(1, 0));
  tile->setUserName("one", 1);
  ASSERT_TRUE(tile->startVideo());
  EXPECT_TRUE(tile->lab_UserName->isHidden());
  EXPECT_TRUE(tile->imgView_InfoBg->isHidden());
  tile->setHiddenUserName(false);
  EXPECT_FALSE(tile->lab_UserName->isHidden());
  EXPECT_FALSE(tile->imgView_InfoBg->isHidden());
  tile->removeVideo();
  tile->destroy();
}

// The background must follow the texts that are visible and not the hide flags alone: a label that
// is asked for but empty counts as no text.
TEST_F(VideoTile, TheInformationBackgroundShowsOnlyBehindAText) {
  struct Case {
    const char* what;
    int64_t videoCount;  // 0: a record without cameras, which names nobody
    bool hideName, withInfo, hideInfo;
    bool background;
  };
  const Case cases[] = {
      {"a name", 1, false, false, true, true},
      {"no name given", 0, false, false, true, false},
      {"no name given, no information yet", 0, false, false, false, false},
      {"no name given, information", 0, false, true, false, true},
      {"a name hidden", 1, true, false, true, false},
      {"a name hidden, information", 1, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    room.render().SetNextRenderId(7);
    auto tile = makeTile(kGuest, 0);
    tile->setUserName("guest", c.videoCount);
    ASSERT_TRUE(tile->startVideo());
    if (c.withInfo) {
      room.render().SetRenderState(7, {25, 1000, 0, 640, 360, 0});
      // Called by hand in place of a picture arriving. It fills the information text from the
      // state set above, here "1K 25F 640 * 360"; rows without it keep an empty text.
      tile->videoDataCallback();
    }
    tile->setHiddenUserNameAndVideoInfo(c.hideName, c.hideInfo);
    EXPECT_EQ(!tile->imgView_InfoBg->isHidden(), c.background);
    tile->removeVideo();
    tile->destroy();
  }
  // A name given later gets its background at once.
  room.render().SetNextRenderId(7);
  auto late = makeTile(kGuest, 0);
  ASSERT_TRUE(late->startVideo());
  // The name label is now allowed to show but has no text yet, so the background stays away until
  // setUserName supplies one.
  late->setHiddenUserName(false);
  ASSERT_TRUE(late->imgView_InfoBg->isHidden());
  late->setUserName("guest", 1);
  EXPECT_FALSE(late->imgView_InfoBg->isHidden());
  late->removeVideo();
  late->destroy();
}

TEST_F(VideoTile, ARenderIdOfZeroAnswersNo) {
  room.render().SetNextRenderId(0);
  auto empty = makeTile(kGuest, 0);
  EXPECT_FALSE(empty->startVideo());
  EXPECT_EQ(empty->state, 0);
  // With no render there is nothing to draw into, so the attempt ends after AddRender2 and no
  // receive is started.
  EXPECT_EQ(mediaCalls(), "Render.AddRender2()");

  room.render().SetNextRenderId(7);
  auto stopped = makeTile(kGuest, 0);
  ASSERT_TRUE(stopped->startVideo());
  // A start on a loading tile is a restart: the old render goes first, then the new one fails. The
  // tile therefore ends stopped with id 0 and does not fall back to render 7.
  room.render().SetNextRenderId(0);
  EXPECT_FALSE(stopped->startVideo());
  EXPECT_EQ(stopped->state, 4);
  EXPECT_EQ(stopped->userRenderID, 0u);
}

TEST_F(VideoTile, InformationTextOfRemoteAndLocalRenders) {
  struct Case {
    bool local;
    VideoRenderState render;
    std::string text;
    int32_t stateAfter;
  };
  // The render state begins with frame rate and bit rate, and its fourth and fifth numbers are
  // width and height. The bit rate is divided by 1000 and cut, not rounded: 1234567 gives 1234K
  // and 999 gives 0K. In the last row the width alone is 0, which is enough to ignore the picture.
  const std::vector<Case> cases = {
      {false, {25, 1234567, 0, 640, 360, 0}, "1234K 25F 640 * 360", 2},
      {false, {30, 999, 0, 1920, 1080, 0}, "0K 30F 1920 * 1080", 2},
      // A local camera shows at most 1280 x 720, and ends loading only on its own timer.
      {true, {15, 800000, 0, 1920, 1080, 0}, "800K 15F 1280 * 720", 1},
      // A zero size neither ends loading nor changes the text.
      {false, {25, 1000, 0, 0, 360, 0}, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    room.render().SetNextRenderId(7);
    auto tile = makeTile(c.local ? kMe : kGuest, 0);
    ASSERT_TRUE(tile->startVideo());
    room.render().SetRenderState(7, c.render);
    tile->videoDataCallback();
    EXPECT_EQ(tile->getVideoInfo(), c.text);
    EXPECT_EQ(tile->state, c.stateAfter);
    tile->removeVideo();
    tile->destroy();
  }
}

// A count of 0 leaves the label empty even though a name is passed, and a count of 1 shows the
// bare name. The bracketed number appears with a count of 2.
TEST_F(VideoTile, NameShowsTheCameraNumberOnlyForUsersWithSeveralCameras) {
  auto tile = makeTile(kGuest, 1);
  tile->setUserName("guest", 0);
  EXPECT_EQ(tile->lab_UserName->stringValue(), "");
  tile->setUserName("guest", 1);
  EXPECT_EQ(tile->lab_UserName->stringValue(), "guest");
  tile->setUserName("guest", 2);
  EXPECT_EQ(tile->lab_UserName->stringValue(), "guest [2]");
}

TEST_F(VideoTile, HidingTheInformationAgainRestartsItsTwoSecondTimer) {
  room.render().SetNextRenderId(7);
  auto tile = makeTile(kGuest, 0);
  ASSERT_TRUE(tile->startVideo());
  room.render().SetRenderState(7, {25, 100000, 0, 640, 360, 0});
  // Showing the information writes the text at once and starts the repeating timer, so the first
  // text does not wait two seconds.
  tile->setHiddenVideoInfo(false);
  EXPECT_EQ(tile->getVideoInfo(), "100K 25F 640 * 360");

  // Changed between two ticks: the old text must stand at 1999 ms and the new one appear at 2000.
  room.render().SetRenderState(7, {25, 200000, 0, 640, 360, 0});
  NSRunLoop::advance(1999);
  EXPECT_EQ(tile->getVideoInfo(), "100K 25F 640 * 360");
  NSRunLoop::advance(1);
  EXPECT_EQ(tile->getVideoInfo(), "200K 25F 640 * 360");

  // Restarted at 3500: the tick of 4000 does not come, the next one at 5500.
  NSRunLoop::advance(1500);
  tile->setHiddenVideoInfo(false);
  // Set after the restart on purpose. The restart refreshes the text at once, so setting this
  // before it would show 300K immediately and hide when the next tick comes.
  room.render().SetRenderState(7, {25, 300000, 0, 640, 360, 0});
  // The clock is now at 4500, past the old tick of 4000; the text still reads 200K, which proves
  // that the old timer is gone.
  NSRunLoop::advance(1000);
  EXPECT_EQ(tile->getVideoInfo(), "200K 25F 640 * 360");
  NSRunLoop::advance(1000);
  EXPECT_EQ(tile->getVideoInfo(), "300K 25F 640 * 360");
  tile->removeVideo();
  tile->destroy();
}

// User 1 with render 23 and user 12 with render 3 once shared a timer: stopping one tile
// silenced the other.
TEST_F(VideoTile, TilesWhoseIdsConcatenateAlikeKeepTheirOwnTimers) {
  // Written one after the other, 1 and 23 give "123", and so do 12 and 3. A timer name built that
  // way would be the same for both tiles.
  room.render().SetNextRenderId(23);
  auto first = makeTile(1, 0);
  ASSERT_TRUE(first->startVideo());
  room.render().SetNextRenderId(3);
  auto second = makeTile(12, 0);
  ASSERT_TRUE(second->startVideo());
  ASSERT_EQ(first->userRenderID, 23u);
  ASSERT_EQ(second->userRenderID, 3u);
  EXPECT_NE(first->videoInfoTimerName(), second->videoInfoTimerName());

  room.render().SetRenderState(23, {25, 100000, 0, 640, 360, 0});
  room.render().SetRenderState(3, {25, 100000, 0, 320, 180, 0});
  first->setHiddenVideoInfo(false);
  second->setHiddenVideoInfo(false);
  // Stopping the second tile must end its own timer alone. The first tile's rate is changed
  // afterwards, so reading 500K proves that a tick came after this stop.
  second->stopVideo();

  room.render().SetRenderState(23, {25, 500000, 0, 640, 360, 0});
  NSRunLoop::advance(2000);
  EXPECT_EQ(first->getVideoInfo(), "500K 25F 640 * 360");
  EXPECT_TRUE(DispatchTimerManager::sharedInstance().isTimerRunning(first->videoInfoTimerName()));
  first->removeVideo();
  first->destroy();
  second->destroy();
}

// Pausing the local user's stopped tile twice once brought back camera 0 whatever the
// tile showed.
TEST_F(VideoTile, PausingTheLocalStoppedTileRestartsItsOwnCamera) {
  auto tile = makeTile(kMe, 1);
  ASSERT_TRUE(tile->startVideo());
  tile->completeLoadingVideo();
  ASSERT_TRUE(tile->pauseVideo());
  ASSERT_EQ(tile->state, 4);
  // The first start has already recorded index 1. Cleared here, the list shows which camera the
  // second pause asks for.
  localIndices.clear();
  ASSERT_TRUE(tile->pauseVideo());
  EXPECT_EQ(tile->state, 1);
  EXPECT_EQ(tile->mediaID, 1);
  EXPECT_EQ(localIndices, std::vector<int32_t>{1});
  EXPECT_EQ(recvFlag(kMe, 1), 1);
  // Camera 0 must stay untouched: its flag would be 1 if the restart had fallen back to it.
  EXPECT_EQ(recvFlag(kMe, 0), 0);
  tile->removeVideo();
  tile->destroy();
}

TEST_F(VideoTile, TheLocalTilePlaysTwoSecondsAfterCameraAccess) {
  auto tile = makeTile(kMe, 0);
  ASSERT_TRUE(tile->startVideo());
  // The two seconds run from the access answer. Advancing the clock before it has arrived would
  // use up time that the step does not count.
  settleAccess(*tile);
  NSRunLoop::advance(1999);
  EXPECT_EQ(tile->state, 1);
  NSRunLoop::advance(1);
  EXPECT_EQ(tile->state, 2);
  tile->removeVideo();
  tile->destroy();
}

// The pending 2-s and 12-s steps and the information timer hold the tile weakly: a
// released tile goes at once, and what fires later finds nothing to touch.
TEST_F(VideoTile, ReleasedTilesAreNotTouchedByTheirPendingSteps) {
  room.render().SetNextRenderId(7);
  auto local = makeTile(kMe, 0);
  ASSERT_TRUE(local->startVideo());
  local->setHiddenVideoInfo(false);
  settleAccess(*local);
  auto share = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
  share->isMediaoShareVideo = true;
  share->state = 1;
  share->setHiddenLoading(false);
  ASSERT_TRUE(share->loadingView);

  // Weak pointers watch the tiles without keeping them alive. If a pending step or the timer held
  // a strong one, expired() would be false after the resets.
  std::weak_ptr<KQViewVideoItem> localGone = local, shareGone = share;
  local.reset();
  share.reset();
  EXPECT_TRUE(localGone.expired());
  EXPECT_TRUE(shareGone.expired());
  // Goes past both the 2-s and the 12-s step. There is no tile left to check, so the test passes
  // by running them without touching freed memory.
  NSRunLoop::advance(13000);
}

TEST_F(VideoTile, LeavingTheRoomDestroysTilesWithStepsPending) {
  room.render().SetNextRenderId(7);
  auto tile = makeTile(kMe, 0);
  ASSERT_TRUE(tile->startVideo());
  tile->setHiddenVideoInfo(false);
  settleAccess(*tile);
  // The tile reacts to the notification itself, with no call to destroy: its render and views are
  // gone although the test still holds it.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  EXPECT_FALSE(tile->videoRender);
  EXPECT_FALSE(tile->view_NoVideo);
  // Long enough for the 2-s step and for two ticks of the information timer, so either would have
  // met the missing views.
  NSRunLoop::advance(5000);
  EXPECT_FALSE(DispatchTimerManager::sharedInstance().isTimerRunning(tile->videoInfoTimerName()));
}

// A destroyed tile that is still held (the video area keeps its pool) is not moved to
// playing by the step of its last start.
TEST_F(VideoTile, ADestroyedTileStillHeldIsNotMovedByItsPendingStep) {
  auto tile = makeTile(kMe, 0);
  ASSERT_TRUE(tile->startVideo());
  settleAccess(*tile);
  tile->destroy();
  NSRunLoop::advance(2000);
  // destroy leaves the state number as it was, so 1 means that the step due at 2000 changed
  // nothing; had it acted, the state would be 2.
  EXPECT_EQ(tile->state, 1);
}

// The step of a start stopped early belongs to that start: the next start plays two
// seconds after its own access answer, not at the old step's time.
TEST_F(VideoTile, AStepOfAnEarlierStartDoesNotEndALaterOnesLoading) {
  auto tile = makeTile(kMe, 0);
  ASSERT_TRUE(tile->startVideo());
  settleAccess(*tile);  // first step due at 2000
  NSRunLoop::advance(500);
  tile->stopVideo();
  ASSERT_TRUE(tile->startVideo());
  settleAccess(*tile);  // second step due at 2500
  // Brings the clock to 2000, the moment the first start's step is due. The tile is loading again
  // by then, so checking the state alone would not tell the two starts apart.
  NSRunLoop::advance(1500);
  EXPECT_EQ(tile->state, 1);
  NSRunLoop::advance(499);
  EXPECT_EQ(tile->state, 1);
  NSRunLoop::advance(1);
  EXPECT_EQ(tile->state, 2);
  tile->removeVideo();
  tile->destroy();
}

// Let go without removeVideo (leaving the room), a tile removes the render that draws into
// its picture's native window before the window goes with the picture; a tile whose render
// was taken over leaves it to the tile showing it.
TEST_F(VideoTile, DestroyRemovesTheRenderDrawingIntoItsPicture) {
  room.render().SetNextRenderId(7);
  auto tile = makeTile(kGuest, 0);
  ASSERT_TRUE(tile->startVideo());
  room.ClearCalls();
  tile->destroy();
  // For the same loading remote tile, removeVideo would also send StopRecvMedia. destroy takes
  // away the render alone.
  EXPECT_EQ(mediaCalls(), "Render.RemoveRender(7)");

  room.render().SetNextRenderId(8);
  auto origin = makeTile(kGuest, 0);
  ASSERT_TRUE(origin->startVideo());
  auto single = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 640, 360));
  single->setVideoViewWithOther(origin);
  room.ClearCalls();
  // The origin goes first, while the single tile still draws through render 8. The render belongs
  // to the tile that shows it, so it is removed once, by the second destroy.
  origin->destroy();
  EXPECT_EQ(mediaCalls(), "") << "the single tile still shows render 8";
  single->destroy();
  EXPECT_EQ(mediaCalls(), "Render.RemoveRender(8)");
}

TEST_F(VideoTile, DestroyLeavesNoSubviews) {
  room.render().SetNextRenderId(7);
  auto tile = makeTile(kGuest, 0);
  ASSERT_TRUE(tile->startVideo());
  // The overlays are shown first, so that the labels and their background are among the views
  // destroy has to take out.
  tile->setHiddenUserNameAndVideoInfo(false, false);
  tile->destroy();
  EXPECT_TRUE(tile->subviews().empty());
}

// Keeps just the name of each callback in order of arrival and ignores the tile and the point, so
// a test can compare a whole gesture with one list.
class RecordingDelegate final : public KQViewVideoItemDelegate {
 public:
  void onMenuPopup(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override { events.push_back("menu"); }
  void onVideoItemBeginDrag(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override { events.push_back("begin"); }
  void onVideoItemDragIng(NSPoint) override { events.push_back("drag"); }
  void onVideoItemEndDrag(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override { events.push_back("end"); }
  void onDoubleClicked(const std::shared_ptr<KQViewVideoItem>&) override { events.push_back("double"); }
  std::vector<std::string> events;
};

TEST_F(VideoTile, GesturesReachTheDelegate) {
  struct Case {
    const char* name;
    bool bound;
    int32_t state;
    NSEventType type;
    uint64_t flags;
    long clicks;
    NSPoint at;
    std::vector<std::string> events;
  };
  // Both points lie inside the 320 by 180 tile. A double click in the strip reports nothing, not
  // even the end of a drag, while on an empty tile it counts as a plain button release.
  const NSPoint middle{160, 90}, inStrip{40, 10};
  const std::vector<Case> cases = {
      {"control-click on a bound tile", true, 2, NSEventType::kLeftMouseDown, NSEventModifierFlagControl, 1, middle,
       {"menu", "begin"}},
      {"control-click on an empty tile", false, 0, NSEventType::kLeftMouseDown, NSEventModifierFlagControl, 1, middle,
       {"begin"}},
      {"right click on a bound tile", true, 2, NSEventType::kRightMouseDown, 0, 1, middle, {"menu"}},
      {"double click on the picture", true, 2, NSEventType::kLeftMouseUp, 0, 2, middle, {"double"}},
      {"double click inside the strip", true, 2, NSEventType::kLeftMouseUp, 0, 2, inStrip, {}},
      {"double click on an empty tile", false, 0, NSEventType::kLeftMouseUp, 0, 2, middle, {"end"}},
      {"single click up", true, 2, NSEventType::kLeftMouseUp, 0, 1, middle, {"end"}},
      {"drag", true, 2, NSEventType::kLeftMouseDragged, 0, 1, middle, {"drag"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built without makeTile, because some rows need a tile that has no user bound to it.
    auto tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
    auto delegate = std::make_shared<RecordingDelegate>();
    tile->viewDelegate = delegate;
    if (c.bound) {
      room.render().SetNextRenderId(7);
      tile->renderManagers = room.RenderManagers();
      tile->mediaProcessor = [this] { return room.MultiAV(); };
      ASSERT_TRUE(tile->setUserVideo(kGuest, 0));
      ASSERT_TRUE(tile->startVideo());
      // Skips loading: the gesture rows need a playing tile, not the way it got there.
      tile->state = c.state;
    }
    auto event = NSEvent::mouseEvent(c.type, c.at, c.flags, c.clicks, nullptr);
    // The event goes straight to the handler for its type, with no window to dispatch it. A new
    // event type in the table needs its own case here, or it is treated as a drag.
    switch (c.type) {
      case NSEventType::kLeftMouseDown: tile->mouseDown(*event); break;
      case NSEventType::kRightMouseDown: tile->rightMouseDown(*event); break;
      case NSEventType::kLeftMouseUp: tile->mouseUp(*event); break;
      default: tile->mouseDragged(*event); break;
    }
    EXPECT_EQ(delegate->events, c.events);
    tile->removeVideo();
    tile->destroy();
  }
}

}  // namespace
