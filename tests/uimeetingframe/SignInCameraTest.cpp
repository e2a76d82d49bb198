// The camera forbidden on the real "VideoDevice": a virtual camera serving blue, previewed
// in the local user's tile on an Xvfb of the test's own. The window's disableCamera makes
// the device send the "camera_disable" picture (slate) in place of the camera, and
// notDisableCamera brings the camera's blue back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/uimeetingvideo/TileWindow.h"
#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

using viewtest::Rgb;

// The framework of this program (started by its first user) makes the AV device
// module's components.
constexpr ModuleFillEntry kCameraModules[] = {&av_device::AVDeviceFillModuleTable};
[[maybe_unused]] const bool g_cameraModules = (FrameSetStartupModules(kCameraModules), true);

constexpr Rgb kBlue{0, 0, 220};
constexpr Rgb kSlate{0x4A, 0x55, 0x68};  // the "camera_disable" picture

bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
}

class SignInCamera : public tiletest::CameraTileTest {
 protected:
  SignInCamera() : CameraTileTest({{"cam0", kBlue.r, kBlue.g, kBlue.b}}) {}
  // The meeting window the test made goes too, before the previews it used.
  void TearDown() override {
    ReleaseTile();
    KQWndMainFrameCtrl::destroyMainFrame();
    CameraTileTest::TearDown();
  }

  // The middle of the tile once it shows the colour (20 s at most); the last seen else.
  Rgb MiddleBecomes(const Rgb& wanted) {
    return MiddleWhen([&](const Rgb& seen) { return Near(seen, wanted); });
  }
};

TEST_F(SignInCamera, AForbiddenCameraSendsTheStillPictureAndAnAllowedOneItsOwnAgain) {
  StartTile(0);
  Play();
  Rgb seen = MiddleBecomes(kBlue);
  ASSERT_TRUE(Near(seen, kBlue)) << seen.r << "," << seen.g << "," << seen.b;

  auto ctrl = KQWndMainFrameCtrl::instance();
  auto adaptor = std::make_shared<VideoDeviceAdaptor>(previews->device(0));
  ctrl->disableCamera(adaptor);
  seen = MiddleBecomes(kSlate);
  EXPECT_TRUE(Near(seen, kSlate)) << "the still picture: " << seen.r << "," << seen.g << "," << seen.b;
  ctrl->notDisableCamera(adaptor);
  seen = MiddleBecomes(kBlue);
  EXPECT_TRUE(Near(seen, kBlue)) << "the camera again: " << seen.r << "," << seen.g << "," << seen.b;
}

}  // namespace
