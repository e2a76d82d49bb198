// The recording tool item on its own (layout, the pause button's looks and click-count
// guard) and in the real meeting window over the scripted room's recorder: the window's
// stops run the item's stop, and the recorder adaptor's clock after a resume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/dataarea/KQRecordingToolItem.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace recording_tool_item_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// Both participants enter with the same role, attendee, so a right granted to or withdrawn from
// that role applies to the local user and the guest alike.
constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

// A tool item whose three callbacks write their names into ran, so a test can compare the exact
// sequence of actions. The callbacks capture this, so an Item has to stay where it was built: a
// copy would still write into the first object's list.
struct Item {
  std::shared_ptr<KQRecordingToolItem> view = KQRecordingToolItem::make(NSMakeRect(0, 0, 70, 58));
  std::vector<std::string> ran;
  // The order is pause, continue, stop in the normal look, then the same three in the pressed
  // look. The pressed image of index i is therefore at i + 3, which is how the tests pair image()
  // with alternateImage().
  std::shared_ptr<NSImage> images[6] = {NSImage::imageNamed("img-record_pause_normal"),
                                        NSImage::imageNamed("img-record_continue_normal"),
                                        NSImage::imageNamed("img-record_stop_normal"),
                                        NSImage::imageNamed("img-record_pause_hot"),
                                        NSImage::imageNamed("img-record_continue_hot"),
                                        NSImage::imageNamed("img-record_stop_hot")};
  Item() {
    view->setItemImages(images[0], images[1], images[2], images[3], images[4], images[5]);
    // The texts come in the order pause, stop, resume, unlike the images, where the resume image
    // is second and the stop image third. Swapping the last two would put the wrong tooltip on the
    // stop button.
    view->setText("Pause", "Stop", "Resume");
    view->setPauseBlk([this] { ran.push_back("pause"); });
    view->setRestoreBlk([this] { ran.push_back("restore"); });
    view->setStopBlk([this] { ran.push_back("stop"); });
  }
  // Images are compared as shared pointers, so the button must hold the very object given to
  // setItemImages. Picture, pressed picture and tooltip must agree, since a toggle changes the
  // three together.
  bool showsPauseLook() const {
    return view->pauseBtn->image() == images[0] && view->pauseBtn->alternateImage() == images[3] &&
           view->pauseBtn->toolTip() == "Pause";
  }
};

// The 21 points are 10 at the left edge, 1 between the buttons and 10 at the right edge. At width
// 70 each button gets (70 - 21) / 2 = 24.5, so the stop button starts at 10 + 24.5 + 1 = 35.5 and
// ends at 60.
TEST(RecordingToolItem, TheButtonsShareTheWidthLessTwentyOnePoints) {
  Item item;
  // Flattens a frame to x, y, width, height, so that one comparison covers the four values and a
  // failure prints them together.
  auto frame = [](const std::shared_ptr<NSView>& v) {
    const NSRect r = v->frame();
    return std::vector<double>{r.origin.x, r.origin.y, r.size.width, r.size.height};
  };
  EXPECT_EQ(frame(item.view->pauseBtn), (std::vector<double>{10, 18, 24.5, 35}));
  EXPECT_EQ(frame(item.view->stopBtn), (std::vector<double>{35.5, 18, 24.5, 35}));
  // The time text takes the bottom 18 points over the full width, which is why both buttons start
  // at y = 18.
  EXPECT_EQ(frame(item.view->timePerform()), (std::vector<double>{0, 0, 70, 18}));
  EXPECT_EQ(item.view->stopBtn->image(), item.images[2]);
  EXPECT_EQ(item.view->stopBtn->alternateImage(), item.images[5]);
  EXPECT_EQ(item.view->stopBtn->toolTip(), "Stop");
  EXPECT_TRUE(item.showsPauseLook());
  // Sized again by the window to its record button.
  item.view->setFrame(NSMakeRect(0, 0, 121, 58));
  // At width 121 the same rule gives (121 - 21) / 2 = 50 for each button, and the stop button
  // starts at 10 + 50 + 1 = 61.
  EXPECT_EQ(frame(item.view->pauseBtn), (std::vector<double>{10, 18, 50, 35}));
  EXPECT_EQ(frame(item.view->stopBtn), (std::vector<double>{61, 18, 50, 35}));
}

// A double click arrives as two complete clicks, the first with click count 1 and the second with
// count 2. If the item acted on both, a recording would be paused and resumed at once.
TEST(RecordingToolItem, ADoubleClickOnPauseTogglesOnce) {
  Item item;
  auto window = NSWindow::make(NSMakeRect(0, 0, 70, 58));
  window->contentView()->addSubview(item.view);
  // Lies inside the pause button, which spans x from 10 to 34.5 and y from 18 to 53 at this item
  // size.
  const NSPoint onPause{22, 35};
  // Goes through the application's event dispatch instead of performClick, because the click count
  // that the guard depends on is carried by the mouse event.
  auto click = [&](long count) {
    for (NSEventType type : {NSEventType::kLeftMouseDown, NSEventType::kLeftMouseUp})
      NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(type, onPause, 0, count, window));
  };
  click(1);
  click(2);
  EXPECT_EQ(item.ran, std::vector<std::string>{"pause"});
  // isPause means that the recording is paused. The button then shows the opposite action, so the
  // resume image and tooltip belong to the state true.
  EXPECT_TRUE(item.view->isPause);
  EXPECT_EQ(item.view->pauseBtn->image(), item.images[1]) << "the resume look";
  EXPECT_EQ(item.view->pauseBtn->alternateImage(), item.images[4]);
  EXPECT_EQ(item.view->pauseBtn->toolTip(), "Resume");
  // A new single click has count 1 again and passes the guard, so the item toggles back and runs
  // the restore callback.
  click(1);
  EXPECT_EQ(item.ran, (std::vector<std::string>{"pause", "restore"}));
  EXPECT_FALSE(item.view->isPause);
  EXPECT_TRUE(item.showsPauseLook());
}

// The stop has to clear the paused state as well as run its callback. Otherwise the first click in
// the next recording would be taken for a resume and run restore.
TEST(RecordingToolItem, PausedThenStoppedTheNextRecordingStartsWithThePauseLook) {
  Item item;
  item.view->pauseBtn->performClick();
  ASSERT_TRUE(item.view->isPause);
  item.view->stopBtn->performClick();
  EXPECT_EQ(item.ran, (std::vector<std::string>{"pause", "stop"}));
  EXPECT_FALSE(item.view->isPause);
  EXPECT_TRUE(item.showsPauseLook());
  item.view->pauseBtn->performClick();
  EXPECT_EQ(item.ran.back(), "pause") << "the next recording's first click pauses";
}

// Sets the highlight directly, without a mouse event, so the choice of picture is tested apart
// from the click handling. No callback is involved.
TEST(RecordingToolItem, TheAlternateImageShowsWhilePressed) {
  Item item;
  auto cell = item.view->pauseBtn->cell();
  EXPECT_EQ(cell->shownImage(), item.images[0]);
  item.view->pauseBtn->highlight(true);
  EXPECT_EQ(cell->shownImage(), item.images[3]);
  item.view->pauseBtn->highlight(false);
  EXPECT_EQ(cell->shownImage(), item.images[0]);
}

// Runs the item inside the real window. Enter builds a room and a window and picks up the window's
// own item; Tick and TickUntil move the recording clock; Called looks into the calls the room has
// recorded since Enter. A test may call Enter several times if it destroys the window in between.
class RecordingInMeetingWindow : public testsupport::MeetingWindowTest {
 protected:
  static void SetUpTestSuite() {
    // This static function hides the base's one of the same name, and gtest calls just the one it
    // finds on the fixture. Without this line the virtual clock would not be switched on.
    MeetingWindowTest::SetUpTestSuite();
    xvfb = new testsupport::XvfbServer("640x480x24");
  }
  static void TearDownTestSuite() {
    delete xvfb;
    xvfb = nullptr;
  }

  void SetUp() override {
    // A fatal failure here leaves SetUp before the base part has run. gtest then skips the test
    // body but still calls TearDown.
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    // The screen-recording check grabs a pixel of the display.
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    MeetingWindowTest::SetUp();
    InstallDataAreaServices();
  }

  void TearDown() override {
    // The window goes before the operate rights are cleared, so it is no longer there to react to
    // them. The base's TearDown calls CloseWindow once more, where the bExistInstance check skips
    // the second destroy.
    CloseWindow();
    RolePermissionManager::shared().clearOperateRights();
    MeetingWindowTest::TearDown();
    unsetenv("DISPLAY");
  }

  std::shared_ptr<KQWndMainFrameCtrl> Enter() {
    // Assignment alone would construct the new room while the old one still exists, because
    // make_unique runs before the old pointer is released.
    room.reset();  // the room before gives its registration back first
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}},
                                         {kGuest, "guest", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", {"OperateMeetingRecord"}}});
    frames.instanceAndInitAction();
    // The recorder is set on the window after its creation and before it is shown and the meeting
    // starts.
    KQWndMainFrameCtrl::instance()->confRecorder = room->Recorder();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    auto window = KQWndMainFrameCtrl::instance();
    // The cast gives null when the window holds no item or one of another type, so tests check
    // item before they use it.
    item = std::dynamic_pointer_cast<KQRecordingToolItem>(window->playRecordItem);
    // Drops the calls made while entering, so that Called answers for the test's own actions.
    room->ClearCalls();
    return window;
  }
  // One second of the recorder's clock: its timer fires on the global queue, its tick
  // comes through the main queue.
  void Tick() {
    // Advancing the virtual clock makes the timer due, but the text changes later, after both
    // queues have run. The wait therefore watches for a text that differs from the one read
    // before, and fails if none appears within 5000.
    auto recorder = KQWndMainFrameCtrl::instance()->confRecorder;
    const std::string before = recorder->clockText();
    NSRunLoop::advance(1000);
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return recorder->clockText() != before; }, 5000)) << "no tick at " << before;
  }
  // Compares with the item's displayed text, not the recorder's. The match is exact, so ask for a
  // time that is still ahead. A failed ASSERT in Tick leaves just Tick, so the loop checks for it;
  // otherwise a stopped clock would keep it running forever.
  void TickUntil(const std::string& clock) {
    while (item->timePerform()->stringValue() != clock && !HasFatalFailure()) Tick();
  }
  // Compares the whole line including the parentheses, so a call with arguments has to be spelled
  // out in full.
  bool Called(const std::string& call) const {
    for (const std::string& line : room->Calls())
      if (line == call) return true;
    return false;
  }

  // One display serves the whole suite. It is created before the first test and deleted after the
  // last.
  static testsupport::XvfbServer* xvfb;
  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  // Keeps the address of log, so log must be declared before it: members are built in this order
  // and destroyed in reverse.
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQRecordingToolItem> item;
};

testsupport::XvfbServer* RecordingInMeetingWindow::xvfb = nullptr;

// Three causes that do not go through the stop button must end in the same state as that button.
// The recording is first brought to a non-zero clock and paused, so the zero time and the pause
// look at the end can only come from the stop.
TEST_F(RecordingInMeetingWindow, EveryStopOfTheWindowRunsTheItemsStop) {
  struct Row {
    const char* name;
    void (*stop)(KQWndMainFrameCtrl& window, ScriptedMeetingRoom& room);
  } const rows[] = {
      {"the recording right withdrawn",
       [](KQWndMainFrameCtrl& window, ScriptedMeetingRoom& scripted) {
         // The order matters: the room's engine changes the right, then the manager drops what it
         // had taken from the room, then the window applies its permissions again. The next row's
         // Enter builds a new room in which the role has the right again.
         scripted.container().GetRolePermissionEngine()->UpdateRolePermissionByName("attendee", "OperateMeetingRecord", false);
         RolePermissionManager::shared().resetAdaptor();
         window.updateUIWithLocalPermission();
       }},
      {"the room's ban", [](KQWndMainFrameCtrl& window, ScriptedMeetingRoom&) { window.OnSetRoomRecord(0); }},
      {"leaving", [](KQWndMainFrameCtrl& window, ScriptedMeetingRoom&) { window.destroy(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto window = Enter();
    ASSERT_TRUE(item) << "the window made the real item through its maker";
    auto recording = window->toolbarItem_Recording.lock();
    // The item was given the width of the record button it covers, which the layout test imitates
    // with its second frame.
    EXPECT_EQ(item->frame().size.width, recording->bounds().size.width);
    window->startRecord();
    ASSERT_TRUE(window->confRecorder->isRecording());
    EXPECT_EQ(item->superview(), recording) << "the item covers the record button";
    TickUntil("00:00:03");
    // A fatal failure inside TickUntil returns just from that helper, so it has to be checked here
    // to end the test.
    ASSERT_FALSE(HasFatalFailure());
    item->pauseBtn->performClick();
    ASSERT_TRUE(item->isPause);
    row.stop(*window, *room);
    platform::ProcessMainLoop().RunUntilIdle();
    EXPECT_FALSE(item->superview()) << "the item left the toolbar";
    EXPECT_TRUE(Called("Recorder.StopRecord()")) << "the same stop callback as the stop button";
    EXPECT_FALSE(window->confRecorder->isRecording());
    EXPECT_EQ(item->timePerform()->stringValue(), "00:00:00");
    EXPECT_FALSE(item->isPause);
    EXPECT_EQ(item->pauseBtn->image(), item->pauseImg) << "ready for the next recording";
    // The next row needs a new window, so this one is taken down by hand. In the row that leaves
    // the meeting, destroy has already run once, so this is a second call on the same window.
    window->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    item.reset();
  }
}

// On a resume the recorder's clock steps back one second, from 00:01:30 to 00:01:29, and the first
// tick adds it again. The displayed time must therefore be the time of the pause, neither a second
// less nor a second more.
TEST_F(RecordingInMeetingWindow, AResumeShowsTheTimeOfThePauseAtItsFirstTick) {
  auto window = Enter();
  ASSERT_TRUE(item);
  window->startRecord();
  ASSERT_TRUE(window->confRecorder->isRecording());
  TickUntil("00:01:30");
  ASSERT_FALSE(HasFatalFailure());
  item->pauseBtn->performClick();
  EXPECT_TRUE(Called("Recorder.PauseRecord()"));
  NSRunLoop::advance(5'000);
  // The condition is never true, so this runs the loop for the full 50 and gives a wrongly running
  // clock the chance to show itself.
  NSRunLoop::runUntil([] { return false; }, 50);
  EXPECT_EQ(item->timePerform()->stringValue(), "00:01:30") << "paused";
  item->pauseBtn->performClick();
  EXPECT_TRUE(Called("Recorder.ResumeRecord()"));
  // The tick due while paused comes at once; else the next one after a second.
  auto recorder = window->confRecorder;
  // Waits briefly for a tick that was already due. If the clock still reads 00:01:29 after 200,
  // one second is advanced by Tick, so both cases reach the first tick after the resume.
  if (!NSRunLoop::runUntil([&] { return recorder->clockText() != "00:01:29"; }, 200)) Tick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(item->timePerform()->stringValue(), "00:01:30") << "the second taken off is added back";
  // Then it counts on (a tick due while paused may come at once after the resume).
  Tick();
  // Comparing as text works because hours, minutes and seconds have fixed width with leading
  // zeros. The test asks for later, not for exactly 00:01:31, because one or two ticks may have
  // come.
  EXPECT_GT(item->timePerform()->stringValue(), std::string("00:01:30"));
  item->stopBtn->performClick();
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(item->timePerform()->stringValue(), "00:00:00");
  EXPECT_FALSE(item->superview());
  EXPECT_TRUE(window->wnd_RecordComplete->isVisible()) << "the stop shows the recorded file's folder";
}

}  // namespace recording_tool_item_test
