// kqcore room --media logs the meeting's media processor in over the online manager's
// gateway tunnel to the room's AV server named in the room login (the fake access point
// of MediaRoomPlatform); without an AV server in the login nothing is joined.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfReply;
using testsupport::FakeConfServer;

constexpr uint32_t kMediaUser = 5021;

struct MediaRun {
  std::string printed;
  int exitCode = -1;
  std::string speaker;  // the --speaker file's bytes, when the run had one
  std::vector<std::string> userStates;  // the 6509s the room server received, in order
};

constexpr uint32_t kSpeaker = 2;

// An operation said to kqcore, the answer it prints, and (when not empty) a text that
// must then reach the access point.
struct RoomLine {
  std::string say, answer, atAccessPoint;
  // The room server sends user 2's record again before the line is said.
  bool userListFirst = false;
};

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Session of the room server's 6501 (the kqcore room's own), 0 before it came.
uint16_t RoomSession(FakeConfServer& room) {
  for (const auto& command : room.Commands())
    if (command.commandId == 6501) return command.sessionId;
  return 0;
}

// One kqcore room --media whose room login carries `avServer`, until "logout". With
// `lines`, user 2 enters the room once the media processor is in, and they are said one
// by one, each awaiting its text.
MediaRun RunMediaRoom(const std::string& avServer, const char* awaited,
                      const std::vector<RoomLine>& lines = {},
                      testsupport::MediaRoomPlatform* platform = nullptr, bool speaker = false) {
  testsupport::TempDir dir;
  FakeConfServer room{Framework()};
  EXPECT_TRUE(room.Start(11, SESSION_SECURITY_NONE));
  room.SetRoomMode(true);
  room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                      R"(</RoomInfo>)" + avServer + "</cmd>",
                                      testsupport::ConfPacking::kCompressed},
                        FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"}});
  room.SetRoomUser(kMediaUser, RoomUserXml(kMediaUser, "mara"));
  FakeConfServer front{Framework()};
  EXPECT_TRUE(front.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(front, kMediaUser, room.AddrLink());
  appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(dir / "password") << "m4ra-pass\n";
  const std::string out = dir / "room.out";
  testsupport::ChildProcess kqcore({"/usr/bin/env", "HOME=" + dir.path(), KQCORE_PATH, "room", "--config",
                                    dir / "config.data", "--doc", dir / "doc", "--front", front.AddrLink(), "--user",
                                    "mara", "--password-file", dir / "password", "--media", "--speaker",
                                   speaker ? dir / "out.wav" : std::string()},
                                   testsupport::ChildOptions{out, false, true});
  MediaRun run;
  if (testsupport::WaitForFileText(out, "room ready", 20000)) {
    testsupport::WaitForFileText(out, awaited, 20000);
    if (!lines.empty()) {
      const uint16_t session = RoomSession(room);
      EXPECT_NE(session, 0);
      room.Send(session, R"(<cmd id="6602">)" + RoomUserXml(kSpeaker, "sina") + "</cmd>",
                testsupport::ConfPacking::kStored);
      // The own entry prints a bare "OnUserEnter" before the room is ready: wait for the speaker's.
      EXPECT_TRUE(testsupport::WaitForFileText(out, "OnUserEnter " + std::to_string(kSpeaker), 20000))
          << testsupport::ReadFile(out);
    }
    for (const RoomLine& line : lines) {
      if (line.userListFirst) {
        const size_t entered = CountOf(testsupport::ReadFile(out), "OnUserEnter");
        room.Send(RoomSession(room), R"(<cmd id="6602">)" + RoomUserXml(kSpeaker, "sina") + "</cmd>",
                  testsupport::ConfPacking::kStored);
        for (int i = 0; i < 200 && CountOf(testsupport::ReadFile(out), "OnUserEnter") == entered; ++i)
          usleep(50 * 1000);
        EXPECT_GT(CountOf(testsupport::ReadFile(out), "OnUserEnter"), entered) << testsupport::ReadFile(out);
      }
      Say(kqcore, line.say);
      EXPECT_TRUE(testsupport::WaitForFileText(out, line.answer, 20000)) << line.say << "\n"
                                                                          << testsupport::ReadFile(out);
      if (platform && !line.atAccessPoint.empty()) {
        EXPECT_TRUE(platform->AccessPoint().WaitForCount(line.atAccessPoint, 1, 10000))
            << line.say << ": no " << line.atAccessPoint;
      }
    }
    Say(kqcore, "logout");
  }
  run.exitCode = kqcore.Wait(30000);
  run.printed = testsupport::ReadFile(out);
  for (const auto& command : room.Commands())
    if (command.commandId == 6509) run.userStates.push_back(command.text);
  if (speaker) run.speaker = testsupport::ReadFile(dir / "out.wav");
  return run;
}

TEST(KqcoreRoomMedia, LogsTheMediaProcessorInOverTheTunnelToTheRoomsAVServer) {
  testsupport::MediaRoomPlatform platform(static_cast<IComponentFactory*>(Framework()));
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  const MediaRun run = RunMediaRoom(platform.AvServerElement(), "OnLoginResult");
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_NE(run.printed.find("JoinMeeting 1"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("OnJoinMeetingResult 0"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("LoginMultiAVMP 1"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("OnLoginResult 0"), std::string::npos) << run.printed;
  // The gateway's login (8701) came from the room's own user.
  const auto logins = platform.AccessPoint().TextsWith("8701");
  ASSERT_FALSE(logins.empty());
  EXPECT_NE(logins.front().find(std::to_string(kMediaUser)), std::string::npos) << logins.front();
}

// The meeting's audio device is made and started, so receiving a user's sound gets a
// mixer source and subscribes to the user's microphone at the access point; stopping
// it lets the source go.
TEST(KqcoreRoomMedia, HearSubscribesToTheUsersMicrophoneAtTheAccessPoint) {
  testsupport::MediaRoomPlatform platform(static_cast<IComponentFactory*>(Framework()));
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  const MediaRun run = RunMediaRoom(platform.AvServerElement(), "OnLoginResult",
                                    {{"hear 2 0 2", "hear 2 0 2 source", R"(<cmd id="8715")"},
                                     {"hear 2 0 0", "hear 2 0 0 source", R"(<Recv val="0")"}},
                                    &platform, true);
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_NE(run.printed.find("OnLoginResult 0"), std::string::npos) << run.printed;
  // The virtual speaker's file: a 48 kHz mono WAV of what the meeting played.
  ASSERT_GT(run.speaker.size(), 44u) << run.printed;
  EXPECT_EQ(run.speaker.substr(0, 4), "RIFF");
  EXPECT_EQ(run.speaker.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(run.printed.find("hear 2 0 2 source 0"), std::string::npos) << run.printed;
  EXPECT_EQ(run.printed.find("no such user"), std::string::npos) << run.printed;
  EXPECT_EQ(run.printed.find("hear 2 0 0 source 0"), std::string::npos) << "the started source goes\n"
                                                                          << run.printed;
  // Media type 1 is the sound: the subscription to user 2's microphone, then its end.
  int subscribed = 0, unsubscribed = 0;
  std::string seen;
  for (const std::string& text : platform.AccessPoint().TextsWith(R"(<cmd id="8715")")) {
    seen += text + "\n";
    if (text.find(R"(<SrcUserID val="2")") == std::string::npos ||
        text.find(R"(<MediaType val="1")") == std::string::npos)
      continue;
    subscribed += text.find(R"(<Recv val="1")") != std::string::npos;
    unsubscribed += text.find(R"(<Recv val="0")") != std::string::npos;
  }
  EXPECT_EQ(subscribed, 1) << seen << run.printed;
  EXPECT_EQ(unsubscribed, 1) << seen << run.printed;
}

// The room server sending a heard user's record again (a user list after a reconnect)
// must not make the meeting forget the sound it receives: the stop still ends it.
TEST(KqcoreRoomMedia, AUserRecordSentAgainKeepsTheReceivedSoundStoppable) {
  testsupport::MediaRoomPlatform platform(static_cast<IComponentFactory*>(Framework()));
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  RoomLine stop{"hear 2 0 0", "hear 2 0 0 source", R"(<Recv val="0")"};
  stop.userListFirst = true;
  const MediaRun run = RunMediaRoom(platform.AvServerElement(), "OnLoginResult",
                                    {{"hear 2 0 2", "hear 2 0 2 source", R"(<cmd id="8715")"}, stop}, &platform);
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_EQ(run.printed.find("hear 2 0 0 source 0"), std::string::npos) << "the started source goes\n"
                                                                          << run.printed;
  int unsubscribed = 0;
  for (const std::string& text : platform.AccessPoint().TextsWith(R"(<cmd id="8715")"))
    unsubscribed += text.find(R"(<SrcUserID val="2")") != std::string::npos &&
                    text.find(R"(<MediaType val="1")") != std::string::npos &&
                    text.find(R"(<Recv val="0")") != std::string::npos;
  EXPECT_EQ(unsubscribed, 1) << run.printed;
}

// The user's counts of 8715 texts at the access point for media type `type`: subscriptions
// and their ends.
std::pair<int, int> Subscriptions(testsupport::MediaRoomPlatform& platform, uint32_t user, int type) {
  std::pair<int, int> counts;
  const std::string src = "<SrcUserID val=\"" + std::to_string(user) + "\"";
  const std::string media = "<MediaType val=\"" + std::to_string(type) + "\"";
  for (const std::string& text : platform.AccessPoint().TextsWith(R"(<cmd id="8715")")) {
    if (text.find(src) == std::string::npos || text.find(media) == std::string::npos) continue;
    counts.first += text.find(R"(<Recv val="1")") != std::string::npos;
    counts.second += text.find(R"(<Recv val="0")") != std::string::npos;
  }
  return counts;
}

// A remote view subscribes to the user's camera; parking its owner window pauses the
// stream at the access point and bringing it back resumes it; a view's own pause does the
// same; closing the view ends the subscription.
TEST(KqcoreRoomMedia, ViewsReceiveTheUsersCameraAndFollowTheirOwnersBackground) {
  testsupport::MediaRoomPlatform platform(static_cast<IComponentFactory*>(Framework()));
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  const MediaRun run = RunMediaRoom(platform.AvServerElement(), "OnLoginResult",
                                    {{"view 2 0 7 10,20,320,240", "view 2 0 render", R"(<cmd id="8715")"},
                                     {"background 7 1", "background 7 1", R"(<Pause val="1")"},
                                     {"background 7 0", "background 7 0", R"(<Pause val="0")"},
                                     {"vpause 2 0 1", "vpause 2 0 1 result 0", ""},
                                     {"view 2 0 9 0,0,320,240", "not sent: view 2 0 9", ""},  // one view per stream
                                     {"vpause 3 0 1", "not sent: vpause 3 0 1", ""},  // no such view
                                     {"unview 2 0", "unview 2 0", R"(<Recv val="0")"}},
                                    &platform);
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_EQ(run.printed.find("view 2 0 render 0"), std::string::npos) << run.printed;
  EXPECT_EQ(Subscriptions(platform, 2, 2), std::make_pair(1, 1)) << run.printed;
  // background 7 1 and vpause 2 0 1 pause; background 7 0 resumes.
  EXPECT_EQ(platform.AccessPoint().TextsWith(R"(<Pause val="1")").size(), 2u) << run.printed;
  EXPECT_EQ(platform.AccessPoint().TextsWith(R"(<Pause val="0")").size(), 1u) << run.printed;
}

// The live push goes through the assistant's link: with no assistant connected the start
// is not sent and nothing pushes; a stop and a layout change then leave it so.
TEST(KqcoreRoomMedia, PushWithoutAnAssistantIsNotSent) {
  testsupport::MediaRoomPlatform platform(static_cast<IComponentFactory*>(Framework()));
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  const MediaRun run = RunMediaRoom(platform.AvServerElement(), "OnLoginResult",
                                    {{"push start", "push start 0\npush state 0", ""},
                                     {"push layout", "push state 0\npush state 0", ""},
                                     {"push stop", "push state 0\npush state 0\npush state 0", ""},
                                     {"push now", "not sent: push now", ""}},
                                    &platform);
  EXPECT_EQ(run.exitCode, 0) << run.printed;
}

// A media-file share of clips made by ffmpeg, through the room's action: what each
// operation answers, and the share states the room server hears of.
TEST(KqcoreRoomMedia, AMediaFileShareAnnouncesTheKindsItPlays) {
  testsupport::TempDir clips;
  const std::string sound = clips / "sound.m4a", both = clips / "both.mp4";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440 -t 3 "
                               "-c:a aac " + sound),
            0);
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=30 "
                               "-f lavfi -i sine=frequency=440 -t 3 -c:v libx264 -preset veryfast -pix_fmt yuv420p "
                               "-c:a aac " + both),
            0);
  testsupport::MediaRoomPlatform platform(static_cast<IComponentFactory*>(Framework()));
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  const MediaRun run =
      RunMediaRoom(platform.AvServerElement(), "OnLoginResult",
                   {{"share " + sound, "share playing picture 0 sound 1", ""},
                    {"share-update 1", "share state 1", ""},
                    {"share-update 0", "share state 0", ""},
                    {"share-next " + both, "share playing picture 1 sound 1", ""},
                    // The answers are checked in order below: the room's echo of each
                    // announcement may come between them.
                    {"share-next " + sound, "share playing picture 0 sound 1", ""},
                    {"share-next " + (clips / "missing.mp4"), "not sent: share-next", ""},
                    {"share " + (clips / "missing.mp4"), "not sent: share " + (clips / "missing.mp4"), ""},
                    {"share-stop", "share stopped", ""}},
                   &platform);
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  std::vector<std::string> answers;
  std::istringstream printed(run.printed);
  for (std::string line; std::getline(printed, line);)
    if (line.rfind("share ", 0) == 0 || line.rfind("not sent: share", 0) == 0) answers.push_back(line);
  EXPECT_EQ(answers, (std::vector<std::string>{"share playing picture 0 sound 1", "share state 1", "share state 0",
                                               "share playing picture 1 sound 1", "share playing picture 0 sound 1",
                                               "share refused picture 0 sound 0",
                                               "not sent: share-next " + (clips / "missing.mp4"),
                                               "share refused picture 0 sound 0",
                                               "not sent: share " + (clips / "missing.mp4"), "share stopped"}))
      << run.printed;
  const std::string mine = "<UserID val=\"" + std::to_string(kMediaUser) + "\"";
  std::vector<std::string> states;
  for (const std::string& text : run.userStates) {
    if (text.find(mine) == std::string::npos || text.find("<MediaShareState") == std::string::npos) continue;
    const size_t at = text.find("<MediaShareState");
    states.push_back(text.substr(at, text.find("</cmd>") - at));
  }
  const std::string sharedSound = R"(<AudioShareID val="240" /><VideoShareID val="0" />)";
  const std::string sharedBoth = R"(<AudioShareID val="240" /><VideoShareID val="240" />)";
  const std::string stopped = R"(<MediaShareState val="0" /><AudioShareID val="0" /><VideoShareID val="0" />)";
  EXPECT_EQ(states, (std::vector<std::string>{
                        R"(<MediaShareState val="2" />)" + sharedSound,  // sound only
                        R"(<MediaShareState val="1" />)" + sharedSound,  // paused: the ids kept
                        R"(<MediaShareState val="2" />)" + sharedSound,  // playing again
                        R"(<MediaShareState val="2" />)" + sharedBoth,   // the next file's kinds
                        R"(<MediaShareState val="2" />)" + sharedSound,
                        stopped,  // the next file cannot play: nothing does
                        stopped,  // the stop
                    }))
      << run.printed;
}

TEST(KqcoreRoomMedia, ARoomWithoutAnAVServerJoinsNoTunnel) {
  const MediaRun run = RunMediaRoom("", "media:");
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_NE(run.printed.find("media: the room names no AV server"), std::string::npos) << run.printed;
  EXPECT_EQ(run.printed.find("JoinMeeting"), std::string::npos) << run.printed;
}

// A camera pattern reaches ffmpeg's command line: only a lavfi source name and an even
// size are taken; a microphone file must be 48 kHz mono 16-bit WAV.
TEST(KqcoreRoomMedia, MalformedCameraOrMicrophoneIsRefusedBeforeTheRoom) {
  testsupport::TempDir dir;
  std::ofstream(dir / "stereo.wav") << "RIFF not really a wave file";
  struct Case {
    std::string option, value, says;
  };
  const Case cases[] = {
      {"--camera", "smptebars;touch x@320x240", "--camera takes PATTERN@WxH"},
      {"--camera", "smptebars", "--camera takes PATTERN@WxH"},
      {"--camera", "smptebars@321x240", "--camera takes PATTERN@WxH"},
      {"--camera", "smptebars@320x240x", "--camera takes PATTERN@WxH"},
      {"--camera", "Bars@320x240", "--camera takes PATTERN@WxH"},
      {"--mic", dir / "missing.wav", "is not 48 kHz mono 16-bit WAV"},
      {"--mic", dir / "stereo.wav", "is not 48 kHz mono 16-bit WAV"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string out = dir / ("refused-" + std::to_string(run++) + ".out");
    testsupport::ChildProcess kqcore({"/usr/bin/env", "HOME=" + dir.path(), KQCORE_PATH, "room", "--config",
                                      dir / "config.data", "--doc", dir / "doc", "--front", "TCP:127.0.0.1:9;",
                                      "--room", "801", "--media", c.option, c.value},
                                     testsupport::ChildOptions{out, false, false});
    EXPECT_EQ(kqcore.Wait(20000), 2);
    EXPECT_NE(testsupport::ReadFile(out).find(c.says), std::string::npos) << testsupport::ReadFile(out);
  }
  EXPECT_FALSE(testsupport::Shell("test -e x") == 0) << "the pattern ran as a command";
}

}  // namespace
}  // namespace sessiontest
