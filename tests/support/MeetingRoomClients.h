#pragma once
// A room of the fake conference server in room mode with a front server for each of its
// clients, and those clients as meeting programs (corecli join --meeting, uibridge
// meeting) fed requests on their standard input. Header only: the including test
// program names CONFSERVER_PATH (and CORECLI_PATH when it starts corecli) with
// corva_test_tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// The script line that gives user `id` the administrator right (Right 3).
inline std::string ChairUser(uint32_t id) {
  return "user <User><UserID val=\"" + std::to_string(id) + "\"/><Right val=\"3\"/><UserLevel val=\"0\"/>"
         "<Name val=\"chair\"/><DisplayName val=\"chair\"/><Role val=\"chair\"/><DataState val=\"0\"/>"
         "<VNCState val=\"0\"/></User>\n";
}

// A room server in room mode and front servers, A, B (and C), that give their clients
// user ids 5001, 5002 (and 5003) and name the room server. Each picks its own port: the
// room's is known before the fronts' scripts name it.
struct RoomWithTwoFronts {
  // roomLines: further lines of the room's script ("user <User>...</User>").
  // roomFlags: further options of the room server .
  // loginLines: the room login's answer and role table in place of the plain ones.
  explicit RoomWithTwoFronts(const testsupport::TempDir& dir, const std::string& roomLines = "", int fronts = 2,
                             const std::vector<std::string>& roomFlags = {}, const std::string& loginLines = "")
      : home("CORVALINK_HOME=" + dir.path()), m_dir(dir) {
    testsupport::WriteFile(dir / "room.script",
                           (loginLines.empty() ? "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo>"
                                                 "<Name val=\"Blue\"/></RoomInfo></cmd>\n"
                                                 "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n"
                                               : loginLines) +
                               roomLines);
    std::vector<std::string> command = {"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "11",
                                        "--sec", "2", "--room", "--script", dir / "room.script"};
    command.insert(command.end(), roomFlags.begin(), roomFlags.end());
    room = std::make_unique<testsupport::ChildProcess>(command, dir / "room.out");
    roomPort = testsupport::WaitForListeningPort(dir / "room.out", 10000);
    if (roomPort == 0) return;
    for (int i = 0; i < fronts; ++i) {
      const std::string name = std::string("front") + char('A' + i);
      m_fronts.push_back(Front(name, 5001 + i));
      frontPorts.push_back(testsupport::WaitForListeningPort(dir / (name + ".out"), 10000));
    }
    frontPortA = frontPorts[0];
    frontPortB = frontPorts[1];
  }
  // All listen; false (with what they printed) otherwise.
  ::testing::AssertionResult Listening() const {
    std::vector<std::pair<std::string, uint16_t>> ports = {{"room", roomPort}};
    for (size_t i = 0; i < frontPorts.size(); ++i) ports.push_back({std::string("front") + char('A' + i), frontPorts[i]});
    for (const auto& [name, port] : ports) {
      if (port == 0)
        return ::testing::AssertionFailure() << name << " is not listening: " << testsupport::ReadFile(m_dir / (name + ".out"));
    }
    return ::testing::AssertionSuccess();
  }

  const std::string home;
  uint16_t roomPort = 0;
  uint16_t frontPortA = 0;
  uint16_t frontPortB = 0;
  std::vector<uint16_t> frontPorts;
  std::unique_ptr<testsupport::ChildProcess> room;

 private:
  std::unique_ptr<testsupport::ChildProcess> Front(const std::string& name, int userId) {
    const std::string id = std::to_string(userId);
    testsupport::WriteFile(
        m_dir / (name + ".script"),
        "30000 stored <cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"" + id +
            "\"/><LocalNodeID val=\"node\"/></cmd>\n"
            "30004 stored <cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/>"
            "<RoomID val=\"801\"/><RoomUserID val=\"" + id +
            "\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok\"/><Server><SrvAddr val=\"TCP:127.0.0.1:" +
            std::to_string(roomPort) + ";\"/><SrvName val=\"room\"/></Server></cmd>\n"
            "30010 stored <cmd id=\"30011\"/>\n");
    return std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", home, CONFSERVER_PATH, "--port", "0", "--app", "20",
                                 "--sec", "2", "--script", m_dir / (name + ".script")},
        m_dir / (name + ".out"));
  }

  const testsupport::TempDir& m_dir;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> m_fronts;
};


// The meeting clients of a room, each a corecli --meeting (or another program's meeting
// command) through its own front server and fed requests on its standard input: client
// i is user 5001 + i.
class MeetingClients {
 public:
  // command: the program and its words before the link; meeting: its words after the user.
  MeetingClients(const testsupport::TempDir& dir, const RoomWithTwoFronts& servers,
                 std::vector<std::string> command,
                 std::vector<std::string> meeting = {"--meeting"})
      : m_dir(dir), m_servers(servers), m_command(std::move(command)), m_meeting(std::move(meeting)) {}
  ~MeetingClients() {
    for (auto& client : m_clients)
      if (client) client->Signal(SIGKILL);
  }
  static uint32_t User(size_t i) { return 5001 + uint32_t(i); }
  std::string Out(size_t i) const { return m_dir / ("client" + std::to_string(i) + ".out"); }
  std::string Printed(size_t i) const { return testsupport::ReadFile(Out(i)); }

  // Starts client i (extra: further arguments) and waits until it is in the meeting.
  ::testing::AssertionResult Join(size_t i, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"/usr/bin/env", m_servers.home};
    args.insert(args.end(), m_command.begin(), m_command.end());
    args.insert(args.end(), {"--link", "TCP:127.0.0.1:" + std::to_string(m_servers.frontPorts[i]) + ";", "--room",
                             "801", "--user", "user" + std::to_string(User(i))});
    args.insert(args.end(), m_meeting.begin(), m_meeting.end());
    args.insert(args.end(), extra.begin(), extra.end());
    if (m_clients.size() <= i) m_clients.resize(i + 1);
    m_clients[i] = std::make_unique<testsupport::ChildProcess>(args, testsupport::ChildOptions{Out(i), false, true});
    return Shows(i, "in the meeting as user " + std::to_string(User(i)), 20000);
  }
  // Client 1 is in its meeting before client 0 logs in, and then sees 0 enter (the
  // line its program prints for that).
  ::testing::AssertionResult JoinSecondThenFirst(const std::string& entered = "OnUserEnter(5001)") {
    if (auto joined = Join(1); !joined) return joined;
    if (auto joined = Join(0); !joined) return joined;
    return Shows(1, entered, 20000);
  }
  void Request(size_t i, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_clients[i]->in(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  ::testing::AssertionResult Shows(size_t i, const std::string& text, int timeoutMs = 15000) const {
    if (testsupport::WaitForFileText(Out(i), text, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "client " << i << " never showed \"" << text << "\":\n" << Printed(i);
  }
  // Leaves and waits for the exit code.
  int Leave(size_t i) {
    Request(i, "leave");
    return Wait(i);
  }
  int Wait(size_t i) {
    const int code = m_clients[i]->Wait(15000);
    m_clients[i].reset();
    return code;
  }
  bool Running(size_t i) const { return i < m_clients.size() && m_clients[i] != nullptr; }

 private:
  const testsupport::TempDir& m_dir;
  const RoomWithTwoFronts& m_servers;
  const std::vector<std::string> m_command;
  const std::vector<std::string> m_meeting;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> m_clients;
};

}  // namespace testsupport
