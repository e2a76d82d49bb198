#pragma once
// A room of the fake room server entered by the real meeting window on the real meeting
// core, in this process: the join script's login lines with the room's own answers after
// them, the server started on them, and the start-up window's way into the room.
#include <fstream>
#include <memory>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/support/StartupFrontPeers.h"
#include "tests/support/StartupFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/foundation/support/UiServices.h"

namespace oncore {

// A company's room: its members are attendees, and an attendee may invite online (the
// meeting window's invitation item is enabled by the room); it names its company and
// answers the window's request for its invitation code.
inline std::string CompanyRoom(std::string script) {
  const auto replace = [&script](const std::string& from, const std::string& to) {
    const size_t at = script.find(from);
    if (at != std::string::npos) script.replace(at, from.size(), to);
  };
  replace("<UserInfo><DisplayName val=\"Alice\"/></UserInfo>",
          "<UserInfo><DisplayName val=\"Alice\"/><Role val=\"attendee\"/></UserInfo>");
  replace("<RoomInfo><Name val=\"Blue\"/>", "<RoomInfo><Name val=\"Blue\"/><CompanyID val=\"3100\"/>");
  replace("<cmd id=\"6631\"><RoleEnd/></cmd>",
          "<cmd id=\"6631\"><Role><RoleCode val=\"attendee\"/><Permissions><OnlineInvitation val=\"1\"/>"
          "</Permissions></Role><RoleEnd/></cmd>");
  return script + "6534 stored <cmd id=\"6634\"><InviteCode val=\"88123456\"/></cmd>\n";
}

// The fleet of the room tests, added once from whichever file of them a stage builds.
// The path is named by each file that calls it: a stage builds the tool a file names.
inline bool RegisterCompanyRoomFleet(const std::string& confserverPath) {
  return testsupport::RegisterFrontClientFleet(confserverPath, [](const std::string& script) { return CompanyRoom(script); });
}

// Enters the fleet's room as alice through the start-up window with these peers;
// whether the meeting window shows within waitMs.
inline bool EnterFleetRoom(MainFrameClass& frames, std::unique_ptr<StartupRoomPeers> peers, uint32_t waitMs) {
  auto* fleet = testsupport::FrontClientFleet::fleet;
  frames.install();
  KQWndStartupRoomCtrl::setPeers(std::move(peers));
  KQWndStartupRoomCtrl::install();
  if (!testsupport::StartupFrontService::cacheRoomLogin("TCP:127.0.0.1:" + std::to_string(fleet->RoomServerPort()) + ";",
                                                        fleet->Room(), "alice", fleet->RoomPassword()))
    return false;
  IStartupRoomWindow* startup = UiServices::startupRoomWindow();
  startup->setIsReconnectModel(false);
  startup->showKQWindow();
  startup->startupMeetingRoom();
  return NSRunLoop::runUntil(
      [] {
        return KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance()->window() &&
               KQWndMainFrameCtrl::instance()->window()->isVisible();
      },
      waitMs);
}

// The login lines of the join script (30000, 30004); empty when it cannot be read.
inline std::string JoinScriptLogin() {
  std::ifstream join(std::string(CORVA_TEST_DATA) + "/confserver/join.script");
  std::string script;
  for (std::string line; std::getline(join, line);)
    if (line.rfind("30000 ", 0) == 0 || line.rfind("30004 ", 0) == 0) script += line + "\n";
  return script;
}

// The fake room server in room mode on the script at `path`; null, with the reason in
// *error, when it does not start.
inline std::unique_ptr<testsupport::FakeConfServer> StartRoomServer(const std::string& path, std::string* error) {
  auto server = std::make_unique<testsupport::FakeConfServer>(
      ConfDataContainerAdaptor::getInstance()->container()->GetComponentFactory());
  if (!server->Start(20, 2) || !server->Server().AddApplication(11, 2)) {
    *error = "the room server did not start";
    return nullptr;
  }
  server->SetReplyPlaceholder("{self}", "127.0.0.1:" + std::to_string(server->Port()));
  server->SetRoomMode(true);
  if (!server->LoadScript(path, error)) return nullptr;
  return server;
}

// Enters the server's room as alice through the start-up window; the meeting window once
// it shows, null when it has not within waitMs.
inline std::shared_ptr<KQWndMainFrameCtrl> EnterRoom(testsupport::FakeConfServer& server, MainFrameClass& frames,
                                                     uint32_t waitMs) {
  frames.install();
  KQWndStartupRoomCtrl::setPeers(std::make_unique<testsupport::StartupFrontPeers>());
  KQWndStartupRoomCtrl::install();
  if (!testsupport::StartupFrontService::cacheRoomLogin("TCP:127.0.0.1:" + std::to_string(server.Port()) + ";",
                                                        testsupport::FrontClientFleet::fleet->Room(), "alice", ""))
    return nullptr;
  IStartupRoomWindow* startup = UiServices::startupRoomWindow();
  startup->setIsReconnectModel(false);
  startup->showKQWindow();
  startup->startupMeetingRoom();
  if (!NSRunLoop::runUntil(
          [] {
            return KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance()->window() &&
                   KQWndMainFrameCtrl::instance()->window()->isVisible();
          },
          waitMs))
    return nullptr;
  return KQWndMainFrameCtrl::instance();
}

// Leaves the room through the meeting window and waits, up to waitMs, until it is gone;
// the start-up window goes and the fleet's client leaves the room too. The caller holds
// no reference of its own to the window or its views any more.
inline void LeaveRoom(const std::weak_ptr<KQWndMainFrameCtrl>& window, uint32_t waitMs) {
  if (auto meeting = window.lock()) meeting->quitMeetingRoom();
  NSRunLoop::runUntil([&window] { return !KQWndMainFrameCtrl::bExistInstance() && window.expired(); }, waitMs);
  NSRunLoop::runUntilIdle();
  KQWndStartupRoomCtrl::resetInstance();
  KQWndStartupRoomCtrl::setPeers(nullptr);
  testsupport::FrontClientFleet::client->LeaveRoom();
  NSRunLoop::runUntil([] { return false; }, 100);
}

}  // namespace oncore
