// kqcore room --media logs the meeting's media processor in over the online manager's
// gateway tunnel to the room's AV server named in the room login (the fake access point
// of MediaRoomPlatform); without an AV server in the login nothing is joined.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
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
};

// One kqcore room --media whose room login carries `avServer`, until "logout".
MediaRun RunMediaRoom(const std::string& avServer, const char* awaited) {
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
                                    "mara", "--password-file", dir / "password", "--media"},
                                   testsupport::ChildOptions{out, false, true});
  MediaRun run;
  if (testsupport::WaitForFileText(out, "room ready", 20000)) {
    testsupport::WaitForFileText(out, awaited, 20000);
    Say(kqcore, "logout");
  }
  run.exitCode = kqcore.Wait(30000);
  run.printed = testsupport::ReadFile(out);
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

TEST(KqcoreRoomMedia, ARoomWithoutAnAVServerJoinsNoTunnel) {
  const MediaRun run = RunMediaRoom("", "media:");
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_NE(run.printed.find("media: the room names no AV server"), std::string::npos) << run.printed;
  EXPECT_EQ(run.printed.find("JoinMeeting"), std::string::npos) << run.printed;
}

}  // namespace
}  // namespace sessiontest
