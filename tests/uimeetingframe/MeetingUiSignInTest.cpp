// meetingui end to end in a confserver room with a corecli peer (user 5002): the peer's
// quick roll call opens the sign-in window and an xdotool click on its button sends the
// acknowledgement of the same guid, as the room server receives it; a chair's remote audio volumes are
// stored by the window and an attendee's are not (the core checks the sender's right),
// and move this computer's system volumes (a pulseaudio of the test's own) only when
// the user allowed it; the audio pane chooses the devices through the core and its
// volume moves the sink, which the status bar follows; a rolling caption moves about 100 pixels a second on the screen;
// camera off and on switch the real video device's preview between the still picture
// and the camera.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace meetingui_sign_in_test {

using testsupport::ChairUser;
using testsupport::MeetingClients;
using testsupport::RoomWithTwoFronts;

constexpr int kWaitMs = 30000;

class MeetingUiSignIn : public ::testing::Test {
 protected:
  // The room (with further script lines), meetingui as user 5001 through front A
  // (headless, or live on the display, with further options), then corecli as user 5002
  // through front B.
  void Enter(const std::string& roomLines, const std::string& display = {},
             const std::vector<std::string>& options = {}) {
    servers = std::make_unique<RoomWithTwoFronts>(dir, roomLines);
    ASSERT_TRUE(servers->Listening());
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    std::vector<std::string> command = {"/usr/bin/env", "DISPLAY=" + display, servers->home, "HOME=" + dir.path(),
                                        "XDG_CONFIG_HOME=" + (dir / "xdg"), "LANGUAGE=en", "LANG=C.UTF-8",
                                        MEETINGUI_PATH, "--config", dir / "config.xml", "--data", dir / "data",
                                        "--link", "TCP:127.0.0.1:" + std::to_string(servers->frontPortA) + ";",
                                        "--room", "801", "--user", "alice"};
    command.insert(command.end(), options.begin(), options.end());
    if (display.empty())
      command.insert(command.end(), {"--png-dir", dir.path()});
    else
      command.push_back("--live");
    tool = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(WaitFor("meeting shown")) << Printed();
    peers = std::make_unique<MeetingClients>(dir, *servers, std::vector<std::string>{CORECLI_PATH, "join"});
    ASSERT_TRUE(peers->Join(1));
  }
  // The window leaves while its display is still up, and meetingui ends cleanly: its
  // cameras, core and windows go in their order.
  void TearDown() override {
    if (tool) {
      if (tool->Wait(0) == -1) Send("leave");
      EXPECT_EQ(tool->Wait(kWaitMs), 0) << Printed();
    }
    if (peers && peers->Running(1)) peers->Leave(1);
  }
  // An Xvfb display of the test's own that outlives meetingui.
  std::string Display() {
    xvfb = std::make_unique<testsupport::XvfbServer>("1600x1000x24");
    return xvfb->display();
  }
  bool WaitFor(const std::string& text) { return testsupport::WaitForFileText(dir / "tool.out", text, kWaitMs); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }
  // The value after the last "PREFIX" line of the tool's output.
  std::string Last(const std::string& prefix) const {
    std::istringstream in(Printed());
    std::string found;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    return found;
  }

  // Asks for the window's stored volumes until they read `expected` (at most 30 s) and
  // answers the last reading.
  std::string AskParamsUntil(const std::string& expected) {
    Send("aparams");
    for (int i = 0; i < 300 && Last("aparams ") != expected; ++i) {
      usleep(100 * 1000);
      Send("aparams");
    }
    return Last("aparams ");
  }
  size_t LinesStarting(const std::string& prefix) const {
    std::istringstream in(Printed());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::XvfbServer> xvfb;
  std::unique_ptr<RoomWithTwoFronts> servers;
  std::unique_ptr<testsupport::ChildProcess> tool;
  std::unique_ptr<MeetingClients> peers;
};

TEST_F(MeetingUiSignIn, ARollCallOpensTheSignInWindowAndAClickOnItsButtonAcknowledgesIt) {
  ASSERT_FALSE(Display().empty());
  Enter(ChairUser(5002), xvfb->display());
  peers->Request(1, "rollcall 5001 30");
  ASSERT_TRUE(WaitFor("signin window 0x")) << Printed();
  ASSERT_TRUE(WaitFor("signin Sign in (29)")) << Printed();
  const std::string id = Last("signin window ");
  gallerycapture::Box box{};
  for (int i = 0; i < 100 && box.w == 0; ++i, usleep(100 * 1000))
    box = gallerycapture::ScreenBox(xvfb->display(), id, dir / "xwininfo.log");
  ASSERT_GT(box.w, 0) << testsupport::ReadFile(dir / "xwininfo.log");
  // The button: 180 by 32 at (60, 20) from the content's bottom left.
  const int x = box.x + 60 + 90, y = box.y + box.h - (20 + 16);
  testsupport::ChildProcess click({"env", "DISPLAY=" + xvfb->display(), "xdotool", "mousemove", "--sync",
                                   std::to_string(x), std::to_string(y), "click", "1"},
                                  dir / "xdotool.log");
  // The acknowledgement as the room server received it: from 5001 to the requester, the
  // roll call's own guid.
  EXPECT_TRUE(testsupport::WaitForFileText(
      dir / "room.out",
      "<SrcUserID val=\"5001\" /><DstUserID val=\"5002\" /><msg id=\"6723\"><GUID "
      "val=\"{6b29fc40-ca47-1067-b31d-00dd010662da}\" />",
      kWaitMs))
      << testsupport::ReadFile(dir / "xdotool.log") << " at " << x << "," << y << "\n" << Printed() << "\nroom:\n"
      << testsupport::ReadFile(dir / "room.out");
  EXPECT_TRUE(WaitFor("signin closed")) << Printed();
  click.Wait(10000);
}

TEST_F(MeetingUiSignIn, AChairsRemoteAudioVolumesAreStoredByTheWindow) {
  Enter(ChairUser(5002));
  peers->Request(1, "seta 5001 35 65");
  EXPECT_EQ(AskParamsUntil("cap=35 play=65"), "cap=35 play=65") << Printed();
}

TEST_F(MeetingUiSignIn, AnAttendeesRemoteAudioVolumesChangeNothing) {
  Enter("");
  Send("aparams");
  ASSERT_TRUE(WaitFor("aparams cap=")) << Printed();
  const std::string before = Last("aparams ");
  peers->Request(1, "seta 5001 35 65");
  // The room hands one peer's messages on in their order: once the chat line that
  // follows is in the transcript, the volumes have been dealt with. The attendee's roll
  // call before it opened no sign-in window.
  peers->Request(1, "rollcall 5001 5");
  peers->Request(1, "chat 0 after the volumes");
  bool chatted = false;
  for (int i = 0; i < 300 && !chatted; ++i) {
    Send("transcript");
    usleep(100 * 1000);
    chatted = Printed().find("after the volumes") != std::string::npos;
  }
  ASSERT_TRUE(chatted) << Printed();
  EXPECT_EQ(Printed().find("signin "), std::string::npos) << "an attendee called the roll";
  Send("aparams");
  ASSERT_TRUE(WaitFor("aparams cap=")) << Printed();
  for (int i = 0; i < 300 && LinesStarting("aparams ") < 2; ++i) usleep(100 * 1000);
  ASSERT_EQ(LinesStarting("aparams "), 2u) << Printed();
  EXPECT_EQ(Last("aparams "), before) << "an attendee changed this client's volumes";
  EXPECT_NE(before, "cap=35 play=65");
}

// A chair's volumes move this computer's default devices only with the user's leave:
// the window runs against a pulseaudio of the test's own, whose volumes pactl reads.
struct SystemVolumeRow {
  const char* name;
  const char* defaults;
  int source, sink;
};

class MeetingUiSystemVolume : public MeetingUiSignIn, public ::testing::WithParamInterface<SystemVolumeRow> {};

TEST_P(MeetingUiSystemVolume, AChairsRemoteAudioVolumesMoveTheSystemVolumesOnlyWhenTheUserAllows) {
  const SystemVolumeRow& row = GetParam();
  testsupport::PulseSoundServer pulse;
  ASSERT_TRUE(pulse.Running()) << pulse.Log();
  ASSERT_EQ(testsupport::Shell("pactl set-source-volume corvamic 50% && pactl set-sink-volume corva 50%"), 0);
  // meetingui's home: the sound server's ALSA set-up and the user's defaults.
  testsupport::WriteFile(dir / ".asoundrc", testsupport::ReadFile(pulse.Home() / ".asoundrc"));
  ASSERT_EQ(testsupport::Shell("mkdir -p " + (dir / ".local/share/Corvalink")), 0);
  testsupport::WriteFile(dir / ".local/share/Corvalink/defaults.json", row.defaults);
  Enter(ChairUser(5002), {}, {"--system-audio"});
  ASSERT_TRUE(peers);
  peers->Request(1, "seta 5001 35 65");
  // Stored by the window first, the devices moved (or not) in the same turn.
  ASSERT_EQ(AskParamsUntil("cap=35 play=65"), "cap=35 play=65") << Printed();
  for (int i = 0; i < 50 && (pulse.Percent("source") != row.source || pulse.Percent("sink") != row.sink); ++i)
    usleep(100 * 1000);
  EXPECT_EQ(pulse.Percent("source"), row.source) << Printed();
  EXPECT_EQ(pulse.Percent("sink"), row.sink);
  // The window leaves before the sound server ends.
  TearDown();
  tool.reset();
}

// The audio pane in the same meeting: its device choices reach the kit's audio device
// through the real core (applied, then playback and capture started again), and its
// volume sets the sink, which the meeting window's status bar follows through the
// volume watcher.
TEST_F(MeetingUiSignIn, TheAudioPaneChoosesTheDevicesAndItsVolumeMovesTheSinkAndTheStatusBar) {
  testsupport::PulseSoundServer pulse;
  ASSERT_TRUE(pulse.Running()) << pulse.Log();
  ASSERT_EQ(testsupport::Shell("pactl set-source-volume corvamic 50% && pactl set-sink-volume corva 50%"), 0);
  testsupport::WriteFile(dir / ".asoundrc", testsupport::ReadFile(pulse.Home() / ".asoundrc"));
  Enter(ChairUser(5002), {}, {"--system-audio", "--audio-devices", "3,2"});
  ASSERT_TRUE(peers);
  Send("audiopane mic 2");
  ASSERT_TRUE(WaitFor("audiopane mic 2 Microphone 2")) << Printed();
  Send("audiopane speaker 1");
  ASSERT_TRUE(WaitFor("audiopane speaker 1 Speaker 1")) << Printed();
  Send("audiopane");
  ASSERT_TRUE(WaitFor("audiopane mic 2 speaker 1 volume")) << Printed();
  // The speaker's choice: applied (playback on the new device), then both restarted.
  const std::string out = Printed();
  const size_t speaker = out.find("audiopane speaker 1 Speaker 1");
  const std::string after = out.substr(speaker);
  const size_t started = after.find("kit AudioDevice.StartPlay(1)");
  ASSERT_NE(started, std::string::npos) << out;
  const size_t restart = after.find("kit AudioDevice.StopPlay()\nkit AudioDevice.StartPlay(1)\n"
                                    "kit AudioDevice.StopCapture()\nkit AudioDevice.StartCapture(2)\n");
  EXPECT_NE(restart, std::string::npos) << after;
  EXPECT_NE(out.find("kit AudioDevice.StartCapture(2)"), std::string::npos) << out;

  Send("audiopane volume 30");
  ASSERT_TRUE(WaitFor("audiopane volume 30")) << Printed();
  EXPECT_EQ(pulse.Percent("sink"), 30);
  EXPECT_FALSE(pulse.Muted("sink"));
  Send("sliders");
  const auto speakerShown = [&] {
    const std::string line = Last("sliders ");
    return line.substr(line.find(" speaker ") == std::string::npos ? 0 : line.find(" speaker "));
  };
  for (int i = 0; i < 100 && speakerShown() != " speaker 30"; ++i) {
    usleep(100 * 1000);
    Send("sliders");
  }
  EXPECT_EQ(speakerShown(), " speaker 30") << Printed();
  // A change made outside the program reaches the bar the same way.
  ASSERT_EQ(testsupport::Shell("pactl set-sink-volume corva 44%"), 0);
  for (int i = 0; i < 100 && speakerShown() != " speaker 44"; ++i) {
    usleep(100 * 1000);
    Send("sliders");
  }
  EXPECT_EQ(speakerShown(), " speaker 44") << Printed();
  TearDown();
  tool.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, MeetingUiSystemVolume,
    ::testing::Values(SystemVolumeRow{"allowed", "{\"kRemoteAudioParamMovesSystemVolume\":true}", 35, 65},
                      SystemVolumeRow{"refused", "{\"kRemoteAudioParamMovesSystemVolume\":false}", 50, 50},
                      SystemVolumeRow{"never_asked", "{}", 50, 50}),
    [](const ::testing::TestParamInfo<SystemVolumeRow>& p) { return std::string(p.param.name); });

// The leftmost column of the caption's orange text in the rows from top to bottom;
// INT_MAX when none.
int OrangeLeft(const testsupport::PngPicture& png, int top, int bottom) {
  int left = INT_MAX;
  for (int y = std::max(0, top); y < std::min(bottom, png.height()); ++y)
    for (int x = 0; x < std::min(left, png.width()); ++x)
      if (testsupport::ChannelDistance(png.at(x, y), 0xFF8000) <= 60) left = std::min(left, x);
  return left;
}

TEST_F(MeetingUiSignIn, ARollingCaptionMovesAHundredPixelsASecondOnTheScreen) {
  ASSERT_FALSE(Display().empty());
  Enter(ChairUser(5002), xvfb->display());
  peers->Request(1, "caption-roll FF8000 The meeting resumes at ten");
  ASSERT_TRUE(WaitFor("caption ")) << Printed();
  const std::string id = Last("meeting window ");
  ASSERT_FALSE(id.empty()) << Printed();
  // The banner's rows: its frame is told from the content's bottom left, the picture's
  // rows count from the window's top.
  int bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_EQ(std::sscanf(Last("caption ").c_str(), "%d %d %d %d", &bx, &by, &bw, &bh), 4) << Printed();
  const gallerycapture::Box window = gallerycapture::ScreenBox(xvfb->display(), id, dir / "xwininfo.log");
  const int top = window.h - (by + bh), bottom = window.h - by;
  // Two pictures a second apart while the banner is inside the window.
  struct Shot {
    int left;
    std::chrono::steady_clock::time_point at;
  };
  auto shoot = [&](const std::string& name) {
    const auto at = std::chrono::steady_clock::now();
    EXPECT_TRUE(gallerycapture::Capture(xvfb->display(), id, dir / name, dir.path()));
    testsupport::PngPicture png(dir / name);
    return Shot{png.ok() ? OrangeLeft(png, top, bottom) : INT_MAX, at};
  };
  Shot first{INT_MAX, {}};
  for (int i = 0; i < 200 && (first.left == INT_MAX || first.left > 1000); ++i, usleep(50 * 1000))
    first = shoot("first.png");
  ASSERT_NE(first.left, INT_MAX) << "no caption on the screen";
  usleep(1000 * 1000);
  const Shot second = shoot("second.png");
  ASSERT_NE(second.left, INT_MAX);
  const double seconds = std::chrono::duration<double>(second.at - first.at).count();
  EXPECT_NEAR(first.left - second.left, 100 * seconds, 25) << "over " << seconds << " s";
}

// The local camera as the real "VideoDevice" capturing a virtual camera that serves
// blue, previewed in the local user's tile live on Xvfb: "camera off" puts the
// "camera_disable" picture's slate into the tile, "camera on" the camera's blue again.
TEST_F(MeetingUiSignIn, CameraOffShowsTheStillPictureInTheLocalTileAndCameraOnTheCameraAgain) {
  constexpr uint32_t kBlue = 0x0000DC, kSlate = 0x4A5568;
  ASSERT_FALSE(Display().empty());
  Enter("", xvfb->display(), {"--virtual-camera", "0000DC"});
  const std::string id = Last("meeting window ");
  ASSERT_FALSE(id.empty()) << Printed();
  Send("recv 5001 0");
  ASSERT_TRUE(WaitFor("tiles ")) << Printed();
  const std::string tiles = Last("tiles ");
  std::istringstream words(tiles);
  std::string word;
  int position = -1;
  while (words >> word)
    if (word.find(":5001/") != std::string::npos) position = std::atoi(word.c_str());
  ASSERT_GE(position, 0) << Printed();
  Send("info " + std::to_string(position));
  ASSERT_TRUE(WaitFor("info " + std::to_string(position) + " ")) << Printed();
  int at = 0, state = 0, x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(Last("info ").c_str(), "%d %d %d %d %d %d", &at, &state, &x, &y, &w, &h), 6) << Printed();
  ASSERT_GT(w, 0) << Printed();
  // The middle of the local tile's picture once it shows the colour (20 s at most); the
  // last seen else.
  auto middleBecomes = [&](uint32_t wanted) {
    uint32_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (; std::chrono::steady_clock::now() < deadline; usleep(100 * 1000)) {
      if (!gallerycapture::Capture(xvfb->display(), id, dir / "tile.png", dir.path())) continue;
      testsupport::PngPicture png(dir / "tile.png");
      if (!png.ok() || png.width() < x + w || png.height() < y + h) continue;
      seen = png.at(x + w / 2, y + h / 2);
      if (testsupport::ChannelDistance(seen, wanted) <= 24) break;
    }
    return seen;
  };
  uint32_t seen = middleBecomes(kBlue);
  ASSERT_LE(testsupport::ChannelDistance(seen, kBlue), 24) << std::hex << seen << "\n" << Printed();
  Send("camera off");
  ASSERT_TRUE(WaitFor("camera off 1")) << Printed();
  seen = middleBecomes(kSlate);
  EXPECT_LE(testsupport::ChannelDistance(seen, kSlate), 24) << "the still picture: " << std::hex << seen;
  Send("camera on");
  ASSERT_TRUE(WaitFor("camera on 1")) << Printed();
  seen = middleBecomes(kBlue);
  EXPECT_LE(testsupport::ChannelDistance(seen, kBlue), 24) << "the camera again: " << std::hex << seen;
}

}  // namespace meetingui_sign_in_test
