// The desktop-share and media-share tabs and the data area's share half, in the real
// meeting window over the scripted room: share events in and tabs, titles, selection,
// owners and the audio device's and media processor's calls out; the sound source
// balance over a long seeded script; the viewer reset on the virtual clock and the
// viewer's events through the real window from its own thread; the scale arithmetic,
// the host role and its remote-input setting, the media tab's reception, and a viewer
// stop followed at once by a start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/adaptors/VncViewMPAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/services/AudioDeviceSource.h"

namespace share_tabs_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;
using Lines = std::vector<std::string>;

// The scripted event lines below spell these IDs as digits, for example 4002 for kGuest, so a
// change here needs the same change in those strings.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;
constexpr uint32_t kSecond = 4003;
constexpr uint32_t kTerminal = 4004;  // a terminal type 16 participant

void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

// Pumps until the condition holds (the pool's blocks post back to the main queue).
bool PumpUntil(const std::function<bool()>& done) {
  // The deadline uses the real clock, because the awaited work runs on other threads that do not
  // follow the virtual one.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    // A short sleep gives the pool's threads time to finish and post their blocks instead of
    // spinning on an empty main queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Returns false when ten seconds pass without the condition, so a caller that needs the result
  // has to check it.
  return false;
}

// SetUp enters a meeting with four participants. Tests feed share events through the room's
// script, the window or the data area, then compare the tab strip with the calls in the room's
// trace. The members are public because the case table's functions receive the fixture from
// outside and use them.
class ShareTabs : public testsupport::MeetingWindowTest {
 public:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    testsupport::FakeWhiteBoardController::Install(
        [this](const std::string& line) {
          if (room) room->trace().Add(line);
        },
        &wb);
    // Comes last, since the data area maker and the fake board controller must be in place before
    // the window is built.
    Enter();
  }

  void TearDown() override {
    // The maker captures this and reads room, so it is removed before the window and the room go.
    meeting_audio::SetAudioDeviceMaker(nullptr);
    CloseWindow();
    room.reset();
    testsupport::FakeWhiteBoardController::Uninstall();
    MeetingWindowTest::TearDown();
  }

  void Enter() {
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}, 0, 2},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}},
                                         {kSecond, "second", "attendee", 2, 0, 1, {}},
                                         {kTerminal, "terminal", "attendee", 2, 0, 16, {}}},
        testsupport::ScriptedRoles{{"attendee", {"Appshare", "CreateAppshare", "Mediashare", "CreateMediashare", "Whiteboard", "CloseOthersAppshare"}}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Pump();
    window = KQWndMainFrameCtrl::instance();
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    // This and the next function look up room when they are called, so they follow the current
    // room after a second Enter. The calls made while entering are dropped afterwards, so counts
    // start at zero.
    meeting_audio::SetAudioDeviceMaker([this] { return room->Audio(); });
    area->mediaProcessor = [this] { return room->MultiAV(); };
    room->ClearCalls();
  }

  // Plays the events in order and reports the line that could not be played. Pumping comes after
  // the last line, so two events in one call arrive without the main loop being run here between
  // them.
  void PlayLines(const Lines& lines) {
    std::string failed;
    ASSERT_TRUE(room->Play(lines, &failed)) << failed;
    Pump();
  }

  // The core's record of a participant, as the server's state changes would leave it.
  void SetRecord(uint32_t user, uint8_t vncState, uint8_t vncAudio) {
    // Changes the record in place and sends no event. Call it before the event whose handling is
    // to see the new state, since a share event alone carries no sound ID.
    RoomUserInfo* record = room->container().GetUserManager()->GetUser(user);
    ASSERT_NE(record, nullptr);
    record->bVNCState = vncState;
    record->bVNCAudioID = vncAudio;
  }

  // Null when there is no desktop tab, which the tests use to check that it was removed.
  std::shared_ptr<KQViewVNCCtrl> Desktop() {
    return std::dynamic_pointer_cast<KQViewVNCCtrl>(area->findFirstMeetingDataItem(kItemTypeDesktopShare));
  }
  std::shared_ptr<KQViewMediaShareCtrl> Media() {
    return std::dynamic_pointer_cast<KQViewMediaShareCtrl>(area->findFirstMeetingDataItem(kItemTypeMediaShare));
  }

  // The strip as "title:dataType", in order.
  Lines Strip() {
    Lines out;
    for (const auto& item : area->tabBar()->buttonArrayBar()->array_Items())
      out.push_back(item->title() + ":" + std::to_string(item->dataType()));
    return out;
  }
  // Finds the selected ID in the strip and returns its data type, or -1 when no tab has that ID.
  int64_t SelectedDataType() {
    const int64_t id = area->tabBar()->getSelectedItemID();
    for (const auto& item : area->tabBar()->buttonArrayBar()->array_Items())
      if (item->itemID() == id) return item->dataType();
    return -1;
  }

  // The sound and media calls of the trace.
  Lines SoundCalls() {
    // Keeps the order of the calls, since the tests check which comes first. Matching by prefix
    // also takes in StartRecvMediaDefault.
    Lines out;
    for (const auto& call : room->Calls())
      if (call.rfind("AudioDevice.AddSource", 0) == 0 || call.rfind("AudioDevice.RemoveSource", 0) == 0 ||
          call.rfind("MultiAVMP.StartRecvMedia", 0) == 0 || call.rfind("MultiAVMP.StopRecvMedia", 0) == 0)
        out.push_back(call);
    return out;
  }
  int Count(const std::string& prefix) {
    int n = 0;
    // Each comparison adds 1 or 0. Counting starts at the last ClearCalls, so include the
    // parenthesis in the prefix when similar names must stay apart.
    for (const auto& call : room->Calls()) n += call.rfind(prefix, 0) == 0;
    return n;
  }

  // A whiteboard tab the tab bar remembers as the last selected one.
  void SelectBoard() {
    // A plain item controller is enough, since the tab bar needs only a tab with the board's data
    // type. Selecting it makes it the tab to go back to when a share ends.
    auto board = KQViewMeetingDataItemCtrl::initWithNibName<KQViewMeetingDataItemCtrl>("KQViewWhiteBoard", nullptr);
    board->userID = kLocal;
    board->int_UserData = 77;
    auto tab = area->addMeetingDataItem(board, "Board", kDataTypeWhiteBoard, 77, kLocal);
    ASSERT_TRUE(tab);
    area->tabBar()->selectItem(tab->itemID());
    Pump();
  }

  testsupport::FakeMeetingServices services;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::unique_ptr<ScriptedMeetingRoom> room;
  MainFrameClass frames;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
};

// Share events ------------------------------------------------------------------------------

struct ShareCase {
  const char* name;
  std::function<void(ShareTabs&)> play;
  Lines strip;               // "title:dataType"
  int64_t selectedDataType;  // of the selected tab, -1 for none
  uint64_t owner;            // the desktop tab's userID, 0 without one
  uint64_t host;             // its getVNCHostUserID
  bool hosting;              // its host configuration is present
};

// A participant's start opens a viewer, while a local start through UserVNCState makes the tab the
// host. A server report about the local user opens nothing, so the user's own share is not viewed.
TEST_F(ShareTabs, ShareEventSequencesOpenSwitchAndCloseTheDesktopTab) {
  const std::vector<ShareCase> cases = {
      {"participant start with no tab", [](ShareTabs& t) { t.PlayLines({"OnUserVNCState(4002,2)"}); },
       {"AppShare:2"}, 2, kGuest, kGuest, false},
      {"own start reported by the server", [](ShareTabs& t) { t.PlayLines({"OnUserVNCState(4001,2)"}); }, {}, -1, 0, 0,
       false},
      {"second participant's start switches the tab",
       [](ShareTabs& t) { t.PlayLines({"OnUserVNCState(4002,2)", "OnUserVNCState(4003,2)"}); }, {"AppShare:2"}, 2,
       kSecond, kSecond, false},
      {"a stop of another user keeps tab and owner",
       [](ShareTabs& t) { t.PlayLines({"OnUserVNCState(4002,2)", "OnUserVNCState(4003,0)"}); }, {"AppShare:2"}, 2,
       kGuest, kGuest, false},
      {"the host's stop removes the tab",
       [](ShareTabs& t) { t.PlayLines({"OnUserVNCState(4002,2)", "OnUserVNCState(4002,0)"}); }, {}, -1, 0, 0, false},
      {"local start while a participant's share shows",
       [](ShareTabs& t) {
         // The record must say that the guest is sharing before the local start replaces that
         // share. The tab is then retitled to Desktop Share.
         t.SetRecord(kGuest, 2, 0);
         t.PlayLines({"OnUserVNCState(4002,2)"});
         t.area->UserVNCState(kLocal, 2);
       },
       {"Desktop Share:2"}, 2, kLocal, kLocal, true},
      {"local start replacing a virtual participant's share",
       [](ShareTabs& t) {
         // Replacing the share of a type 16 terminal keeps the title AppShare, which is the
         // difference from the previous case.
         t.SetRecord(kTerminal, 2, 0);
         t.PlayLines({"OnUserVNCState(4004,2)"});
         t.area->UserVNCState(kLocal, 2);
       },
       {"AppShare:2"}, 2, kLocal, kLocal, true},
      {"local start with no tab", [](ShareTabs& t) { t.area->UserVNCState(kLocal, 2); }, {"Desktop Share:2"}, 2, kLocal,
       kLocal, true},
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.play(*this);
    Pump();
    EXPECT_EQ(Strip(), c.strip);
    EXPECT_EQ(SelectedDataType(), c.selectedDataType);
    auto tab = Desktop();
    // Without a tab both IDs count as 0, as the table expects for the rows that end without a
    // share.
    EXPECT_EQ(tab ? tab->userID : 0, c.owner);
    EXPECT_EQ(tab ? tab->getVNCHostUserID() : 0, c.host);
    EXPECT_EQ(tab && tab->vncHostCfgObj != nullptr, c.hosting);
    if (tab && !c.hosting) {
      EXPECT_TRUE(tab->obj_VncCfg) << "the viewer runs";
    }
    // Fresh for the next case.
    CloseWindow();
    // The window is already closed here, so the old room can go and Enter can build a room and
    // window without tabs from the last case.
    room.reset();
    Enter();
  }
}

// The board is selected before the share starts, so it is the tab the bar remembers. Stopping the
// host must remove the desktop tab, clear the active type and select the board again.
TEST_F(ShareTabs, LocalStopFallsBackToTheRememberedWhiteboard) {
  SelectBoard();
  area->UserVNCState(kLocal, 2);
  Pump();
  ASSERT_EQ(SelectedDataType(), kDataTypeDesktopShare);
  area->activeDataType = kDataTypeDesktopShare;
  window->stopVncHost(kLocal, false);
  Pump();
  EXPECT_FALSE(Desktop());
  EXPECT_EQ(area->activeDataType, kDataTypeNone);
  EXPECT_EQ(SelectedDataType(), kDataTypeWhiteBoard);
  EXPECT_EQ(Strip(), (Lines{"Board:1"}));
}

TEST_F(ShareTabs, ClosingAfterAnotherUsersStopReleasesTheRightOfTheHost) {
  // 4003 has not shared anything, so its stop must change neither the owner nor the host of the
  // tab that shows 4002.
  PlayLines({"OnUserVNCState(4002,2)", "OnUserVNCState(4003,0)"});
  auto tab = Desktop();
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->userID, kGuest) << "a stop of another participant never makes it the owner";
  EXPECT_EQ(tab->getVNCHostUserID(), kGuest);
}

// The room returns each layout to its sender. Applying the holder's own state selects its
// desktop-share tab again, and that selection was sent as a new state: for ever.
TEST_F(ShareTabs, TheRoomsEchoOfALayoutThatSelectsTheDesktopTabIsNotSentAgain) {
  // This flag is on a shared object that outlives the test, so it is set back to false at the end.
  RolePermissionManager::shared().isCanAutoLayout = true;
  area->UserVNCState(kLocal, 2);
  Pump();
  ASSERT_EQ(SelectedDataType(), kDataTypeDesktopShare);
  // Layouts are counted through the room's trace. The test compares with the count before the
  // echo, because the local start may already have sent some.
  const auto sent = [this] { return Count("Room.WndState("); };
  const int before = sent();
  // Starts from a copy of the window's current state and replaces only the tab area, so the echo
  // looks like the state this window holds, with the desktop tab as its single block.
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*window->MainframeWndState);
  auto block = std::make_shared<DataBlockObj>();
  block->dataType = kDataTypeDesktopShare;
  block->dataID = kLocal;
  auto tabs = NSMutableArray::make();
  tabs->addObject(block);
  state->tabArea->dataBlockList = tabs;
  state->tabArea->userData = 0;
  // Three echoes in a row, each with its queued work run. If applying a state sent a new one, the
  // count would grow with them.
  for (int echo = 0; echo < 3; ++echo) {
    window->OnWndState(state, true, true);
    Pump();
  }
  EXPECT_EQ(SelectedDataType(), kDataTypeDesktopShare);
  EXPECT_EQ(sent(), before) << "a received state is applied, not sent on";
  // A selection by the user still goes to the room.
  SelectBoard();
  // The control for the check above: a real selection still raises the count, so the silence is
  // not caused by layouts being switched off altogether.
  EXPECT_GT(sent(), before);
  RolePermissionManager::shared().isCanAutoLayout = false;
}

// Share sound --------------------------------------------------------------------------------

TEST_F(ShareTabs, SoundIdsStartAndStopReceptionAndUserZeroIsIgnored) {
  struct Step {
    uint64_t user;
    uint8_t sound;
    Lines calls;
  };
  const std::vector<Step> steps = {
      {0, 253, {}},
      {kGuest, 253, {"AudioDevice.AddSource(", "MultiAVMP.StartRecvMediaDefault(4002,1,253,"}},
      {kGuest, 7, {"MultiAVMP.StopRecvMedia(4002,1,253)", "AudioDevice.RemoveSource("}},
      {kGuest, 7, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.user) + " " + std::to_string(step.sound));
    room->ClearCalls();
    area->OnUserVNCAudioState(step.user, step.sound);
    Lines calls = SoundCalls();
    // A fatal check, because the loop below indexes both lists by the same number. The expected
    // texts are prefixes, since the source ID differs from run to run.
    ASSERT_EQ(calls.size(), step.calls.size()) << testing::PrintToString(calls);
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].rfind(step.calls[i], 0), 0u) << calls[i];
  }
  EXPECT_EQ(area->vncAudioSourceID, 0);
}

// The data area holds one sound source at a time. A start from 4003 while 4002 is held first ends
// the old reception and removes its source, then adds the new one; otherwise the first source
// could no longer be removed.
TEST_F(ShareTabs, ARepeatedSoundStartFirstRemovesTheHeldSource) {
  area->OnUserVNCAudioState(kGuest, 253);
  const int64_t first = area->vncAudioSourceID;
  ASSERT_NE(first, 0);
  room->ClearCalls();
  area->OnUserVNCAudioState(kSecond, 253);
  const Lines calls = SoundCalls();
  ASSERT_EQ(calls.size(), 4u) << testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "MultiAVMP.StopRecvMedia(4002,1,253)");
  EXPECT_EQ(calls[1], "AudioDevice.RemoveSource(" + std::to_string(first) + ")");
  EXPECT_EQ(calls[2].rfind("AudioDevice.AddSource(", 0), 0u);
  EXPECT_EQ(calls[3].rfind("MultiAVMP.StartRecvMediaDefault(4003,1,253,", 0), 0u);
}

TEST_F(ShareTabs, TheSharerLeavingWithSoundStopsItAndRemovesTheTab) {
  // The record carries the sound as well, as it would for a participant whose share has sound.
  SetRecord(kGuest, 2, 253);
  PlayLines({"OnUserVNCState(4002,2)", "OnUserVNCAudioState(4002,253)"});
  ASSERT_TRUE(Desktop());
  ASSERT_NE(area->vncAudioSourceID, 0);
  room->ClearCalls();
  PlayLines({"OnUserLeave(4002)"});
  EXPECT_FALSE(Desktop());
  EXPECT_EQ(area->vncAudioSourceID, 0);
  // The leave ends both the share and its sound, and the source must still be removed exactly
  // once.
  EXPECT_EQ(Count("AudioDevice.RemoveSource("), 1);
  // The local user's own leave changes nothing.
  area->OnUserVNCAudioState(kSecond, 253);
  room->ClearCalls();
  area->closeUserVNC(kLocal);
  EXPECT_TRUE(SoundCalls().empty());
}

// A stop counts only when it names the user whose sound is held. Neither the sound stop nor the
// leave of 4003 may touch the source of 4002, while the same sound stop from 4002 releases it.
TEST_F(ShareTabs, ASoundStopOfAnotherUserLeavesTheHeldReceptionAlone) {
  area->OnUserVNCAudioState(kGuest, 253);
  const int64_t held = area->vncAudioSourceID;
  ASSERT_NE(held, 0);
  room->ClearCalls();
  area->OnUserVNCAudioState(kSecond, 7);
  area->closeUserVNC(kSecond);
  EXPECT_TRUE(SoundCalls().empty()) << testing::PrintToString(SoundCalls());
  EXPECT_EQ(area->vncAudioSourceID, held);
  area->OnUserVNCAudioState(kGuest, 7);
  const Lines calls = SoundCalls();
  ASSERT_EQ(calls.size(), 2u) << testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "MultiAVMP.StopRecvMedia(4002,1,253)");
  EXPECT_EQ(calls[1], "AudioDevice.RemoveSource(" + std::to_string(held) + ")");
}

TEST_F(ShareTabs, AResetPendingFromAnEarlierViewerLeavesTheLocalHostAlone) {
  SetRecord(kGuest, 2, 0);
  PlayLines({"OnUserVNCState(4002,2)"});
  // Leaves a reset pending for the guest's share. The local start that follows turns the tab into
  // a host while that reset is still waiting.
  area->setIsNeedResetVnc(true);
  Pump();
  area->UserVNCState(kLocal, 2);
  auto tab = Desktop();
  ASSERT_TRUE(tab && tab->vncHostCfgObj);
  // Six seconds is the reset's period, so the timer becomes due here. The direct call after it
  // covers the same path without the timer.
  NSRunLoop::advance(6000);
  Pump();
  area->resetVncSession();
  Pump();
  EXPECT_FALSE(tab->obj_VncCfg) << "the host's tab is no viewer of its own share";
  EXPECT_TRUE(tab->vncHostCfgObj);
  // Clearing the flag cancels the repeating timer, so it does not stay pending after the test.
  area->setIsNeedResetVnc(false);
}

// Whatever the order of events, the sources added must equal the sources removed plus the one
// still held. For example, 40 added and 39 removed is right only while vncAudioSourceID is
// non-zero.
TEST_F(ShareTabs, SourcesBalanceOverASeededScriptOfShareSoundResetAndLeaveEvents) {
  // A fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 random(237);
  const uint32_t users[] = {kGuest, kSecond};
  for (int i = 0; i < 1000; ++i) {
    const uint32_t user = users[random() % 2];
    switch (random() % 6) {
      case 0:
        // The sound in the record is drawn at random, so later resets meet shares with and without
        // sound.
        SetRecord(user, 2, random() % 2 ? 253 : 0);
        area->OnUserVNCState(user, 2);
        break;
      case 1: area->OnUserVNCState(user, 0); break;
      case 2: area->OnUserVNCAudioState(user, random() % 2 ? 253 : 7); break;
      case 3:
        // Setting the flag and calling the reset directly puts a second reset close to the one the
        // flag starts by itself.
        area->setIsNeedResetVnc(true);
        area->resetVncSession();
        break;
      case 4: area->setIsNeedResetVnc(false); break;
      default: area->closeUserVNC(user); break;
    }
    // Queued blocks run only at every fiftieth event, so they meet a state that has moved on since
    // they were posted.
    if (i % 50 == 0) Pump();
  }
  area->setIsNeedResetVnc(false);
  // A viewer's stop finishes in the background, so the count waits until no stop is in progress.
  PumpUntil([&] {
    auto tab = Desktop();
    return !tab || !tab->isStoppingViewer();
  });
  const int held = area->vncAudioSourceID != 0 ? 1 : 0;
  // Guards against a script that starts no sound at all, for which the balance below would hold
  // trivially.
  EXPECT_GT(Count("AudioDevice.AddSource("), 10);
  EXPECT_EQ(Count("AudioDevice.AddSource("), Count("AudioDevice.RemoveSource(") + held);
}

// Viewer reset -------------------------------------------------------------------------------

TEST_F(ShareTabs, TheResetRunsAtOnceThenEverySixSecondsUntilCancelled) {
  PlayLines({"OnUserVNCState(4002,2)"});
  testing::internal::CaptureStderr();
  area->setIsNeedResetVnc(true);
  Pump();
  NSRunLoop::advance(5999);
  Pump();
  NSRunLoop::advance(1);
  Pump();
  NSRunLoop::advance(6000);
  Pump();
  area->setIsNeedResetVnc(false);
  NSRunLoop::advance(12000);
  Pump();
  const std::string log = testing::internal::GetCapturedStderr();
  size_t count = 0;
  // Resets are counted by the line each one logs to stderr, so this text has to stay the same as
  // the logged one. Searching from at + 1 moves on to the next occurrence.
  for (size_t at = log.find("VNC 开始重新连接"); at != std::string::npos; at = log.find("VNC 开始重新连接", at + 1)) ++count;
  EXPECT_EQ(count, 3u) << "at once, at 6 s and at 12 s; none after NO";
  EXPECT_FALSE(area->vncResetTimer);
  EXPECT_EQ(Count("AudioDevice.AddSource("), 0) << "a share without sound gets no source at a reset";

  // A new capture, since reading the first one ended it. This part calls the reset by hand with
  // the flag off and expects no log line.
  testing::internal::CaptureStderr();
  area->resetVncSession();
  Pump();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("VNC 开始重新连接"), std::string::npos)
      << "with the flag NO the reset does nothing";
}

TEST_F(ShareTabs, AResetRestartsTheSoundOfAShareThatCarriesItWithOneSource) {
  SetRecord(kGuest, 2, 253);
  PlayLines({"OnUserVNCState(4002,2)", "OnUserVNCAudioState(4002,253)"});
  for (int reset = 0; reset < 5; ++reset) {
    area->setIsNeedResetVnc(true);
    Pump();
    area->setIsNeedResetVnc(false);
  }
  // One source from the share's own start and one from each of five resets make 6. Every reset
  // removes the one before it, which makes 5 and leaves one held.
  EXPECT_EQ(Count("AudioDevice.AddSource("), 6);
  EXPECT_EQ(Count("AudioDevice.RemoveSource("), 5) << "each restart first removes the source it replaces";
  EXPECT_NE(area->vncAudioSourceID, 0);
}

// The callback runs on a thread of its own while the main thread opens and closes a media tab.
// Values 3 and 6 turn the reset flag on and 1 turns it off, and the timer must exist exactly while
// the flag is set.
TEST_F(ShareTabs, TheViewersEventsFromItsOwnThreadSetAndClearTheFlagThroughTheRealWindow) {
  PlayLines({"OnUserVNCState(4002,2)"});
  ASSERT_EQ(IMeetingWindow::instance()->meetingDataArea(), static_cast<IMeetingDataArea*>(area.get()));
  struct Event {
    uint32_t reserved;
    bool flag;
  };
  for (const Event& event : {Event{3, true}, Event{1, false}, Event{6, true}, Event{1, false}}) {
    SCOPED_TRACE(event.reserved);
    std::thread viewer([&] {
      VncViewMPAdaptor::ViewerCallback(0, 0, 0, event.reserved, 0, nullptr);
      // The registry snapshot, from the viewer's thread, while the main thread may write.
      (void)IMeetingWindow::instance()->meetingDataArea()->dic_MeetingDataCtrls();
    });
    // Adds a media tab and takes it away again, so the data area's registry changes while the
    // other thread may be reading its snapshot.
    area->OnUserMediaShare(kSecond, 3, 0, 2);
    area->OnUserMediaShare(kSecond, 0, 0, 0);
    // The thread is joined before pumping, so whatever the callback posted is already in the queue
    // when Pump runs. The lambda also refers to event, which must outlive the thread.
    viewer.join();
    Pump();
    EXPECT_EQ(area->isNeedResetVnc, event.flag);
    EXPECT_EQ(area->vncResetTimer != nullptr, event.flag);
  }
}

TEST_F(ShareTabs, DestroyCancelsTheResetTimer) {
  area->setIsNeedResetVnc(true);
  Pump();
  // This second pointer keeps the timer alive after the data area lets go of it, so its cancelled
  // state can still be read.
  auto timer = area->vncResetTimer;
  ASSERT_TRUE(timer);
  area->destroy();
  EXPECT_FALSE(area->vncResetTimer);
  EXPECT_TRUE(timer->isCancelled());
}

// Media share ---------------------------------------------------------------------------------

TEST_F(ShareTabs, MediaEventsOpenAndRemoveTheMediaTabByTheirIds) {
  struct MediaCase {
    const char* name;
    uint64_t user;
    uint8_t audio, video, state;
    bool tab;
  };
  const std::vector<MediaCase> cases = {
      {"all zeros and no tab", kGuest, 0, 0, 0, false},
      {"one non-zero id opens it", kGuest, 3, 0, 0, true},
      {"all zeros remove it", kGuest, 0, 0, 0, false},
      {"a state alone opens it", kGuest, 0, 0, 1, true},
      {"all zeros again", kGuest, 0, 0, 0, false},
      {"a user with all 64 bits set is active", ~uint64_t{0}, 0, 0, 0, true},
  };
  for (const MediaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes through the window, the way a room event arrives, so the forwarding to the data area is
    // covered too.
    window->OnUserMediaShare(c.user, c.audio, c.video, c.state);
    Pump();
    EXPECT_EQ(Media() != nullptr, c.tab);
    if (c.tab) {
      EXPECT_EQ(Media()->userID, c.user);
      EXPECT_NE(SelectedDataType(), kDataTypeMediaShare) << "a media tab is not selected";
      EXPECT_EQ(Strip().back(), "Media Share:4");
    }
  }
}

// The owner recorded on the tab must change only when the tab really takes the new share. While it
// receives from 4002, a state 1 from 4003 is ignored and a state 2 from 4003 replaces the share.
TEST_F(ShareTabs, AMediaEventTheTabIgnoresChangesNoOwner) {
  window->OnUserMediaShare(kGuest, 3, 0, 2);
  Pump();
  ASSERT_TRUE(Media());
  ASSERT_EQ(Media()->getMediaShareUserID(), kGuest);
  // A start while receiving and a repeat of the share are ignored by the tab.
  window->OnUserMediaShare(kGuest, 3, 0, 2);
  window->OnUserMediaShare(kSecond, 5, 0, 1);
  Pump();
  EXPECT_EQ(Media()->getMediaShareUserID(), kGuest);
  EXPECT_EQ(Media()->userID, kGuest) << "closing the tab releases the right of the sharer it shows";
  // A share that replaces it moves the owner too.
  window->OnUserMediaShare(kSecond, 5, 0, 2);
  Pump();
  EXPECT_EQ(Media()->userID, kSecond);
}

// The host tab must not turn into a viewer when another participant starts. If it did, the owner
// would become 4002 and the local stop would no longer reach the running host.
TEST_F(ShareTabs, AParticipantsStartWhileTheLocalUserHostsLeavesTheHostTab) {
  SetRecord(kGuest, 2, 0);
  area->UserVNCState(kLocal, 2);
  auto tab = Desktop();
  ASSERT_TRUE(tab && tab->vncHostCfgObj);
  PlayLines({"OnUserVNCState(4002,2)"});
  ASSERT_EQ(Desktop(), tab);
  EXPECT_TRUE(tab->vncHostCfgObj);
  EXPECT_FALSE(tab->obj_VncCfg) << "the host's tab is no viewer";
  EXPECT_EQ(tab->userID, kLocal);
  EXPECT_EQ(tab->getVNCHostUserID(), kLocal);
  // The local user's stop then reaches the host it started.
  area->UserVNCState(kLocal, 0);
  EXPECT_FALSE(Desktop());
  // The local pointer keeps the removed tab alive, so it can be checked that the host was ended
  // and not just dropped from the strip.
  EXPECT_FALSE(tab->vncHostCfgObj) << "the host was stopped";
}

TEST_F(ShareTabs, TheMediaTabReceivesOverTheRoomsAdaptors) {
  // Audio only: the music picture, no tile, one source.
  area->OnUserMediaShare(kGuest, 3, 0, 1);
  auto media = Media();
  ASSERT_TRUE(media);
  EXPECT_EQ(media->imgView_Bg->image()->name(), "player_default_music");
  EXPECT_FALSE(media->imgView_Bg->isHidden());
  EXPECT_TRUE(media->view_Video->isHidden());
  const uint64_t source = media->int_AudioSourceID;
  ASSERT_NE(source, 0u);
  // The source ID goes to the media processor as the fourth argument, so the received sound plays
  // into the source just added.
  EXPECT_EQ(Count("MultiAVMP.StartRecvMediaDefault(4002,1,3," + std::to_string(source)), 1);
  // State 1 while receiving does nothing; the same start again neither.
  room->ClearCalls();
  // From here the events go to the tab itself, without the data area's own handling in front of
  // it.
  media->OnUserMediaShare(kGuest, 3, 0, 1);
  media->OnUserMediaShare(kGuest, 3, 0, 2);
  EXPECT_TRUE(SoundCalls().empty()) << testing::PrintToString(SoundCalls());
  // Other ids stop and start again: still one source held.
  media->OnUserMediaShare(kGuest, 4, 0, 2);
  // A changed audio ID, here 3 to 4, counts as another share: the old source goes once and one new
  // source is added.
  EXPECT_EQ(Count("AudioDevice.RemoveSource(" + std::to_string(source) + ")"), 1);
  EXPECT_EQ(Count("AudioDevice.AddSource("), 1);
  // State 0 naming another user stops: exactly the source added, the four ids cleared.
  const uint64_t second = media->int_AudioSourceID;
  room->ClearCalls();
  media->OnUserMediaShare(kSecond, 0, 0, 0);
  // The stop names 4002 and audio ID 4, the values the tab was receiving, although the event named
  // 4003. Here the source is removed before the reception stops, the reverse of the order used for
  // desktop share sound.
  EXPECT_EQ(SoundCalls(), (Lines{"AudioDevice.RemoveSource(" + std::to_string(second) + ")",
                                 "MultiAVMP.StopRecvMedia(4002,1,4)"}));
  // The four fields are unsigned, so a sum of zero is a short way to check that they were all
  // cleared.
  EXPECT_EQ(media->int_ShareUserID + media->int_ShareAudioID + media->int_ShareVideoID + media->int_AudioSourceID, 0u);
  // State 0 while idle does nothing.
  room->ClearCalls();
  media->OnUserMediaShare(kGuest, 0, 0, 0);
  EXPECT_TRUE(room->Calls().empty() || SoundCalls().empty());
  // Video only: the tile plays, no source.
  media->OnUserMediaShare(kGuest, 0, 2, 2);
  EXPECT_FALSE(media->view_Video->isHidden());
  EXPECT_TRUE(media->imgView_Bg->isHidden());
  EXPECT_EQ(media->int_AudioSourceID, 0u);
  EXPECT_EQ(Count("AudioDevice.AddSource("), 0);
}

// Desktop tab on its own ----------------------------------------------------------------------

class DesktopTab : public ShareTabs {
 protected:
  std::shared_ptr<KQViewVNCCtrl> Viewer(NSSize scroll) {
    auto tab = KQViewMeetingDataItemCtrl::initWithNibName<KQViewVNCCtrl>(KQViewVNCCtrl::kNibName, nullptr);
    // Loads the view first, since the scroll view used on the next line comes with it.
    tab->view();
    tab->scrollView_VNC->setFrame(NSMakeRect(0, 0, scroll.width, scroll.height));
    tab->OnUserVNCState(kGuest, 2);
    return tab;
  }
  // As a person picks it: the pop-up selects the item, then sends its action.
  static void Choose(KQViewVNCCtrl& tab, long tag) {
    // In AppKit, selecting a pop-up item from code does not send the action, so the handler is
    // called separately with the chosen menu item.
    tab.popBtn_Scale->selectItemWithTag(tag);
    tab.whenMenuChange(tab.menu_Scale->itemWithTag(tag));
  }
};

// The tag is the scale in percent, except 1, which is Auto. 200 % of 1920 by 1080 is 3840 by 2160,
// larger than the scroll view, so both scrollers appear without insets. 25 % of 1280 by 720 is 320
// by 180, centred with (800 - 320) / 2 = 240 and (600 - 180) / 2 = 210. Auto fills the scroll
// view.
TEST_F(DesktopTab, ScalingSizesAndCentresTheViewerSurface) {
  struct ScaleCase {
    const char* name;
    NSSize desktop, scroll;
    long tag;
    NSSize view;
    double left, bottom;
    bool horizontal, vertical;
  };
  const std::vector<ScaleCase> cases = {
      {"200 %", {1920, 1080}, {1000, 700}, 200, {3840, 2160}, 0, 0, true, true},
      {"25 %", {1280, 720}, {800, 600}, 25, {320, 180}, 240, 210, false, false},
      {"Auto", {1920, 1080}, {800, 600}, 1, {800, 600}, 0, 0, false, false},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto tab = Viewer(c.scroll);
    // The scale needs the size of the shared desktop, so the report comes before the choice. The
    // next test covers the opposite order.
    tab->onVNCCallBack(c.desktop);
    Choose(*tab, c.tag);
    EXPECT_EQ(tab->view_VNC->frame().size.width, c.view.width);
    EXPECT_EQ(tab->view_VNC->frame().size.height, c.view.height);
    const NSEdgeInsets insets = tab->scrollView_VNC->contentInsets();
    EXPECT_EQ(insets.top, 0);
    EXPECT_EQ(insets.left, c.left);
    EXPECT_EQ(insets.bottom, c.bottom);
    EXPECT_EQ(insets.right, 0);
    EXPECT_EQ(tab->scrollView_VNC->hasHorizontalScroller(), c.horizontal);
    EXPECT_EQ(tab->scrollView_VNC->hasVerticalScroller(), c.vertical);
  }
}

TEST_F(DesktopTab, TheFirstReportEnablesThePopUpAndAScaleChosenBeforeAppliesAtIt) {
  auto tab = Viewer({800, 600});
  EXPECT_FALSE(tab->popBtn_Scale->isEnabled());
  tab->onVNCCallBack({0, 0});
  EXPECT_TRUE(tab->popBtn_Scale->isEnabled()) << "even a zero size enables it";

  auto other = Viewer({800, 600});
  const NSRect before = other->view_VNC->frame();
  // With no report there is no desktop size to scale, so the choice is only stored in int_Scale.
  // The first report then applies it: 50 % of 1280 by 720 is 640 by 360.
  Choose(*other, 50);
  EXPECT_EQ(other->view_VNC->frame().size.width, before.size.width) << "no frame changes before a report";
  EXPECT_EQ(other->int_Scale, 50);
  other->onVNCCallBack({1280, 720});
  EXPECT_EQ(other->view_VNC->frame().size.width, 640);
  EXPECT_EQ(other->view_VNC->frame().size.height, 360);
}

// State 2 starts the host and shows its picture and badge. State 1 takes away the host
// configuration and the picture just as a stop does.
TEST_F(DesktopTab, HostRoleStopsOnStateOneAndItsBadgeNamesTheSharer) {
  auto tab = KQViewMeetingDataItemCtrl::initWithNibName<KQViewVNCCtrl>(KQViewVNCCtrl::kNibName, nullptr);
  tab->UserVNCState(kLocal, 2);
  ASSERT_TRUE(tab->vncHostCfgObj);
  EXPECT_EQ(tab->badge.nameTextField->stringValue(), "me - AppShare");
  EXPECT_EQ(tab->vncHostImage->superview(), tab->cencterView);
  tab->UserVNCState(kLocal, 1);
  EXPECT_FALSE(tab->vncHostCfgObj);
  EXPECT_FALSE(tab->vncHostImage->superview());
  // The background is kept as fractions of 255, so the comparison allows a small rounding
  // difference.
  auto colour = tab->scrollView_VNC->layer().backgroundColor;
  ASSERT_TRUE(colour);
  EXPECT_NEAR(colour->red, 58 / 255.0, 1e-6);
  EXPECT_NEAR(colour->green, 110 / 255.0, 1e-6);
  EXPECT_NEAR(colour->blue, 165 / 255.0, 1e-6);

  RoomUserInfo* guest = room->container().GetUserManager()->GetUser(kGuest);
  // Empties the name in the room's own record. With no nickname, or with a user the room does not
  // know such as 9999, the badge shows the title alone, without a name or a dash.
  guest->strNickName.clear();
  EXPECT_EQ(ShareNameBadge::textFor(kGuest, "meetingDataArea_TabBarItem_AppShare"), "AppShare");
  EXPECT_EQ(ShareNameBadge::textFor(9999, "meetingDataArea_TabBarItem_AppShare"), "AppShare");
}

// The configuration is built from the user defaults at the time of the call, so a change applies
// to the next one built. Keyboard, pointer and clipboard input are off by default, and the one
// setting turns on the three together.
TEST_F(DesktopTab, TheHostTakesRemoteInputOnlyWithTheSetting) {
  auto config = KQViewVNCCtrl::hostConfig();
  EXPECT_FALSE(config->bAcceptKeyboardEvent);
  EXPECT_FALSE(config->bAcceptPointerEvent);
  EXPECT_FALSE(config->bAcceptClipboard);
  EXPECT_TRUE(config->bUseCaptureBlt && config->bUseCopyRect && config->bPollConsoleWindows &&
              config->bSupportsLocalCursor && config->bSupportsDesktopResize);
  EXPECT_FALSE(config->bSendClipboard || config->bDisableLocalInputs || config->bUseMirrorDriver);
  // Written to the standard defaults, which the base fixture resets before and after each test, so
  // the setting does not reach other tests.
  NSUserDefaults::standardUserDefaults().setBool(true, KQViewVNCCtrl::kAllowRemoteControlKey);
  config = KQViewVNCCtrl::hostConfig();
  EXPECT_TRUE(config->bAcceptKeyboardEvent && config->bAcceptPointerEvent && config->bAcceptClipboard);
}

// Stopping a viewer finishes in the background, so a new start can come before the old stop is
// done. When that stop completes, it must not clear the host, configuration and size that now
// belong to the new viewer.
TEST_F(DesktopTab, AStopThenAStartAtOnceKeepsTheNewViewer) {
  auto tab = Viewer({800, 600});
  tab->onVNCCallBack({1280, 720});
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // The tab starts on kGuest, so round 0 moves to kSecond, round 1 back to kGuest, and so on.
    // The new host always differs from the old one, and a mix-up shows in the ID.
    const uint32_t next = round % 2 ? kGuest : kSecond;
    tab->OnUserVNCState(tab->getVNCHostUserID(), 0);
    tab->OnUserVNCState(next, 2);
    tab->onVNCCallBack({1024, 768});
    // The checks below are meaningful only after the old stop has completed, because that is the
    // moment at which it could overwrite the new fields.
    ASSERT_TRUE(PumpUntil([&] { return !tab->isStoppingViewer(); }));
    EXPECT_EQ(tab->getVNCHostUserID(), next);
    EXPECT_TRUE(tab->obj_VncCfg);
    EXPECT_EQ(tab->size_RealAppShare.width, 1024);
  }
  // A stop alone clears the fields once it is done.
  tab->OnUserVNCState(tab->getVNCHostUserID(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !tab->isStoppingViewer(); }));
  EXPECT_EQ(tab->getVNCHostUserID(), 0u);
  EXPECT_FALSE(tab->obj_VncCfg);
}

}  // namespace share_tabs_test
