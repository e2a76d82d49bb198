#pragma once
// One room of the fake server with the conference core (the macOS side, through its
// writer) logged in as a host, and Windows meeting sessions entering it through their
// server message processors: the set-up the room interoperation tests share. Recorder
// is the test's recorder of the core's calls (a CoreCallRecorder).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/winsessions/CoreCallRecorder.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {

// One Windows meeting session in the room, and what its owner's callback saw.
struct WindowsSide {
  meetingcore::ServerMsgProcessor processor{new meetingcore::MeetingServerEventProcess};
  CallbackLog log;
  uint16_t session = 0;
};

template <class Recorder>
class CoreInRoom : public ::testing::Test {
 protected:
  // Starts the room for app, lists the hosts (user id, name; the core first) and logs the
  // core in as the first of them.
  void StartRoom(uint16_t app, uint32_t roomId, const std::vector<std::pair<uint32_t, const char*>>& hosts) {
    m_app = app;
    m_room = roomId;
    room = std::make_unique<testsupport::FakeRoomSessions>(Framework(), Components().GetSessionManager(), 10000);
    ASSERT_TRUE(room->Start(app));
    for (const auto& [id, name] : hosts) room->Server().SetRoomUser(id, RoomUserXml(id, name));
    coreSession = room->Open(&core);
    ASSERT_NE(coreSession, 0);
    ASSERT_TRUE(writer.Init(Components().GetSessionManager()));
    writer.SetSessionID(coreSession);
    writer.WriteLoginReq(1, 1, "srv", roomId, hosts.front().first, 0, hosts.front().second, 1, "", 0, "", {0, 0}, 0,
                         "");
    ASSERT_TRUE(core.WaitFor("OnUserEnter()")) << core.All();
  }
  // A Windows session logs in as user; the core sees it enter.
  void Enter(WindowsSide* side, uint32_t user) {
    ASSERT_TRUE(side->processor.Init(AppPump()));
    side->session = side->processor.Create2(room->Server().AddrLink(), m_app, side->log.Callback());
    ASSERT_NE(side->session, 0);
    ASSERT_TRUE(Pump([&] { return side->log.Count(SESSION_EVENT_CREATED) == 1; }));
    meetingcore::LoginParam login;
    login.user_name = L"win";
    meetingcore::RoomInfo info;
    info.dwRoomID = m_room;
    info.dwRoomUserID = user;
    info.strRoomSrvNodeID = "srv";
    ASSERT_TRUE(side->processor.SendProtocolMsg(&meetingcore::MeetingServerProtocol::WriteLoginReq, side->session,
                                                login, info, int32_t(936)));
    ASSERT_TRUE(core.WaitFor("OnUserEnter(" + std::to_string(user) + ")")) << core.All();
  }
  // Closes the sides given, then the room.
  void CloseRoom(const std::vector<WindowsSide*>& sides) {
    writer.Uninit();
    for (WindowsSide* side : sides) side->processor.Closed();
    if (room) room->CloseAll();
    room.reset();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // The first message of this command the side read that matches.
  template <class Message>
  std::shared_ptr<Message> Read(WindowsSide& side, uint32_t command, const std::function<bool(const Message&)>& match) {
    return PumpForMessage(side.log.seen, command, match);
  }

  KnownProduct product;
  std::unique_ptr<testsupport::FakeRoomSessions> room;
  Recorder core;
  CConfMsgProcessor writer;
  uint16_t coreSession = 0;

 private:
  uint16_t m_app = 0;
  uint32_t m_room = 0;
};

// The core and one Windows side, logged in as windowsUser, in the room.
template <class Recorder>
class CoreAndOneWindowsSide : public CoreInRoom<Recorder> {
 protected:
  void EnterBoth(uint16_t app, uint32_t roomId, uint32_t coreUser, uint32_t windowsUser) {
    this->StartRoom(app, roomId, {{coreUser, "mac"}, {windowsUser, "win"}});
    if (::testing::Test::HasFatalFailure()) return;
    this->Enter(&side, windowsUser);
  }
  void TearDown() override { this->CloseRoom({&side}); }

  // The first message of this command the Windows side read that matches.
  template <class Message>
  std::shared_ptr<Message> WindowsRead(uint32_t command, const std::function<bool(const Message&)>& match) {
    return this->template Read<Message>(side, command, match);
  }

  WindowsSide side;
};

}  // namespace sessiontest
