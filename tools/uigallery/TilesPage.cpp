// The video tile in each of its states (empty, loading, playing, paused, stopped), bound
// to the participants of a scripted room through its recording adaptors: no server, no
// camera, no decoder. With a clip, two live tiles beside them: a remote one decoding the
// clip through the real "VideoRenderManager" (the clip written into it over and over, a
// frame time apart) and the local user's previewing a virtual camera through the real
// "VideoDevice"; each tile's state is reported as it changes ("state remote 2").
#include <cstdlib>
#include <memory>
#include <string>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TileMediaSources.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

constexpr double kTileWidth = 240, kTileHeight = 135, kGap = 8;
constexpr int kCameraWidth = 640, kCameraHeight = 360;
constexpr ModuleFillEntry kGalleryModules[] = {&av_device::AVDeviceFillModuleTable};

// What the clip's tiles draw from; live to the end of the process, as the room.
struct ClipSources {
  IComponentFactory* framework = nullptr;
  std::unique_ptr<testsupport::ClipRender> render;
  std::unique_ptr<testsupport::CameraPreviews> previews;
};

// Lives to the end of the process: the tiles' adaptors reach it until then.
testsupport::ScriptedMeetingRoom*& TilesRoom() {
  static testsupport::ScriptedMeetingRoom* room = nullptr;
  return room;
}


// The remote tile over the clip and the local one over the virtual camera, after the
// five state tiles.
void AddClipTiles(GalleryPage& page, const std::string& clip) {
  static ClipSources sources;
  FrameSetStartupModules(kGalleryModules);
  // Started as the client starts it, its folders under the gallery's home.
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", L"", &sources.framework))) sources.framework = nullptr;
  // Ended before the statics the framework made when it started: its network threads stop
  // while their timers still live.
  std::atexit([] {
    sources.previews.reset();
    sources.render.reset();
    if (sources.framework) UnloadFrameWork();
  });
  sources.render = std::make_unique<testsupport::ClipRender>("1");
  sources.previews = std::make_unique<testsupport::CameraPreviews>(
      sources.framework, std::vector<testsupport::CameraPreviews::Camera>{{"gallery", 40, 120, 220}},
      kCameraWidth, kCameraHeight);
  const auto frames = testsupport::ClipFrames(clip);
  struct Live {
    const char* name;
    uint32_t user;
    VideoRenderManagerAdaptor::Managers managers;
  };
  const Live lives[] = {{"remote", 4002, sources.render->Managers()}, {"local", 4001, sources.previews->Managers()}};
  std::vector<std::pair<std::string, std::shared_ptr<KQViewVideoItem>>> tiles;
  for (size_t i = 0; i < 2; ++i) {
    auto tile = KQViewVideoItem::initWithFrame(
        NSMakeRect(kGap + double(5 + i) * (kTileWidth + kGap), kGap, kTileWidth, kTileHeight));
    page.window->contentView()->addSubview(tile);
    page.owners.push_back(tile);
    page.namedViews.emplace_back(lives[i].name, tile);
    tile->renderManagers = lives[i].managers;
    tile->mediaProcessor = [] { return TilesRoom()->MultiAV(); };
    tile->setUserVideo(lives[i].user, 0);
    tile->setUserName(lives[i].name, 1);
    tile->setHiddenUserNameAndVideoInfo(false, false);
    tile->startVideo();
    tiles.emplace_back(lives[i].name, tile);
  }
  if (!frames.empty() && tiles[0].second->userRenderID != 0)
    sources.render->Feed(tiles[0].second->userRenderID, frames, true);
  // Each tile's state as it changes.
  auto seen = std::make_shared<std::vector<int32_t>>(tiles.size(), -1);
  page.tick = [tiles, seen] {
    for (size_t i = 0; i < tiles.size(); ++i) {
      if (tiles[i].second->state == (*seen)[i]) continue;
      (*seen)[i] = tiles[i].second->state;
      GalleryReport("state " + tiles[i].first + " " + std::to_string((*seen)[i]));
    }
  };
}

}  // namespace

GalleryPage MakeTilesPage() { return MakeTilesPageWithClip(""); }

GalleryPage MakeTilesPageWithClip(const std::string& clip) {
  auto& room = TilesRoom();
  room = new testsupport::ScriptedMeetingRoom(
      std::vector<testsupport::ScriptedParticipant>{{4001, "me", "attendee", 1, 0, 1, {0}},
                                                    {4002, "guest", "attendee", 1, 0, 1, {0}}},
      testsupport::ScriptedRoles{{"attendee", {"Audio", "Video"}}});
  GalleryPage page;
  const int columns = clip.empty() ? 5 : 7;
  page.window = NSWindow::make(NSMakeRect(0, 0, columns * kTileWidth + (columns + 1) * kGap, kTileHeight + 2 * kGap));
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
  if (!clip.empty()) AddClipTiles(page, clip);
  return page;
}
