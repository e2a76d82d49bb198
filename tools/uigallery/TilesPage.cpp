// The video tile in each of its states (empty, loading, playing, paused, stopped), bound
// to the participants of a scripted room through its recording adaptors: no server, no
// camera, no decoder.
#include <memory>
#include <string>

#include "tests/support/ScriptedMeetingRoom.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

constexpr double kTileWidth = 240, kTileHeight = 135, kGap = 8;

// Lives to the end of the process: the tiles' adaptors reach it until then.
testsupport::ScriptedMeetingRoom*& TilesRoom() {
  static testsupport::ScriptedMeetingRoom* room = nullptr;
  return room;
}

}  // namespace

GalleryPage MakeTilesPage() {
  auto& room = TilesRoom();
  room = new testsupport::ScriptedMeetingRoom(
      std::vector<testsupport::ScriptedParticipant>{{4001, "me", "attendee", 1, 0, 1, {0}},
                                                    {4002, "guest", "attendee", 1, 0, 1, {0}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video"}}});
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, 5 * kTileWidth + 6 * kGap, kTileHeight + 2 * kGap));
  for (int32_t state = 0; state <= 4; ++state) {
    auto tile = KQViewVideoItem::initWithFrame(
        NSMakeRect(kGap + state * (kTileWidth + kGap), kGap, kTileWidth, kTileHeight));
    page.window->contentView()->addSubview(tile);
    page.owners.push_back(tile);
    page.namedViews.emplace_back("tile" + std::to_string(state), tile);
    if (state == 0) continue;
    tile->renderManagers = room->RenderManagers();
    tile->mediaProcessor = [] { return TilesRoom()->MultiAV(); };
    tile->setUserVideo(4002, 0);
    tile->setUserName("guest", 1);
    tile->setHiddenUserName(false);
    room->render().SetNextRenderId(uint32_t(state));
    tile->startVideo();  // loading
    if (state >= 2) tile->completeLoadingVideo();
    if (state == 3) tile->pauseVideo();
    if (state == 4) tile->stopVideo();
  }
  return page;
}
