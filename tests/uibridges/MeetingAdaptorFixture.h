#pragma once
// A meeting joined over the real core: the start-up state joins the fake room server
// (through a relay the test can cut), then an in-meeting adaptor whose window records
// every message of the notify as "Main1.<message>". The role table the room sends is
// the fixture's RoleTable().
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfStates.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/FileNotifyDispatcher.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/JoinFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/StateCallbackRecorders.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"

namespace meetingadaptor {

using testsupport::ConfPacking;
using testsupport::FakeConfReply;

constexpr uint32_t kLocal = 4001;
// The local user's id in the room (the room login's RoomUserID), which room events carry.
constexpr uint32_t kRoomLocal = 5001;
const char* const kMarker = "<cmd id=\"6550\" />";

class MeetingAdaptor : public containertest::JoinFixture {
 protected:
  void SetUp() override {
    SetUpJoin({L"Camera 0"}, SESSION_SECURITY_NONE);
    // The room session goes through a relay the test can cut.
    relay = std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Tcp, server->Port(),
                                                           testsupport::ImpairmentConfig{});
    ASSERT_TRUE(relay->Start());
    const std::string roomLink = "TCP:127.0.0.1:" + std::to_string(relay->port()) + ";";
    server->OnCommand(30000, {FakeConfReply{R"(<cmd id="30001"><Result val="0"/><LocalUserID val="4001"/>)"
                                            R"(<LocalNodeID val="node-1"/></cmd>)"}});
    server->OnCommand(30004, {FakeConfReply{R"(<cmd id="30005"><Result val="0"/><RoomNodeID val="room-node"/>)"
                                            R"(<RoomID val="801"/><RoomUserID val="5001"/><RoomSrvNodeID val="srv-1"/>)"
                                            R"(<Token val="tok-1"/><Server><SrvAddr val=")" +
                                            roomLink + R"("/><SrvName val="room"/></Server></cmd>)"}});
    std::vector<FakeConfReply> entered = {
        FakeConfReply{R"(<cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/>)"
                      R"(</RoomInfo><UserInfo><DisplayName val="Alice"/><Role val="attendee"/></UserInfo></cmd>)",
                      ConfPacking::kCompressed}};
    for (const std::string& part : RoleTable()) entered.push_back(FakeConfReply{part});
    server->OnCommand(6501, entered);
    // One meeting window per adaptor; each tags what its notify tells it.
    for (int i = 1; i <= 2; ++i) {
      const std::string tag = "Main" + std::to_string(i) + ".";
      windows.push_back(std::make_shared<testsupport::FakeMeetingWindow>([this, tag](const std::string& line) {
        record.Add(tag + line);
        if (line.rfind("OnSessionReconnecting ", 0) == 0 && adaptor) netWhileReconnecting = adaptor->checkNetState();
      }));
    }
    IMeetingWindow::setInstance(windows.front().get());
    Join();
  }
  // The room's role table: its 6631 parts, the last with RoleEnd.
  virtual std::vector<std::string> RoleTable() const { return {R"(<cmd id="6631"><RoleEnd/></cmd>)"}; }

  void TearDown() override {
    adaptor.reset();
    windows.clear();
    RolePermissionManager::shared().clearOperateRights();
    JoinFixture::TearDown();
  }
  void ReleaseServers() override {
    JoinFixture::ReleaseServers();
    relay.reset();
  }

  void Join() {
    auto* startup =
        static_cast<StartupRoomConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_STARTUP_ROOM));
    testsupport::RecordingStartupCallback ui(record);
    startup->SetUICallback(&ui);
    startup->StartupMeetingRoom();
    ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil(
        [&] {
          for (const auto& call : record.Calls())
            if (call.rfind("Startup.OnActionResult(", 0) == 0) return true;
          return false;
        },
        15000))
        << record.Text();
    ASSERT_TRUE(record.Has("Startup.OnActionResult(0)")) << record.Text();
    startup->StartupSuccess();
    startup->SetUICallback(nullptr);
    platform::ProcessMainLoop().RunUntilIdle();
    ASSERT_EQ(container->GetLocalUserID(), kLocal);
    ASSERT_EQ(container->GetUserManager()->GetLocalUserID(), kRoomLocal);
    adaptor = initWithUICallback<MeetingRoomStateAdaptor>(windows.front());
    windows.front()->adaptor = adaptor;
    if (startMeeting) adaptor->startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    Sent([] {});  // what the start wrote
  }

  // The commands the server received while `run` ran, up to a marker sent after it.
  std::vector<std::string> Sent(const std::function<void()>& run) {
    run();
    container->GetConfMsgProcessor()->WriteMeetingCharClose();
    std::vector<std::string> texts;
    for (int round = 0; round < 200; ++round) {
      const auto commands = server->Commands();
      texts.clear();
      for (size_t i = consumed; i < commands.size(); ++i) texts.push_back(commands[i].text);
      if (!texts.empty() && texts.back() == kMarker) {
        consumed = commands.size();
        texts.pop_back();
        return texts;
      }
      server->WaitForCommands(commands.size() + 1, 50);
    }
    ADD_FAILURE() << "the marker never came";
    return texts;
  }

  std::string LogText() {
    std::string text;
    for (const std::string& line : log.Lines()) text += line;
    return text;
  }
  // The ids of the commands the writer logged since the log was cleared.
  std::vector<int32_t> WrittenIds() {
    std::vector<int32_t> ids;
    for (const std::string& line : log.Lines()) {
      const size_t at = line.find("Write:<cmd id=\"");
      if (at != std::string::npos) ids.push_back(std::atoi(line.c_str() + at + 15));
    }
    return ids;
  }

  std::unique_ptr<testsupport::ImpairmentRelay> relay;
  testsupport::CallRecord record;
  bool startMeeting = true;
  NSInteger netWhileReconnecting = -1;
  std::vector<std::shared_ptr<testsupport::FakeMeetingWindow>> windows;
  size_t consumed = 0;
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
};

}  // namespace meetingadaptor
