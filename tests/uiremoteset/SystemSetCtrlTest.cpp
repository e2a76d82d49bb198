// The system settings controller over the process's conference container, started on a
// configuration in a temporary data folder with the fake kit's two cameras, whose device
// ids (3 and 5) differ from their places in the list (0 and 1). The core keeps each
// camera's device, channel and stored record under its device id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/ConfigContainerTest.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/settings/remote/KQWndSystemSetCtrl.h"

namespace {

constexpr uint32_t kLocal = 4001;

// Each test starts its own container and makes one controller on it. The helpers set up the room,
// the configuration and the stored records, and read back both sides of a change: Stored shows
// what was kept under a media id, SetParams what reached the camera devices.
class SystemSetCtrl : public testsupport::ConfigContainerTest {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  void SetUp() override {
    // A fatal assertion inside a helper only leaves that helper, so the macro is needed to stop
    // SetUp as well. The two lists go together by place: place 0 is the front camera with id 3,
    // place 1 the document camera with id 5.
    ASSERT_NO_FATAL_FAILURE(StartContainer({L"Front Camera", L"Document Camera"}, {3, 5}));
    // The defaults are shared by the whole process, so an index stored by an earlier test would
    // otherwise be found here.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(KQWndSystemSetCtrl::kLastCameraIndex);
    cameras.Add({"cam0", "Front Camera", ""}, {});
    // The backend is handed over as the address of a fixture member, which is why TearDown sets it
    // back to null before the member is destroyed.
    platform::camera::SetCameraBackend(&cameras);
    ASSERT_TRUE(container->CreateComponent());
    ctrl = KQWndSystemSetCtrl::make(MeetingWindowAccess{});
  }
  void TearDown() override {
    // The controller goes first, and the run loop is emptied while the container still runs, so
    // work already queued does not meet a stopped container.
    ctrl.reset();
    platform::camera::SetCameraBackend(nullptr);
    NSRunLoop::runUntilIdle();
    StopContainer();
  }
  // The local member, with a channel per camera when `video`.
  void LocalUser(bool video) {
    RoomUserInfo user;
    user.dwUserID = kLocal;
    for (uint8_t id : {3, 5}) {
      // Without video the loop ends before its first channel, and the user is added with none.
      if (!video) break;
      VideoChannel channel;
      // The channel carries the device id, 3 or 5, and not the camera's place in the list.
      channel.bID = id;
      channel.bHasVideo = 1;
      user.vclMgr.AddChannel(channel);
    }
    container->GetUserManager()->AddUser(user);
    container->GetUserManager()->SetLocalUserID(kLocal);
  }
  void WidthLimit(uint32_t width) {
    ClientConfig config;
    // The whole configuration is read first and written back with one field changed, so the other
    // settings stay as they were.
    container->GetConfConfig()->GetClientConfig(&config);
    config.config.dwVideoWidth = width;
    container->GetConfConfig()->SetClientConfig(config);
  }
  // Changes only the size of the record under mediaId. The record must be readable already, since
  // it is read before it is written.
  void Store(uint8_t mediaId, int32_t width, int32_t height) {
    VideoParamObj param;
    ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->config->ReadVideoParam(&param, mediaId));
    param.nWidth = width;
    param.nHeigth = height;
    ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->config->WriteVideoParam(&param, mediaId));
  }
  std::shared_ptr<VideoParamObj> Stored(uint8_t mediaId) {
    auto param = std::make_shared<VideoParamObj>();
    ConfDataContainerAdaptor::getInstance()->config->ReadVideoParam(param.get(), mediaId);
    return param;
  }
  // The video devices' parameter calls since the last look.
  std::vector<std::string> SetParams() {
    std::vector<std::string> calls;
    // Keeps calls such as "VideoDevice#0.SetParam(3,352x288)": the name has to open the string,
    // while the method may follow any device number.
    for (const std::string& call : kit.Trace().Calls())
      if (call.rfind("VideoDevice", 0) == 0 && call.find(".SetParam(") != std::string::npos) calls.push_back(call);
    // Clearing makes the next look start from here. Some tests call SetParams just for this, to
    // drop the calls made by their preparation.
    kit.Trace().Clear();
    return calls;
  }
  // A setting as the chair sends it. The camera is given by its place in the list, which the
  // controller replaces with the media id when it applies the setting.
  std::shared_ptr<VideoParamObj> Chair(int32_t modal, int32_t bitRate, int32_t encoderMode, int32_t camera = 0) {
    auto param = std::make_shared<VideoParamObj>();
    param->nCapDevIndex = camera;
    param->nWidth = 640;
    param->nHeigth = 480;
    param->nFrameRate = 15;
    param->nBitrate = bitRate;
    param->nEncoderMode = encoderMode;
    param->nEncoderID = 3;
    param->videoModal = modal;
    return param;
  }

  platform::camera::VirtualCameras cameras;
  std::shared_ptr<KQWndSystemSetCtrl> ctrl;
};

TEST_F(SystemSetCtrl, EachCameraTakesTheStoredRecordOfItsOwnMediaId) {
  // The records under 0 and 1 are there to catch a mix-up: if the list place were used as the key,
  // the devices would get 320x240.
  Store(0, 320, 240);
  Store(1, 320, 240);
  Store(3, 352, 288);
  Store(5, 1280, 720);
  ctrl->initDefaultCarema();
  SetParams();
  ctrl->initVideoDeviceParam();
  // The number after # is the device's place, the first argument its media id, so place 1 has to
  // come with id 5 and the record stored under 5.
  EXPECT_EQ(SetParams(), (std::vector<std::string>{"VideoDevice#0.SetParam(3,352x288)", "VideoDevice#1.SetParam(5,1280x720)"}));
}

TEST_F(SystemSetCtrl, AWidthLimitOf640ListsTwoRowsOnceForTheMeeting) {
  LocalUser(true);
  WidthLimit(640);
  ctrl->initVideo();
  // Widths of 352 and 640 fit in 640 and 1280 does not, which leaves two rows.
  EXPECT_EQ(ctrl->videoResolution(), 2);
  ASSERT_EQ(ctrl->popBtn_Resolution->menu()->numberOfItems(), 2);
  EXPECT_EQ(ctrl->popBtn_Resolution->menu()->itemAtIndex(1)->title(), "640*480");
  EXPECT_EQ(ctrl->popBtn_Camera->menu()->itemAtIndex(1)->title(), "Document Camera");
  // A limit of 1280 alone would allow three rows. The second initVideo still shows two, because
  // the count from the first one is kept.
  WidthLimit(1280);
  ctrl->initVideo();
  EXPECT_EQ(ctrl->videoResolution(), 2);
  EXPECT_EQ(ctrl->popBtn_Resolution->menu()->numberOfItems(), 2);
}

TEST_F(SystemSetCtrl, ALocalUserWithoutVideoGetsNoRowsAndNoPreview) {
  LocalUser(false);
  ctrl->initVideo();
  EXPECT_EQ(ctrl->videoResolution(), 0);
  EXPECT_FALSE(ctrl->popBtn_Resolution->isEnabled());
  EXPECT_TRUE(ctrl->view_Video->isHidden());
}

TEST_F(SystemSetCtrl, AChairsSettingIsAppliedAsCustomWithTheEncoderModeOfItsBitRate) {
  LocalUser(true);
  struct Case {
    int32_t modal, bitRate, encoderMode, wantEncoderMode;
  };
  // In mode 1 the bit rate decides: 100000 is below 128000 and gives encoder mode 2, while 128000
  // gives 1. Mode 3 is already custom and keeps the encoder mode it came with, even where the rate
  // would give the other one.
  for (const Case& c : {Case{1, 100000, 1, 2}, Case{1, 128000, 2, 1}, Case{3, 100000, 1, 1}, Case{3, 500000, 2, 2}}) {
    auto param = Chair(c.modal, c.bitRate, c.encoderMode);
    // Drops the calls of the setup or of the case before, so the last check sees only this
    // setting.
    SetParams();
    // The controller completes the passed record in place, so the checks read param itself and
    // then the copy in the store.
    ctrl->remoteSystemSet(param);
    EXPECT_EQ(param->videoModal, 3);
    EXPECT_EQ(param->nEncoderMode, c.wantEncoderMode) << c.modal << " " << c.bitRate;
    EXPECT_EQ(param->nCapDevIndex, 3) << "the first camera's media id";
    EXPECT_EQ(Stored(3)->nEncoderMode, c.wantEncoderMode) << c.modal << " " << c.bitRate;
    EXPECT_EQ(Stored(3)->nBitrate, c.bitRate);
    EXPECT_FALSE(SetParams().empty()) << "the camera took the setting";
  }
}

TEST_F(SystemSetCtrl, ADefaultCameraSettingStoresItsIndex) {
  LocalUser(true);
  auto param = Chair(3, 300000, 1, 1);
  param->bDefCamera = 1;
  ctrl->remoteSystemSet(param);
  // Two numbers for the same camera: the defaults and selectCameraID hold its list place, 1, while
  // its record is stored under its media id, 5.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(KQWndSystemSetCtrl::kLastCameraIndex), 1);
  EXPECT_EQ(ctrl->selectCameraID(), 1);
  EXPECT_EQ(Stored(5)->nBitrate, 300000);
}

}  // namespace
