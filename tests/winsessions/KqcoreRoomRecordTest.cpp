// kqcore room records the meeting through its AV share component on a display of the
// test's own: a start with the meeting's record settings (a screen recording, .wmv)
// names its file under the record folder, a pause and a second pause resume, a stop
// ends it and leaves an ASF file ffprobe reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfServer;

// Drives one kqcore room process as a user would: commands go in through Say, and the answers are
// read back from its growing output file. The front server directs the login to the room server,
// and both are scripted with this user id. Servers, display and files are ready before the process
// starts, and nothing is said to it before "room ready". The recording itself is examined only
// after the process has exited.
constexpr uint32_t kRecordingUser = 5012;

TEST(KqcoreRoomRecord, StartPauseAndStopReachTheMeetingsRecording) {
  // Locals are destroyed in reverse order, so the process declared below goes before the servers,
  // the display and this folder, which it uses.
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("640x480x24");
  ASSERT_FALSE(xvfb.display().empty());
  FakeConfServer room{Framework()};
  ASSERT_TRUE(StartScriptedRoom(room));
  room.SetRoomUser(kRecordingUser, RoomUserXml(kRecordingUser, "rita"));
  FakeConfServer front{Framework()};
  ASSERT_TRUE(front.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(front, kRecordingUser, room.AddrLink());
  appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
  std::ofstream(dir / "password") << "r1ta-pass\n";
  const std::string out = dir / "room.out";
  testsupport::ChildProcess kqcore({"/usr/bin/env", "HOME=" + dir.path(), "DISPLAY=" + xvfb.display(), KQCORE_PATH, "room", "--config",
                                    dir / "config.data", "--doc", dir / "doc", "--front", front.AddrLink(), "--user",
                                    "rita", "--password-file", dir / "password"},
                                   testsupport::ChildOptions{out, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(out, "room ready", 20000)) << testsupport::ReadFile(out);

  Say(kqcore, "record start");
  ASSERT_TRUE(testsupport::WaitForFileText(out, "record state", 20000)) << testsupport::ReadFile(out);
  const std::string started = testsupport::ReadFile(out);
  // Has to hold before going on: the file name is cut out of this text later, at an offset built
  // on the same search.
  ASSERT_NE(started.find("record 0 file "), std::string::npos) << started;
  EXPECT_NE(started.find("record state 2"), std::string::npos) << started;
  Say(kqcore, "record pause");
  EXPECT_TRUE(testsupport::WaitForFileText(out, "record state 1", 20000)) << testsupport::ReadFile(out);
  Say(kqcore, "record pause");
  // Nothing waits for state 2 first: that text is in the file since the start, so it would not
  // show the resume. The order check below does.
  Say(kqcore, "record stop");
  EXPECT_TRUE(testsupport::WaitForFileText(out, "record state 0", 20000)) << testsupport::ReadFile(out);
  const std::string all = testsupport::ReadFile(out);
  // The first state 1 must precede the last state 2: 2, 1, 2, 0 passes, while 2, 1, 0 has its only
  // 2 in front and fails.
  EXPECT_LT(all.find("record state 1"), all.rfind("record state 2")) << "the second pause resumed";
  Say(kqcore, "logout");
  EXPECT_EQ(kqcore.Wait(30000), 0) << testsupport::ReadFile(out);
  const size_t at = started.find("record 0 file ") + std::string("record 0 file ").size();
  const std::string file = started.substr(at, started.find('\n', at) - at);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(file.rfind(dir.path(), 0), 0u) << "under the user's data folder: " << file;
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  const std::string probe = dir / "probe.txt";
  ASSERT_EQ(std::system(("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + file + "' > " + probe)
                            .c_str()),
            0);
  EXPECT_NE(testsupport::ReadFile(probe).find("asf"), std::string::npos) << testsupport::ReadFile(probe);
}

}  // namespace
}  // namespace sessiontest
