#include "tests/localmeeting/MeetingWindowPlaces.h"

#include <memory>
#include <vector>

#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"
#include "ui/meeting/services/MeetingServices.h"

namespace localmeetingtest {

bool ReadMeetingWindowPlaces(int width, int height, MeetingWindowPlaces* places, std::string* error) {
  testsupport::TempHome home;
  NSUserDefaults::resetStandardUserDefaults();
  platform::camera::VirtualCameras cameras;
  platform::camera::SetCameraBackend(&cameras);
  MediaAuthorization::setAudioCheck([] { return true; });
  bool ok = true;
  {
    // Two attendees, each sending camera and microphone, as on the local meeting.
    testsupport::FakeMeetingServices services;
    // The program's three columns: the member list and the chat in the right one.
    MeetingServices::setLayoutForLCRMaker([] { return KQViewMeetingLayoutForLCRCtrl::make(); });
    testsupport::ScriptedMeetingRoom room({{4001, "me", "attendee", 2, 0, 1, {0}}, {4002, "other", "attendee", 2, 0, 1, {0}}},
                                          testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "ViewParticipant"}}});
    MainFrameClass frames;
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    auto meeting = KQWndMainFrameCtrl::instance();
    auto window = meeting ? meeting->window() : nullptr;
    if (window) {
      NSRect frame = window->frame();
      frame.size = {double(width), double(height)};
      window->setFrame(frame);
      platform::ProcessMainLoop().RunUntilIdle();
      // The program's client configuration opens the meeting in its three columns.
      auto state = std::make_shared<RoomWndStateObj>();
      state->copy(*meeting->MainframeWndState);
      state->layoutMode = 1;
      meeting->meetingRoomWndStateChanged(state);
      platform::ProcessMainLoop().RunUntilIdle();
    }
    auto root = window ? window->rootView() : nullptr;
    auto speak = meeting ? meeting->toolbarItem_Speak.lock() : nullptr;
    auto leave = meeting ? meeting->toolbarItem_Exit.lock() : nullptr;
    auto chat = meeting ? std::dynamic_pointer_cast<KQViewChatCtrl>(meeting->viewCtrl_Chat) : nullptr;
    auto input = chat && chat->isViewLoaded() ? chat->textView_Msg : nullptr;
    auto transcript = chat && chat->isViewLoaded() ? chat->scrollView_Msg.lock() : nullptr;
    if (root) root->layoutSubtreeIfNeeded();
    if (!root || !speak || !leave || !input || !transcript) {
      *error = "no meeting window with its microphone and leave items and its chat input and transcript";
      ok = false;
    } else if (int(root->bounds().size.width) != width || int(root->bounds().size.height) != height) {
      *error = "the meeting window does not take the size " + std::to_string(width) + "x" + std::to_string(height);
      ok = false;
    } else {
      places->microphone = Middle(*speak, *root);
      places->leave = Middle(*leave, *root);
      places->chatInput = Middle(*input, *root);
      const NSRect r = transcript->convertRectToView(transcript->bounds(), root.get());
      const double top = root->isFlipped() ? r.origin.y : root->bounds().size.height - r.maxY();
      places->transcript = {int(r.origin.x), int(top), int(r.size.width - NSScroller::kWidth), int(r.size.height)};
    }
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    RolePermissionManager::shared().clearOperateRights();
  }
  if (ok) {
    // The question an attendee's leave asks.
    auto question = ExitWindowController::make();
    question->showKQWindow();
    auto window = question->window();
    auto root = window ? window->rootView() : nullptr;
    if (root) root->layoutSubtreeIfNeeded();
    if (!root || !question->leaveBtn()) {
      *error = "no leave question with its Leave button";
      ok = false;
    } else {
      places->questionWidth = int(root->bounds().size.width);
      places->questionHeight = int(root->bounds().size.height);
      places->questionLeave = Middle(*question->leaveBtn(), *root);
    }
    if (question->isWindowLoaded()) question->close();
  }
  MediaAuthorization::setAudioCheck(nullptr);
  platform::camera::SetCameraBackend(nullptr);
  NSUserDefaults::resetStandardUserDefaults();
  return ok;
}

}  // namespace localmeetingtest
