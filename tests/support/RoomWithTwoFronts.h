#pragma once
// Conference servers of the room tests, each a confserver process on loopback.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// A room server in room mode and front servers, A, B (and C), that give their clients
// user ids 5001, 5002 (and 5003) and name the room server. Each picks its own port: the
// room's is known before the fronts' scripts name it.
struct RoomWithTwoFronts {
  // roomLines: further lines of the room's script ("user <User>...</User>").
  RoomWithTwoFronts(const std::string& confserver, const TempDir& dir, const std::string& roomLines = "", int fronts = 2)
      : home("CORVALINK_HOME=" + dir.path()), m_dir(dir), m_confserver(confserver) {
    WriteFile(dir / "room.script",
                           "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo>"
                           "<Name val=\"Blue\"/></RoomInfo></cmd>\n"
                           "6501 stored <cmd id=\"6631\"><RoleEnd/></cmd>\n" +
                               roomLines);
    room = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", home, m_confserver, "--port", "0", "--app", "11", "--sec", "2",
                                 "--room", "--script", dir / "room.script"},
        dir / "room.out");
    roomPort = WaitForListeningPort(dir / "room.out", 10000);
    if (roomPort == 0) return;
    for (int i = 0; i < fronts; ++i) {
      const std::string name = std::string("front") + char('A' + i);
      m_fronts.push_back(Front(name, 5001 + i));
      frontPorts.push_back(WaitForListeningPort(dir / (name + ".out"), 10000));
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
        return ::testing::AssertionFailure() << name << " is not listening: " << ReadFile(m_dir / (name + ".out"));
    }
    return ::testing::AssertionSuccess();
  }

  const std::string home;
  uint16_t roomPort = 0;
  uint16_t frontPortA = 0;
  uint16_t frontPortB = 0;
  std::vector<uint16_t> frontPorts;
  std::unique_ptr<ChildProcess> room;

 private:
  std::unique_ptr<ChildProcess> Front(const std::string& name, int userId) {
    const std::string id = std::to_string(userId);
    WriteFile(
        m_dir / (name + ".script"),
        "30000 stored <cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"" + id +
            "\"/><LocalNodeID val=\"node\"/></cmd>\n"
            "30004 stored <cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/>"
            "<RoomID val=\"801\"/><RoomUserID val=\"" + id +
            "\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok\"/><Server><SrvAddr val=\"TCP:127.0.0.1:" +
            std::to_string(roomPort) + ";\"/><SrvName val=\"room\"/></Server></cmd>\n"
            "30010 stored <cmd id=\"30011\"/>\n");
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", home, m_confserver, "--port", "0", "--app", "20",
                                 "--sec", "2", "--script", m_dir / (name + ".script")},
        m_dir / (name + ".out"));
  }

  const TempDir& m_dir;
  const std::string m_confserver;
  std::vector<std::unique_ptr<ChildProcess>> m_fronts;
};

}  // namespace testsupport
