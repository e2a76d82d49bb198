/*
 * Stages a scripted meeting, a leave question, a share window and a mark palette in turn, and
 * reads control positions from their laid-out views. Each stage builds its window, lets layout
 * settle, checks that the needed views exist and only then writes its places. A later stage runs
 * only if the one before it succeeded, so a failed call can leave earlier places filled in. Shared
 * settings changed for the meeting are put back after its windows are gone.
 */
#include "tests/localmeeting/MeetingWindowPlaces.h"

#include <memory>
#include <vector>

#include <fstream>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/dataarea/KQLocalShareViewController.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"

namespace localmeetingtest {

// The size asked for is that of the root view, and the call fails if the window ends up with
// another. The error text is written only on failure.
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
    // Video on, as the program's configuration has it: the camera item stands before Share.
    testsupport::TempDir folder;
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before LoadConfigXml reads it.
    std::ofstream(folder / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    CConfConfig conf;
    conf.SetConfigPath((folder / "config.xml").c_str(), folder.path().c_str());
    conf.LoadConfigXml();
    auto adaptor = std::make_shared<ConfConfigAdaptor>(&conf);
    // Reading the whole configuration first and writing it back changes the video switch alone and
    // keeps the other values as loaded.
    ClientConfigObj config;
    adaptor->ReadClientConfig(&config);
    config.config->bEnableVideo = true;
    adaptor->WriteClientConfig(&config);
    auto* data = ConfDataContainerAdaptor::getInstance();
    // The container outlives this function while the adaptor is built on the local conf, so the
    // former configuration is held here and put back before the block ends.
    const auto kept = data->config;
    data->config = adaptor;
    // The program's three columns: the member list and the chat in the right one.
    MeetingServices::setLayoutForLCRMaker([] { return KQViewMeetingLayoutForLCRCtrl::make(); });
    testsupport::ScriptedMeetingRoom room({{4001, "me", "attendee", 2, 0, 1, {0}}, {4002, "other", "attendee", 2, 0, 1, {0}}},
                                          testsupport::ScriptedRoles{{"attendee", {"Audio", "Video", "ViewParticipant", "Whiteboard",
                                                                                        "CreateWhiteboard", "MarkWhiteboard"}}});
    MainFrameClass frames;
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    // Starting the room leaves work on the main loop; it is drained so that the window and its
    // items are looked up after that work has run.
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
      // The change goes into a copy of the current state, so layoutMode is the one value that
      // differs from what the frame already holds.
      state->copy(*meeting->MainframeWndState);
      state->layoutMode = 1;
      meeting->meetingRoomWndStateChanged(state);
      platform::ProcessMainLoop().RunUntilIdle();
    }
    auto root = window ? window->rootView() : nullptr;
    auto speak = meeting ? meeting->toolbarItem_Speak.lock() : nullptr;
    auto leave = meeting ? meeting->toolbarItem_Exit.lock() : nullptr;
    auto share = meeting ? meeting->toolbarItem_Share.lock() : nullptr;
    auto chat = meeting ? std::dynamic_pointer_cast<KQViewChatCtrl>(meeting->viewCtrl_Chat) : nullptr;
    // The chat's text view and scroll view are read only once its view is loaded; otherwise both
    // stay null and the check below reports them.
    auto input = chat && chat->isViewLoaded() ? chat->textView_Msg : nullptr;
    auto transcript = chat && chat->isViewLoaded() ? chat->scrollView_Msg.lock() : nullptr;
    // Positions are read from frames, so pending layout has to be finished before the size check
    // and the calls to Middle.
    if (root) root->layoutSubtreeIfNeeded();
    if (!root || !speak || !leave || !share || !input || !transcript) {
      *error = "no meeting window with its microphone, share and leave items and its chat input and transcript";
      ok = false;
    } else if (int(root->bounds().size.width) != width || int(root->bounds().size.height) != height) {
      *error = "the meeting window does not take the size " + std::to_string(width) + "x" + std::to_string(height);
      ok = false;
    } else {
      places->microphone = Middle(*speak, *root);
      places->leave = Middle(*leave, *root);
      places->share = Middle(*share, *root);
      places->chatInput = Middle(*input, *root);
      // The transcript is kept as a rectangle, not a middle, and its width leaves out the
      // scroller. In an unflipped root 700 high, a view from y 80 to maxY 480 has its top at 700 -
      // 480 = 220.
      const NSRect r = transcript->convertRectToView(transcript->bounds(), root.get());
      const double top = root->isFlipped() ? r.origin.y : root->bounds().size.height - r.maxY();
      places->transcript = {int(r.origin.x), int(top), int(r.size.width - NSScroller::kWidth), int(r.size.height)};
    }
    // Teardown runs on failure too, while the scripted room, the services and conf are still
    // alive, and the loop is drained so that queued work does not run after they are gone.
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->destroy();
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    RolePermissionManager::shared().clearOperateRights();
    data->config = kept;
  }
  // Runs after the meeting block has closed, and is skipped on failure so that the first error
  // text stands.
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
    // The window is closed whether or not the button was found, but only if it was loaded.
    if (question->isWindowLoaded()) question->close();
  }
  MediaAuthorization::setAudioCheck(nullptr);
  // The backend is a pointer to the local cameras object, so it must be cleared before this
  // function returns.
  platform::camera::SetCameraBackend(nullptr);
  NSUserDefaults::resetStandardUserDefaults();
  return ok;
}

namespace {

// Searches depth first, the view itself before its subviews, and returns the first button with the
// tag, or null for a null view or no match. Another kind of view with the same tag is passed over,
// yet its subviews are still searched.
std::shared_ptr<NSButton> ButtonWithTag(const std::shared_ptr<NSView>& view, long tag) {
  if (!view) return nullptr;
  if (auto button = std::dynamic_pointer_cast<NSButton>(view); button && button->tag() == tag) return button;
  for (const auto& sub : view->subviews())
    if (auto found = ButtonWithTag(sub, tag)) return found;
  return nullptr;
}

}  // namespace

// Share window first, palette second. If the palette fails, the share window's places are already
// written although the result is false.
bool ReadBoardPlaces(BoardPlaces* places, std::string* error) {
  testsupport::TempHome home;
  bool ok = true;
  {
    auto share = KQShareController::make();
    share->showKQWindow();
    platform::ProcessMainLoop().RunUntilIdle();
    auto window = share->isWindowLoaded() ? share->window() : nullptr;
    auto root = window ? window->rootView() : nullptr;
    if (root) root->layoutSubtreeIfNeeded();
    auto list = share->localVC ? share->localVC->collectionView() : nullptr;
    // The choice is picked by its position in the list, not by its title, so a change in the
    // list's order would move this point to another choice without an error.
    auto item = list ? list->itemAtIndexPath({0, 1}) : nullptr;
    auto start = share->startShareBtn();
    if (!root || !item || !item->view() || !start) {
      *error = "no share window with its whiteboard choice and Start";
      ok = false;
    } else {
      places->shareWidth = int(root->bounds().size.width);
      places->shareHeight = int(root->bounds().size.height);
      places->whiteboard = Middle(*item->view(), *root);
      places->start = Middle(*start, *root);
    }
    // Reached on success and failure alike; draining the loop afterwards finishes the closing
    // before the palette is asked for.
    share->close();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  if (ok) {
    auto palette = KQMarkToolWhiteBoardCtrl::shareInstance();
    auto window = palette ? palette->window() : nullptr;
    auto root = window ? window->rootView() : nullptr;
    if (root) root->layoutSubtreeIfNeeded();
    // The button is known by its tag alone, so 1006 must match the tag the palette gives it. The
    // palette is not ordered to the front here; layout is forced on its root instead.
    auto rectangle = root ? ButtonWithTag(root, 1006) : nullptr;
    if (!rectangle) {
      *error = "no palette with its rectangle button";
      ok = false;
    } else {
      places->paletteWidth = int(root->bounds().size.width);
      places->paletteHeight = int(root->bounds().size.height);
      places->rectangle = Middle(*rectangle, *root);
    }
  }
  return ok;
}

}  // namespace localmeetingtest
