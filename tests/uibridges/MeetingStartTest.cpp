// Joining a room from a list of the home window: the order of the calls into the front
// services, the stored login parameters (read through the real configuration adaptor)
// and the windows; and what a join does without network, with room id 0, and while a
// meeting or its start-up window is open; a room of the web lists takes the same road.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "tests/confconfig/ConfigFixture.h"
#include "tests/support/UiFakes.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// The data-container adaptor's share of a join: the stored login parameters, read
// through the configuration adaptor, and the current room.
class ConfigJoinStore final : public IMeetingDataStore {
 public:
  // Constructing the store registers it as the one the services use and destroying it removes it
  // again, so only one may exist at a time. It keeps references to the adaptor and the call list,
  // and both must outlive it.
  ConfigJoinStore(ConfConfigAdaptor& adaptor, std::vector<std::string>& calls) : m_adaptor(adaptor), m_calls(calls) {
    UiServices::setMeetingDataStore(this);
  }
  ~ConfigJoinStore() override { UiServices::setMeetingDataStore(nullptr); }
  // Starts from the stored parameters and overrides four fields with the values of this join; the
  // rest, such as the last user name, stays as stored. The result is a fresh object that is not
  // written back. If the stored parameters cannot be read, the caller gets null.
  Id loginParamForJoin(const JoinLoginFields& fields) override {
    m_calls.push_back("loginParam");
    auto login = std::make_shared<LoginParamObj>();
    if (!m_adaptor.ReadLoginParam(login.get())) return nullptr;
    login->nUserLoginType = fields.nUserLoginType;
    login->bLoginWithUnRegister = fields.bLoginWithUnRegister ? 1 : 0;
    login->strRoomPassword = NSMutableString::make(fields.strRoomPassword);
    login->nJoinType = fields.nJoinType;
    return login;
  }
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override {
    // The user id is part of the logged text, so the expected "currentRoom 42 user 7" also proves
    // that the id was put into the room before the room was handed over.
    m_calls.push_back("currentRoom " + std::to_string(room->dwRoomID) + " user " + std::to_string(room->dwRoomUserID));
    currentRoom = room;
  }
  std::shared_ptr<RoomInfoObj> currentRoom;

 private:
  ConfConfigAdaptor& m_adaptor;
  std::vector<std::string>& m_calls;
};

class MeetingStartTest : public ConfigFixture {
 protected:
  // The stored values are chosen to differ from what a join must use: login type 2 against 1, the
  // unregistered flag 1 against 0, and an old password against an empty one. A field that is not
  // overridden therefore shows up.
  void SetUp() override {
    ConfigFixture::SetUp();
    Start(m_config);
    auto stored = std::make_shared<LoginParamObj>();
    stored->strLastUserName->setString("alice");
    stored->strRoomPassword->setString("old-room-secret");
    stored->nUserLoginType = 2;
    stored->bLoginWithUnRegister = 1;
    ASSERT_TRUE(m_adaptor.WriteLoginParam(stored.get()));
    m_user.id = 7;
    m_user.calls = &m_calls;
    // The application object is shared between tests, so windows left open by an earlier one are
    // hidden first.
    for (const auto& window : NSApplication::shared()->windows()) window->orderOut();
    SetUiLogCallback([this](const std::string& line) {
      // Keeps only lines that start with "KQTools", so that the count of log lines is not
      // disturbed by other parts of the UI.
      if (line.rfind("KQTools", 0) == 0) m_log.push_back(line);
    });
  }
  void TearDown() override {
    // The callback captures this fixture and must be gone before the fixture is destroyed.
    SetUiLogCallback(nullptr);
    if (auto alert = KQTools::shared().disconnectNetAlertObject()) alert->endSheet(NSAlert::kModalResponseStop);
    ConfigFixture::TearDown();
  }
  std::shared_ptr<LoginParamObj> Stored() {
    auto login = std::make_shared<LoginParamObj>();
    EXPECT_TRUE(m_adaptor.ReadLoginParam(login.get()));
    return login;
  }
  bool NetAlertShown() {
    auto alert = KQTools::shared().disconnectNetAlertObject();
    // The alert object may exist without being on screen, so both are checked.
    return alert && alert->window()->isVisible();
  }
  // The stored parameters a join must leave alone.
  void ExpectStoredUnchanged() {
    auto login = Stored();
    EXPECT_EQ(login->strRoomPassword->utf8(), "old-room-secret");
    EXPECT_EQ(login->strLastUserName->utf8(), "alice");
  }

  // The order of the members matters. The adaptor points to m_config, the fakes point to m_calls,
  // and the store refers to both the adaptor and m_calls, so each is declared after what it uses
  // and is destroyed before it.
  CConfConfig m_config;
  ConfConfigAdaptor m_adaptor{&m_config};
  std::vector<std::string> m_calls;
  std::vector<std::string> m_log;
  testsupport::FakeSignedInUser m_user;
  testsupport::FakeFrontServices m_front{&m_calls};
  testsupport::FakeStartupRoomWindow m_startup{&m_calls};
  testsupport::FakeHomeWindow m_home{&m_calls};
  ConfigJoinStore m_store{m_adaptor, m_calls};
};

TEST_F(MeetingStartTest, AJoinPreparesTheLoginAndTheRoomThenHandsOverToTheStartupWindow) {
  for (int joinType : {0, 1}) {
    SCOPED_TRACE(joinType);
    m_calls.clear();
    m_front.cached.clear();
    // The first pass ends with the home window hidden, so the second has to start from a visible
    // one again.
    m_home.hidden = false;
    KQTools::startMeetingWithRoomID(42, joinType);
    EXPECT_EQ(m_calls, (std::vector<std::string>{"network", "userId", "loginParam", "cache", "currentRoom 42 user 7",
                                                 "reconnect NO", "startup shown", "startup started", "home hidden"}));
    ASSERT_EQ(m_front.cached.size(), 1u);
    auto login = std::dynamic_pointer_cast<LoginParamObj>(m_front.cached[0]);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->nUserLoginType, 1);
    EXPECT_EQ(login->bLoginWithUnRegister, 0);
    EXPECT_EQ(login->strRoomPassword->utf8(), "");
    EXPECT_EQ(login->nJoinType, joinType);
    // The rest comes from the stored parameters.
    EXPECT_EQ(login->strLastUserName->utf8(), "alice");
    EXPECT_FALSE(NetAlertShown());
  }
}

TEST_F(MeetingStartTest, AWebListRoomJoinsByItsIdAndNodeThroughTheSameRoad) {
  auto web = std::make_shared<TagRoomInfoObj>();
  // Larger than 32 bits can hold: cut down to 32 bits it would become 3705032746, and the expected
  // "currentRoom 8000000042" would not match.
  web->roomId = 8'000'000'042;
  web->strRoomNodeID->setString("node-42");
  web->roomName->setString("Blue");
  KQTools::startMeetingWithTagRoomInfo(*web, 1);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"network", "userId", "loginParam", "cache", "currentRoom 8000000042 user 7",
                                               "reconnect NO", "startup shown", "startup started", "home hidden"}));
  ASSERT_NE(m_store.currentRoom, nullptr);
  EXPECT_EQ(m_store.currentRoom->strRoomNodeID->utf8(), "node-42");
  EXPECT_EQ(m_store.currentRoom->strRoomName->utf8(), "") << "only the id and the node come from the web room";
  ASSERT_EQ(m_front.cached.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<LoginParamObj>(m_front.cached[0])->nJoinType, 1);
}

TEST_F(MeetingStartTest, WhatStopsAJoinAndWhatItLeavesBehind) {
  struct Case {
    const char* name;
    bool network;
    int step;
    uint64_t roomId;
    std::vector<std::string> calls;
    bool netAlert;
    bool logged;
  };
  // The cases also fix the order of the checks. An open meeting or start-up window stops the join
  // before the network is asked, hence no calls even with the network down, while room id 0 is
  // found only after the network check.
  const Case cases[] = {
      {"network down: only the alert", false, 2, 42, {"network"}, true, false},
      {"room id 0: nothing opens", true, 2, 0, {"network"}, false, false},
      {"in a meeting: nothing at all", true, IHomeWindow::kStepInMeeting, 42, {}, false, true},
      {"start-up window open: nothing at all", false, IHomeWindow::kStepStartupRoom, 42, {}, false, true},
  };
  // Each case as a room object and as a room of the web lists.
  for (const auto& c : cases)
    for (bool web : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (web ? ", web room" : ""));
      m_calls.clear();
      m_log.clear();
      m_front.network = c.network;
      m_home.step = c.step;
      auto room = std::make_shared<RoomInfoObj>();
      room->dwRoomID = c.roomId;
      if (web) {
        auto webRoom = std::make_shared<TagRoomInfoObj>();
        webRoom->roomId = static_cast<int64_t>(c.roomId);
        KQTools::startMeetingWithTagRoomInfo(*webRoom, 0);
      } else {
        KQTools::startMeetingWithRoomInfo(room, 0);
      }
      EXPECT_EQ(m_calls, c.calls);
      EXPECT_EQ(NetAlertShown(), c.netAlert);
      // A stopped join must not have written the user id into the caller's room. In the web pass
      // this room is not handed over at all.
      EXPECT_EQ(room->dwRoomUserID, 0u);
      EXPECT_FALSE(m_home.hidden);
      EXPECT_TRUE(m_front.cached.empty());
      EXPECT_EQ(m_store.currentRoom, nullptr);
      EXPECT_EQ(m_log.size(), c.logged ? 1u : 0u) << (m_log.empty() ? "" : m_log[0]);
      ExpectStoredUnchanged();
      // The alert belongs to the shared KQTools and would still be visible in the next case, where
      // NetAlertShown has to be false.
      if (auto alert = KQTools::shared().disconnectNetAlertObject()) alert->endSheet(NSAlert::kModalResponseStop);
    }
  // A web room with a negative id is no room: it stops where id 0 does, not at a huge
  // unsigned id.
  m_calls.clear();
  // The last case left the network down and the start-up window open; either would stop the join
  // before the id is looked at.
  m_front.network = true;
  m_home.step = 2;
  auto negative = std::make_shared<TagRoomInfoObj>();
  // Converted to an unsigned 64-bit number, -5 would be 18446744073709551611, which is not 0 and
  // would pass a plain check for zero.
  negative->roomId = -5;
  KQTools::startMeetingWithTagRoomInfo(*negative, 0);
  EXPECT_EQ(m_calls, std::vector<std::string>{"network"});
  EXPECT_EQ(m_store.currentRoom, nullptr);
  EXPECT_TRUE(m_front.cached.empty());
  ExpectStoredUnchanged();
}

}  // namespace
