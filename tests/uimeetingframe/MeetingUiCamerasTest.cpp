// Two meetingui processes with their real cameras in one confserver room: each captures
// its virtual camera through the real "VideoDevice", encodes it with the real encoder
// (x264 or OpenH264) and publishes it through the access point (the older gateway) to
// the fake stream server. Each participant broadcasts the own camera from the own member
// row; each window then has two tiles playing within 5 s on its own Xvfb display: the
// other's camera in the other's colour and the own preview in the own colour, with the
// toolbar's camera item and both member rows broadcasting. In the split layout each
// window's member panel then lists and draws both participants.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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

namespace meetingui_cameras {
namespace {

using meetinguivideo::BroadcastingUser;
using meetinguivideo::Client;
using meetinguivideo::TileInfo;

// Rows of the box just inside its bottom edge (where a neighbour's overlay lay)
// that are not near the colour, out of the middle half of its width.
int ForeignRowsAtTheBottom(const testsupport::PngPicture& png, const TileInfo& tile, uint32_t colour) {
  const int want[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
  int foreign = 0;
  for (int y = tile.y + tile.h - 14; y < tile.y + tile.h - 1; ++y) {
    int off = 0;
    for (int x = tile.x + tile.w / 4; x < tile.x + tile.w * 3 / 4; ++x) {
      const uint32_t seen = png.at(x, y);
      const int got[3] = {int(seen >> 16 & 0xFF), int(seen >> 8 & 0xFF), int(seen & 0xFF)};
      off += std::abs(got[0] - want[0]) > 40 || std::abs(got[1] - want[1]) > 40 || std::abs(got[2] - want[2]) > 40;
    }
    foreign += off > tile.w / 20;
  }
  return foreign;
}

// The PSNR (dB) of the box's inner part (a sixth in from each side, clear of the tile's
// overlays) against the flat colour.
double FlatPsnr(const testsupport::PngPicture& png, const TileInfo& tile, uint32_t colour) {
  double sum = 0;
  size_t n = 0;
  const int want[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
  for (int y = tile.y + tile.h / 6; y < tile.y + tile.h * 5 / 6; ++y)
    for (int x = tile.x + tile.w / 6; x < tile.x + tile.w * 5 / 6; ++x) {
      const uint32_t seen = png.at(x, y);
      const int got[3] = {int(seen >> 16 & 0xFF), int(seen >> 8 & 0xFF), int(seen & 0xFF)};
      for (int c = 0; c < 3; ++c) sum += double(got[c] - want[c]) * (got[c] - want[c]);
      n += 3;
    }
  if (n == 0) return 0;
  const double mse = sum / double(n);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixels of the box that are not near white: the drawn rows of a list on a white panel.
int DrawnPixels(const testsupport::PngPicture& png, int x0, int y0, int x1, int y1) {
  int drawn = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t seen = png.at(x, y);
      drawn += int(seen >> 16 & 0xFF) < 200 || int(seen >> 8 & 0xFF) < 200 || int(seen & 0xFF) < 200;
    }
  return drawn;
}

class MeetingUiCameras : public ::testing::TestWithParam<const char*> {};

TEST_P(MeetingUiCameras, EachSeesTheOthersCameraPlayingWithinFiveSeconds) {
  testsupport::MediaRoomPlatform platform;
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  platform.PublishRoomClientCameras();
  testsupport::TempDir dir;
  // The room login names the access point as the room's AV server, and each client's
  // name and role; attendees may see the member list and broadcast their own camera.
  std::string login;
  for (const char* id : {"5001", "5002"})
    login += std::string("6501 compressed,if=UserID:") + id +
             " <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
             "<UserInfo><Role val=\"attendee\"/><DisplayName val=\"u" + id + "\"/></UserInfo>" +
             platform.AvServerElement() + "</cmd>\n";
  login +=
      "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"attendee\"/><Permissions><ViewParticipant val=\"1\"/><Video val=\"1\"/>"
      "<VideoCanBeBroadcasted val=\"1\"/><ApplyBroadcastOwnVideo val=\"1\"/><BroadcastOwnVideo val=\"1\"/>"
      "<StopBroadcastOwnVideo val=\"1\"/>"
      "</Permissions></Role><RoleEnd/></cmd>\n";
  testsupport::RoomWithTwoFronts servers(dir, BroadcastingUser(5001) + BroadcastingUser(5002), 2, {}, login);
  ASSERT_TRUE(servers.Listening());
  struct Side {
    uint32_t user, other;
    const char* colour;
    uint32_t otherColour;
  } sides[2] = {{5001, 5002, "3C8CC8", 0xC8783C}, {5002, 5001, "C8783C", 0x3C8CC8}};
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 2; ++i) {
    clients.push_back(std::make_unique<Client>(dir, "user" + std::to_string(sides[i].user), servers.frontPorts[size_t(i)],
                                               servers.home, std::vector<std::string>{sides[i].colour}, GetParam()));
    ASSERT_TRUE(clients.back()->WaitFor("meeting shown")) << clients.back()->Printed();
    clients.back()->TakeWindow();
  }
  // Each participant broadcasts the own camera from the own row, as a person does; the
  // room's answer gives the window its own tile with the camera's preview.
  for (int i = 0; i < 2; ++i) clients[size_t(i)]->Send("rowbutton " + std::to_string(sides[i].user) + " video");
  const auto shown = std::chrono::steady_clock::now();
  // Per window: [0] the other's tile, [1] the own one.
  std::vector<std::vector<TileInfo>> tiles(2, std::vector<TileInfo>(2));
  std::vector<std::vector<int>> positions(2, std::vector<int>(2, -1));
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      const uint32_t shows = k == 0 ? sides[i].other : sides[i].user;
      for (int tries = 0; tries < 50 && positions[size_t(i)][size_t(k)] < 0; ++tries, usleep(100 * 1000))
        positions[size_t(i)][size_t(k)] = clients[size_t(i)]->TileOf(shows);
      ASSERT_GE(positions[size_t(i)][size_t(k)], 0) << "no tile of " << shows << "\n" << clients[size_t(i)]->Printed();
    }
  for (bool playing = false; !playing && std::chrono::steady_clock::now() - shown < std::chrono::seconds(5);
       usleep(100 * 1000)) {
    playing = true;
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k) {
        TileInfo& tile = tiles[size_t(i)][size_t(k)];
        if (tile.state == 2) continue;
        tile = clients[size_t(i)]->Info(positions[size_t(i)][size_t(k)]);
        playing = playing && tile.state == 2;
      }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown).count();
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE("user " + std::to_string(sides[i].user) + (k == 0 ? ", the other's tile" : ", the own tile"));
      ASSERT_EQ(tiles[size_t(i)][size_t(k)].state, 2) << "after " << seconds << " s: " << tiles[size_t(i)][size_t(k)].text
                                                      << "\n" << clients[size_t(i)]->Printed() << "\n" << platform.Trace();
      ASSERT_GT(tiles[size_t(i)][size_t(k)].w, 30);
    }
  // The received picture shows the other's colour, the preview the own (a render draws on
  // its own thread, so the pictures are taken until both show, 10 s at most).
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("user " + std::to_string(sides[i].user));
    const uint32_t colours[2] = {sides[i].otherColour, sides[(i + 1) % 2].otherColour};
    double psnr[2] = {0, 0};
    int bottom = -1;
    for (int tries = 0; tries < 100 && (psnr[0] < 30 || psnr[1] < 30); ++tries, usleep(100 * 1000)) {
      const std::string png = clients[size_t(i)]->Capture("received");
      if (png.empty()) continue;
      testsupport::PngPicture picture(png);
      if (!picture.ok()) continue;
      for (int k = 0; k < 2; ++k) psnr[k] = FlatPsnr(picture, tiles[size_t(i)][size_t(k)], colours[k]);
      bottom = ForeignRowsAtTheBottom(picture, tiles[size_t(i)][0], colours[0]);
    }
    EXPECT_GE(psnr[0], 30.0) << "the other's camera; see " << clients[size_t(i)]->Dir() << "/received.png";
    EXPECT_GE(psnr[1], 30.0) << "the own preview; see " << clients[size_t(i)]->Dir() << "/received.png";
    // The tile below must not lay anything over the picture's last rows.
    EXPECT_EQ(bottom, 0) << "see " << clients[size_t(i)]->Dir() << "/received.png";
    // The window as a person sees it, kept past the test for a look.
    const std::string kept = ::testing::TempDir() + "/meeting-two-participants-" + GetParam() + "-" +
                             std::to_string(sides[i].user) + ".png";
    testsupport::Shell("cp '" + clients[size_t(i)]->Dir() + "/received.png' '" + kept + "'");
    std::printf("meeting window picture: %s (tiles %d %d %d %d and %d %d %d %d)\n", kept.c_str(),
                tiles[size_t(i)][0].x, tiles[size_t(i)][0].y, tiles[size_t(i)][0].w, tiles[size_t(i)][0].h,
                tiles[size_t(i)][1].x, tiles[size_t(i)][1].y, tiles[size_t(i)][1].w, tiles[size_t(i)][1].h);
    // The toolbar's camera item in its broadcasting state.
    EXPECT_EQ(clients[size_t(i)]->Ask("rights", "item video ").rfind("images=tb_cam_open ", 0), 0u)
        << clients[size_t(i)]->Ask("rights", "item video ");
  }
  // The split layout (the layout menu's entry) puts the member panel over the chat in the
  // column at the window's right: both participants are listed there, and drawn.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("user " + std::to_string(sides[i].user));
    ASSERT_NE(clients[size_t(i)]->Ask("mode split 4", "state ").find("split 4"), std::string::npos);
    std::string counts;
    for (int tries = 0; tries < 50 && counts.rfind("all 2 ", 0) != 0; ++tries, usleep(100 * 1000))
      counts = clients[size_t(i)]->Ask("members", "members ");
    ASSERT_EQ(counts.rfind("all 2 ", 0), 0u) << counts;
    // Both rows show their camera broadcast, the own one too.
    for (const uint32_t user : {sides[i].user, sides[i].other}) {
      const std::string row = clients[size_t(i)]->Ask("members", "member all " + std::to_string(user) + " ");
      EXPECT_NE(row.find(" video=2 "), std::string::npos) << user << ": " << row;
    }
    // The column's member half: 250 px at the right, below the title bar and the list's switches.
    int drawn = 0;
    std::string png;
    for (int tries = 0; tries < 50 && drawn < 200; ++tries, usleep(100 * 1000)) {
      png = clients[size_t(i)]->Capture("members");
      if (png.empty()) continue;
      testsupport::PngPicture picture(png);
      if (picture.ok()) drawn = DrawnPixels(picture, picture.width() - 250, 110, picture.width(), 200);
    }
    EXPECT_GE(drawn, 200) << "see " << png;
    const std::string kept = ::testing::TempDir() + "/meeting-two-participants-members-" + GetParam() + "-" +
                             std::to_string(sides[i].user) + ".png";
    testsupport::Shell("cp '" + png + "' '" + kept + "'");
    std::printf("meeting window picture with the member panel: %s\n", kept.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, MeetingUiCameras, ::testing::Values("x264", "openh264"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
}  // namespace meetingui_cameras
