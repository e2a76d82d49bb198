// The two share tabs side by side in a scripted room: the desktop-share tab in the host
// role (placeholder panel, caption, show-desktop button, the sharer's badge) and the
// media-share tab receiving a sound-only share (the music picture, the sharer's badge).
// Named views: "host", "hostpanel", "media", "mediapicture".
#include "tests/support/ScriptedMeetingRoom.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/meeting/services/AudioDeviceSource.h"

namespace {

constexpr double kShareTabWidth = 560, kShareTabHeight = 420, kShareTabsGap = 10;
constexpr uint32_t kShareTabsLocal = 4001, kShareTabsGuest = 4002;

// Lives to the end of the process: the tabs' adaptors reach it until then.
testsupport::ScriptedMeetingRoom*& ShareTabsRoom() {
  static testsupport::ScriptedMeetingRoom* room = nullptr;
  return room;
}

}  // namespace

GalleryPage MakeShareTabsPage() {
  auto& room = ShareTabsRoom();
  room = new testsupport::ScriptedMeetingRoom(
      std::vector<testsupport::ScriptedParticipant>{{kShareTabsLocal, "Alice", "attendee", 1, 0, 1, {}},
                                                    {kShareTabsGuest, "Bob", "attendee", 1, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", {"Appshare", "Mediashare"}}});
  meeting_audio::SetAudioDeviceMaker([] { return ShareTabsRoom()->Audio(); });
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 2 * kShareTabWidth + 3 * kShareTabsGap, kShareTabHeight + 2 * kShareTabsGap));
  page.window->setTitle("Share tabs");
  auto content = page.window->contentView();

  auto host = KQViewMeetingDataItemCtrl::initWithNibName<KQViewVNCCtrl>(KQViewVNCCtrl::kNibName, nullptr);
  host->view()->setFrame(NSMakeRect(kShareTabsGap, kShareTabsGap, kShareTabWidth, kShareTabHeight));
  content->addSubview(host->view());
  host->UserVNCState(kShareTabsLocal, 2);
  page.owners.push_back(host);
  page.namedViews.emplace_back("host", host->view());
  page.namedViews.emplace_back("hostpanel", host->cencterView);
  page.textViews.push_back(host->badge.nameTextField);

  auto media = KQViewMeetingDataItemCtrl::initWithNibName<KQViewMediaShareCtrl>(KQViewMediaShareCtrl::kNibName, nullptr);
  media->mediaProcessor = [] { return ShareTabsRoom()->MultiAV(); };
  media->view()->setFrame(NSMakeRect(2 * kShareTabsGap + kShareTabWidth, kShareTabsGap, kShareTabWidth, kShareTabHeight));
  content->addSubview(media->view());
  media->OnUserMediaShare(kShareTabsGuest, 3, 0, 2);
  page.owners.push_back(media);
  page.namedViews.emplace_back("media", media->view());
  page.namedViews.emplace_back("mediapicture", media->imgView_Bg);
  page.textViews.push_back(media->badge.nameTextField);
  return page;
}
