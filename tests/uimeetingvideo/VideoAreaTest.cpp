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
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"

namespace video_area_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kLocalUser = 4001;

// The meeting window as the area sees it: the state in force, the answer to "does this
// state change the layout mode", and the states handed back.
class RecordingHost final : public KQViewVideoAreaHost {
 public:
  std::shared_ptr<RoomWndStateObj> mainframeWndState() override { return state; }
  bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>&) override { return modeChanges; }
  void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& changed) override { handed.push_back(changed); }

  std::shared_ptr<RoomWndStateObj> state = std::make_shared<RoomWndStateObj>();
  bool modeChanges = false;
  std::vector<std::shared_ptr<RoomWndStateObj>> handed;
};

// The room's configuration (broadcast count, several cameras per user) and the client's
// receive limits, in place of the process's own while it lives.
class AreaConfiguration final {
 public:
  AreaConfiguration() : m_container(ConfDataContainerAdaptor::getInstance()->container()) {
    m_container->GetRoomConfig(&m_savedRoom);
    m_savedConfig = ConfDataContainerAdaptor::getInstance()->config;
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_config.LoadConfigXml();
    m_adaptor = std::make_shared<ConfConfigAdaptor>(&m_config);
    ConfDataContainerAdaptor::getInstance()->config = m_adaptor;
  }
  ~AreaConfiguration() {
    m_container->SetRoomConfig(m_savedRoom);
    ConfDataContainerAdaptor::getInstance()->config = m_savedConfig;
  }
  AreaConfiguration(const AreaConfiguration&) = delete;
  AreaConfiguration& operator=(const AreaConfiguration&) = delete;

  void Room(uint32_t broadcastCount, bool multiVideo = false) {
    RoomConfig room = m_savedRoom;
    room.dwVideoBrdCount = broadcastCount;
    room.bEnableMultiVideo = multiVideo;
    m_container->SetRoomConfig(room);
  }
  // A configuration that cannot be read: no limits are known.
  void Unreadable() { ConfDataContainerAdaptor::getInstance()->config = nullptr; }
  void ReceiveLimits(uint32_t chair, uint32_t attendee) {
    ClientConfigObj config;
    m_adaptor->ReadClientConfig(&config);
    config.config->dwVideoRcvCountChair = chair;
    config.config->dwVideoRcvCountAttender = attendee;
    ASSERT_TRUE(m_adaptor->WriteClientConfig(&config));
  }

 private:
  CConfDataContainer* m_container;
  RoomConfig m_savedRoom;
  std::shared_ptr<ConfConfigAdaptor> m_savedConfig;
  testsupport::TempDir m_dir;
  CConfConfig m_config;
  std::shared_ptr<ConfConfigAdaptor> m_adaptor;
};

// Participants 4001 (the local user) to 4009, each with camera 0 broadcast.
std::vector<ScriptedParticipant> Participants() {
  std::vector<ScriptedParticipant> people;
  for (uint32_t id = kLocalUser; id <= 4009; ++id)
    people.push_back({id, "user" + std::to_string(id), "attendee", 1, 0, 1, {0}});
  return people;
}

std::string Rect(NSRect r) {
  return "(" + std::to_string(int(r.origin.x)) + ", " + std::to_string(int(r.origin.y)) + ", " +
         std::to_string(int(r.size.width)) + ", " + std::to_string(int(r.size.height)) + ")";
}

class VideoArea : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  // The tiles' labels are measured without fontconfig.
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override {
    if (area) area->destroy();
    area.reset();
    NSRunLoop::runUntilIdle();
  }

  // An area of `count` broadcast videos in layout `split`.
  void Load(uint32_t count, int32_t split, bool multiVideo = false) {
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
    ASSERT_TRUE(users->getUser(id, &user));
    user.bUserRight = right;
    user.bDataState = dataState;
    ASSERT_TRUE(users->modifyUser(id, &user));
  }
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
    for (const auto& call : room->Calls())
      if (call.rfind("MultiAVMP.", 0) == 0) calls.push_back(call);
    return calls;
  }
  // The centre of a position's tile, in the area's coordinates (its view is the root).
  NSPoint CentreOf(size_t position) const {
    const NSRect f = Tiles().at(position)->frame();
    return area->view_MultiVideoWidget->convertPointToView(
        {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2}, nullptr);
  }
  void Drag(size_t from, NSPoint to) {
    area->onVideoItemBeginDrag(Tiles().at(from), CentreOf(from));
    area->onVideoItemDragIng(to);
    area->onVideoItemEndDrag(Tiles().at(from), to);
  }
  void Play(size_t position) { Tiles().at(position)->completeLoadingVideo(); }

  AreaConfiguration config;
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
  for (const Row& row : std::vector<Row>{{0, 0}, {4, 4}, {64, 64}, {65, 64}, {100000, 64}}) {
    SCOPED_TRACE(row.count);
    Load(row.count, -1);
    EXPECT_EQ(Tiles().size(), row.tiles);
    EXPECT_EQ(area->maxVideoSplitCount, int64_t(row.tiles));
    EXPECT_EQ(area->maxValidVideoCount, int64_t(row.tiles));
    for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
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
    EXPECT_GT(Tiles()[i]->frame().size.width, 100) << i;
  }
  EXPECT_EQ(Hidden(), (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
}

TEST_F(VideoArea, ASmallerLayoutHidesAndPausesThePlayingTilesBeyondIt) {
  Load(9, 9);
  for (uint32_t user = 4002; user <= 4007; ++user) area->addUserVideo(user, 0);
  for (size_t i = 0; i < 5; ++i) Play(i);  // position 5 still loading
  room->ClearCalls();
  area->setSplitAndWndState(4, host->state);
  EXPECT_EQ(Hidden(), (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
  EXPECT_EQ(States(), (std::vector<int32_t>{2, 2, 2, 2, 3, 1, 0, 0, 0}));
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{"MultiAVMP.PauseRecvMedia(4006,2,0,1)"});
  room->ClearCalls();
  area->setSplitAndWndState(9, host->state);
  EXPECT_EQ(States(), (std::vector<int32_t>{2, 2, 2, 2, 2, 1, 0, 0, 0})) << "a larger layout resumes it";
  EXPECT_EQ(MediaCalls(), std::vector<std::string>{"MultiAVMP.PauseRecvMedia(4006,2,0,0)"});
}

TEST_F(VideoArea, SetSplitRebuildsOnlyForAnotherKnownType) {
  Load(9, 4);
  auto layout = area->data_SplitScreenModel->virtualModel;
  area->setSplit(4);
  EXPECT_EQ(area->data_SplitScreenModel->virtualModel, layout) << "the type in force is not rebuilt";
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
  EXPECT_EQ(Hidden()[5], true) << "setSplit alone touches no tile";
}

TEST_F(VideoArea, WithoutBroadcastVideosTheLayoutsTilesAllStayHidden) {
  Load(0, 4);
  ASSERT_EQ(Tiles().size(), 4u);
  EXPECT_EQ(Hidden(), (std::vector<bool>{true, true, true, true}));
  area->addUserVideo(4002, 0);
  EXPECT_EQ(Users(), (std::vector<int64_t>{0, 0, 0, 0})) << "no video is placed";
}

// ---- Frames ----

TEST_F(VideoArea, TwoSideBySideTilesKeepATwoToOneBox) {
  struct Row {
    double w, h;
    const char* box;
  };
  Load(4, 2);
  for (const Row& row : std::vector<Row>{{1000, 300, "(200, 0, 600, 300)"},
                                         {1000, 700, "(0, 100, 1000, 500)"},
                                         {1000, 499, "(0, 0, 1000, 500)"},
                                         {1000, 497, "(3, 0, 994, 497)"}}) {
    SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
    area->view_VideoWidgetArea->setFrame(NSMakeRect(0, 0, row.w, row.h));
    area->viewDidResize();
    EXPECT_EQ(Rect(area->view_MultiVideoWidget->frame()), row.box);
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
  EXPECT_EQ(large->imgView_FunctionArea->frame().size.width, int64_t(large->frame().size.width));
  area->addUserVideo(4002, 0);
  area->addUserVideo(4003, 0);
  EXPECT_EQ(Users()[1], 4003);
  EXPECT_FALSE(small->isHidden());
  EXPECT_LT(small->frame().size.width, large->frame().size.width);
  EXPECT_EQ(large->imgView_FunctionArea->frame().size.width,
            int64_t(large->frame().size.width) - int64_t(small->frame().size.width));
  EXPECT_EQ(small->imgView_FunctionArea->frame().size.width, int64_t(small->frame().size.width));
  const auto& subviews = area->view_MultiVideoWidget->subviews();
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
    area->isSingleVideoFullScreen = row.single;
    const NSPoint to = row.to < 0 ? NSPoint{-5, -5} : CentreOf(size_t(row.to));
    Drag(row.from, to);
    std::vector<int64_t> users = Users();
    users.resize(4);
    EXPECT_EQ(users, row.users);
    EXPECT_FALSE(area->bDragging);
    for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
    ASSERT_EQ(host->handed.size(), row.handed ? 1u : 0u);
    if (row.handed) {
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
  const std::vector<Row> rows = {
      {"the small picture-in-picture tile while nobody is in it", 4, 3, 1},
      {"a position beyond the broadcast count", 2, 4, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host->handed.clear();
    Load(row.count, row.split);
    area->addUserVideo(4002, 0);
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
  area->OnUserLeave(4002);
  area->onVideoItemEndDrag(Tiles()[0], CentreOf(1));
  EXPECT_EQ(Users(), (std::vector<int64_t>{0, 4003, 0, 0})) << "the other user's video stays where it was";
  EXPECT_TRUE(host->handed.empty()) << "no arrangement is spread";
  EXPECT_FALSE(area->bDragging);
}

TEST_F(VideoArea, ANewModeBringsTheLocalPresentersTileFirst) {
  struct Row {
    const char* name;
    bool modeChanges;
    uint32_t presenter;
    std::vector<int64_t> users;
  };
  const std::vector<Row> rows = {
      {"mode change, local presenter", true, kLocalUser, {kLocalUser, 4002, 4003, 0}},
      {"same mode, local presenter", false, kLocalUser, {4002, kLocalUser, 4003, 0}},
      {"mode change, remote presenter", true, 4003, {4002, kLocalUser, 4003, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUser(kLocalUser, 1, 0);
    SetUser(4003, 1, 0);
    Load(4, 4);
    area->addUserVideo(4002, 0);
    area->addUserVideo(kLocalUser, 0);
    area->addUserVideo(4003, 0);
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
  area->addUserVideoInfoAtIndex(newcomer, 0, 1, 0);
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 4006, 4003, 4004, 4005, 0, 0, 0, 0}));
  for (size_t i = 0; i < Tiles().size(); ++i) EXPECT_EQ(Tiles()[i]->index, int64_t(i));
  EXPECT_EQ(Rect(Tiles()[1]->frame()), Rect(area->data_SplitScreenModel->getVideoItemRect(1)));
  EXPECT_EQ(Rect(Tiles()[4]->frame()), Rect(area->data_SplitScreenModel->getVideoItemRect(4)));
}

TEST_F(VideoArea, AFifthVideoInAFourLayoutPlaysHidden) {
  Load(9, 4);
  for (uint32_t user = 4002; user <= 4006; ++user) area->addUserVideo(user, 0);
  EXPECT_EQ(Users()[4], 4006);
  EXPECT_TRUE(Tiles()[4]->isHidden());
  EXPECT_EQ(Tiles()[4]->state, 1) << "started although hidden";
  EXPECT_EQ(MediaCalls().back().rfind("MultiAVMP.StartRecvMedia", 0), 0u) << MediaCalls().back();
}

TEST_F(VideoArea, ACameraAlreadyShownRestartsItsTile) {
  Load(9, 4);
  area->addUserVideo(4002, 0);
  Tiles()[0]->stopVideo();
  room->ClearCalls();
  area->addUserVideo(4002, 0);
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Tiles()[0]->state, 1);
  ASSERT_EQ(MediaCalls().size(), 1u);
  EXPECT_EQ(MediaCalls()[0].rfind("MultiAVMP.StartRecvMedia", 0), 0u);
  EXPECT_TRUE(area->onUserVideoState(4002, 2, 0));
  EXPECT_EQ(Users(), (std::vector<int64_t>{4002, 0, 0, 0, 0, 0, 0, 0, 0})) << "a broadcast takes no second tile";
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
    for (uint32_t id = kLocalUser; id <= 4009; ++id) {
      SetUser(id, row.chairs.count(id) ? 3 : 1, row.presenters.count(id) ? 2 : 0);
      SetCameraState(id, 2);
    }
    config.ReceiveLimits(9, 4);
    Load(9, 9);
    for (uint32_t user : row.inTiles) area->addUserVideo(user, 0);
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
  for (const Row& row : std::vector<Row>{{1, true}, {2, true}, {3, true}, {4, false}}) {
    SCOPED_TRACE(row.state);
    Load(4, 4);
    area->addUserVideo(4002, 0);
    area->addUserVideo(4003, 0);
    auto& tile = Tiles()[0];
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
  Tiles()[1]->pollStateID = 7;
  EXPECT_EQ(area->searchItem(4003, 0), KQViewVideoAreaCtrl::NSNotFound) << "polling tiles are not searched";
  // Only the single-video view shows the video: no position to index the pool with.
  ASSERT_TRUE(area->view_SinglVideoWidget->setUserVideo(4004, 0));
  EXPECT_EQ(area->searchItem(4004, 0), KQViewVideoAreaCtrl::NSNotFound);
  area->addUserVideo(4004, 0);
  area->removeUserVideo(4004, 0);
  EXPECT_EQ(area->searchItem(4004, 0), KQViewVideoAreaCtrl::NSNotFound);
  EXPECT_EQ(Tiles().size(), 4u);
}

}  // namespace video_area_test
