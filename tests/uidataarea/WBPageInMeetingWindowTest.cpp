// The whiteboard page inside the real meeting window: a press and release there, read
// through the window's content view, land on the same page point at every zoom.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/whiteboard/page/WBPageContainerView.h"

namespace wbpage_in_meeting_window_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// Builds the meeting window around a room with one participant. The order matters: the data area's
// services and the room exist before the window is started, and the loop is then drained so that a
// test finds the window finished.
class WBPageInMeetingWindow : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override {
    MeetingWindowTest::SetUp();
    InstallDataAreaServices();
    room = std::make_unique<ScriptedMeetingRoom>(std::vector<ScriptedParticipant>{{4001, "me", "attendee", 2, 0, 1, {}}},
                                                 testsupport::ScriptedRoles{{"attendee", {}}});
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
  }

  testsupport::FakeMeetingServices services;
  // Declared before homeWindow, which takes its address, and therefore destroyed after it.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
};

TEST_F(WBPageInMeetingWindow, EventsLandOnTheSamePagePointsAtEveryZoom) {
  auto window = KQWndMainFrameCtrl::instance()->window();
  ASSERT_TRUE(window);
  auto content = window->contentView();
  // A board's area in the window, as the data area holds one.
  auto area = NSView::make(NSMakeRect(120, 40, 700, 500));
  content->addSubview(area);
  auto container = WBPageContainerView::initWithFrameAndWBInfo(area, {800, 1024}, 9);
  auto page = container->view_Page;
  std::vector<NSPoint> reported;
  // Keeps the first point of each finished object. The cast is unchecked, so the tool chosen below
  // must be one that yields WBPointGraphics.
  container->setAddObjectBlock([&](uint32_t, int32_t, const std::shared_ptr<WBGraphicsObj>& obj) {
    reported.push_back(static_cast<WBPointGraphics&>(*obj).m_point.front());
  });
  services.markTool.type = 3;
  for (double zoom : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    container->setScale(zoom);
    // Pending work runs before the page's frame is read, since the expected position is worked out
    // from that frame.
    NSRunLoop::runUntilIdle();
    const NSRect frame = page->frame();
    // A page point counts down from the page's top while the document view counts up. At zoom 2
    // the target is 300 right of the page's left edge and 500 below its top; at 0.5 it is 75 and
    // 125.
    const NSPoint target{150, 250};
    // Found from the unscaled document view, without the page's own conversion.
    const NSPoint inDocument{frame.origin.x + target.x * zoom, frame.maxY() - target.y * zoom};
    // A null target view means window coordinates, which is what a mouse event carries.
    const NSPoint inWindow = container->view_ScrollViewDocument->convertPointToView(inDocument, nullptr);
    reported.clear();
    page->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, inWindow, 0, 1, window));
    page->mouseUp(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, inWindow, 0, 1, window));
    // A press and a release at one place make one object. The test stops here otherwise, as the
    // next lines index the list.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(reported[0].x, target.x, 1e-6);
    EXPECT_NEAR(reported[0].y, target.y, 1e-6);
  }
  // The block holds a reference to the local list of points, so the views are taken out before
  // that list goes away.
  container->removeFromSuperview();
  area->removeFromSuperview();
}

}  // namespace wbpage_in_meeting_window_test
