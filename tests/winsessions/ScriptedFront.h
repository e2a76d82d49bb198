#pragma once
// A front server for the programs that join one room of the fake server in room mode:
// it logs its user in under the given room user id and names the room server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeConfServer.h"

namespace sessiontest {

// One line to the program's standard input.
inline void Say(const testsupport::ChildProcess& child, const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(::write(child.in(), text.data(), text.size()), ssize_t(text.size())) << line;
}

inline void ScriptFront(testsupport::FakeConfServer& front, uint32_t userId, const std::string& roomLink) {
  using testsupport::FakeConfReply;
  const std::string id = std::to_string(userId);
  front.OnCommand(30000, {FakeConfReply{"<cmd id=\"30001\"><Result val=\"0\"/><LocalUserID val=\"" + id +
                                        "\"/><LocalNodeID val=\"node\"/></cmd>"}});
  front.OnCommand(30002, {FakeConfReply{"<cmd id=\"30003\"><Result val=\"0\"/><RoomNodeID val=\"tree\"/>"
                                        "<IsTopNode val=\"1\"/><RoomInfo><Name val=\"Blue\"/><RoomID val=\"801\"/>"
                                        "</RoomInfo></cmd>"}});
  front.OnCommand(30004, {FakeConfReply{"<cmd id=\"30005\"><Result val=\"0\"/><RoomNodeID val=\"room-node\"/>"
                                        "<RoomID val=\"801\"/><RoomUserID val=\"" + id +
                                        "\"/><RoomSrvNodeID val=\"srv-1\"/><Token val=\"tok\"/><Server><SrvAddr val=\"" +
                                        roomLink + "\"/><SrvName val=\"room\"/></Server></cmd>"}});
  front.OnCommand(30010, {FakeConfReply{"<cmd id=\"30011\"/>"}});
}

// Every room login succeeds and the room's role table follows.
// serverGroups: elements of the reply after the room record (server groups).
inline void ScriptRoomLogin(testsupport::FakeConfServer& room, const std::string& serverGroups = "") {
  using testsupport::FakeConfReply;
  room.OnCommand(6501, {FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                                      R"(</RoomInfo>)" + serverGroups + "</cmd>",
                                      testsupport::ConfPacking::kCompressed},
                        FakeConfReply{R"(<cmd id="6631"><RoleEnd/></cmd>)"}});
}

// The room server of those programs, in room mode for application 11.
inline bool StartScriptedRoom(testsupport::FakeConfServer& room, const std::string& serverGroups = "") {
  if (!room.Start(11, SESSION_SECURITY_NONE)) return false;
  room.SetRoomMode(true);
  ScriptRoomLogin(room, serverGroups);
  return true;
}

}  // namespace sessiontest
