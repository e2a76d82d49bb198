// corecli core: the bridge's start-up and quit, several times in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace containertest {
namespace {

class CoreCli : public ContainerFixture {};

TEST_F(CoreCli, CyclesPrintEachStepAndLeaveNoLiveObject) {
  testsupport::WriteFile(ConfigPath(), ConfigXml({"10.0.0.1", "10.0.0.2"}));
  const std::string out = m_home / "corecli.out";
  testsupport::ChildProcess cli({"env", "CORVALINK_HOME=" + m_home.path(), CORECLI_PATH, "core", "--config",
                                 ConfigPath(), "--data", DataFolder(), "--cycles", "3"},
                                out);
  ASSERT_TRUE(cli.Started());
  EXPECT_EQ(cli.Wait(120000), 0) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    const std::string c = "cycle " + std::to_string(cycle) + " ";
    for (const std::string& line :
         {c + "InitConfig 1\n", c + "MakeLoginAddrLink 1 TCP:10.0.0.1:1089;TCP:10.0.0.2:1089;\n",
          c + "SetNetworkProxy 1 kind 0x4000\n", c + "Release live 0\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_NE(text.find(c + "Init 1 live "), std::string::npos) << text;
  }

  // Without config.xml nothing starts and the exit code says so.
  testsupport::ChildProcess failing({"env", "CORVALINK_HOME=" + m_home.path(), CORECLI_PATH, "core", "--config",
                                     m_home / "missing.xml", "--data", DataFolder(), "--cycles", "1"},
                                    m_home / "failing.out");
  EXPECT_EQ(failing.Wait(60000), 1);
  EXPECT_NE(testsupport::ReadFile(m_home / "failing.out").find("cycle 1 InitConfig 0\n"), std::string::npos);
}

TEST_F(CoreCli, DevicesListsTheFakeKitsDevicesAndThoseTheStoredNamesAndTheListPick) {
  const std::string script = m_home / "devices.json";
  testsupport::WriteFile(script, R"({"microphones": ["Built-in", "USB \u00fc"], "speakers": ["Out"],
                                     "cameras": ["Integrated", "Logitech C920"], "cameraIds": [3, 7]})");
  testsupport::WriteFile(DataFolder() + "/DevPriorlist.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Root><PriorityItem>"
                         "<Microphone_0>Gone</Microphone_0><Microphone_1>USB \xC3\xBC</Microphone_1>"
                         "<Camera_0>C920</Camera_0></PriorityItem></Root>\n");
  const std::string out = m_home / "devices.out";
  testsupport::ChildProcess cli({"env", "CORVALINK_HOME=" + m_home.path(), CORECLI_PATH, "devices", "--data",
                                 DataFolder(), "--fake", script},
                                out);
  ASSERT_TRUE(cli.Started());
  EXPECT_EQ(cli.Wait(120000), 0) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  for (const char* line :
       {"microphones 2\n  0 Built-in\n  1 USB \xC3\xBC\n", "speakers 1\n  0 Out\n",
        "cameras 2\n  3 Integrated\n  7 Logitech C920\n", "microphone 1 USB \xC3\xBC\n", "speaker 0 Out\n",
        "camera 7 Logitech C920 (preferred)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_EQ(testsupport::ReadFile(DataFolder() + "/configData.xml").find("USB"), std::string::npos)
      << "the listing stores nothing";

  // A script that is not one stops before anything starts.
  testsupport::WriteFile(script, R"({"cameras": [1]})");
  testsupport::ChildProcess refused({CORECLI_PATH, "devices", "--data", DataFolder(), "--fake", script},
                                    m_home / "refused.out");
  EXPECT_EQ(refused.Wait(60000), 2);
}

TEST_F(CoreCli, OnlineSignsInJoinsEachTunnelAndPrintsEveryNotificationInOrder) {
  const std::string script = m_home / "online.json";
  testsupport::WriteFile(script, R"({"jwp": {"loginResult": 0, "gatewayResult": 0, "joinResult": 0, "leaveResult": 0},
                                     "strategy": 1, "events": ["joined:12", "joined:abc", "reconnect", "reconnected"]})");
  const struct {
    const char* tunnel;
    const char* lines;
  } cases[] = {
      {"1", "JoinMeeting 1\nTunnel.OnJoinMeetingResult(0)\nTunnel.OnMeetingUserJoined(12)\n"
            "Tunnel.OnMeetingUserJoined(0)\nPaas.OnReadyReconnect(1)\nPaas.OnReconnectStart(1)\n"
            "Paas.OnReconnectSucess(1)\nLeaveMeeting 1\nTunnel.OnLeaveMeetingResult(0)\n"},
      // The gateway passes no user id 0 on, and reconnects without asking the strategy.
      {"2", "JoinMeeting 1\nTunnel.OnJoinMeetingResult(0)\nTunnel.OnMeetingUserJoined(12)\n"
            "Paas.OnReadyReconnect(2)\nPaas.OnReconnectStart(2)\nPaas.OnReconnectSucess(2)\nLeaveMeeting 1\n"
            "Tunnel.OnLeaveMeetingResult(0)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tunnel);
    const std::string out = m_home / "online.out";
    testsupport::ChildProcess cli({CORECLI_PATH, "online", "--fake", script, "--tunnel", c.tunnel}, out);
    ASSERT_TRUE(cli.Started());
    EXPECT_EQ(cli.Wait(120000), 0) << testsupport::ReadFile(out);
    const std::string text = testsupport::ReadFile(out);
    EXPECT_NE(text.find("Login 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Paas.OnOnline()\n"), std::string::npos) << text;
    EXPECT_NE(text.find(c.lines), std::string::npos) << text;
  }
}

// A stub room recorded for two seconds with the fake screen recorder: the tone played as
// the mix reaches its WAV whole, 48 kHz stereo, in the default record folder.
TEST_F(CoreCli, RecordRecordsTheStubRoomsMixIntoTheRecordFolder) {
  const std::string out = m_home / "record.out";
  testsupport::ChildProcess cli(
      {"env", "CORVALINK_HOME=" + m_home.path(), CORECLI_PATH, "record", "--seconds", "2", "--data", DataFolder()}, out);
  ASSERT_TRUE(cli.Started());
  EXPECT_EQ(cli.Wait(120000), 0) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  EXPECT_NE(text.find("start 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("longest mix frame hand-over "), std::string::npos) << text;
  const std::string folder = m_home / "Documents/Corvalink Record/";
  const size_t at = text.find("file " + folder);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string file = text.substr(at + 5, text.find('\n', at) - at - 5);
  EXPECT_EQ(file.substr(file.size() - 4), ".mp4");
  const std::string wav = file + ".wav";
  const std::string soxi = "timeout 20 soxi ";
  EXPECT_EQ(testsupport::ShellOutput(soxi + "-r '" + wav + "'") + testsupport::ShellOutput(soxi + "-c '" + wav + "'") +
                testsupport::ShellOutput(soxi + "-D '" + wav + "'"),
            "48000\n2\n2.000000\n");

  testsupport::ChildProcess refused({CORECLI_PATH, "record", "--seconds", "2"}, m_home / "refused.out");
  EXPECT_EQ(refused.Wait(60000), 2);
}

}  // namespace
}  // namespace containertest
