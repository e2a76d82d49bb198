// End to end in a confserver room: meetingui A as the chair sets meetingui B's devices
// through the remote settings window, and a corecli peer C without the right tries the
// same. B's stored camera record (xmllint on its configData.xml) is the oracle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace remoteset_e2e {
namespace {

constexpr int kWaitMs = 30000;
constexpr uint32_t kChair = 5001, kTarget = 5002;

// The lines of a text that hold one of the words.
std::string Lines(const std::string& text, const std::vector<std::string>& words) {
  std::string kept;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    for (const auto& word : words)
      if (line.find(word) != std::string::npos) {
        kept += line + "\n";
        break;
      }
    from = end + 1;
  }
  return kept;
}

// The room login: 5001 is the chair, whose role may set others' audio and video; the
// attendees' may not.
std::string ChairLogin() {
  auto permissions = [](std::initializer_list<const char*> names) {
    std::string xml = "<Permissions>";
    for (const char* name : names) xml += std::string("<") + name + " val=\"1\"/>";
    return xml + "</Permissions>";
  };
  const std::string room = "<Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>";
  return "6501 compressed,if=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"3\"/><Role val=\"chair\"/><DisplayName val=\"chair\"/></UserInfo></cmd>\n"
         "6501 compressed,unless=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room + "</cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/>" +
         permissions({"Audio", "AudioCanBeBroadcasted", "Video", "VideoCanBeBroadcasted", "ViewOthersVideo",
                      "ConfigOthersAudio", "ConfigOthersVideo", "ViewParticipant"}) +
         "</Role><Role><RoleCode val=\"attendee\"/>" +
         permissions({"Audio", "AudioCanBeBroadcasted", "Video", "VideoCanBeBroadcasted", "ViewParticipant"}) +
         "</Role><RoleEnd/></cmd>\n";
}

class RemoteSetEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    m_servers = std::make_unique<testsupport::RoomWithTwoFronts>(m_dir, testsupport::ChairUser(kChair), 3,
                                                                 std::vector<std::string>{}, ChairLogin());
    ASSERT_TRUE(m_servers->Listening());
    m_peers = std::make_unique<testsupport::MeetingClients>(m_dir, *m_servers,
                                                            std::vector<std::string>{CORECLI_PATH, "join"});
  }
  void TearDown() override {
    for (size_t i = 0; i < m_tools.size(); ++i) {
      if (!m_tools[i]) continue;
      Send(i, "leave");
      m_tools[i]->Wait(kWaitMs);
    }
  }
  // meetingui i (0: A through front A, the chair; 1: B through front B), headless.
  void Start(size_t i, const std::vector<std::string>& extra = {}) {
    const std::string name = i == 0 ? "A" : "B";
    std::vector<std::string> args = {"/usr/bin/env", m_servers->home, "HOME=" + (m_dir / name),
                                     "XDG_CONFIG_HOME=" + (m_dir / (name + "xdg")), "LANGUAGE=en", "LANG=C.UTF-8",
                                     MEETINGUI_PATH, "--config", m_dir / "config.xml", "--data", Data(i), "--link",
                                     "TCP:127.0.0.1:" + std::to_string(m_servers->frontPorts[i]) + ";", "--room", "801",
                                     "--user", "user" + name, "--png-dir", m_dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (m_tools.size() <= i) m_tools.resize(i + 1);
    m_tools[i] = std::make_unique<testsupport::ChildProcess>(args, testsupport::ChildOptions{Out(i), false, true});
    ASSERT_TRUE(m_tools[i]->Started());
    ASSERT_TRUE(testsupport::WaitForFileText(Out(i), "meeting shown", kWaitMs)) << Printed(i);
  }
  std::string Data(size_t i) const { return m_dir / (i == 0 ? "dataA" : "dataB"); }
  std::string Out(size_t i) const { return m_dir / (i == 0 ? "toolA.out" : "toolB.out"); }
  std::string Printed(size_t i) const { return testsupport::ReadFile(Out(i)); }
  void Send(size_t i, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tools[i]->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  // What A's remoteset prints, once it shows `wanted` (bounded); the last look otherwise.
  std::string LookUntil(const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::string look;
    for (int round = 1;; ++round) {
      const std::string mark = "look-" + std::to_string(++m_looks);
      Send(0, "remoteset");
      Send(0, mark);
      if (!testsupport::WaitForFileText(Out(0), "unknown command: " + mark, kWaitMs)) return Printed(0);
      const std::string printed = Printed(0);
      const size_t end = printed.find("unknown command: " + mark);
      const size_t from = printed.rfind("remoteset target ", end);
      look = from == std::string::npos ? "" : printed.substr(from, end - from);
      if (look.find(wanted) != std::string::npos || std::chrono::steady_clock::now() > deadline) return look;
      usleep(100 * 1000);
    }
  }
  // B's stored record of camera 0: the value of a key, through xmllint.
  std::string StoredCamera(const std::string& key) {
    std::string file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Data(1)))
      if (entry.path().filename() == "configData.xml") file = entry.path();
    if (file.empty()) return "(no configData.xml)";
    std::string out = testsupport::ShellOutput("xmllint --xpath 'string(//Video0/" + key + ")' '" + file + "' 2>&1");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Polls until B's stored value is `wanted` (bounded); the last value read.
  std::string StoredCameraBecomes(const std::string& key, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::string value = StoredCamera(key);
    while (value != wanted && std::chrono::steady_clock::now() < deadline) {
      usleep(100 * 1000);
      value = StoredCamera(key);
    }
    return value;
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::RoomWithTwoFronts> m_servers;
  std::unique_ptr<testsupport::MeetingClients> m_peers;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> m_tools;
  int m_looks = 0;
};

TEST_F(RemoteSetEndToEnd, TheChairReadsAndSetsAParticipantsCameraAndAPeerWithoutTheRightCannot) {
  ASSERT_NO_FATAL_FAILURE(Start(0));
  ASSERT_NO_FATAL_FAILURE(Start(1, {"--cameras", "2"}));
  ASSERT_TRUE(m_peers->Join(2));
  ASSERT_TRUE(testsupport::WaitForFileText(Out(0), "meeting shown", kWaitMs));

  // The member menu's entry (once B is in A's list) asks B's client; B's core answers
  // from its devices.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (int round = 0; Printed(0).find("usermenu 5002 3 shown=1") == std::string::npos; ++round) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << Printed(0);
    Send(0, "usermenu " + std::to_string(kTarget));
    usleep(200 * 1000);
  }
  Send(0, "userpick " + std::to_string(kTarget) + " 3");
  const std::string look = LookUntil("items=0:Camera 0|1:Camera 1");
  EXPECT_NE(look.find("remoteset target 5002 tab audio visible=1"), std::string::npos) << look;
  EXPECT_NE(look.find("control microPopBtn popup value=0 shown=1 enabled=1 items=0:Microphone 0"), std::string::npos)
      << look;
  EXPECT_NE(look.find("control cameraPopBtn popup value=0 shown=0 enabled=1 items=0:Camera 0|1:Camera 1"),
            std::string::npos)
      << look;
  EXPECT_NE(look.find("control resolutionPopBtn popup value=4 "), std::string::npos) << look;

  // The member menu's entry asked B's client for both halves.
  EXPECT_TRUE(testsupport::WaitForFileText(Out(1), "ParseTransData MsgID:6718.", kWaitMs)) << Printed(1);
  EXPECT_TRUE(testsupport::WaitForFileText(Out(1), "ParseTransData MsgID:6737.", kWaitMs)) << Printed(1);

  // The chair's bit-rate slider goes out as a set command, which B's core hands to B's
  // meeting window and on to its system settings controller for camera 0: B's camera
  // captures with it and B's stored record of camera 0 takes the new bit rate.
  ASSERT_NE(StoredCamera("Bitrate"), "300000");
  Send(0, "remoteset videoTab 1");
  Send(0, "remoteset bitRateSlider 300");
  EXPECT_TRUE(testsupport::WaitForFileText(Out(1), "OnSetVideoParam(), allow=1", kWaitMs)) << Printed(1);
  EXPECT_EQ(StoredCameraBecomes("Bitrate", "300000"), "300000")
      << Lines(Printed(1), {"6705", "SetVideoParam", "system settings"});
  EXPECT_EQ(Printed(1).find("system settings: camera"), std::string::npos)
      << Lines(Printed(1), {"system settings"});

  // C holds no right to set others' devices: B's core turns the request away.
  m_peers->Request(2, "setv " + std::to_string(kTarget) + " 1280");
  EXPECT_TRUE(testsupport::WaitForFileText(
      Out(1), "OnSetVideoParam from user 5003 without the right to change devices", kWaitMs))
      << Lines(Printed(1), {"6705", "SetVideoParam"});
  EXPECT_EQ(StoredCamera("VideoWidth"), "640");
  EXPECT_EQ(StoredCamera("Bitrate"), "300000");
}

}  // namespace
}  // namespace remoteset_e2e
