// Two meetingui and a corecli meeting peer in one confserver room on the media path: A
// with a red and a blue virtual camera, B playing A's camera 0 in a tile (red). A's preferences window, opened the way
// of the meeting window's command, previews the chosen camera: red, then blue after the
// camera choice, and B's tile follows to A's new camera; closing the window leaves A's
// local tile on the remembered camera. Each window lives on an Xvfb display of its own;
// xwd takes the pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/uimeetingframe/MeetingUiVideoClient.h"

namespace meetingui_prefsvideo {
namespace {

constexpr int kWaitMs = meetinguivideo::kWaitMs;
using meetinguivideo::BroadcastingUser;
using meetinguivideo::Client;
using meetinguivideo::TileInfo;

// Pixels of the picture near the colour.
int PixelsNear(const testsupport::PngPicture& png, uint32_t colour) {
  const int want[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
  int near = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      const uint32_t seen = png.at(x, y);
      const int got[3] = {int(seen >> 16 & 0xFF), int(seen >> 8 & 0xFF), int(seen & 0xFF)};
      near += std::abs(got[0] - want[0]) < 40 && std::abs(got[1] - want[1]) < 40 && std::abs(got[2] - want[2]) < 40;
    }
  return near;
}

// Takes pictures of the window until `done` holds for one, 10 s at most.
bool PictureUntil(Client& client, const std::string& name, const std::string& window,
                  const std::function<bool(const testsupport::PngPicture&)>& done) {
  for (int tries = 0; tries < 100; ++tries, usleep(100 * 1000)) {
    const std::string png = client.Capture(name, window);
    if (png.empty()) continue;
    testsupport::PngPicture picture(png);
    if (picture.ok() && done(picture)) return true;
  }
  return false;
}

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(MeetingUiPrefsVideo, ThePreviewAndTheRoomFollowTheChosenCamera) {
  testsupport::MediaRoomPlatform platform;
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  platform.PublishRoomClientCameras();
  testsupport::TempDir dir;
  std::string login;
  for (const char* id : {"5001", "5002", "5003"})
    login += std::string("6501 compressed,if=UserID:") + id +
             " <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
             "<UserInfo><Role val=\"attendee\"/><DisplayName val=\"u" + id + "\"/></UserInfo>" +
             platform.AvServerElement() + "</cmd>\n";
  login +=
      "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"attendee\"/><Permissions><ViewParticipant val=\"1\"/><Video val=\"1\"/>"
      "<VideoCanBeBroadcasted val=\"1\"/><ApplyBroadcastOwnVideo val=\"1\"/><BroadcastOwnVideo val=\"1\"/>"
      "<StopBroadcastOwnVideo val=\"1\"/>"
      "</Permissions></Role><RoleEnd/></cmd>\n";
  testsupport::RoomWithTwoFronts servers(dir, BroadcastingUser(5001) + BroadcastingUser(5002), 3, {}, login);
  ASSERT_TRUE(servers.Listening());
  Client a(dir, "user5001", servers.frontPorts[0], servers.home, {"FF0000", "0000FF"});
  ASSERT_TRUE(a.WaitFor("meeting shown")) << a.Printed();
  a.TakeWindow();
  Client b(dir, "user5002", servers.frontPorts[1], servers.home, {"00C800"});
  ASSERT_TRUE(b.WaitFor("meeting shown")) << b.Printed();
  b.TakeWindow();
  // A third member, the core alone.
  const std::string third = dir / "user5003.out";
  testsupport::ChildProcess peer({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "user5003"), CORECLI_PATH, "join",
                                  "--link", "TCP:127.0.0.1:" + std::to_string(servers.frontPorts[2]) + ";", "--room",
                                  "801", "--user", "user5003", "--meeting"},
                                 testsupport::ChildOptions{third, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(third, "in the meeting as user", kWaitMs)) << testsupport::ReadFile(third);
  a.Send("rowbutton 5001 video");
  int tile = -1;
  for (int tries = 0; tries < 50 && tile < 0; ++tries, usleep(100 * 1000)) tile = b.TileOf(5001);
  ASSERT_GE(tile, 0) << b.Printed();
  TileInfo received;
  for (int tries = 0; tries < 100 && received.state != 2; ++tries, usleep(100 * 1000)) received = b.Info(tile);
  ASSERT_EQ(received.state, 2) << "B plays A's camera: " << received.text;
  EXPECT_TRUE(PictureUntil(b, "b_red", "", [](const testsupport::PngPicture& p) {
    return PixelsNear(p, kRed) > 2000;
  })) << "B receives the red camera";

  const std::string shown = a.Ask("prefs video", "prefs video ");
  ASSERT_NE(shown.find("camera 0"), std::string::npos) << a.Printed();
  // The window's id follows the pane's line.
  ASSERT_TRUE(a.WaitFor("prefs window 0x")) << a.Printed();
  const std::string window = a.Last("prefs window ");
  ASSERT_FALSE(window.empty() || window == "0x0") << a.Printed();
  EXPECT_TRUE(PictureUntil(a, "prefs_red", window, [](const testsupport::PngPicture& p) {
    return PixelsNear(p, kRed) > 5000;
  })) << "the preview shows the red camera";

  const std::string chosen = a.Ask("prefs video camera 1", "prefs video ");
  ASSERT_NE(chosen.find("camera 1"), std::string::npos) << a.Printed();
  EXPECT_TRUE(PictureUntil(a, "prefs_blue", window, [](const testsupport::PngPicture& p) {
    return PixelsNear(p, kBlue) > 5000 && PixelsNear(p, kRed) < 500;
  })) << "the preview shows the blue camera";
  // The room hears of A's camera under its media id (its device id, 1): B's tile follows
  // and receives A's blue camera, whose stream A publishes once B asks for it.
  bool follows = false;
  for (int tries = 0; tries < 100 && !follows; ++tries, usleep(100 * 1000))
    follows = b.Ask("tiles", "tiles ").find(":5001/1/") != std::string::npos;
  EXPECT_TRUE(follows) << b.Ask("tiles", "tiles ");
  EXPECT_TRUE(PictureUntil(b, "b_blue", "", [](const testsupport::PngPicture& p) {
    return PixelsNear(p, kBlue) > 2000 && PixelsNear(p, kRed) < 500;
  })) << "B receives the blue camera\n" << b.Printed();

  a.Send("prefs close");
  ASSERT_TRUE(a.WaitFor("prefs closed")) << a.Printed();
  EXPECT_TRUE(PictureUntil(a, "a_local", "", [](const testsupport::PngPicture& p) {
    return PixelsNear(p, kBlue) > 2000 && PixelsNear(p, kRed) < 500;
  })) << "A's local tile keeps the remembered camera\n" << a.Printed();
}

}  // namespace
}  // namespace meetingui_prefsvideo
