// The share window made by the data area's maker inside the real meeting window over
// the scripted room: Start hands the choice to the meeting window, whose right request
// reaches the room (4 for the desktop, 6 for a whiteboard); a double click at full
// pressure starts at once; the online tab's Start opens the documents list's choice and
// asks the meeting window nothing; a second showing keeps the choice and the tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace share_window_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kLocal = 4001;

// Runs the work queued on the main loop until none is left, so checks made after it see the
// results of a click or of the meeting start.
void Pump() { platform::ProcessMainLoop().RunUntilIdle(); }

class ShareWindow : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    // The maker is registered before the frames start, because the share window read from
    // wndCtrl_Share below is expected to be the one this maker builds.
    MeetingServices::setShareWindowMaker([] { return KQShareController::make(); });
    // The room holds one participant, the local user, whose attendee role carries the rights to
    // share and to create both an appshare and a whiteboard.
    room = std::make_unique<ScriptedMeetingRoom>(
        std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 2, 0, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", {"Appshare", "CreateAppshare", "Whiteboard", "CreateWhiteboard"}}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Pump();
    window = KQWndMainFrameCtrl::instance();
    share = std::dynamic_pointer_cast<KQShareController>(window->wndCtrl_Share);
    // Starting the meeting may leave its own entries, so both records are emptied here and the
    // tests see only what their own actions cause.
    room->ClearCalls();
    services.log.clear();
  }

  // The fixture lets go of its shared pointers before closing the window, and the room outlives
  // that close; the base class tears down last, the reverse of SetUp.
  void TearDown() override {
    share.reset();
    window.reset();
    CloseWindow();
    room.reset();
    MeetingWindowTest::TearDown();
  }

  // The rights the room was asked for, in order.
  std::vector<int> AskedRights() {
    std::vector<int> rights;
    for (const auto& call : room->Calls()) {
      // rfind with position 0 matches only at the start of the text, so this is a prefix test and
      // other room calls are skipped.
      if (call.rfind("Room.QueryOperateRights(", 0) != 0) continue;
      const auto first = call.find(',');
      // The right is the number after the first comma: stoi skips leading blanks and stops at the
      // first non-digit, so a tail of "4)" gives 4. A matching call without a comma would make
      // stoi throw.
      rights.push_back(std::stoi(call.substr(first + 1)));
    }
    return rights;
  }

  // Gives the item at this index of section 0, or null if it is not a KQLocalShareItem; the tests
  // use the result without a null check.
  std::shared_ptr<KQLocalShareItem> Choice(long index) {
    return std::dynamic_pointer_cast<KQLocalShareItem>(share->localVC->collectionView()->itemAtIndexPath({0, index}));
  }

  // Hands the mouse-down straight to the item's view, so the item passed in, not the point in the
  // event, decides which choice is pressed.
  void Press(const std::shared_ptr<KQLocalShareItem>& item, long clicks, double pressure = 1.0) {
    auto down = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {90, 60}, 0, clicks, share->window());
    down->setPressure(pressure);
    item->view()->mouseDown(*down);
    Pump();
  }

  testsupport::FakeMeetingServices services;
  // Declared before homeWindow, which takes its address, so the log is built first and destroyed
  // after it.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQShareController> share;
};

TEST_F(ShareWindow, OpenedAndStartedAtOnceSharesTheDesktop) {
  // The screen counts as authorised where a grab of the display succeeds.
  testsupport::XvfbServer screen("640x480x24");
  ASSERT_FALSE(screen.display().empty());
  const char* before = getenv("DISPLAY");
  // The value is copied because the pointer from getenv may no longer hold it once setenv has run.
  const std::string saved = before ? before : "";
  setenv("DISPLAY", screen.display().c_str(), 1);
  // The destructor restores DISPLAY even when a failed ASSERT returns early. The had flag tells an
  // unset variable from an empty one, and as restore is declared after screen, it runs before
  // screen is destroyed.
  struct Restore {
    std::string value;
    bool had;
    ~Restore() { had ? setenv("DISPLAY", value.c_str(), 1) : unsetenv("DISPLAY"); }
  } restore{saved, before != nullptr};
  ASSERT_TRUE(share) << "the meeting window keeps the data area's share window";
  share->showKQWindow();
  ASSERT_TRUE(share->isWindowVisible());
  EXPECT_EQ(share->tabView->tabViewType(), NSTabViewType::kNoTabsNoBorder);
  EXPECT_EQ(share->tabView->tabViewBorderType(), NSTabViewBorderType::kNone);
  ASSERT_EQ(share->localVC->collectionView()->numberOfItemsInSection(0), 3);
  const char* pictures[] = {"sharelist_screen", "sharelist_whiteboard", "sharelist_document"};
  const char* titles[] = {"ShareDesktop", "ShareWhiteboard", "ShareLocalDoc"};
  for (long i = 0; i < 3; ++i) {
    EXPECT_EQ(Choice(i)->defaultImageName(), pictures[i]);
    EXPECT_EQ(Choice(i)->shareTypeStr(), titles[i]);
    // Only item 0 starts selected, which is why Start with no press beforehand asks for right 4.
    EXPECT_EQ(Choice(i)->isSelected(), i == 0);
  }
  share->startShareBtn()->performClick();
  Pump();
  EXPECT_FALSE(share->isWindowVisible());
  EXPECT_EQ(AskedRights(), std::vector<int>{4});
}

TEST_F(ShareWindow, ADoubleClickOnTheWhiteboardClosesTheWindowAndCreatesABoard) {
  share->showKQWindow();
  Press(Choice(1), 2, 0.5);
  EXPECT_TRUE(share->isWindowVisible()) << "a double click below full pressure only chooses";
  EXPECT_TRUE(AskedRights().empty());
  Press(Choice(1), 2);
  EXPECT_FALSE(share->isWindowVisible());
  EXPECT_EQ(share->shareType, 1);
  // Comparing the whole list also proves that the two presses together made a single request.
  EXPECT_EQ(AskedRights(), std::vector<int>{6});
}

TEST_F(ShareWindow, StartOnTheOnlineTabOpensTheListsDocumentAndAsksTheMeetingWindowNothing) {
  share->showKQWindow();
  share->onlineDocsBtn->performClick();
  EXPECT_EQ(share->tabView->selectedTabViewItem()->identifier, KQShareController::kContactsIdentifier);
  EXPECT_TRUE(share->onlineDocsBtn->isSelected());
  EXPECT_FALSE(share->localShareBtn->isSelected());
  share->startShareBtn()->performClick();
  Pump();
  // The local choices have indexes 0 to 2, so 3 marks the online document apart from them.
  EXPECT_EQ(share->shareType, 3);
  EXPECT_TRUE(AskedRights().empty());
  EXPECT_NE(std::find(services.log.begin(), services.log.end(), "Documents.openDocument()"), services.log.end());
}

TEST_F(ShareWindow, ASecondShowingKeepsTheChoiceAndTheTab) {
  share->showKQWindow();
  Press(Choice(1), 1);
  EXPECT_EQ(share->shareType, 1);
  EXPECT_FALSE(Choice(1)->isSelected()) << "the highlight moves 0.2 s later";
  // The Pump inside Press does not bring the highlight forward; the run loop's time has to be
  // advanced by 200 ms.
  NSRunLoop::advance(200);
  EXPECT_TRUE(Choice(1)->isSelected());
  EXPECT_FALSE(Choice(0)->isSelected());
  share->close();
  share->showKQWindow();
  EXPECT_EQ(share->localVC->selectedIndex, 1);
  share->startShareBtn()->performClick();
  Pump();
  // No item was pressed after reopening, so a 6 here shows that Start used the kept choice; a
  // reset to the first item would give 4.
  EXPECT_EQ(AskedRights(), std::vector<int>{6});

  room->ClearCalls();
  share->showKQWindow();
  share->onlineDocsBtn->performClick();
  share->close();
  share->showKQWindow();
  EXPECT_EQ(share->tabView->selectedTabViewItem()->identifier, KQShareController::kContactsIdentifier);
  share->localShareBtn->performClick();
  EXPECT_EQ(share->tabView->selectedTabViewItem()->identifier, KQShareController::kMeetingInfoIdentifier);
}

}  // namespace share_window_test
