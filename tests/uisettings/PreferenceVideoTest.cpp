// The video pane over the process's conference container, started on a configuration in
// a temporary data folder with the fake kit's two cameras, whose device ids (3 and 5)
// differ from their places in the list (0 and 1); the core keeps each camera's device,
// channel and stored record under its device id (the configuration keeps records for
// media ids 0 to 5 only). The meeting window is a fake video
// area with a local tile of the real kind. The preferences window over the same
// container, opened by the main menu, the meeting window and the video area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "tests/support/ConfigContainerTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/meeting/MeetingPanels.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/ShellMenuServices.h"
#include "ui/settings/PreferenceAudioViewController.h"
#include "ui/settings/PreferencesWindowController.h"
#include "ui/settings/PreferenceVideoViewController.h"

namespace {

// The id of the one member added to the room; the tile, the preview and the "4001/5" update all
// refer to it.
constexpr uint32_t kLocal = 4001;
constexpr int32_t kFirstId = 3, kSecondId = 5;

// The meeting window's video area: one local tile, full screen or not.
class FakeVideoArea final : public IVideoAreaPanel {
 public:
  std::shared_ptr<NSView> view() override { return nullptr; }
  std::shared_ptr<KQViewVideoItem> getLocalVideoItem() override { return tile; }
  // Gives a list of one, or an empty list when no tile is set, so a caller looping over it never
  // meets a null tile.
  std::vector<std::shared_ptr<KQViewVideoItem>> getLocalVideos() override {
    return tile ? std::vector<std::shared_ptr<KQViewVideoItem>>{tile} : std::vector<std::shared_ptr<KQViewVideoItem>>{};
  }
  bool isSingleVideoFullScreen() const override { return fullScreen; }
  // Notes the request as "user/media", for example "4001/5", and changes nothing on the tile.
  void updateVideoItem(uint64_t userId, uint64_t mediaId) override {
    updated.push_back(std::to_string(userId) + "/" + std::to_string(mediaId));
  }
  std::shared_ptr<KQViewVideoItem> tile;
  bool fullScreen = false;
  std::vector<std::string> updated;
};

class PreferenceVideo : public testsupport::ConfigContainerTest {
 protected:
  // Both settings belong to the whole process, so they are made once for the suite. Time then
  // moves with the run loop and not the wall clock, and text widths do not depend on installed
  // fonts.
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  // The container comes first because Store, Limits and LocalUser all work through it. The wrapper
  // is needed since a fatal failure inside a helper leaves just that helper, and SetUp would
  // otherwise go on with no container.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartContainer({L"Red Camera", L"Blue Camera"}, {kFirstId, kSecondId}));
    NSUserDefaults::resetStandardUserDefaults();
    // With no remembered camera the key reads as 0, so each test starts on the first camera unless
    // it sets the key itself before Load.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(PreferenceVideoViewController::kLastCameraIndex);
    cameras.Add({"cam0", "Red Camera", ""}, {});
    cameras.Add({"cam1", "Blue Camera", ""}, {});
    platform::camera::SetCameraBackend(&cameras);
    // Ids 0 and 1 are list positions, not device ids, yet they get records too. A lookup by
    // position would therefore find a readable record, and a test can tell it apart by giving it a
    // different size.
    for (int32_t id : {0, 1, kFirstId, kSecondId}) Store(uint8_t(id), 352, 288, 0);
    // One capture device that moves between the cameras, or one device per camera.
    Limits(1280, 30, 512, multiVideo);
    ASSERT_TRUE(container->CreateComponent());
    LocalUser();
  }
  // The pane goes first, while the area, cameras and container it works with still exist. The
  // backend is a plain pointer to a member of this fixture, so it is cleared before the member
  // dies, and queued work is drained before the container stops.
  void TearDown() override {
    pane.reset();
    area.reset();
    platform::camera::SetCameraBackend(nullptr);
    NSRunLoop::runUntilIdle();
    NSUserDefaults::resetStandardUserDefaults();
    StopContainer();
  }
  // The local member, with a channel per camera, under its device id.
  void LocalUser() {
    RoomUserInfo user;
    user.dwUserID = kLocal;
    // The channels carry ids 3 and 5, the same ids as the stored records, so one id leads to the
    // device, its channel and its record.
    for (int32_t id : {kFirstId, kSecondId}) {
      VideoChannel channel;
      channel.bID = uint8_t(id);
      channel.bHasVideo = 1;
      user.vclMgr.AddChannel(channel);
    }
    container->GetUserManager()->AddUser(user);
    container->GetUserManager()->SetLocalUserID(kLocal);
  }
  // Reads the whole client configuration, changes four fields and writes it back, so the other
  // settings keep their values. Leaving out the last argument switches multi-video off, which is
  // why the tests hand in multiVideo to keep the fixture's mode.
  void Limits(uint32_t width, uint32_t frameRate, uint32_t bitRate, bool several = false) {
    ClientConfig config;
    container->GetConfConfig()->GetClientConfig(&config);
    config.config.dwVideoWidth = width;
    config.config.dwVideoFrameRate = frameRate;
    config.config.dwVideoBitrate = bitRate;
    config.config.bEnableMultiVideo = several ? 1 : 0;
    container->GetConfConfig()->SetClientConfig(config);
  }
  // Starts from the record already there and replaces the fields the tests depend on. Frame rate
  // and bit rate are fixed at 15 and 200000, so a different value read later came from the pane.
  // The device index equals the media id, which lets a test tell from nCapDevIndex whose record
  // the pane holds.
  void Store(uint8_t mediaId, int32_t width, int32_t height, int8_t defCamera) {
    VideoParamObj param;
    ConfDataContainerAdaptor::getInstance()->config->ReadVideoParam(&param, mediaId);
    param.nWidth = width;
    param.nHeigth = height;
    param.nFrameRate = 15;
    param.nBitrate = 200000;
    param.nCapDevIndex = mediaId;
    param.bDefCamera = defCamera;
    ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->config->WriteVideoParam(&param, mediaId));
  }
  // Reads the record from the configuration anew at each call, so it shows what the pane wrote and
  // not the pane's working copy in videoParam.
  std::shared_ptr<VideoParamObj> Stored(uint8_t mediaId) {
    auto param = std::make_shared<VideoParamObj>();
    ConfDataContainerAdaptor::getInstance()->config->ReadVideoParam(param.get(), mediaId);
    return param;
  }
  // Builds a new area and a new pane, so limits, records and the remembered camera must be set
  // before this call. It can be repeated within a test, each time replacing the earlier pane.
  void Load(int32_t productType = 1) {
    area = std::make_shared<FakeVideoArea>();
    area->tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
    area->tile->setUserVideo(kLocal, kFirstId);
    MeetingWindowAccess access;
    access.productType = [productType] { return productType; };
    // Looks up the member when called, so the pane gets whatever area the fixture holds at that
    // moment, and null once it has been reset.
    access.videoArea = [this]() -> std::shared_ptr<IVideoAreaPanel> { return area; };
    pane = PreferenceVideoViewController::init(access);
    // Asking for the view makes the controller load it; the tests use the pane's controls straight
    // afterwards.
    pane->view();
  }
  // The video devices' parameter calls since the last look.
  std::vector<std::string> SetParams() {
    std::vector<std::string> calls;
    // Keeps the entries that begin with "VideoDevice" and contain ".SetParam(", such as
    // "VideoDevice#1.SetParam(5,1280x720)".
    for (const std::string& call : kit.Trace().Calls())
      if (call.rfind("VideoDevice", 0) == 0 && call.find(".SetParam(") != std::string::npos) calls.push_back(call);
    // Empties the whole trace, not just the entries returned. A bare call to SetParams therefore
    // serves to discard earlier calls before the step under test.
    kit.Trace().Clear();
    return calls;
  }
  std::string ConfigFile() {
    std::string file;
    container->GetConfConfig()->GetConfigDataFilePath(&file);
    return file;
  }
  std::string XPath(const std::string& expr) {
    std::string out =
        testsupport::ShellOutput("xmllint --xpath 'string(" + expr + ")' '" + ConfigFile() + "' 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Synchronizes first so that values still in memory reach the file, then returns its text. A
  // file that cannot be opened gives an empty string.
  std::string DefaultsFile() {
    NSUserDefaults::standardUserDefaults().synchronize();
    std::ifstream in(platform::DataDir() + "defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Gives -1 when nothing is selected, which no camera row uses: their tags are the list positions
  // 0 and 1, not the device ids 3 and 5.
  static long SelectedTag(const NSPopUpButton& popUp) {
    auto item = popUp.selectedItem();
    return item ? item->tag() : -1;
  }
  static std::string SelectedTitle(const NSPopUpButton& popUp) {
    auto item = popUp.selectedItem();
    return item ? item->title() : "";
  }
  // Finds the row by tag and sends its action, as a click on the menu would. A tag that is not in
  // the menu fails here, before the -1 could be used as an index.
  void Choose(NSPopUpButton& popUp, long tag) {
    const long index = popUp.menu()->indexOfItemWithTag(tag);
    ASSERT_GE(index, 0) << tag;
    popUp.menu()->performActionForItemAtIndex(index);
  }
  // Setting a value in code does not notify the target, so the action is sent separately; without
  // it the pane would not store the move.
  void Slide(NSSlider& slider, int value) {
    slider.setIntegerValue(value);
    slider.sendAction();
  }

  // SetUp reads this before it creates the component, so a fixture that wants one device per
  // camera has to set it in its constructor.
  bool multiVideo = false;
  platform::camera::VirtualCameras cameras;
  std::shared_ptr<FakeVideoArea> area;
  std::shared_ptr<PreferenceVideoViewController> pane;
};

TEST_F(PreferenceVideo, TheRoomsWidthLimitDecidesTheResolutionRows) {
  struct Case {
    uint32_t width;
    long rows;
  };
  // A limit of 1280 leaves three rows and 640 leaves two, while 300 is below the narrowest row and
  // leaves the menu empty. Each case loads a new pane, so its rows are built from the limit set
  // just before.
  for (const Case& c : {Case{640, 2}, Case{1280, 3}, Case{300, 0}}) {
    Limits(c.width, 30, 512, multiVideo);
    Load();
    EXPECT_EQ(pane->resolutionPopBtn->menu()->numberOfItems(), c.rows) << c.width;
  }
}

TEST_F(PreferenceVideo, ARecordShowsTheLargestRowInsideItOrLeavesTheSelection) {
  // No row equals 800 x 600, so the largest one that fits inside it, 640*480, is chosen. The
  // second record, 320 x 240, is smaller than every row; choosing that camera switches videoParam
  // to device 5 but leaves the row selected for the first.
  Store(kFirstId, 800, 600, 0);
  Store(kSecondId, 320, 240, 0);
  Load();
  EXPECT_EQ(SelectedTitle(*pane->resolutionPopBtn), "640*480");
  Choose(*pane->cameraPopBtn, 1);
  EXPECT_EQ(pane->videoParam->nCapDevIndex, kSecondId);
  EXPECT_EQ(SelectedTitle(*pane->resolutionPopBtn), "640*480") << "320 x 240 matches no row";
}

TEST_F(PreferenceVideo, TheFrameRateAndBitRateDecideTheBitRateLock) {
  Load();
  // Set without an action, so nothing is stored yet. The value counts when the resolution choice
  // below applies the controls and works out a bit rate for them.
  pane->frameSlider->setIntegerValue(15);
  Choose(*pane->resolutionPopBtn, 1);
  EXPECT_EQ(Stored(kFirstId)->nBitrate, 395676);
  EXPECT_EQ(Stored(kFirstId)->nEncoderMode, 1);
  // The record holds bits per second and the slider whole kilobits, so 395676 shows as 395.
  EXPECT_EQ(pane->bitRateSlider->intValue(), 395) << "the limit of 512 allows it";
  EXPECT_EQ(pane->encoderModeBtn->state(), NSControlStateValueOn);

  struct Case {
    int kbps;
    int32_t bitRate, encoderMode;
  };
  // The two sides of the threshold: 127 on the slider is stored as 127000 and gives mode 2 with
  // the box off, 128 is stored as 128000 and gives mode 1 with the box on.
  for (const Case& c : {Case{127, 127000, 2}, Case{128, 128000, 1}}) {
    Slide(*pane->bitRateSlider, c.kbps);
    EXPECT_EQ(Stored(kFirstId)->nBitrate, c.bitRate) << c.kbps;
    EXPECT_EQ(Stored(kFirstId)->nEncoderMode, c.encoderMode) << c.kbps;
    EXPECT_EQ(pane->encoderModeBtn->state(), c.encoderMode == 1 ? NSControlStateValueOn : NSControlStateValueOff);
  }

  pane->encoderModeBtn->setState(NSControlStateValueOff);
  // Changing the state in code does not run the button's action, so the handler is called
  // directly.
  pane->onLockVideoBitRateBtn(pane->encoderModeBtn);
  EXPECT_EQ(Stored(kFirstId)->nEncoderMode, 2) << "unlocked by hand";
  // The bit rate is still at least 128000, so moving the frame rate puts the mode back to 1 and
  // undoes the choice made by hand.
  Slide(*pane->frameSlider, 10);
  EXPECT_GE(Stored(kFirstId)->nBitrate, 128000);
  EXPECT_EQ(Stored(kFirstId)->nEncoderMode, 1) << "the next move decides the lock again";
  EXPECT_EQ(pane->encoderModeBtn->state(), NSControlStateValueOn);
}

// The room server's limits arrive as unsigned 32-bit values: a slider pushed to a limit
// beyond what a bit rate or frame rate can hold stores the largest one it can, never a
// wrapped or zero rate.
TEST_F(PreferenceVideo, ARoomLimitBeyondTheRecordsRangeStoresTheLargestRate) {
  // 4000000000 fits an unsigned 32-bit value but is above 2147483647, the largest a signed one
  // holds.
  Limits(1280, 4000000000u, 4000000000u, multiVideo);
  Load();
  // Slide is not used here because its int parameter could not carry a maximum of this size.
  pane->bitRateSlider->setDoubleValue(pane->bitRateSlider->maxValue());
  pane->bitRateSlider->sendAction();
  // The slider counts kilobits, so the largest whole number that still fits is 2147483647 / 1000 =
  // 2147483, stored as 2147483000.
  EXPECT_EQ(Stored(kFirstId)->nBitrate, 2147483000) << pane->bitRateSlider->maxValue();
  EXPECT_EQ(Stored(kFirstId)->nEncoderMode, 1);
  pane->frameSlider->setDoubleValue(pane->frameSlider->maxValue());
  pane->frameSlider->sendAction();
  EXPECT_GT(Stored(kFirstId)->nFrameRate, 0) << pane->frameSlider->maxValue();
  EXPECT_GT(Stored(kFirstId)->nBitrate, 0);
}

TEST_F(PreferenceVideo, ChoosingTheCameraAlreadyChosenAppliesNothing) {
  Load();
  const std::string before = testsupport::ShellOutput("cat '" + ConfigFile() + "'");
  // Loading may itself set device parameters, so the trace is emptied to leave just what the
  // choice causes. The text of the whole file is compared, which catches a write to any record or
  // setting.
  kit.Trace().Clear();
  Choose(*pane->cameraPopBtn, 0);
  EXPECT_EQ(SetParams(), std::vector<std::string>{});
  EXPECT_EQ(testsupport::ShellOutput("cat '" + ConfigFile() + "'"), before);
}

TEST_F(PreferenceVideo, AnApplyMakesTheChosenCameraTheOnlyDefaultAndRemembersIt) {
  // Both records start as default, so the apply has to clear one as well as set the other. What is
  // remembered is the list position 1, not the device id 5, and it is checked both in memory and
  // in the file on disk.
  Store(kFirstId, 352, 288, 1);
  Store(kSecondId, 352, 288, 1);
  Load();
  Choose(*pane->cameraPopBtn, 1);
  EXPECT_EQ(Stored(kFirstId)->bDefCamera, 0);
  EXPECT_EQ(Stored(kSecondId)->bDefCamera, 1);
  EXPECT_NE(testsupport::ShellOutput("cat '" + ConfigFile() + "'"), "");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(PreferenceVideoViewController::kLastCameraIndex), 1);
  EXPECT_NE(DefaultsFile().find("\"LastCameraIndex\":1"), std::string::npos) << DefaultsFile();
}

TEST_F(PreferenceVideo, ARememberedCameraOutsideTheListShowsAndStoresTheFirst) {
  // 5 is past the end of a list of two but is also the second camera's device id, so a pane that
  // took the number for an id would show the wrong camera. The expected fallback is position 0,
  // written back over the 5.
  NSUserDefaults::standardUserDefaults().setInteger(5, PreferenceVideoViewController::kLastCameraIndex);
  Load();
  EXPECT_EQ(SelectedTag(*pane->cameraPopBtn), 0);
  EXPECT_EQ(pane->videoParam->nCapDevIndex, kFirstId);
  EXPECT_NE(DefaultsFile().find("\"LastCameraIndex\":0"), std::string::npos) << DefaultsFile();
}

class PreferenceVideoPerCamera : public PreferenceVideo {
 protected:
  // Done in the constructor because the test framework runs SetUp after it, and SetUp passes the
  // flag to Limits.
  PreferenceVideoPerCamera() { multiVideo = true; }
};

TEST_F(PreferenceVideoPerCamera, EachCameraIsAppliedTheRecordOfItsOwnMediaId) {
  // The records at positions 0 and 1 get a size no camera's own record has. If the pane looked
  // records up by list position, "320x240" would turn up in the calls.
  Store(0, 320, 240, 0);
  Store(1, 320, 240, 0);
  Store(kFirstId, 352, 288, 0);
  Store(kSecondId, 1280, 720, 0);
  // Throws away the calls made while the fixture started, so the next look holds those of Load
  // alone.
  SetParams();
  Load();
  const std::vector<std::string> calls = SetParams();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "VideoDevice#1.SetParam(5,1280x720)"), calls.end())
      << "the second camera took its own record: " << testing::PrintToString(calls);
  // The first check proves the second camera got its record; this loop also rules out a crossed
  // pair such as device 3 with 1280x720.
  for (const std::string& call : calls) {
    EXPECT_EQ(call.find("320x240"), std::string::npos) << call;
    EXPECT_TRUE(call.find("(3,352x288)") != std::string::npos || call.find("(5,1280x720)") != std::string::npos) << call;
  }
}

TEST_F(PreferenceVideo, AnSvcServerHidesTheCustomViewAndLiftsTheMirrorBox) {
  for (bool svc : {false, true}) {
    testsupport::FakeFrontServices front;
    front.svcServer = svc;
    Load();
    EXPECT_EQ(pane->customView->isHidden(), svc);
    // The y axis points up, so the gap is the lower edge of the view above minus the upper edge of
    // the box. It stays 23 in both cases, measured from the camera label once the custom view is
    // hidden.
    const double above = svc ? pane->cameraLabel->frame().minY() : pane->customView->frame().minY();
    EXPECT_EQ(above - pane->videoMirroringCheckBtn->frame().maxY(), 23) << svc;
  }
}

TEST_F(PreferenceVideo, ResetTakesTheServersSettingsOrTheConfigurationsDefaults) {
  RoomAVSetting server;
  // The server's rate is in kilobits, so 256 is expected in the record as 256000.
  server.nVideoBitrate = 256;
  server.nVideoEncoderMode = 2;
  server.nVideoWidth = 640;
  server.nVideoHeight = 480;
  container->SetRoomAVSetting(server);
  VideoParamObj defaults;
  ConfDataContainerAdaptor::getInstance()->config->GetDefaultVideoParam(&defaults);
  struct Case {
    uint8_t serverSettings;
    int32_t frameRate, bitRate;
  };
  for (const Case& c : {Case{1, 15, 256000}, Case{0, defaults.nFrameRate, defaults.nBitrate}}) {
    // Written again for each case, so the second does not start from the record the first reset
    // left behind.
    Store(kFirstId, 1280, 720, 0);
    Load();
    // The room record of the core carries no such flag yet: the pane's copy takes it.
    pane->roomInfo.bUserSrvAVSetting = c.serverSettings;
    // Drops the calls made by Load, so the last check of the case sees just those of the reset.
    SetParams();
    pane->videoResetBtn->performClick();
    auto stored = Stored(kFirstId);
    EXPECT_EQ(stored->nFrameRate, c.frameRate) << int(c.serverSettings);
    EXPECT_EQ(stored->nBitrate, c.bitRate) << int(c.serverSettings);
    // The bit rate decides the mode, not the server: it asks for 2, but 256000 is above 127999 and
    // gives 1.
    EXPECT_EQ(stored->nEncoderMode, c.bitRate > 127999 ? 1 : 2) << int(c.serverSettings);
    EXPECT_EQ(pane->frameSlider->intValue(), c.frameRate);
    EXPECT_FALSE(SetParams().empty()) << "applied to the camera";
  }
}

TEST_F(PreferenceVideo, TheMeetingsTilesFollowTheChosenCamera) {
  Load();
  // With one video filling the area, a camera change must reach three places: the tile, the pane's
  // preview and the area itself, which is asked once to update "4001/5".
  area->fullScreen = true;
  Choose(*pane->cameraPopBtn, 1);
  EXPECT_EQ(area->tile->mediaID, kSecondId);
  EXPECT_EQ(pane->videoView->mediaID, kSecondId);
  EXPECT_EQ(area->updated, std::vector<std::string>{"4001/5"});
}

TEST_F(PreferenceVideo, ClosingRemovesThePreviewAndGivesTheLocalTileTheRememberedCamera) {
  Load();
  auto window = NSWindow::make(NSMakeRect(0, 0, 670, 360), NSWindowStyleMaskTitled);
  // Puts the tile on the other camera first, so finding device 3 on it afterwards shows that
  // closing changed it. No camera was remembered, which reads as position 0, and that position
  // belongs to device 3.
  area->tile->setUserVideo(kLocal, kSecondId);
  pane->windowShouldClose(*window);
  EXPECT_EQ(pane->videoView->userID, 0) << "the preview shows nothing";
  EXPECT_EQ(area->tile->mediaID, kFirstId) << "camera 0, remembered";
  EXPECT_EQ(area->tile->userID, int64_t(kLocal));
}

TEST_F(PreferenceVideo, ARoomWithoutVideoGetsNoRecordAndWritesNone) {
  Store(kFirstId, 640, 480, 0);
  Load(PreferenceVideoViewController::kNoVideoProduct);
  EXPECT_EQ(pane->videoParam, nullptr);
  EXPECT_FALSE(pane->frameSlider->isEnabled());
  EXPECT_FALSE(pane->bitRateSlider->isEnabled());
  EXPECT_FALSE(pane->encoderModeBtn->isEnabled());
  EXPECT_FALSE(pane->videoMirroringCheckBtn->isEnabled());
  EXPECT_FALSE(pane->videoResetBtn->isEnabled());
  EXPECT_FALSE(pane->cameraPopBtn->isEnabled());
  const std::string before = testsupport::ShellOutput("cat '" + ConfigFile() + "'");
  Slide(*pane->frameSlider, 20);
  Slide(*pane->bitRateSlider, 300);
  // Calling the handlers directly reaches them although their buttons are disabled, so they have
  // to cope with a null videoParam and write nothing.
  pane->onVideoResetBtn(pane->videoResetBtn);
  pane->onVideoMirroringCheckBtn(pane->videoMirroringCheckBtn);
  EXPECT_EQ(testsupport::ShellOutput("cat '" + ConfigFile() + "'"), before);
  EXPECT_EQ(Stored(kFirstId)->nWidth, 640);
}

// The window of the program's maker, opened by a main menu of the test's own.
class PreferencesWindow : public PreferenceVideo {
 protected:
  // The base goes first, since the window's video pane needs the container and the cameras. The
  // maker has to be in place before a test asks the menu for the window.
  void SetUp() override {
    PreferenceVideo::SetUp();
    AppWindows::setPreferencesWindowMaker([] { return PreferencesWindowController::make(); });
    menu = KQMainMenuController::make();
    menu->initInstance();
    InstallShellMenuServices();
  }
  // The window is closed while the menu still holds it, because Shown finds it through the menu.
  // The shared settings are then put back, including the language, which a test that stops halfway
  // could leave in Chinese. The base runs last, as it stops the container the panes use.
  void TearDown() override {
    if (auto shown = Shown()) shown->close();
    KQMainMenuController::releaseInstance();
    menu.reset();
    AppWindows::setPreferencesWindowMaker(nullptr);
    MeetingServices::setMainMenu(nullptr);
    if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::destroyMainFrame();
    KQCommonString::instance().onLanguage("en");
    PreferenceVideo::TearDown();
  }
  // The menu keeps the controller after the window closes, so a result that is not null does not
  // mean the window is visible. Null means there is no menu, no window yet or a controller of
  // another type.
  std::shared_ptr<PreferencesWindowController> Shown() {
    return menu ? std::dynamic_pointer_cast<PreferencesWindowController>(menu->preferencesWindowController) : nullptr;
  }
  // A button that does not apply is folded to height 0 and not removed, so the tests read
  // visibility from the height.
  static double Height(const std::shared_ptr<KQXImageButton>& button) { return button->frame().size.height; }
  static std::string Title(const std::shared_ptr<KQXImageButton>& button) { return button->titleLab()->stringValue(); }
  // Falls back to the key itself when there is no string for it.
  static std::string Text(const std::string& key) {
    auto text = KQCommonString::getCommonStringByKey(key);
    return text ? text->utf8() : key;
  }

  // Declared before homeWindow, which is given its address; members are built in this order and
  // destroyed in reverse.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  std::shared_ptr<KQMainMenuController> menu;
};

TEST_F(PreferencesWindow, OutsideAMeetingOnlyMeetingAndGeneralShow) {
  homeWindow.step = IHomeWindow::kStepLogin;
  menu->onSystemSet();
  auto shown = Shown();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(Height(shown->audioBtn), 0);
  EXPECT_EQ(Height(shown->videoBtn), 0);
  // The two folded buttons between them take no room, so the lower edge of one meets the upper
  // edge of the other.
  EXPECT_EQ(shown->generalBtn->frame().maxY(), shown->meetingBtn->frame().minY()) << "General sits under Meeting";
  EXPECT_EQ(shown->tabView->tabViewItems().size(), 4u) << "the audio and video panes still exist";
  EXPECT_EQ(shown->tabView->selectedTabViewItem()->identifier, "kMeetingIdentifier");
  EXPECT_TRUE(shown->meetingBtn->isSelected());
}

TEST_F(PreferencesWindow, InAMeetingAllFourShowAndVideoSelectsTheKeptPane) {
  homeWindow.step = IHomeWindow::kStepInMeeting;
  menu->onSystemSet();
  auto shown = Shown();
  ASSERT_NE(shown, nullptr);
  for (const auto& button : shown->buttons) EXPECT_EQ(Height(button), 40);
  EXPECT_EQ(shown->videoBtn->frame().maxY(), shown->audioBtn->frame().minY());
  shown->performAction("videoBtnAction", nullptr);
  // Compares the view objects themselves, so a pane built anew for the tab would fail even if it
  // looked the same.
  EXPECT_EQ(shown->tabView->selectedTabViewItem()->view, shown->videoVC->view());
  EXPECT_TRUE(shown->videoBtn->isSelected());
  EXPECT_FALSE(shown->meetingBtn->isSelected());
  shown->performAction("audioBtnAction", nullptr);
  EXPECT_EQ(shown->tabView->selectedTabViewItem()->view, shown->audioVC->view());
}

TEST_F(PreferencesWindow, AskingAgainKeepsTheTabAndAReopeningStartsOnMeeting) {
  homeWindow.step = IHomeWindow::kStepInMeeting;
  menu->onSystemSet();
  auto first = Shown();
  first->videoBtnAction();
  // Leaving the meeting folds the Video button while its tab stays selected: asking again applies
  // the step to the buttons but does not move the selection.
  homeWindow.step = IHomeWindow::kStepHome;
  menu->onSystemSet();
  EXPECT_EQ(Shown(), first) << "visible: the same window, brought to the front";
  EXPECT_EQ(first->tabView->selectedTabViewItem()->identifier, "kVideoIdentifier");
  EXPECT_EQ(Height(first->videoBtn), 0) << "the step rule again";
  first->window()->performAction("performClose:", nullptr);
  EXPECT_FALSE(first->isVisible());
  menu->onSystemSet();
  // The variable first still owns the old controller, so a new one cannot be given the same
  // address and the comparison is reliable.
  ASSERT_NE(Shown(), first);
  EXPECT_EQ(Shown()->tabView->selectedTabViewItem()->identifier, "kMeetingIdentifier");
  EXPECT_TRUE(Shown()->meetingBtn->isSelected());
}

TEST_F(PreferencesWindow, ALanguageChangeRetextsTheTitleBarAndTheButtons) {
  homeWindow.step = IHomeWindow::kStepInMeeting;
  menu->onSystemSet();
  auto shown = Shown();
  auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(shown->window());
  ASSERT_NE(titled, nullptr);
  // Chinese comes first so that both passes change the text, and the last one leaves English in
  // place.
  for (const char* code : {"zh-Hans", "en"}) {
    KQCommonString::instance().onLanguage(code);
    NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(titled->titlebarView()->titleText(), Text("systemSetWnd_Title")) << code;
    EXPECT_EQ(Title(shown->meetingBtn), Text("mainmenu_MenuItem_Meeting")) << code;
    EXPECT_EQ(Title(shown->audioBtn), Text("Audio")) << code;
    EXPECT_EQ(Title(shown->videoBtn), Text("Video")) << code;
    EXPECT_EQ(Title(shown->generalBtn), Text("General")) << code;
  }
  EXPECT_EQ(Text("Video"), "Video");
}

TEST_F(PreferencesWindow, ClosingAlwaysSucceedsAndTheVideoPaneHearsFirst) {
  homeWindow.step = IHomeWindow::kStepInMeeting;
  menu->onSystemSet();
  auto shown = Shown();
  // Held separately so that the preview can still be examined after the window has closed.
  auto preview = shown->videoVC->videoView;
  ASSERT_EQ(preview->userID, int64_t(kLocal)) << "the preview shows the camera";
  shown->window()->performAction("performClose:", nullptr);
  EXPECT_FALSE(shown->isVisible());
  EXPECT_EQ(preview->userID, 0) << "the pane took its preview down";
}

TEST_F(PreferencesWindow, TheMenuTheMeetingWindowAndTheVideoAreaShowItAndTheStartupWindowClosesIt) {
  homeWindow.step = IHomeWindow::kStepInMeeting;
  struct Path {
    const char* name;
    std::function<void()> ask;
  };
  auto panel = VideoAreaPanel::make();
  const Path paths[] = {
      {"menu item", [&] { menu->performAction("onSystemSet:", nullptr); }},
      {"meeting window", [] { KQWndMainFrameCtrl::instance()->showPreferences(); }},
      {"local settings button", [&] { panel->onLocalSystemSetBtn(); }},
  };
  // Each round ends with the window closed, so the next route has to bring it up again by itself.
  // Asking for the meeting window's instance creates it, and TearDown destroys it.
  for (const Path& path : paths) {
    path.ask();
    ASSERT_NE(Shown(), nullptr) << path.name;
    EXPECT_TRUE(Shown()->isVisible()) << path.name;
    AppWindows::preferences()->closeSystemSet();
    EXPECT_FALSE(Shown()->isVisible()) << path.name << ": the start-up window's close";
  }
}

}  // namespace
