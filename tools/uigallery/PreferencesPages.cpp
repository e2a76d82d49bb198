// The preferences window, and its panes each alone in a window of the pane's size.
// Outside a room the core has no audio or video device: the audio lists are empty and
// the slider shows the stored volume. The window runs over a core of its own in a
// temporary data folder, whose local member has two virtual cameras (red and blue)
// captured by the real "VideoDevice": its Video tab lists them and previews the first.
// The meeting pane and the window's column show the application step given (1, the
// login step, unless --step says otherwise); at step 3 the window shows its Video tab.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "gantrel/framework/framemodules.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/paths.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TileMediaSources.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/settings/PreferenceAudioViewController.h"
#include "ui/settings/PreferenceGeneralViewController.h"
#include "ui/settings/PreferenceMeetingViewController.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/settings/PreferenceVideoViewController.h"
#include "ui/settings/PreferencesWindowController.h"

namespace {

int g_step = IHomeWindow::kStepLogin;

constexpr uint32_t kLocalUser = 4001;
constexpr int kCameraWidth = 640, kCameraHeight = 360;
constexpr ModuleFillEntry kCameraModules[] = {&av_device::AVDeviceFillModuleTable};

// The core the window's video tab reads, its cameras and their feed; live to the end of
// the process, as the panes that reach them.
struct GalleryCameras {
  testsupport::TempDir home;
  testsupport::FakeComponents kit;  // registered before the core starts
  std::unique_ptr<testsupport::VirtualCameraFeed> feed;
  CConfDataContainer* container = nullptr;
};

// Starts the core with the local member's two cameras; false when it does not start.
bool StartGalleryCameras() {
  static GalleryCameras* cameras = nullptr;
  if (cameras) return cameras->container != nullptr;
  cameras = new GalleryCameras;
  auto& c = *cameras;
  FrameSetStartupModules(kCameraModules);
  c.kit.cameras = {L"Red Camera", L"Blue Camera"};
  c.kit.realVideoDevice = true;
  // Outlives the core, whose video devices capture it.
  c.feed = std::make_unique<testsupport::VirtualCameraFeed>(
      std::vector<testsupport::VirtualCamera>{{"camera0", 220, 40, 40}, {"camera1", 40, 120, 220}}, kCameraWidth,
      kCameraHeight);
  wvideo::InstallPlatformRender();
  const std::string config = c.home.path() + "/config.xml", data = c.home.path() + "/data/";
  platform::EnsureDir(data);
  std::ofstream(config) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
                           "<ProductID>corvalink-gallery</ProductID>\n</root>\n";
  CConfDataContainer* container = CConfDataContainer::GetInstance();
  if (!container->InitConfig(config.c_str(), data.c_str()) || !container->Init("", data.c_str())) {
    std::fprintf(GalleryErr(), "uigallery: the preferences window's core did not start\n");
    return false;
  }
  auto* shared = ConfDataContainerAdaptor::getInstance();
  shared->config = std::make_shared<ConfConfigAdaptor>(container->GetConfConfig());
  shared->userMgr = UserMgrAdaptor::initWithUserMgr(container->GetUserManager());
  if (!container->CreateComponent()) {
    std::fprintf(GalleryErr(), "uigallery: the preferences window's cameras did not start\n");
    container->Release();
    return false;
  }
  RoomUserInfo user;
  user.dwUserID = kLocalUser;
  for (uint8_t id : {0, 1}) {
    VideoChannel channel;
    channel.bID = id;
    channel.bHasVideo = 1;
    user.vclMgr.AddChannel(channel);
  }
  container->GetUserManager()->AddUser(user);
  container->GetUserManager()->SetLocalUserID(kLocalUser);
  c.container = container;
  // The core's capture threads stop before the feed they read and the statics they reach.
  std::atexit([] {
    if (cameras->container) cameras->container->Release();
    cameras->feed.reset();
  });
  return true;
}

// The application step the meeting pane reads, for the gallery's run.
class GalleryStep final : public IHomeWindow {
 public:
  int applicationStep() const override { return g_step; }
  void hideHomeWindow() override {}
};

GalleryPage PaneAlone(const std::shared_ptr<NSViewController>& pane, double width, double height) {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(0, 0, width, height), NSWindowStyleMaskBorderless);
  page.window->setContentView(pane->view());
  page.owners.push_back(pane);
  return page;
}

}  // namespace

void SetPreferencesStep(int step) { g_step = step; }

GalleryPage MakePreferencesPage(const std::string& tab) {
  static GalleryStep step;
  if (tab.empty()) {
    UiServices::setHomeWindow(&step);
    if (!StartGalleryCameras()) return {};
    auto controller = PreferencesWindowController::make();
    GalleryPage page;
    page.window = controller->window();
    controller->refreshUI();
    if (g_step == IHomeWindow::kStepInMeeting) controller->videoBtnAction();
    page.owners.push_back(controller);
    const std::pair<const char*, std::shared_ptr<NSView>> named[] = {
        {"master", controller->masterView}, {"detail", controller->detailView},
        {"meeting", controller->meetingBtn}, {"audio", controller->audioBtn},
        {"video", controller->videoBtn},     {"general", controller->generalBtn},
        {"preview", controller->videoVC->videoView}, {"camera", controller->videoVC->cameraPopBtn}};
    for (const auto& [name, view] : named) page.namedViews.emplace_back(name, view);
    for (const auto& button : controller->buttons) page.textViews.push_back(button->titleLab());
    // The local preview leaves its loading picture once the camera answers.
    std::weak_ptr<KQViewVideoItem> preview = controller->videoVC->videoView;
    page.shown = [preview] {
      NSRunLoop::runUntil([preview] { auto tile = preview.lock(); return !tile || tile->isHidden() || tile->state == 2; },
                          10000);
    };
    return page;
  }
  if (tab == "meeting") {
    UiServices::setHomeWindow(&step);
    auto pane = PreferenceMeetingViewController::init();
    GalleryPage page = PaneAlone(pane, PreferenceMeetingViewController::kWidth, PreferenceMeetingViewController::kHeight);
    page.textViews = {pane->serverLabel, pane->addressLabel, pane->portLabel, pane->meetingLabel};
    page.namedViews = {{"server", pane->setLoginServerBtn}, {"address", pane->addressPopBtn},
                       {"port", pane->portField},           {"ok", pane->okBtn()},
                       {"microphone", pane->openMicrophoneBtn}, {"camera", pane->openCameraBtn},
                       {"serverbox", pane->serverBox},      {"meetingbox", pane->meetingBox}};
    return page;
  }
  if (tab == "general") {
    auto pane = PreferenceGeneralViewController::init();
    GalleryPage page = PaneAlone(pane, PreferenceGeneralViewController::kWidth, PreferenceGeneralViewController::kHeight);
    page.textViews = {pane->languageLabel};
    page.namedViews = {{"box", pane->groupBox}};
    for (const auto& radio : pane->buttons()) page.namedViews.emplace_back("radio" + std::to_string(radio->tag()), radio);
    return page;
  }
  if (tab != "audio") return {};
  auto pane = PreferenceAudioViewController::init();
  GalleryPage page = PaneAlone(pane, PreferenceAudioViewController::kWidth, PreferenceAudioViewController::kHeight);
  page.textViews = {pane->speakerLabel, pane->micLabel};
  page.namedViews = {{"speaker", pane->speakerPopBtn}, {"microphone", pane->micPopBtn},
                     {"slider", pane->volumeSlider},   {"reset", pane->audioResetBtn},
                     {"ans", pane->ANSBtn},            {"agc", pane->AGCBtn},
                     {"vad", pane->VADBtn}};
  return page;
}
