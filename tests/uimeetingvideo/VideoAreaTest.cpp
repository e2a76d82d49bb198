// The video area over the scripted room: the tile pool and the layouts, the frames of the
// 2:1 box and of picture in picture, drag and drop, the local presenter brought first,
// where a participant's video is placed, the receive limit, a user leaving and the
// look-ups; the media calls read from the room's trace and the frames from the views.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/uimeetingvideo/AreaConfiguration.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"

namespace video_area_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// The lowest id of the room, so loops running from it to 4009 reach all the participants.
constexpr uint32_t kLocalUser = 4001;

// The meeting window as the area sees it: the state in force, the answer to "does this
// state change the layout mode", and the states handed back.
class RecordingHost final : public KQViewVideoAreaHost {
 public:
  std::shared_ptr<RoomWndStateObj> mainframeWndState() override { return state; }
  // The answer is set by the test and does not depend on the state passed in, which lets a row
  // choose between a new mode and the same one.
  bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>&) override { return modeChanges; }
  void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& changed) override { handed.push_back(changed); }

  std::shared_ptr<RoomWndStateObj> state = std::make_shared<RoomWndStateObj>();
  bool modeChanges = false;
  // Keeps the pointers as they were handed over, so a test can tell the state in force from a copy
  // of it.
  std::vector<std::shared_ptr<RoomWndStateObj>> handed;
};

// Participants 4001 (the local user) to 4009, each with camera 0 broadcast.
std::vector<ScriptedParticipant> Participants() {
  std::vector<ScriptedParticipant> people;
  for (uint32_t id = kLocalUser; id <= 4009; ++id)
    people.push_back({id, "user" + std::to_string(id), "attendee", 1, 0, 1, {0}});
  return people;
}

// The coordinates are cut to whole points, so two frames that differ by a fraction of a point can
// compare equal.
std::string Rect(NSRect r) {
  return "(" + std::to_string(int(r.origin.x)) + ", " + std::to_string(int(r.origin.y)) + ", " +
         std::to_string(int(r.size.width)) + ", " + std::to_string(int(r.size.height)) + ")";
}

class VideoArea : public ::testing::Test {
 protected:
  // Time moves only when a test advances it, so restores due after seconds or a whole day can be
  // checked to the millisecond.
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  // The tiles' labels are measured without fontconfig.
  void SetUp() override { TextSystem::useFixedMetrics(); }
  // Tests that load one area per row destroy it themselves, so the last one is destroyed a second
  // time here. The run loop is then drained, to keep work left by one test from running in the
  // next.
  void TearDown() override {
    if (area) area->destroy();
    area.reset();
    NSRunLoop::runUntilIdle();
  }

  // An area of `count` broadcast videos in layout `split`.
  void Load(uint32_t count, int32_t split, bool multiVideo = false) {
    // The order matters: the configuration comes first, the area is then given its room, media
    // processor and host, and view() builds the pool from the broadcast count. A negative split
    // leaves the pool as view() made it.
    config.Room(count, multiVideo);
    area = KQViewVideoAreaCtrl::make();
    area->renderManagers = room->RenderManagers();
    area->mediaProcessor = [this] { return room->MultiAV(); };
    area->host = host;
    area->view();
    if (split >= 0) area->setSplitAndWndState(split, host->state);
  }

  void SetUser(uint32_t id, uint8_t right, uint8_t dataState) {
    auto users = room->DataContainer()->userMgr;
    RoomUserInfoObj user;
    // The record is read, changed and written back, so its other fields keep their values. In the
    // tests a right of 3 makes a chair and a data state of 2 a presenter.
    ASSERT_TRUE(users->getUser(id, &user));
    user.bUserRight = right;
    user.bDataState = dataState;
    ASSERT_TRUE(users->modifyUser(id, &user));
  }
  // Works on camera 0, which the participants here all have. State 2 stands for a broadcast camera
  // and 0 for one that is not.
  void SetCameraState(uint32_t id, uint8_t state) {
    auto users = room->DataContainer()->userMgr;
    RoomUserInfoObj user;
    ASSERT_TRUE(users->getUser(id, &user));
    ASSERT_TRUE(user.vclMgr->setChannelState(0, state));
    ASSERT_TRUE(users->modifyUser(id, &user));
  }

  const std::vector<std::shared_ptr<KQViewVideoItem>>& Tiles() const { return area->viewContainer_VideoItems; }
  // The user of each position, 0 for an empty tile.
  std::vector<int64_t> Users() const {
    std::vector<int64_t> users;
    for (const auto& tile : Tiles()) users.push_back(tile->userID);
    return users;
  }
  // As the tests show, 0 is an empty tile, 1 one that is loading, 2 playing, 3 paused and 4
  // stopped. A stopped tile keeps its user.
  std::vector<int32_t> States() const {
    std::vector<int32_t> states;
    for (const auto& tile : Tiles()) states.push_back(tile->state);
    return states;
  }
  std::vector<bool> Hidden() const {
    std::vector<bool> hidden;
    for (const auto& tile : Tiles()) hidden.push_back(tile->isHidden());
    return hidden;
  }
  // The calls to the media processor, in order.
  std::vector<std::string> MediaCalls() const {
    std::vector<std::string> calls;
    // A rfind from position 0 tests for the prefix. Other calls in the room's trace are dropped,
    // so a test can compare the whole list exactly.
    for (const auto& call : room->Calls())
      if (call.rfind("MultiAVMP.", 0) == 0) calls.push_back(call);
    return calls;
  }
  // The centre of a position's tile, in the area's coordinates (its view is the root).
  NSPoint CentreOf(size_t position) const {
    // Tile frames are relative to the view that holds the tiles, whereas drag points use the
    // area's root, so the centre is converted before it is returned.
    const NSRect f = Tiles().at(position)->frame();
    return area->view_MultiVideoWidget->convertPointToView(
        {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2}, nullptr);
  }
  // Runs a whole drag in the order the area expects: begin at the tile's own centre, one move,
  // then the drop, with the move and the drop at the same point.
  void Drag(size_t from, NSPoint to) {
    area->onVideoItemBeginDrag(Tiles().at(from), CentreOf(from));
    area->onVideoItemDragIng(to);
    area->onVideoItemEndDrag(Tiles().at(from), to);
  }
  void Play(size_t position) { Tiles().at(position)->completeLoadingVideo(); }

  AreaConfiguration config;
  // Declared before the area and so destroyed after it. The attendee role gets the Video right.
  std::unique_ptr<ScriptedMeetingRoom> room =
      std::make_unique<ScriptedMeetingRoom>(Participants(), testsupport::ScriptedRoles{{"attendee", {"Video"}}});
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<KQViewVideoAreaCtrl> area;
};

// ---- Pool and layouts ----

TEST_F(VideoArea, TheBroadcastCountSizesThePoolAtMostTo64Tiles) {
  struct Row {
    uint32_t count;
    size_t tiles;
  };
  // Up to 64 the pool follows the broadcast count; 65 and 100000 are both held at 64.
  for (const Row& row : std::vector<Row>{{0, 0}, {4, 4}, {64, 64}, {65, 64}, {100000, 64}}) {
    SCOPED_TRACE(row.count);
    Load(row.count, -1);
    EXPECT_EQ(Tiles().size(), row.tiles);
    EXPECT_EQ(area->maxVideoSplitCount, int64_t(row.tiles));
    EXPECT_EQ(area->maxValidVideoCount, int64_t(row.tiles));
    for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
    // The layout of 64 fills the pool up whatever the count was: with 4 videos there are then 64
    // tiles, of which 4 are visible.
    area->setSplitAndWndState(64, host->state);
    EXPECT_EQ(Tiles().size(), 64u);
    size_t visible = 0;
    for (const auto& tile : Tiles()) visible += tile->isHidden() ? 0 : 1;
    EXPECT_EQ(visible, row.tiles) << "never more visible tiles than the broadcast count";
    area->destroy();
  }
}

TEST_F(VideoArea, ALayoutWithMorePositionsGetsFramesForAllAndHidesThoseBeyondTheCount) {
  Load(4, 9);
  ASSERT_EQ(Tiles().size(), 9u) << "the layout adds tiles";
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(Tiles()[i]->index, int64_t(i)) << "consecutive indexes";
    EXPECT_EQ(Rect(Tiles()[i]->frame()), Rect(area->data_SplitScreenModel->getVideoItemRect(i))) << i;
    // The comparison above would also pass if the tile and the model both had an empty frame, so a
    // real width is asked for too.
    EXPECT_GT(Tiles()[i]->frame().size.width, 100) << i;
  }
  EXPECT_EQ(Hidden(), (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
}

TEST_F(VideoArea, ASmallerLayoutHidesAndPausesThePlayingTilesBeyondIt) {
  Load(9, 9);
  // Six users take positions 0 to 5. The first five are then played, which leaves a playing and a
  // loading tile beyond a layout of four.
  for (uint32_t user = 4002; user <= 4007; ++user) area->addUserVideo(user, 0);
  for (size_t i = 0; i < 5; ++i) Play(i);  // position 5 still loading
  room->ClearCalls();
  area->setSplitAndWndState(4, host->state);
  EXPECT_EQ(Hidden(), (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
  EXPECT_EQ(States(), (std::vector<int32_t>{2, 2, 2, 2, 3, 1, 0, 0, 0}));
  // Only 4006 at position 4 was playing, so it alone is paused; 4007 keeps loading at position 5
  // although hidden. The last argument is 1 to pause and 0 to resume, as the larger layout shows
  // below.
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{"MultiAVMP.PauseRecvMedia(4006,2,0,1)"});
  room->ClearCalls();
  area->setSplitAndWndState(9, host->state);
  EXPECT_EQ(States(), (std::vector<int32_t>{2, 2, 2, 2, 2, 1, 0, 0, 0})) << "a larger layout resumes it";
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{"MultiAVMP.PauseRecvMedia(4006,2,0,0)"});
}

TEST_F(VideoArea, SetSplitRebuildsOnlyForAnotherKnownType) {
  Load(9, 4);
  // A rebuild replaces this model object, so comparing it tells whether one happened even where
  // the frames would come out the same.
  auto layout = area->data_SplitScreenModel->virtualModel;
  area->setSplit(4);
  EXPECT_EQ(area->data_SplitScreenModel->virtualModel, layout) << "the type in force is not rebuilt";
  // Both entry points have to refuse an unknown type before they touch the model, the pool or the
  // frames.
  for (int32_t unknown : {5, 7, -1, 100}) {
    SCOPED_TRACE(unknown);
    const auto frames = Rect(Tiles()[0]->frame());
    area->setSplit(unknown);
    area->setSplitAndWndState(unknown, host->state);
    EXPECT_EQ(area->data_SplitScreenModel->splitType, 4);
    EXPECT_EQ(area->data_SplitScreenModel->virtualModel, layout);
    EXPECT_EQ(Tiles().size(), 9u);
    EXPECT_EQ(Rect(Tiles()[0]->frame()), frames);
  }
  area->setSplit(9);
  EXPECT_EQ(area->data_SplitScreenModel->splitType, 9);
  EXPECT_NE(area->data_SplitScreenModel->virtualModel, layout);
  // Position 5 lies within the new layout of nine but stays hidden: setSplit changes the model,
  // and setSplitAndWndState is what brings the tiles in line with it.
  EXPECT_EQ(Hidden()[5], true) << "setSplit alone touches no tile";
}

TEST_F(VideoArea, WithoutBroadcastVideosTheLayoutsTilesAllStayHidden) {
  Load(0, 4);
  ASSERT_EQ(Tiles().size(), 4u);
  EXPECT_EQ(Hidden(), (std::vector<bool>{true, true, true, true}));
  area->addUserVideo(4002, 0);
  // The layout's four tiles are there and empty, yet the count of zero keeps a video from being
  // placed in them.
  EXPECT_EQ(Users(), (std::vector<int64_t>{0, 0, 0, 0})) << "no video is placed";
}

// ---- Frames ----

TEST_F(VideoArea, TwoSideBySideTilesKeepATwoToOneBox) {
  struct Row {
    double w, h;
    const char* box;
  };
  Load(4, 2);
  // The box is the largest with twice the width of its height, centred. At 1000 x 300 the height
  // decides: 600 wide, with 200 left over on either side. At 1000 x 700 the width decides: 500
  // high, 100 from the edge. A height one point short still gets the full 1000 x 500, whereas
  // three points short shrinks the box to 994 x 497.
  for (const Row& row : std::vector<Row>{{1000, 300, "(200, 0, 600, 300)"},
                                         {1000, 700, "(0, 100, 1000, 500)"},
                                         {1000, 499, "(0, 0, 1000, 500)"},
                                         {1000, 497, "(3, 0, 994, 497)"}}) {
    SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
    area->view_VideoWidgetArea->setFrame(NSMakeRect(0, 0, row.w, row.h));
    // The layout is worked out in this call, so it has to follow the new frame.
    area->viewDidResize();
    EXPECT_EQ(Rect(area->view_MultiVideoWidget->frame()), row.box);
    // The layout model works in the box's own coordinates, so tile frames start from the box's
    // corner and not from the area's. The single-video view ignores the box and fills the whole
    // area.
    EXPECT_EQ(Rect(area->data_SplitScreenModel->splitScreenRect), Rect(area->view_MultiVideoWidget->bounds()));
    EXPECT_EQ(Rect(area->view_SinglVideoWidget->frame()), Rect(area->view_VideoWidgetArea->frame()));
  }
}

TEST_F(VideoArea, PictureInPictureNarrowsTheLargeTilesButtonsOnlyWhileTheSmallTileShowsSomeone) {
  Load(4, 3);
  const auto& large = Tiles()[0];
  const auto& small = Tiles()[1];
  EXPECT_TRUE(small->isHidden());
  EXPECT_FALSE(large->isHidden());
  // The button strip gets whole points: the tile's width is cut to an integer.
  EXPECT_EQ(large->imgView_FunctionArea->frame().size.width, int64_t(large->frame().size.width));
  area->addUserVideo(4002, 0);
  area->addUserVideo(4003, 0);
  EXPECT_EQ(Users()[1], 4003);
  EXPECT_FALSE(small->isHidden());
  EXPECT_LT(small->frame().size.width, large->frame().size.width);
  // The large tile gives up the width the small one covers, each width being cut to whole points
  // before the subtraction. Otherwise some buttons would lie under the small tile.
  EXPECT_EQ(large->imgView_FunctionArea->frame().size.width,
            int64_t(large->frame().size.width) - int64_t(small->frame().size.width));
  EXPECT_EQ(small->imgView_FunctionArea->frame().size.width, int64_t(small->frame().size.width));
  const auto& subviews = area->view_MultiVideoWidget->subviews();
  // Later subviews are drawn over earlier ones, so a higher index means the tile lies on top.
  auto at = [&](const std::shared_ptr<KQViewVideoItem>& tile) {
    return std::find(subviews.begin(), subviews.end(), tile) - subviews.begin();
  };
  EXPECT_GT(at(small), at(large)) << "the small tile lies above the large one";
}

// ---- Drag and drop ----

TEST_F(VideoArea, DragAndDrop) {
  struct Row {
    const char* name;
    int32_t split;
    bool single;
    size_t from;
    int to;  // a position, or -1 for a point outside every tile
    std::vector<int64_t> users;  // of positions 0 to 3 afterwards
    bool handed;
  };
  // A drop that counts swaps two tiles and shifts nobody: dragging 4002 from 0 to the empty
  // position 3 leaves 0 empty and 4003 at 1. The state is handed over once per swap and not at all
  // when the drag is refused or ends where it began.
  const std::vector<Row> rows = {
      {"from an empty tile", 4, false, 2, 0, {4002, 4003, 0, 0}, false},
      {"while a single video is shown", 4, true, 0, 1, {4002, 4003, 0, 0}, false},
      {"onto the small picture-in-picture tile", 3, false, 0, 1, {4003, 4002, 0, 0}, true},
      {"onto an empty tile", 4, false, 0, 3, {0, 4003, 0, 4002}, true},
      {"outside every tile", 4, false, 0, -1, {4002, 4003, 0, 0}, false},
      {"onto itself", 4, false, 1, 1, {4002, 4003, 0, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host->handed.clear();
    Load(4, row.split);
    area->addUserVideo(4002, 0);
    area->addUserVideo(4003, 0);
    // Just the flag is set, after the videos are placed, so the row tests the drag handlers' own
    // check without entering the single-video view.
    area->isSingleVideoFullScreen = row.single;
    const NSPoint to = row.to < 0 ? NSPoint{-5, -5} : CentreOf(size_t(row.to));
    Drag(row.from, to);
    std::vector<int64_t> users = Users();
    // The rows describe four positions, so the list is brought to that length before the
    // comparison.
    users.resize(4);
    EXPECT_EQ(users, row.users);
    EXPECT_FALSE(area->bDragging);
    // The tiles change places in the pool, so their indexes have to be renumbered to match.
    for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
    ASSERT_EQ(host->handed.size(), row.handed ? 1u : 0u);
    if (row.handed) {
      // This is the same object, not a copy: the arrangement changed, while the window's state did
      // not.
      EXPECT_EQ(host->handed[0], host->state) << "the state in force is handed over";
    }
    area->destroy();
  }
}

TEST_F(VideoArea, ADropOnAHiddenTileSwapsNothing) {
  struct Row {
    const char* name;
    uint32_t count;
    int32_t split;
    size_t onto;  // a hidden position whose frame lies under the drop
  };
  // A hidden tile still has a frame, so a search by point alone would find it. The first is hidden
  // because the small tile is empty, the second because position 3 lies beyond two broadcast
  // videos.
  const std::vector<Row> rows = {
      {"the small picture-in-picture tile while nobody is in it", 4, 3, 1},
      {"a position beyond the broadcast count", 2, 4, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host->handed.clear();
    Load(row.count, row.split);
    area->addUserVideo(4002, 0);
    // The row means something only if the target really is hidden, so that is checked before the
    // drag.
    ASSERT_TRUE(Tiles().at(row.onto)->isHidden());
    Drag(0, CentreOf(row.onto));
    EXPECT_EQ(Users()[0], 4002) << "the video stays in sight";
    EXPECT_TRUE(host->handed.empty());
    area->destroy();
  }
}

TEST_F(VideoArea, ADropAfterTheDraggedUserLeftMovesNobody) {
  Load(4, 4);
  area->addUserVideo(4002, 0);
  area->addUserVideo(4003, 0);
  area->onVideoItemBeginDrag(Tiles()[0], CentreOf(0));
  ASSERT_TRUE(area->bDragging);
  // The user goes while the drag is under way, which empties the dragged tile. Swapping at the
  // drop would then move 4003 to position 0, a change nobody asked for.
  area->OnUserLeave(4002);
  area->onVideoItemEndDrag(Tiles()[0], CentreOf(1));
  EXPECT_EQ(Users(), (std::vector<int64_t>{0, 4003, 0, 0})) << "the other user's video stays where it was";
  EXPECT_TRUE(host->handed.empty()) << "no arrangement is spread";
  // The drag has to end even though nothing was swapped, or the area would go on believing that
  // one is running.
  EXPECT_FALSE(area->bDragging);
}

TEST_F(VideoArea, ANewModeBringsTheLocalPresentersTileFirst) {
  struct Row {
    const char* name;
    bool modeChanges;
    uint32_t presenter;
    std::vector<int64_t> users;
  };
  // Both conditions are needed. With a new mode and the local user presenting, 4001 moves from 1
  // to 0 and 4002 shifts to 1; the same mode, or a presenter who is someone else, leaves the order
  // of arrival.
  const std::vector<Row> rows = {
      {"mode change, local presenter", true, kLocalUser, {kLocalUser, 4002, 4003, 0}},
      {"same mode, local presenter", false, kLocalUser, {4002, kLocalUser, 4003, 0}},
      {"mode change, remote presenter", true, 4003, {4002, kLocalUser, 4003, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The room outlives the rows, so a presenter left by the row before is cleared first.
    SetUser(kLocalUser, 1, 0);
    SetUser(4003, 1, 0);
    Load(4, 4);
    area->addUserVideo(4002, 0);
    area->addUserVideo(kLocalUser, 0);
    area->addUserVideo(4003, 0);
    // The presenter is named once the tiles are filled, so a changed order can only come from the
    // layout call below.
    SetUser(row.presenter, 1, 2);
    host->modeChanges = row.modeChanges;
    area->setSplitAndWndState(4, host->state);
    EXPECT_EQ(Users(), row.users);
    area->destroy();
  }
}

// ---- Placement ----

TEST_F(VideoArea, TheFirstFreeSearchStartsAtZeroOrAfterThePositionGiven) {
  struct Row {
    int64_t from;
    std::vector<uint32_t> taken;  // users in positions 0, 1, ...
    int64_t found;
  };
  // A start above 0 is itself left out: 3 answers 4 and 7 answers 8, while 8 is the last of nine,
  // so nothing follows and the answer is -1. Zero or a negative start searches from position 0 on,
  // so with two tiles taken 0 answers 2, and with one taken -5 answers 1.
  const std::vector<Row> rows = {
      {0, {}, 0}, {-1, {}, 0}, {3, {}, 4}, {0, {4002, 4003}, 2}, {7, {}, 8}, {8, {}, -1}, {-5, {4002}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.from);
    Load(9, 9);
    for (uint32_t user : row.taken) area->addUserVideo(user, 0);
    EXPECT_EQ(area->searchFirstFreeVideoItemFromIndex(row.from), row.found);
    area->destroy();
  }
}

TEST_F(VideoArea, PlacingAtATakenPositionShiftsTheOccupantsUpToTheFreeTile) {
  Load(9, 9);
  for (uint32_t user = 4002; user <= 4005; ++user) area->addUserVideo(user, 0);
  RoomUserInfoObj newcomer;
  ASSERT_TRUE(room->DataContainer()->userMgr->getUser(4006, &newcomer));
  // Position 1 is taken, so 4003, 4004 and 4005 move from 1, 2 and 3 to 2, 3 and 4, the last of
  // them into the first free tile. The video at 0 and the tiles after 4 stay put.
  area->addUserVideoInfoAtIndex(newcomer, 0, 1, 0);
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 4006, 4003, 4004, 4005, 0, 0, 0, 0}));
  for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
  // Frames belong to positions, so tiles that moved must have taken over the frames there.
  // Positions 1 and 4 are the two ends of the shifted stretch.
  EXPECT_EQ(Rect(Tiles()[1]->frame()), Rect(area->data_SplitScreenModel->getVideoItemRect(1)));
  EXPECT_EQ(Rect(Tiles()[4]->frame()), Rect(area->data_SplitScreenModel->getVideoItemRect(4)));
}

TEST_F(VideoArea, AFifthVideoInAFourLayoutPlaysHidden) {
  Load(9, 4);
  // The pool has nine tiles and the layout shows four, so the fifth user lands at position 4: a
  // free tile, but a hidden one.
  for (uint32_t user = 4002; user <= 4006; ++user) area->addUserVideo(user, 0);
  EXPECT_EQ(Users()[4], 4006);
  EXPECT_TRUE(Tiles()[4]->isHidden());
  EXPECT_EQ(Tiles()[4]->state, 1) << "started although hidden";
  EXPECT_EQ(MediaCalls().back().rfind("MultiAVMP.StartRecvMedia", 0), 0u) << MediaCalls().back();
}

TEST_F(VideoArea, ACameraAlreadyShownRestartsItsTile) {
  Load(9, 4);
  area->addUserVideo(4002, 0);
  // Stopping leaves the user in the tile, so the next addUserVideo finds the camera already shown
  // and starts that tile again instead of taking a second one.
  Tiles()[0]->stopVideo();
  room->ClearCalls();
  area->addUserVideo(4002, 0);
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Tiles()[0]->state, 1);
  ASSERT_EQ(MediaCalls().size(), 1u);
  EXPECT_EQ(MediaCalls()[0].rfind("MultiAVMP.StartRecvMedia", 0), 0u);
  EXPECT_TRUE(area->onUserVideoState(4002, 2, 0));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0, 0, 0, 0, 0, 0})) << "a broadcast takes no second tile";
  // The answer is false for a camera or a user the room does not know, and no tile is taken for
  // either.
  EXPECT_FALSE(area->onUserVideoState(4002, 2, 5)) << "no such camera";
  EXPECT_FALSE(area->onUserVideoState(9999, 2, 0)) << "no such user";
}

TEST_F(VideoArea, AnIdBeyondTheCoresNamesNoSecondTileForTheSameCamera) {
  // The core names a user by 32 bits and a camera by the media id's low 8 bits: these
  // would be user 4002's camera 0 again.
  struct Row {
    uint64_t user, media;
  };
  Load(4, 4);
  area->addUserVideo(4002, 0);
  room->ClearCalls();
  // Cut to the core's sizes, 256 and 2^32 both become camera 0, and 4002 + 2^32 becomes user 4002.
  // The wide value has to be refused before it is cut, or each row would ask for the camera
  // already in tile 0.
  for (const Row& row : std::vector<Row>{{4002, 256}, {4002, uint64_t(1) << 32}, {4002 + (uint64_t(1) << 32), 0}}) {
    SCOPED_TRACE(std::to_string(row.user) + " " + std::to_string(row.media));
    area->addUserVideo(row.user, row.media);
    EXPECT_FALSE(area->onUserVideoState(row.user, 2, row.media));
    EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0}));
  }
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{});
}

// ---- Receive limit ----

TEST_F(VideoArea, TheReceiveLimitStopsAndEmptiesBeforeANewVideo) {
  // Before a new remote video starts, tiles whose camera is not broadcast are emptied and some of
  // the others are stopped. In the first row 4007 is emptied and two of the five remaining videos
  // stop, so four are received once 4008 has started in the emptied tile 5.
  struct Row {
    const char* name;
    std::vector<uint32_t> inTiles;  // users placed in positions 0, 1, ...
    std::set<uint32_t> chairs, presenters;
    uint32_t starting;
    std::vector<int64_t> users;
    std::vector<int32_t> states;
  };
  // Tile 5 holds 4007, whose camera is not broadcast: one of the tiles to empty.
  const std::vector<Row> rows = {
      {"the first two broadcasts stop",
       {4002, 4003, 4004, 4005, 4006, 4007},
       {},
       {},
       4008,
       {4002, 4003, 4004, 4005, 4006, 4008, 0, 0, 0},
       {4, 4, 1, 1, 1, 1, 0, 0, 0}},
      {"chairs and presenters are spared in the first walk",
       {4002, 4003, 4004, 4005, 4006, 4007},
       {4002},
       {4003},
       4008,
       {4002, 4003, 4004, 4005, 4006, 4008, 0, 0, 0},
       {1, 1, 4, 4, 1, 1, 0, 0, 0}},
      {"a later walk reaches the chairs, never the same tile twice",
       {4006, 4002, 4003, 4004, 4005, 4007},
       {4002, 4003, 4004, 4005},
       {},
       4008,
       {4006, 4002, 4003, 4004, 4005, 4008, 0, 0, 0},
       {4, 4, 1, 1, 1, 1, 0, 0, 0}},
      {"the local user's tile is never touched",
       {kLocalUser, 4002, 4003, 4004, 4005, 4006},
       {},
       {},
       4008,
       {kLocalUser, 4002, 4003, 4004, 4005, 4006, 4008, 0, 0},
       {1, 4, 4, 1, 1, 1, 1, 0, 0}},
      {"the local broadcast runs no limit",
       {4002, 4003, 4004, 4005, 4006, 4007},
       {},
       {},
       kLocalUser,
       {4002, 4003, 4004, 4005, 4006, 4007, kLocalUser, 0, 0},
       {1, 1, 1, 1, 1, 1, 1, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rights, presenters and cameras are set anew for all users, as the room keeps what the row
    // before changed, such as the camera of 4007 being off.
    for (uint32_t id = kLocalUser; id <= 4009; ++id) {
      SetUser(id, row.chairs.count(id) ? 3 : 1, row.presenters.count(id) ? 2 : 0);
      SetCameraState(id, 2);
    }
    config.ReceiveLimits(9, 4);
    Load(9, 9);
    for (uint32_t user : row.inTiles) area->addUserVideo(user, 0);
    // The camera goes off after its tile is filled, which leaves a tile holding a video that is
    // not broadcast. The local row skips this, as it expects all the tiles to stay as they are.
    if (row.starting != kLocalUser) SetCameraState(4007, 0);
    EXPECT_TRUE(area->onUserVideoState(row.starting, 2, 0));
    EXPECT_EQ(Users(), row.users);
    EXPECT_EQ(States(), row.states);
    area->destroy();
  }
}

TEST_F(VideoArea, WithoutAReadableConfigurationNoVideoIsStopped) {
  Load(9, 9);
  for (uint32_t user = 4002; user <= 4006; ++user) area->addUserVideo(user, 0);
  // The configuration is lost once the area is loaded, so the limits have to be read when the
  // broadcast starts. With none to read the sixth video simply joins the other five.
  config.Unreadable();
  EXPECT_TRUE(area->onUserVideoState(4007, 2, 0));
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 0, 0, 0}));
}

// ---- Leaving and look-ups ----

TEST_F(VideoArea, ALeaveEmptiesTheTilesAndStopsOnlyWhatIsReceived) {
  struct Row {
    int32_t state;
    bool stopsReceiving;
  };
  // Loading, playing and paused tiles all still receive, so a leave has to stop the reception. A
  // stopped tile has already done so, and a second stop request would be one too many.
  for (const Row& row : std::vector<Row>{{1, true}, {2, true}, {3, true}, {4, false}}) {
    SCOPED_TRACE(row.state);
    Load(4, 4);
    area->addUserVideo(4002, 0);
    area->addUserVideo(4003, 0);
    auto& tile = Tiles()[0];
    // The states are reached the way the area reaches them: a tile is played before it is paused
    // or stopped.
    if (row.state >= 2) Play(0);
    if (row.state == 3) tile->pauseVideo();
    if (row.state == 4) tile->stopVideo();
    ASSERT_EQ(tile->state, row.state);
    room->ClearCalls();
    area->OnUserLeave(4002);
    EXPECT_EQ(Users(), (std::vector<int64_t>{0, 4003, 0, 0}));
    const std::vector<std::string> stop = {"MultiAVMP.StopRecvMedia(4002,2,0)"};
    EXPECT_EQ(MediaCalls(), row.stopsReceiving ? stop : std::vector<std::string>{});
    area->destroy();
  }
}

TEST_F(VideoArea, TheLocalTileIsNoneWhenAUserMayShowSeveralCameras) {
  for (bool multiVideo : {false, true}) {
    SCOPED_TRACE(multiVideo);
    Load(4, 4, multiVideo);
    area->addUserVideo(4002, 0);
    area->addUserVideo(kLocalUser, 0);
    // The local user's tile is at position 1 in both rounds. Once several cameras are allowed
    // there is no one local tile to name, so the look-ups answer null and an empty list although
    // the video is shown.
    EXPECT_EQ(area->getLocalVideoItem(), multiVideo ? nullptr : Tiles()[1]);
    EXPECT_EQ(area->getLocalVideos().size(), multiVideo ? 0u : 1u);
    area->destroy();
  }
}

TEST_F(VideoArea, SearchItemAnswersATilePositionOrNotFound) {
  Load(4, 4);
  area->addUserVideo(4002, 0);
  area->addUserVideo(4003, 0);
  EXPECT_EQ(area->searchItem(4003, 0), 1);
  EXPECT_EQ(area->searchItem(4003, 1), KQViewVideoAreaCtrl::NSNotFound);
  // A poll id other than 0 marks the tile as a polling one, and searchItem passes over it even
  // though user and camera match.
  Tiles()[1]->pollStateID = 7;
  EXPECT_EQ(area->searchItem(4003, 0), KQViewVideoAreaCtrl::NSNotFound) << "polling tiles are not searched";
  // Only the single-video view shows the video: no position to index the pool with.
  ASSERT_TRUE(area->view_SinglVideoWidget->setUserVideo(4004, 0));
  EXPECT_EQ(area->searchItem(4004, 0), KQViewVideoAreaCtrl::NSNotFound);
  // Placing and removing the video empties its tile again without shrinking the pool, and the
  // single-video view still showing 4004 does not count as a position.
  area->addUserVideo(4004, 0);
  area->removeUserVideo(4004, 0);
  EXPECT_EQ(area->searchItem(4004, 0), KQViewVideoAreaCtrl::NSNotFound);
  EXPECT_EQ(Tiles().size(), 4u);
}


// ---- Position lists ----

std::shared_ptr<DataBlockObj> Entry(uint64_t user, uint32_t media, uint8_t pos, int32_t type = 6) {
  // In an entry of type 6 dataID is the user and userData the camera. Type 7, used for polls, puts
  // the poll id in dataID instead.
  auto entry = std::make_shared<DataBlockObj>();
  entry->dataID = user;
  entry->userData = media;
  entry->pos = pos;
  entry->dataType = type;
  return entry;
}

std::shared_ptr<NSMutableArray> List(const std::vector<std::shared_ptr<DataBlockObj>>& entries) {
  auto list = NSMutableArray::make();
  for (const auto& entry : entries) list->addObject(entry);
  return list;
}

// "user@pos" for each entry, in list order.
std::vector<std::string> Entries(const NSArray& list) {
  // The camera is left out of the text, so these comparisons cover users, positions and list
  // order.
  std::vector<std::string> text;
  for (size_t i = 0; i < list.count(); ++i) {
    auto e = std::dynamic_pointer_cast<DataBlockObj>(list.objectAtIndex(i));
    text.push_back(std::to_string(e->dataID) + "@" + std::to_string(e->pos));
  }
  return text;
}

TEST_F(VideoArea, ABuiltListHoldsTheLayoutsPositionsEachAtItsOwnOrdinal) {
  Load(9, 4);
  for (uint32_t user = 4002; user <= 4006; ++user) area->addUserVideo(user, 0);
  ASSERT_TRUE(Tiles()[4]->isHidden());
  // A given list naming 4003 at 0 lends no position: 4002 keeps 0, no position repeats.
  auto built = area->resetVideoListByList(List({Entry(4003, 0, 0)}));
  // The list is rebuilt in place of any earlier one and kept by the area, so the caller gets a
  // shared object and not a copy of its own.
  EXPECT_EQ(built, area->videoPosList) << "the answer is the area's own list";
  EXPECT_EQ(Entries(*built), (std::vector<std::string>{"4002@0", "4003@1", "4004@2", "4005@3"}))
      << "the hidden tile past the layout is not listed";
  // With the camera off, 4003 has no video data. Its place becomes a gap: 4004 and 4005 keep
  // positions 2 and 3, because a position is the tile's place in the pool and not a running count
  // of entries.
  SetCameraState(4003, 0);
  EXPECT_EQ(Entries(*area->resetVideoListByList(nullptr)), (std::vector<std::string>{"4002@0", "4004@2", "4005@3"}))
      << "a tile without video data is left out";
}

TEST_F(VideoArea, AListThatDescribesTheTilesMovesNothing) {
  Load(9, 4);
  for (uint32_t user = 4002; user <= 4004; ++user) area->addUserVideo(user, 0);
  const auto tiles = Tiles();
  std::vector<std::string> frames;
  for (const auto& tile : tiles) frames.push_back(Rect(tile->frame()));
  room->ClearCalls();
  // The flag is set by hand, so the check below shows that even a list which moves nothing ends a
  // drag.
  area->bDragging = true;
  // The entries are out of order on purpose: what counts is the position each one names, and all
  // three users are already there.
  area->setVideoPositionList(List({Entry(4004, 0, 2), Entry(4002, 0, 0), Entry(4003, 0, 1)}));
  EXPECT_FALSE(area->bDragging) << "a drag ends";
  EXPECT_EQ(Tiles(), tiles);
  for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(Rect(Tiles()[i]->frame()), frames[i]) << i;
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{});
  area->setVideoPositionList(List({}));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 4003, 4004, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VideoArea, AnEntrySwapsItsTileWithTheTileAtItsPositionFramesIncluded) {
  Load(9, 4);
  for (uint32_t user = 4002; user <= 4005; ++user) area->addUserVideo(user, 0);
  const NSRect first = Tiles()[0]->frame(), fourth = Tiles()[3]->frame();
  const auto moved = Tiles()[3], displaced = Tiles()[0];
  // One entry moves two tiles: 4005 goes to 0 and 4002, which was there, takes 4005's old place at
  // 3. Nobody between them shifts, unlike when a video is placed at a taken position.
  area->setVideoPositionList(List({Entry(4005, 0, 0)}));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4005, 4003, 4004, 4002, 0, 0, 0, 0, 0}));
  // The tile objects themselves change places, taking their running video along, so the frames
  // have to be exchanged and the indexes renumbered.
  EXPECT_EQ(Tiles()[0], moved);
  EXPECT_EQ(Tiles()[3], displaced);
  EXPECT_EQ(Rect(moved->frame()), Rect(first));
  EXPECT_EQ(Rect(displaced->frame()), Rect(fourth));
  for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
}

TEST_F(VideoArea, AnEntryPastThePoolEndsTheList) {
  Load(16, 16);
  for (uint32_t user = 4002; user <= 4005; ++user) area->addUserVideo(user, 0);
  ASSERT_EQ(Tiles().size(), 16u);
  // The first entry swaps 4003 and 4002. Position 20 does not exist in a pool of 16, and it ends
  // the list instead of being skipped: otherwise the third entry would still have swapped 4005
  // with 4002.
  area->setVideoPositionList(List({Entry(4003, 0, 0), Entry(4004, 0, 20), Entry(4005, 0, 1)}));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4003, 4002, 4004, 4005, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VideoArea, APollingEntryMovesTheTileOfItsPoll) {
  Load(9, 4);
  for (uint32_t user = 4002; user <= 4004; ++user) area->addUserVideo(user, 0);
  // Turns 4004's tile into one of poll 5, so an entry can reach it by the poll id but no longer by
  // the user.
  Tiles()[2]->pollStateID = 5;
  area->setVideoPositionList(List({Entry(5, 0, 0, 7), Entry(4004, 0, 1)}));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4004, 4003, 4002, 0, 0, 0, 0, 0, 0}))
      << "the ordinary entry for 4004 names no tile: its tile polls";
  // Poll id 0 is every ordinary tile's: such an entry names none of them.
  area->setVideoPositionList(List({Entry(0, 0, 2, 7)}));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4004, 4003, 4002, 0, 0, 0, 0, 0, 0}));
}

TEST_F(VideoArea, ThePresenterComesFirstAndTheTilesBeforeItsMoveUp) {
  struct Row {
    const char* name;
    std::vector<uint32_t> users;  // positions 0, 1, ... (0: free)
    std::vector<int64_t> after;
  };
  // The tiles before the presenter's move up as far as the first gap. With none, all four shift
  // and fill the place 4006 left. With position 2 free, 4002 and 4003 fill it, 4005 stays at 3 and
  // position 4 is left empty.
  const std::vector<Row> rows = {
      {"0 to 4 taken", {4002, 4003, 4004, 4005, 4006}, {4006, 4002, 4003, 4004, 4005, 0, 0, 0, 0}},
      {"2 free", {4002, 4003, 0, 4005, 4006}, {4006, 4002, 4003, 4005, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(9, 9);
    for (uint32_t user = 4002; user <= 4006; ++user) area->addUserVideo(user, 0);
    // Gaps are made by removing users afterwards, because adding takes the first free tile and
    // could not leave one.
    for (size_t i = 0; i < row.users.size(); ++i)
      if (row.users[i] == 0) area->removeUserVideo(4002 + uint32_t(i), 0);
    EXPECT_TRUE(area->makeUserVideoToFirst(4006, 0));
    EXPECT_EQ(Users(), row.after);
    EXPECT_FALSE(area->makeUserVideoToFirst(4006, 0)) << "already first";
    EXPECT_FALSE(area->makeUserVideoToFirst(4009, 0)) << "no tile shows it";
    area->destroy();
  }
}

// ---- Polling ----

std::shared_ptr<VideoPollingStateObj> Step(uint8_t id, int32_t operate, uint8_t position, int64_t interval,
                                           int64_t user) {
  // As the tests use it, an operate value of 1 shows the user in a tile of the poll and 2 ends the
  // poll. The interval is in milliseconds.
  auto step = std::make_shared<VideoPollingStateObj>();
  step->id = id;
  step->operate = operate;
  step->position = position;
  step->interval = interval;
  step->current_user = user;
  return step;
}

class VideoPolling : public VideoArea {
 protected:
  // How often the media processor was asked to start (either form) or stop user's camera 0.
  size_t Count(const std::string& call, uint32_t user) const {
    // The text stops before the closing bracket because a call may carry more arguments after the
    // camera.
    const std::string args = "(" + std::to_string(user) + ",2,0";
    size_t n = 0;
    for (const auto& line : MediaCalls())
      n += line.rfind("MultiAVMP." + call, 0) == 0 && line.find(args) != std::string::npos ? 1 : 0;
    return n;
  }
  // Reads the receive flag in the room's own record, which is kept apart from the trace of calls.
  // An unknown user or camera counts as not received.
  bool Receives(uint32_t user) {
    RoomUserInfoObj record;
    VideoChannelObj channel;
    return room->DataContainer()->userMgr->getUser(user, &record) && record.vclMgr->getChannel(0, &channel) &&
           channel.bRecvVideo != 0;
  }
};

TEST_F(VideoPolling, AStepFillsAnEmptyTileAndRestoresTheUsersOwnTileAfterWholeSeconds) {
  Load(9, 4);
  area->addUserVideo(4003, 0);
  room->ClearCalls();
  EXPECT_FALSE(area->OnVideoPollingStateNotify(Step(9, 1, 2, 5500, 4003)));
  // For the time of the step 4003 is in two tiles: its own at 0 and the polling one at 2. The
  // camera has one reception, so its own tile is stopped until the interval is over.
  EXPECT_EQ(Users(), (std::vector<int64_t>{4003, 0, 4003, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Tiles()[2]->pollStateID, 9);
  EXPECT_EQ(Tiles()[0]->pollStateID, 0);
  EXPECT_EQ(area->searchItemPollStateID(9), 2);
  EXPECT_EQ(Count("StopRecvMedia", 4003), 1u) << "the user's own tile stops receiving";
  room->ClearCalls();
  // Parts of a second are dropped, so 5500 ms become 5000: nothing happens up to 4999 ms, and the
  // restore comes with the next one.
  NSRunLoop::advance(4999);
  EXPECT_EQ(Count("StartRecvMedia", 4003), 0u);
  NSRunLoop::advance(1);
  EXPECT_EQ(Count("StartRecvMedia", 4003), 1u) << "5500 ms restore after 5 s";

}

TEST_F(VideoPolling, TheIntervalIsTakenBetweenZeroAndADay) {
  struct Row {
    int64_t interval;
    uint64_t restoresAfterMs;
  };
  constexpr uint64_t kDay = 24ull * 3600 * 1000;
  // Negative values count as 0 and 999 ms round down to 0. Ten days and the largest 64-bit value
  // are both held at one day, which also keeps the due time from overflowing.
  for (const Row& row : std::vector<Row>{{-5000, 0}, {999, 0}, {10 * int64_t(kDay), kDay}, {INT64_MAX, kDay}}) {
    SCOPED_TRACE(row.interval);
    Load(9, 4);
    area->addUserVideo(4003, 0);
    area->OnVideoPollingStateNotify(Step(9, 1, 2, row.interval, 4003));
    // Cleared after the step, so the zero rows show that even an immediate restore comes from the
    // run loop and not from within the notification.
    room->ClearCalls();
    if (row.restoresAfterMs > 0) {
      NSRunLoop::advance(row.restoresAfterMs - 1);
      EXPECT_EQ(Count("StartRecvMedia", 4003), 0u);
    }
    NSRunLoop::advance(1);
    // Draining the loop brings out any further restore that is due, so the count of one also rules
    // out a second.
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(Count("StartRecvMedia", 4003), 1u);
    area->destroy();
  }
}

TEST_F(VideoPolling, AFloodOfStepsRestoresTheCameraOnceAndTheNewestIntervalHolds) {
  Load(9, 4);
  area->addUserVideo(4003, 0);
  // A thousand steps for the same camera have to share one pending restore. With one timer each,
  // the camera would be started again a thousand times.
  for (int i = 0; i < 1000; ++i) area->OnVideoPollingStateNotify(Step(9, 1, 2, 5000, 4003));
  room->ClearCalls();
  NSRunLoop::advance(5000);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Count("StartRecvMedia", 4003), 1u) << "one restore, not one per step";
  // A day's interval, then a step of two seconds: the newest decides.
  area->OnVideoPollingStateNotify(Step(9, 1, 2, 24 * 3600 * 1000, 4003));
  NSRunLoop::advance(1000);
  // The short step arrives one second into the day's wait and counts from its own arrival, so the
  // restore is due two seconds from here.
  area->OnVideoPollingStateNotify(Step(9, 1, 2, 2000, 4003));
  room->ClearCalls();
  NSRunLoop::advance(1999);
  EXPECT_EQ(Count("StartRecvMedia", 4003), 0u);
  NSRunLoop::advance(1);
  EXPECT_EQ(Count("StartRecvMedia", 4003), 1u);
  // And a longer one after a shorter: the restore waits for the newer end.
  area->OnVideoPollingStateNotify(Step(9, 1, 2, 1000, 4003));
  area->OnVideoPollingStateNotify(Step(9, 1, 2, 3000, 4003));
  room->ClearCalls();
  // The first of the two steps would have been due at 1000 ms. Nothing starts then, which shows
  // that the newer step replaced the earlier end.
  NSRunLoop::advance(2999);
  EXPECT_EQ(Count("StartRecvMedia", 4003), 0u);
  NSRunLoop::advance(1);
  EXPECT_EQ(Count("StartRecvMedia", 4003), 1u);
}

TEST_F(VideoPolling, ARestoreAfterTheAreaWentDoesNothing) {
  Load(9, 4);
  area->addUserVideo(4003, 0);
  area->OnVideoPollingStateNotify(Step(9, 1, 2, 3000, 4003));
  std::weak_ptr<KQViewVideoAreaCtrl> gone = area;
  // The step leaves a restore pending for three seconds, and the area is released before it is
  // due. The room stays, so a restore that still ran would show in the trace.
  area->destroy();
  area.reset();
  EXPECT_TRUE(gone.expired()) << "the pending restore does not keep the area";
  room->ClearCalls();
  NSRunLoop::advance(3000);
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{});
}

TEST_F(VideoPolling, AStepOntoAnotherUsersVideoInsertsAPollingTileThere) {
  Load(9, 4);
  area->addUserVideo(4002, 0);
  area->addUserVideo(4003, 0);
  // Position 1 belongs to 4003's own video, which is not replaced: a polling tile goes in there
  // and 4003 moves up to 2.
  area->OnVideoPollingStateNotify(Step(9, 1, 1, 1000, 4005));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 4005, 4003, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Tiles()[1]->pollStateID, 9);
  // The next step of the same poll replaces the video in the same tile.
  area->OnVideoPollingStateNotify(Step(9, 1, 3, 1000, 4006));
  // The second step names position 3, but poll 9 already has a tile at 1. The poll id decides, so
  // 4006 replaces 4005 there and position 3 stays empty.
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 4006, 4003, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Tiles()[1]->pollStateID, 9);
}

TEST_F(VideoPolling, AStepPastThePoolOrOfAnotherKindIsIgnored) {
  Load(4, 4);
  area->addUserVideo(4002, 0);
  room->ClearCalls();
  // Position 4 is the first one past a pool of four, 200 is far beyond it, an operate value of 3
  // is no known kind, and 9999 is no user of the room. All four have to be dropped before a tile
  // or the media processor is touched.
  area->OnVideoPollingStateNotify(Step(9, 1, 4, 1000, 4005));
  area->OnVideoPollingStateNotify(Step(9, 1, 200, 1000, 4005));
  area->OnVideoPollingStateNotify(Step(9, 3, 1, 1000, 4005));
  area->OnVideoPollingStateNotify(Step(9, 1, 1, 1000, 9999));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0}));
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{});
}

// Poll id 0 is what every ordinary tile carries: a step or an end naming it is no poll's.
TEST_F(VideoPolling, PollIdZeroNamesNoTile) {
  Load(4, 4);
  area->addUserVideo(4002, 0);
  room->ClearCalls();
  EXPECT_EQ(area->searchItemPollStateID(0), KQViewVideoAreaCtrl::NSNotFound);
  area->OnVideoPollingStateNotify(Step(0, 2, 0, 0, 0));
  // Position 0 is taken and 1 is free, so the two steps try both ways in: inserting before an
  // ordinary tile and filling an empty one.
  area->OnVideoPollingStateNotify(Step(0, 1, 0, 1000, 4005));
  area->OnVideoPollingStateNotify(Step(0, 1, 1, 1000, 4005));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0}));
  EXPECT_EQ(Tiles()[0]->state, 1) << "the ordinary tile plays on";
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{});
}

TEST_F(VideoPolling, AnEndEmptiesThePollingTileAndTheSingleVideoThatShowsIt) {
  Load(9, 4);
  area->OnVideoPollingStateNotify(Step(9, 1, 0, 1000, 4004));
  ASSERT_EQ(Tiles()[0]->pollStateID, 9);
  area->isSingleVideoFullScreen = true;
  // The single-video view takes over the polling tile's video together with its poll id, which is
  // how later steps and the end of the poll reach it.
  area->view_SinglVideoWidget->setVideoViewWithOther(Tiles()[0]);
  // Only the single-video view carries the poll id now: that is no tile position.
  Tiles()[0]->pollStateID = 0;
  EXPECT_EQ(area->searchItemPollStateID(9), KQViewVideoAreaCtrl::NSNotFound);
  Tiles()[0]->pollStateID = 9;
  // The next step reaches the single-video view too.
  area->OnVideoPollingStateNotify(Step(9, 1, 0, 1000, 4005));
  EXPECT_EQ(area->view_SinglVideoWidget->userID, 4005);
  // Makes sure the camera is received before the poll ends, so that the flag being off afterwards
  // is the work of the end.
  ASSERT_TRUE(Receives(4005));
  area->OnVideoPollingStateNotify(Step(9, 2, 0, 0, 0));
  EXPECT_EQ(area->view_SinglVideoWidget->userID, 0);
  EXPECT_EQ(Users(), (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(area->searchItemPollStateID(9), KQViewVideoAreaCtrl::NSNotFound);
  EXPECT_FALSE(Receives(4005)) << "the emptied polling tile's camera is no longer received";
  area->OnVideoPollingStateNotify(Step(9, 2, 0, 0, 0));  // nothing carries it any more
}

TEST_F(VideoPolling, AnEmptiedPollingTileKeepsTheReceptionOfAnOrdinaryTile) {
  Load(9, 4);
  area->addUserVideo(4004, 0);
  area->OnVideoPollingStateNotify(Step(9, 1, 2, 1000, 4004));
  // Lets the interval run out, so 4004 plays in its own tile and in the polling one on a single
  // reception. Ending the poll must then leave that reception alone, or the own tile would go
  // dark.
  NSRunLoop::advance(1000);  // the user's own tile is restored
  ASSERT_EQ(Tiles()[0]->state, 1);
  room->ClearCalls();
  area->OnVideoPollingStateNotify(Step(9, 2, 0, 0, 0));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4004, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Count("StopRecvMedia", 4004), 0u) << "the ordinary tile's stream goes on";
  EXPECT_TRUE(Receives(4004));
}

// The poll moves on from 4004 to 4005 in the same tile; 4004 also has its own tile.
TEST_F(VideoPolling, APollMovingOnKeepsTheStreamOfTheUsersOwnTileOnceRestored) {
  struct Row {
    const char* name;
    uint64_t beforeNextStepMs;
    size_t stops;   // stops of 4004's camera at the next step
    bool received;  // 4004's receive flag right after it
  };
  // Whether the old camera is stopped depends on who still needs it. After 1000 ms the own tile
  // plays again and shares the stream, so there is no stop. At 0 ms the own tile is still waiting
  // and the polling tile is the last to use the stream, so it is stopped once.
  const std::vector<Row> rows = {
      {"own tile restored: its stream goes on", 1000, 0, true},
      {"own tile still waiting: the polling tile's stream ends", 0, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(9, 4);
    area->addUserVideo(4004, 0);
    area->OnVideoPollingStateNotify(Step(9, 1, 2, 1000, 4004));
    NSRunLoop::advance(row.beforeNextStepMs);
    room->ClearCalls();
    area->OnVideoPollingStateNotify(Step(9, 1, 2, 1000, 4005));
    EXPECT_EQ(Users(), (std::vector<int64_t>{4004, 0, 4005, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Count("StopRecvMedia", 4004), row.stops);
    EXPECT_EQ(Receives(4004), row.received);
    EXPECT_TRUE(Receives(4005));
    // In the second row the restore of 4004 is still pending although the poll has moved on to
    // 4005. It has to run all the same, or the user's own tile would stay stopped.
    NSRunLoop::advance(1000);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(Tiles()[0]->state, 1) << "the own tile plays after its restore";
    EXPECT_TRUE(Receives(4004));
    area->destroy();
  }
}

}  // namespace video_area_test
