// Two Windows meeting rooms (kqcore room) in one room of the fake server in room mode:
// one member asks for the other's video and audio parameters and sets them; the other,
// with the second SVC form switched on (--feature), answers a setting from a member that
// did not say it speaks SVC with the system message 6 and keeps the setting's values for
// a camera it does not have.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ScriptedFront.h"
#include "tests/winsessions/SessionKit.h"

namespace sessiontest {
namespace avtool {

constexpr uint32_t kA = 5002;
constexpr uint32_t kB = 5003;

// Asks the core for a member's parameters ("aparams 5002") and expects the answer's line
// in its output to name the device.
void ExpectParamsNaming(const testsupport::ChildProcess& core, const std::string& out, const std::string& ask,
                        const std::string& answer, const std::string& device) {
  Say(core, ask);
  ASSERT_TRUE(testsupport::WaitForFileText(out, answer, 10000)) << testsupport::ReadFile(out);
  std::istringstream lines(testsupport::ReadFile(out));
  std::string line;
  while (std::getline(lines, line) && line.find(answer) == std::string::npos) {
  }
  EXPECT_NE(line.find(device), std::string::npos) << line;
}

class RoomAVTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartScriptedRoom(room));
    room.SetRoomUser(kA, RoomUserXml(kA, "ann"));
    room.SetRoomUser(kB, RoomUserXml(kB, "bea"));
    appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(dir / "password") << "m3mber-pass\n";
  }
  void TearDown() override {
    for (auto& [child, out] : {std::pair{&a, aOut}, std::pair{&b, bOut}}) {
      if (!*child) continue;
      Say(**child, "logout");
      EXPECT_EQ((*child)->Wait(30000), 0) << testsupport::ReadFile(out);
      child->reset();
    }
  }
  // One member's kqcore room through a front server of its own.
  void Start(std::unique_ptr<testsupport::ChildProcess>* child, testsupport::FakeConfServer* front, uint32_t user,
             const std::string& name, const std::string& out, const std::vector<std::string>& extra = {}) {
    ASSERT_TRUE(front->Start(20, SESSION_SECURITY_NONE));
    ScriptFront(*front, user, room.AddrLink());
    std::filesystem::create_directories(dir / ("home-" + name));
    std::vector<std::string> args{"/usr/bin/env", "HOME=" + (dir / ("home-" + name)), KQCORE_PATH, "room",
                                  "--config", dir / "config.data", "--doc", dir / name, "--front", front->AddrLink(),
                                  "--user", name, "--password-file", dir / "password"};
    args.insert(args.end(), extra.begin(), extra.end());
    *child = std::make_unique<testsupport::ChildProcess>(args, testsupport::ChildOptions{out, false, true});
    ASSERT_TRUE(testsupport::WaitForFileText(out, "room ready", 20000)) << testsupport::ReadFile(out);
  }
  std::vector<std::string> Sent(int32_t id) {
    std::vector<std::string> texts;
    for (const auto& command : room.Commands())
      if (command.commandId == id) texts.push_back(command.text);
    return texts;
  }

  testsupport::TempDir dir;
  testsupport::FakeConfServer room{Framework()};
  testsupport::FakeConfServer aFront{Framework()}, bFront{Framework()};
  const std::string aOut = dir / "a.out";
  const std::string bOut = dir / "b.out";
  std::unique_ptr<testsupport::ChildProcess> a, b;
};

TEST_F(RoomAVTool, AMemberQueriesAndSetsAnothersParametersAndAnSvcPeerIsToldOfTheForm) {
  ASSERT_NO_FATAL_FAILURE(Start(&b, &bFront, kB, "bea", bOut, {"--feature", "sonvix.video.svc2.onoff=TRUE"}));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "feature sonvix.video.svc2.onoff", 5000)) << testsupport::ReadFile(bOut);
  ASSERT_NO_FATAL_FAILURE(Start(&a, &aFront, kA, "ann", aOut));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnUserEnter 5002", 10000)) << testsupport::ReadFile(bOut);

  // B answers A's query with its parameters; A's audio query likewise.
  Say(*a, "vquery 5003");
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "OnRecvVideoParam 5003", 10000)) << testsupport::ReadFile(aOut)
                                                                                  << testsupport::ReadFile(bOut);
  Say(*a, "aquery 5003");
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "OnRecvAudioParam 5003", 10000)) << testsupport::ReadFile(aOut);

  // A's query carried the SVC mark: its setting keeps its values and no 6518 goes out.
  Say(*a, "vset 5003 640 360 15 512 9");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnSetVideoParam 5002 camera 9 640x360 fps 15 bps 512", 10000))
      << testsupport::ReadFile(bOut);
  Say(*a, "aset 5003 40 60");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnSetAudioParam 5002 capvol 40 playvol 60", 10000))
      << testsupport::ReadFile(bOut);
  EXPECT_TRUE(Sent(6518).empty());

  // A query without the SVC mark, as from A through the server, then A's setting of a
  // camera B does not have: B tells A of the form and keeps the setting's values.
  // B logged in first: the first room login is its session.
  uint16_t bSession = 0;
  for (const auto& command : room.Commands())
    if (command.commandId == 6501 && bSession == 0) bSession = command.sessionId;
  ASSERT_NE(bSession, 0);
  ASSERT_EQ(room.Send(bSession,
                      R"(<cmd id="6700"><SrcUserID val="5002"/><DstUserID val="5003"/><msg id="6737"/></cmd>)",
                      testsupport::ConfPacking::kStored),
            S_OK);
  Say(*a, "vset 5003 320 180 10 256 9");
  for (int slice = 0; slice < 250 && Sent(6518).empty(); ++slice) usleep(20000);
  ASSERT_EQ(Sent(6518).size(), 1u);
  EXPECT_NE(Sent(6518)[0].find(R"(<DstUserID val="5002")"), std::string::npos) << Sent(6518)[0];
  EXPECT_NE(Sent(6518)[0].find(R"(<SysMsgID val="6")"), std::string::npos) << Sent(6518)[0];
  EXPECT_TRUE(testsupport::WaitForFileText(bOut, "OnSetVideoParam 5002 camera 9 320x180 fps 10 bps 256", 10000))
      << testsupport::ReadFile(bOut);
}

// With the media path: B's virtual camera is in its report, and B unplugging it sends
// its parameters again once per waiting entry: A asked twice and set once, so once.
class RoomAVToolMedia : public RoomAVTool {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform.Started()) << platform.NginxError();
    ASSERT_TRUE(room.Start(11, SESSION_SECURITY_NONE));
    room.SetRoomMode(true);
    // The login reply gives each member the role whose rights the role table holds.
    room.OnCommand(6501, {testsupport::FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo>)"
                                                     R"(<Name val="Blue"/></RoomInfo>)"
                                                     R"(<UserInfo><Role val="host"/></UserInfo>)" +
                                                         platform.AvServerElement() + "</cmd>",
                                                     testsupport::ConfPacking::kCompressed},
                          testsupport::FakeConfReply{R"(<cmd id="6631"><Role><RoleCode val="host"/><Permissions>)"
                                                     R"(<Audio val="1"><AudioCanBeBroadcasted val="1"/></Audio>)"
                                                     R"(<Video val="1"><VideoCanBeBroadcasted val="1"/></Video>)"
                                                     R"(</Permissions></Role><RoleEnd val="1"/></cmd>)"}});
    room.SetRoomUser(kA, RoomUserXml(kA, "ann"));
    room.SetRoomUser(kB, RoomUserXml(kB, "bea"));
    appconfigtest::WriteProductConfig(dir / "config.data", "<ProductID>KQT200</ProductID><Version>5.1.0.7</Version>");
    std::ofstream(dir / "password") << "m3mber-pass\n";
  }
  // 6700s with this sub-message the room server received.
  size_t SubCount(uint32_t id) {
    size_t count = 0;
    for (const std::string& text : Sent(6700))
      if (text.find(R"(<msg id=")" + std::to_string(id) + R"(")") != std::string::npos) ++count;
    return count;
  }
  // The server may take a sent message after its sender printed the line that follows
  // it: counts are read once they reach `expected` (or after 10 s), and again a little
  // later, so that one too many still shows.
  template <class Count>
  size_t Reached(size_t expected, Count count) {
    for (int slice = 0; slice < 500 && count() < expected; ++slice) usleep(20000);
    usleep(300000);
    return count();
  }
  // 6700s to A with this sub-message the room server received.
  size_t ToA(uint32_t id) {
    size_t count = 0;
    for (const std::string& text : Sent(6700))
      if (text.find(R"(<msg id=")" + std::to_string(id) + R"(")") != std::string::npos &&
          text.find(R"(<DstUserID val="5002")") != std::string::npos)
        ++count;
    return count;
  }
  testsupport::MediaRoomPlatform platform{static_cast<IComponentFactory*>(Framework())};
};

TEST_F(RoomAVToolMedia, AnUnpluggedCameraSendsTheParametersOncePerWaitingEntry) {
  ASSERT_NO_FATAL_FAILURE(Start(&b, &bFront, kB, "bea", bOut, {"--media", "--camera", "smptebars@320x240"}));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnLoginResult 0", 20000)) << testsupport::ReadFile(bOut);
  ASSERT_NO_FATAL_FAILURE(Start(&a, &aFront, kA, "ann", aOut));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnUserEnter 5002", 10000)) << testsupport::ReadFile(bOut);

  Say(*a, "vquery 5003");
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "cameras 1 [smptebars", 10000)) << testsupport::ReadFile(aOut);
  Say(*a, "vquery 5003");
  Say(*a, "vset 5003 320 240 15 256 0");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnSetVideoParam 5002 camera", 10000)) << testsupport::ReadFile(bOut);
  const size_t before = Reached(2, [&] { return SubCount(6720); });
  ASSERT_EQ(before, 2u) << "one answer per query";

  Say(*b, "camera-remove smptebars");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnVideoDeviceChange added 0 removed 1", 10000))
      << testsupport::ReadFile(bOut);
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "cameras 0", 10000)) << testsupport::ReadFile(aOut);
  Say(*b, "broad-audio 0");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "broad-audio 0", 10000)) << testsupport::ReadFile(bOut);
  EXPECT_EQ(Reached(before + 1, [&] { return SubCount(6720); }), before + 1) << "A waits once";
}

// B with the second SVC form switched on and its virtual camera: a query without the SVC
// mark, as from A through the server, then A's setting of B's camera 0 gives B's
// observers B's own size, frame rate and bit rate of that camera (as B reports them to
// A), not the setting's; and B tells A of the form.
TEST_F(RoomAVToolMedia, ASettingWithoutSvcOfAnOwnCameraGivesTheObserversTheOwnValues) {
  ASSERT_NO_FATAL_FAILURE(Start(&b, &bFront, kB, "bea", bOut,
                                {"--media", "--camera", "smptebars@320x240", "--feature",
                                 "sonvix.video.svc2.onoff=TRUE"}));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnLoginResult 0", 20000)) << testsupport::ReadFile(bOut);
  ASSERT_NO_FATAL_FAILURE(Start(&a, &aFront, kA, "ann", aOut));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnUserEnter 5002", 10000)) << testsupport::ReadFile(bOut);

  Say(*a, "vquery 5003");
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "cameras 1 [smptebars", 10000)) << testsupport::ReadFile(aOut);
  // "[smptebars WxH fps F bps B inputs ...]": B's own values of its camera.
  std::string own;
  {
    std::istringstream lines(testsupport::ReadFile(aOut));
    for (std::string line; std::getline(lines, line);)
      if (const size_t at = line.find("[smptebars "); at != std::string::npos) {
        own = line.substr(at + 11, line.find(" inputs", at) - at - 11);
        break;
      }
  }
  ASSERT_NE(own.find(" fps "), std::string::npos) << own;
  ASSERT_EQ(own.find("1000x500"), std::string::npos) << "the request's values must differ from B's: " << own;

  uint16_t bSession = 0;
  for (const auto& command : room.Commands())
    if (command.commandId == 6501 && bSession == 0) bSession = command.sessionId;
  ASSERT_NE(bSession, 0);
  ASSERT_EQ(room.Send(bSession,
                      R"(<cmd id="6700"><SrcUserID val="5002"/><DstUserID val="5003"/><msg id="6737"/></cmd>)",
                      testsupport::ConfPacking::kStored),
            S_OK);
  Say(*a, "vset 5003 1000 500 7 333 0");
  for (int slice = 0; slice < 250 && Sent(6518).empty(); ++slice) usleep(20000);
  ASSERT_EQ(Sent(6518).size(), 1u);
  EXPECT_NE(Sent(6518)[0].find(R"(<DstUserID val="5002")"), std::string::npos) << Sent(6518)[0];
  EXPECT_NE(Sent(6518)[0].find(R"(<SysMsgID val="6")"), std::string::npos) << Sent(6518)[0];
  EXPECT_TRUE(testsupport::WaitForFileText(bOut, "OnSetVideoParam 5002 camera 0 " + own + " denoise", 10000))
      << testsupport::ReadFile(bOut);
  EXPECT_FALSE(testsupport::WaitForFileText(bOut, "OnSetVideoParam 5002 camera 0 1000x500", 100));
}

// The room's record of B holds no camera: B's own report, once its media login has put its
// camera into its record, is what tells A of the channel, whether A is there already or
// comes after.
TEST_F(RoomAVToolMedia, ACameraTheMediaLoginFoundReachesTheOtherMember) {
  const struct {
    const char* name;
    bool aFirst;
  } cases[] = {
      {"A in the room before B logs in", true},
      {"A coming after B's login", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What the room learnt of B in the case before is forgotten.
    room.SetRoomUser(kB, RoomUserXml(kB, "bea"));
    const std::string tag = c.aFirst ? "first" : "after";
    const std::string aLog = dir / ("a-" + tag + ".out");
    const std::string bLog = dir / ("b-" + tag + ".out");
    testsupport::FakeConfServer aFrontHere{Framework()}, bFrontHere{Framework()};
    std::unique_ptr<testsupport::ChildProcess> aHere, bHere;
    const auto startA = [&] { Start(&aHere, &aFrontHere, kA, "ann-" + tag, aLog, {"--media"}); };
    if (c.aFirst) {
      ASSERT_NO_FATAL_FAILURE(startA());
    }
    ASSERT_NO_FATAL_FAILURE(
        Start(&bHere, &bFrontHere, kB, "bea-" + tag, bLog, {"--media", "--camera", "smptebars@320x240"}));
    ASSERT_TRUE(testsupport::WaitForFileText(bLog, "OnLoginResult 0", 20000)) << testsupport::ReadFile(bLog);
    if (!c.aFirst) {
      ASSERT_NO_FATAL_FAILURE(startA());
    }
    ASSERT_TRUE(testsupport::WaitForFileText(bLog, "OnUserEnter 5002", 10000)) << testsupport::ReadFile(bLog);

    Say(*bHere, "broad-video 0 1");
    EXPECT_TRUE(testsupport::WaitForFileText(aLog, "OnVideoChannelOpen 5003 0", 10000))
        << testsupport::ReadFile(aLog);
    for (auto* child : {&aHere, &bHere}) {
      Say(**child, "logout");
      EXPECT_EQ((*child)->Wait(30000), 0);
      child->reset();
    }
  }
}

// One room of two Windows members and the macOS core, as a meeting has them: B with its
// virtual camera and the second SVC form broadcasts; A sees the channel open, asks for
// B's parameters twice and sets them once; the macOS core reads B's camera and A's sound
// devices; B's camera unplugged sends its parameters once more to A, once per entry.
TEST_F(RoomAVToolMedia, TwoWindowsMembersAndTheMacCoreInOneRoom) {
  constexpr uint32_t kMac = 5001;
  room.SetRoomUser(kMac, RoomUserXml(kMac, "mac"));
  // The room's record of B holds its camera's channel, as MediaRoomPlatform's room scripts
  // have their members'.
  std::string bea = RoomUserXml(kB, "bea");
  bea.insert(bea.rfind("</User>"), R"(<Video><ID val="0"/><Name val="smptebars"/><State val="0"/></Video>)");
  room.SetRoomUser(kB, bea);
  ASSERT_NO_FATAL_FAILURE(Start(&b, &bFront, kB, "bea", bOut,
                                {"--media", "--camera", "smptebars@320x240", "--feature",
                                 "sonvix.video.svc2.onoff=TRUE"}));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnLoginResult 0", 20000)) << testsupport::ReadFile(bOut);
  ASSERT_NO_FATAL_FAILURE(Start(&a, &aFront, kA, "ann", aOut, {"--media"}));
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnUserEnter 5002", 10000)) << testsupport::ReadFile(bOut);
  testsupport::FakeConfServer macFront{Framework()};
  ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(macFront, kMac, room.AddrLink());
  std::filesystem::create_directories(dir / "mac");
  const std::string macOut = dir / "mac.out";
  auto core = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                               macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
      testsupport::ChildOptions{macOut, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(macOut, "in the meeting as user 5001", 20000)) << testsupport::ReadFile(macOut);
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "OnUserEnter 5001", 10000)) << testsupport::ReadFile(aOut);
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnUserEnter 5001", 10000)) << testsupport::ReadFile(bOut);

  Say(*b, "broad-video 0 1");
  EXPECT_TRUE(testsupport::WaitForFileText(aOut, "OnVideoChannelOpen 5003 0", 10000)) << testsupport::ReadFile(aOut);

  Say(*a, "vquery 5003");
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "cameras 1 [smptebars", 10000)) << testsupport::ReadFile(aOut);
  Say(*a, "vquery 5003");
  Say(*a, "vset 5003 320 240 15 256 0");
  EXPECT_TRUE(testsupport::WaitForFileText(bOut, "OnSetVideoParam 5002 camera 0 320x240 fps 15 bps 256", 10000))
      << testsupport::ReadFile(bOut);
  EXPECT_TRUE(Sent(6518).empty()) << "A's queries carried the SVC mark";
  ASSERT_EQ(Reached(2, [&] { return ToA(6720); }), 2u) << "one answer per query";

  ASSERT_NO_FATAL_FAILURE(ExpectParamsNaming(*core, macOut, "vparams 5003", "OnVideoParamRep", "smptebars"));
  ASSERT_NO_FATAL_FAILURE(ExpectParamsNaming(*core, macOut, "aparams 5002", "OnAudioParamRep", "Virtual room audio"));

  Say(*b, "camera-remove smptebars");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "OnVideoDeviceChange added 0 removed 1", 10000))
      << testsupport::ReadFile(bOut);
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "cameras 0", 10000)) << testsupport::ReadFile(aOut);
  Say(*b, "broad-audio 0");
  ASSERT_TRUE(testsupport::WaitForFileText(bOut, "broad-audio 0", 10000)) << testsupport::ReadFile(bOut);
  EXPECT_EQ(Reached(3, [&] { return ToA(6720); }), 3u) << "A waits once";

  Say(*core, "leave");
  EXPECT_EQ(core->Wait(20000), 0) << testsupport::ReadFile(macOut);
}

// The macOS core beside a Windows member with its virtual devices: its "aparams" and
// "vparams" of the Windows member print the Windows member's device names, as the
// Windows writers put them in 6719 and 6720 and the macOS readers take them.
TEST_F(RoomAVTool, TheMacCoreReadsTheWindowsMembersDeviceNames) {
  constexpr uint32_t kMac = 5001;
  room.SetRoomUser(kMac, RoomUserXml(kMac, "mac"));
  ASSERT_NO_FATAL_FAILURE(Start(&a, &aFront, kA, "ann", aOut, {"--media", "--camera", "smptebars@320x240"}));
  testsupport::FakeConfServer macFront{Framework()};
  ASSERT_TRUE(macFront.Start(20, SESSION_SECURITY_NONE));
  ScriptFront(macFront, kMac, room.AddrLink());
  std::filesystem::create_directories(dir / "mac");
  const std::string macOut = dir / "mac.out";
  auto core = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                               macFront.AddrLink(), "--room", "801", "--user", "mac", "--meeting"},
      testsupport::ChildOptions{macOut, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(macOut, "in the meeting as user 5001", 20000)) << testsupport::ReadFile(macOut);
  ASSERT_TRUE(testsupport::WaitForFileText(aOut, "OnUserEnter 5001", 10000)) << testsupport::ReadFile(aOut);
  ASSERT_NO_FATAL_FAILURE(ExpectParamsNaming(*core, macOut, "aparams 5002", "OnAudioParamRep", "Virtual room audio"));
  ASSERT_NO_FATAL_FAILURE(ExpectParamsNaming(*core, macOut, "vparams 5002", "OnVideoParamRep", "smptebars"));
  Say(*core, "leave");
  EXPECT_EQ(core->Wait(20000), 0) << testsupport::ReadFile(macOut);
}

}  // namespace avtool
}  // namespace sessiontest
