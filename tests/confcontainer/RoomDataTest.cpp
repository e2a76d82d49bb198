// The container's room data under the real framework: the room list and current room,
// group rooms and the switches' refusals, the room file list with its dispatcher, the
// configuration-centre switches, the meeting tunnel and the permission callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/FileNotifyDispatcher.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/MainNotifyRecorder.h"

namespace containertest {

namespace roomdata {

// Upper limit for one PumpUntilSet call. A condition that does not come true costs ten seconds and
// then fails its assertion instead of hanging the run.
constexpr uint32_t kWaitMs = 10000;

// The tag goes into Data1 and value-initialisation zeroes the rest, so Data1 alone tells two test
// GUIDs apart. The recorders and FileList print just that field.
GUID Guid(uint8_t tag) {
  GUID guid{};
  guid.Data1 = tag;
  return guid;
}

WFILELISTITEM File(uint8_t tag, uint8_t parent, const wchar_t* name) {
  WFILELISTITEM file;
  file.guidFile = Guid(tag);
  file.guidParent = Guid(parent);
  // The copy stops at kNameChars - 1 and pads a shorter name with nulls. The last element is not
  // written here and keeps the value the struct gave it.
  std::wcsncpy(file.szFileDisplayName, name, WFILELISTITEM::kNameChars - 1);
  file.dwFileSize = 100u + tag;
  return file;
}

// Each wide character is cast to one char, which is exact for the ASCII names used here and would
// mangle others. A null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (const wchar_t* c = text; c && *c; ++c) out += char(*c);
  return out;
}

// An appId of 0, the default, means the room brings no application id of its own. The container
// then fills in the configured one, which is 11 in these tests.
RoomInfo Room(uint32_t id, const char* node, const char* name, uint16_t appId = 0) {
  RoomInfo room;
  room.dwRoomID = id;
  room.strRoomNodeID = node;
  room.strRoomName = name;
  room.wRoomAppID = appId;
  return room;
}

// Creator 7 and local time 1000 are the same for each group, so a test can tell a kept value from
// an overwritten one. The token is derived from the id: Group(70, ...) carries "token-70".
GroupRoomInfo Group(uint32_t id, const char* theme, const char* node, const char* addr) {
  GroupRoomInfo group;
  group.dwRoomID = id;
  group.dwCreator = 7;
  group.dwLocalTime = 1000;
  group.strTheme = theme;
  group.strRoomSrvNodeID = node;
  group.strSrvAddr = addr;
  group.strToken = "token-" + std::to_string(id);
  return group;
}

// The user interface's room notify, recorded with the records it is handed decoded.
class FileNotifyRecorder final : public testsupport::RecordingMainNotify {
 public:
  // The base class gets a callback that does nothing, because this class keeps its own list of
  // calls. The tag prefixes each line, so the output of two recorders cannot be confused.
  explicit FileNotifyRecorder(std::string tag)
      : testsupport::RecordingMainNotify([](const std::string&) {}), m_tag(std::move(tag)) {}
  // The argument arrives as an untyped pointer. Additions carry a WFILELISTITEM and deletions just
  // a GUID, and the compiler cannot catch a mix-up, so each override must pick the matching
  // decoder.
  void OnAddFile(const void* item) override { Add("OnAddFile", FileText(item)); }
  void OnDelFile(const void* item) override { Add("OnDelFile", GuidText(item)); }
  void OnAddDir(const void* item) override { Add("OnAddDir", FileText(item)); }
  void OnDelDir(const void* item) override { Add("OnDelDir", GuidText(item)); }
  // The server side passes GUID, name and result as three arguments; here they arrive packed in
  // one RoomFileRenameRep. A rename of file 1 is recorded as "OnRenameRep(1,final.pdf,0)".
  void OnRenameRep(const void* reply) override {
    const auto* rep = static_cast<const RoomFileRenameRep*>(reply);
    Add("OnRenameRep", std::to_string(rep->guid.Data1) + "," + Narrow(rep->name) + "," + std::to_string(rep->result));
  }
  // Prints moved item, new parent and result in that order, so "2,9,5" reads as item 2, parent 9,
  // result 5.
  void OnMoveFileRep(const void* reply) override {
    const auto* rep = static_cast<const RoomFileMoveRep*>(reply);
    Add("OnMoveFileRep", std::to_string(rep->guid.Data1) + "," + std::to_string(rep->parentGuid.Data1) + "," +
                             std::to_string(rep->result));
  }
  // Calls in order of arrival. No lock guards the vector, so notifications have to come in on the
  // thread that reads it, as they do when the test calls the dispatcher directly.
  std::vector<std::string> calls;

 private:
  static std::string FileText(const void* item) {
    const auto* file = static_cast<const WFILELISTITEM*>(item);
    return std::to_string(file->guidFile.Data1) + "," + Narrow(file->szFileDisplayName);
  }
  static std::string GuidText(const void* item) { return std::to_string(static_cast<const GUID*>(item)->Data1); }
  void Add(const char* name, const std::string& args) { calls.push_back(m_tag + "." + name + "(" + args + ")"); }
  std::string m_tag;
};

// Pumps the main loop until the condition, set on any thread, holds; false at the limit.
bool PumpUntilSet(const std::function<bool()>& done) {
  // The steady clock keeps the limit independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!done()) {
    // The condition is asked once more after the deadline, so one that came true during the last
    // pump still counts as success.
    if (std::chrono::steady_clock::now() > deadline) return done();
    // Waiting has to run the main loop, because the awaited bus messages are delivered on this
    // thread. A plain sleep would hold back the very message being waited for.
    platform::ProcessMainLoop().PumpFor(5);
  }
  return true;
}

// Catches bus messages of one id on the main loop; what earlier tests left queued is
// delivered before it listens.
class BusCatcher final : public MsgHandler {
 public:
  // Draining comes before registering. In the opposite order a code left over from an earlier test
  // would land in `codes` and satisfy WaitFor too early.
  explicit BusCatcher(uint32_t msgId) : m_msgId(msgId) {
    platform::ProcessMainLoop().RunUntilIdle();
    MsgMgr::GetInstance()->RegisterHandler(this);
  }
  // The catcher lives on a test's stack while the message manager is a process-wide singleton, so
  // the registration must end with the object.
  ~BusCatcher() override { MsgMgr::GetInstance()->UnregisterHandler(this); }
  bool HandleMsg(HandlerMsg* msg) override {
    if (msg->msgId == m_msgId) codes.push_back(msg->code);
    return false;
  }
  // The count covers everything caught since construction, not just new messages: WaitFor(2) after
  // a successful WaitFor(1) waits for one more.
  bool WaitFor(size_t count) {
    return PumpUntilSet([&] { return codes.size() >= count; });
  }
  std::vector<uint64_t> codes;

 private:
  uint32_t m_msgId;
};

// The list as "<guid>,<parent>,<name>" lines.
std::vector<std::string> FileList(const CConfDataContainer& container) {
  // The lines keep the order of the container's list, so a comparison checks order as well as
  // content. "1,2,final.pdf" is file 1 inside folder 2.
  std::vector<std::string> lines;
  for (const WFILELISTITEM& file : container.GetRoomFileList())
    lines.push_back(std::to_string(file.guidFile.Data1) + "," + std::to_string(file.guidParent.Data1) + "," +
                    Narrow(file.szFileDisplayName));
  return lines;
}

class RoomData : public ContainerFixture {
 protected:
  // As a member of the fixture object the kit exists before SetUp runs and until after TearDown,
  // so the fake components are in place for the container's whole life in a test.
  testsupport::FakeComponents kit;
};

TEST_F(RoomData, RoomListAndCurrentRoom) {
  Start();
  CConfDataContainer& c = *m_container;
  const std::vector<RoomInfo> rooms = {Room(1, "n1", "first", 20), Room(2, "n2", "second")};
  c.AddRoomListInfo(rooms);
  // The same two rooms go in again to show that the list appends without merging: 2 + 2 gives 4
  // entries, and index 2 is the first room of the second batch.
  c.AddRoomListInfo(rooms);
  ASSERT_EQ(c.GetRoomListCount(), 4u);
  EXPECT_EQ(c.m_lsRoomList[2].strRoomName, "first");

  struct Case {
    const char* what;
    uint32_t id;
    const char* node;
    const char* name;  // the current room's name afterwards
    uint16_t appId;
  };
  // The rows share one container and build on each other. Rows three and four expect the name
  // "second" because row two left it there, so reordering them changes the expected values.
  const Case cases[] = {
      {"a listed room is copied whole", 1, "n1", "first", 20},
      {"a listed room without an application id takes the configuration's", 2, "n2", "second", 11},
      {"the same id under another node is not that room", 1, "other", "second", 11},
      {"an unknown id changes only id and node", 9, "n9", "second", 11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The answer is true for unlisted rooms too, so the return value does not tell a caller
    // whether the room was found in the list.
    EXPECT_TRUE(c.SetCurrentRoomInfoByID(k.id, k.node));
    RoomInfo current;
    c.GetRoomInfo(&current);
    EXPECT_EQ(current.dwRoomID, k.id);
    EXPECT_EQ(current.strRoomNodeID, k.node);
    EXPECT_EQ(current.strRoomName, k.name);
    EXPECT_EQ(current.wRoomAppID, k.appId);
  }

  // Id 0 is refused. Room 5 is accepted although it is not in the list, and its application id of
  // 0 is replaced by the configured 11.
  EXPECT_FALSE(c.SetCurrentRoomInfo(Room(0, "n0", "zero")));
  EXPECT_TRUE(c.SetCurrentRoomInfo(Room(5, "n5", "five")));
  EXPECT_EQ(c.m_curRoomInfo.strRoomName, "five");
  EXPECT_EQ(c.m_curRoomInfo.wRoomAppID, 11);
}

TEST_F(RoomData, GroupRoomsAppendDeleteAndUpdateOnlyTheServerStrings) {
  CConfDataContainer& c = *m_container;
  c.AddGroupRoom(std::vector<GroupRoomInfo>{Group(70, "A", "n70", "addr70"), Group(71, "B", "n71", "addr71")});
  // A second record with id 70 is appended next to the first, not merged, which makes three
  // entries.
  c.AddGroupRoom(Group(70, "A2", "n70", "addr70"));
  EXPECT_EQ(c.m_lsGroupRoom.size(), 3u);
  // One id removes one record, the first match: "A" goes and "A2" stays reachable under 70. The
  // unknown id 99 is skipped without disturbing the rest.
  c.DelGroupRoom(std::vector<uint32_t>{70, 99});
  ASSERT_EQ(c.m_lsGroupRoom.size(), 2u);
  GroupRoomInfo found;
  ASSERT_TRUE(c.GetGroupRoomInfo(70, &found));
  EXPECT_EQ(found.strTheme, "A2");
  EXPECT_FALSE(c.GetGroupRoomInfo(99, &found));

  // Every field differs from the stored group 71 except the id. Token, server address and node
  // must change, while theme "B", creator 7 and time 1000 must survive.
  GroupRoomInfo update = Group(71, "changed", "new-node", "new-addr");
  update.dwCreator = 99;
  update.dwLocalTime = 5;
  update.strToken = "new-token";
  c.UpdateGroupRoomInfo(update);
  ASSERT_TRUE(c.GetGroupRoomInfo(71, &found));
  EXPECT_EQ(found.strTheme, "B");
  EXPECT_EQ(found.dwCreator, 7u);
  EXPECT_EQ(found.dwLocalTime, 1000u);
  EXPECT_EQ(found.strToken, "new-token");
  EXPECT_EQ(found.strSrvAddr, "new-addr");
  EXPECT_EQ(found.strRoomSrvNodeID, "new-node");
  // An update for an id that is not in the list adds the record, so 72 can be found afterwards.
  c.UpdateGroupRoomInfo(Group(72, "C", "n72", "addr72"));
  EXPECT_TRUE(c.GetGroupRoomInfo(72, &found));
}

TEST_F(RoomData, SwitchesAreRefusedWhenTheirConditionsDoNotHold) {
  Start();
  CConfDataContainer& c = *m_container;
  // Group 70 is complete, so the rows that use it can be refused just for the container's state.
  // Groups 71 and 72 each lack one string, which isolates that check.
  c.AddGroupRoom(std::vector<GroupRoomInfo>{Group(70, "ok", "n70", "TCP:127.0.0.1:1;"), Group(71, "no node", "", "a"),
                                            Group(72, "no address", "n72", "")});
  struct Case {
    const char* what;
    uint16_t session;
    uint8_t groupMode;
    uint32_t groupId;
  };
  const Case cases[] = {
      {"already in a group room", 3, 1, 70},
      {"no room session", 0, 0, 70},
      {"an unknown group room", 3, 0, 99},
      {"a group room without its server node", 3, 0, 71},
      {"a group room without its server address", 3, 0, 72},
  };
  // A recognisable current room is set first, so a switch that changed the room before noticing a
  // failed condition would show up as an id other than 500.
  c.m_curRoomInfo = Room(500, "main-node", "main");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.m_wMainSessionID = k.session;
    c.m_bGroupRoomMode = k.groupMode;
    EXPECT_FALSE(c.ReadySwitchGroupRoom(k.groupId));
    // A refusal must leave room, session and mode as they were, because the caller simply stays in
    // the room it is in.
    EXPECT_EQ(c.m_curRoomInfo.dwRoomID, 500u);
    EXPECT_EQ(c.m_wMainSessionID, k.session);
    EXPECT_EQ(c.m_bGroupRoomMode, k.groupMode);
  }
  c.m_wMainSessionID = 0;
  c.m_bGroupRoomMode = 0;
  EXPECT_FALSE(c.ReadySwitchMainRoom());
  // With a null argument both calls answer from the mode flag: at 0 the group switch fails and the
  // main-room switch succeeds, and at 1 the answers swap.
  EXPECT_FALSE(c.SwitchGroupRoom(nullptr));
  EXPECT_TRUE(c.SwitchMainRoom(nullptr));
  c.m_bGroupRoomMode = 1;
  EXPECT_TRUE(c.SwitchGroupRoom(nullptr));
  EXPECT_FALSE(c.SwitchMainRoom(nullptr));
  // The flag goes back to 0 before teardown, since no group room was really entered.
  c.m_bGroupRoomMode = 0;
}

TEST_F(RoomData, FileListFollowsTheFileManagerAndReachesEveryNotify) {
  Start();
  CConfDataContainer& c = *m_container;
  void* made = nullptr;
  ASSERT_TRUE(SUCCEEDED(c.GetComponentFactory()->CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr, &made)));
  auto* files = static_cast<IFileManager*>(made);
  BusCatcher logins(208);
  // Passing the container's dispatcher as the last argument is what links the fake file manager to
  // the room file list. The login result then travels over the bus as message 208, hence the
  // catcher created beforehand.
  ASSERT_EQ(files->Login(11, "TCP:127.0.0.1:1;", "node", 1, 500, 0, "local", L"me", "", "", "", c.GetFileNotifyDispatcher()),
            S_OK);
  ASSERT_TRUE(logins.WaitFor(1));
  EXPECT_EQ(logins.codes, std::vector<uint64_t>{0});

  FileNotifyRecorder first("A");
  FileNotifyRecorder second("B");
  c.AddFileNotify(&first);
  c.AddFileNotify(&first);    // a second registration is ignored
  c.AddFileNotify(nullptr);   // and so is null
  c.AddFileNotify(&second);
  // From here on the test plays the server by calling the notify that the fake was given at login.
  IFileListNotify* server = kit.FileManager()->Notify();
  ASSERT_EQ(server, c.GetFileNotifyDispatcher());

  const WFILELISTITEM report = File(1, 0, L"report.pdf");
  const WFILELISTITEM folder = File(2, 0, L"docs");
  server->OnAddFile(&report);
  server->OnAddFile(&report);  // the same GUID is held once
  server->OnAddDir(&folder);
  // Result 0 applies the move and file 1 gets parent 2. The refused move and rename below, with
  // results 5 and 3, leave the list alone but still reach the recorders.
  server->OnMoveFileRep(Guid(1), Guid(2), 0);
  server->OnMoveFileRep(Guid(2), Guid(9), 5);  // refused: the list stays
  server->OnRenameRep(Guid(1), L"final.pdf", 0);
  server->OnRenameRep(Guid(2), L"refused", 3);
  server->OnRenameRep(Guid(8), L"unknown", 0);
  EXPECT_EQ(FileList(c), (std::vector<std::string>{"1,2,final.pdf", "2,0,docs"}));
  server->OnDelFile(Guid(1));
  // Deleting an unknown folder changes nothing in the list, yet the notification is passed on like
  // the others.
  server->OnDelDir(Guid(7));
  EXPECT_EQ(FileList(c), (std::vector<std::string>{"2,0,docs"}));
  server->OnDelDir(Guid(2));
  EXPECT_TRUE(FileList(c).empty());

  // After this removal one more addition goes out, so recorder A ends with 12 calls and B with the
  // 11 in `both`.
  c.RmvFileNotify(&second);
  server->OnAddFile(&report);
  const std::vector<std::string> both = {
      "OnAddFile(1,report.pdf)", "OnAddFile(1,report.pdf)", "OnAddDir(2,docs)",  "OnMoveFileRep(1,2,0)",
      "OnMoveFileRep(2,9,5)",    "OnRenameRep(1,final.pdf,0)", "OnRenameRep(2,refused,3)", "OnRenameRep(8,unknown,0)",
      "OnDelFile(1)",            "OnDelDir(7)",             "OnDelDir(2)"};
  std::vector<std::string> expectedA;
  std::vector<std::string> expectedB;
  for (const std::string& call : both) {
    expectedA.push_back("A." + call);
    expectedB.push_back("B." + call);
  }
  expectedA.push_back("A.OnAddFile(1,report.pdf)");
  EXPECT_EQ(first.calls, expectedA);
  EXPECT_EQ(second.calls, expectedB);

  // The last argument becomes the code of the bus message: 4 goes in and 4 is caught.
  server->OnLoginResult(0, 0, 0, 4);
  ASSERT_TRUE(logins.WaitFor(2));
  EXPECT_EQ(logins.codes.back(), 4u);
  // Gives back the reference that CreateComponent handed to the test.
  files->Release();
}

TEST_F(RoomData, FeatureSwitchesOfTheConfigurationCentre) {
  Start();
  CConfDataContainer& c = *m_container;
  struct Case {
    const char* what;
    int32_t kind;
    bool defaultValue;
    bool expected;
  };
  // Before the centre holds the keys: every kind answers the default it is given.
  const Case absent[] = {{"kind 1 absent", 1, false, false},
                         {"kind 1 absent, default true", 1, true, true},
                         {"kind 2 absent", 2, false, false},
                         {"kind 2 absent, default true", 2, true, true},
                         {"another kind", 3, false, false},
                         {"another kind, default true", 0, true, true}};
  for (const Case& k : absent) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(c.CheckNewFeatureSupported(k.kind, k.defaultValue), k.expected);
  }
  ASSERT_TRUE(c.GetConfigChannel()->Init(&c));
  c.GetConfigChannel()->Set("howlingcheck.enable", "false");
  c.GetConfigChannel()->Set("sonvix.video.svc2.onoff", "false");
  // Both keys are now "false" while the default passed in is true, so a false answer can come just
  // from the key. Kind 5 belongs to neither key and still answers its default.
  const Case present[] = {{"kind 1 set false", 1, true, false},
                          {"kind 2 set false", 2, true, false},
                          {"another kind ignores the keys", 5, true, true}};
  for (const Case& k : present) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(c.CheckNewFeatureSupported(k.kind, k.defaultValue), k.expected);
  }
}

TEST_F(RoomData, TunnelTypeFollowsBothSwitchesAndTheRoomsFlag) {
  Start();
  CConfDataContainer& c = *m_container;
  ASSERT_TRUE(c.GetConfigChannel()->Init(&c));
  struct Case {
    const char* what;
    const char* login;  // null: not set
    const char* ss2;
    uint8_t roomFlag;
    uint32_t type;
  };
  // Type 1 needs three things together: both keys "true" and the room's flag set. Taking away one
  // of them gives type 2.
  const Case cases[] = {
      {"both on, the room supports the online tunnel", "true", "true", 1, 1},
      {"both on, the room does not", "true", "true", 0, 2},
      {"one off", "true", "false", 1, 2},
      {"the other off", "false", "true", 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.GetConfigChannel()->Set("jwp.login.enable", k.login);
    c.GetConfigChannel()->Set("jwp.ss2.enable", k.ss2);
    c.m_roomService.bSupportJWP = k.roomFlag;
    c.UpdateMeetingOnlineStatus(true);
    EXPECT_EQ(c.m_tunnel_type, k.type);
    // Going offline resets the type to 0, so each row starts afresh and cannot pass on the
    // previous row's result.
    c.UpdateMeetingOnlineStatus(false);
    EXPECT_EQ(c.m_tunnel_type, 0u);
  }
}

TEST_F(RoomData, GatewayJoinResultReachesTheMainLoopAndLeavingUnregisters) {
  Start();
  CConfDataContainer& c = *m_container;
  BusCatcher joins(220);
  c.m_curRoomInfo.dwRoomUserID = 5001;
  c.m_roomService.avServer.strAddr = "TCP:127.0.0.1:2;";
  c.m_roomService.avServer.wAppID = 11;
  c.m_roomService.avServer.dwCheckCode = 77;
  // Neither key was set here and the room's flag was not raised, so the container joins over
  // tunnel type 2, the one whose join parameters were filled in above.
  ASSERT_TRUE(c.UpdateMeetingOnlineStatus(true));
  EXPECT_EQ(c.m_tunnel_type, 2u);
  ASSERT_TRUE(joins.WaitFor(1));
  EXPECT_EQ(joins.codes, std::vector<uint64_t>{0});
  const std::vector<testsupport::FakeJwpConnection*> connections = kit.JwpConnections();
  ASSERT_FALSE(connections.empty());
  EXPECT_EQ(kit.Trace().CallsOf(connections.back()->Tag() + ".LoginOldGw").size(), 1u);

  EXPECT_TRUE(c.UpdateMeetingOnlineStatus(false));
  EXPECT_EQ(c.m_tunnel_type, 0u);
  // Unregistered: a later join result reaches a listener of the test's, never the bus.
  onlinemanager::IMeetingTunnel* tunnel = nullptr;
  // The same online manager hands out the type 2 tunnel again, so a notify the container had left
  // registered on it would still receive the next join result.
  ASSERT_EQ(c.m_pOnlineManager->GetMeetingTunnel(2, &tunnel), 0);
  struct Listener final : onlinemanager::IMeetingTunnelNotify {
    void OnJoinMeetingResult(int32_t) override { ++results; }
    void OnLeaveMeetingResult(int32_t) override {}
    void OnMeetingUserJoined(int32_t) override {}
    void OnMeetingUserLeaved(int32_t) override {}
    // Atomic, because the result may be reported on a thread other than the one that pumps and
    // reads it.
    std::atomic<int> results{0};
  } listener;
  tunnel->AddNotify(&listener);
  onlinemanager::GwJoinParam join;
  join.userId = 5001;
  join.serverAddr = "TCP:127.0.0.1:2;";
  ASSERT_TRUE(tunnel->JoinMeeting(&join));
  ASSERT_TRUE(PumpUntilSet([&] { return listener.results.load() == 1; }));
  // The listener may be counted before a bus message posted by the same result is delivered.
  // Draining the loop first makes the unchanged count of 1 meaningful.
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(joins.codes.size(), 1u);
  tunnel->LeaveMeeting();
  // The listener is a local object, so it has to be taken off the tunnel before the test returns.
  tunnel->RemoveNotify(&listener);

  onlinemanager::IOnlineManager* online = c.m_pOnlineManager;
  // Without an online manager going online must report false. The pointer is put back afterwards
  // so the container has its manager again at teardown.
  c.m_pOnlineManager = nullptr;
  EXPECT_FALSE(c.UpdateMeetingOnlineStatus(true));
  c.m_pOnlineManager = online;
}

TEST_F(RoomData, PermissionCallbacksReachTheCurrentEngineOnly) {
  Start();
  CConfDataContainer& c = *m_container;
  // Nothing happens before the room's first role reply made an engine.
  c.OnRolePermissionNotify("attendee", "Chat", true);
  c.OnUserPermissionNotify(5001, "Chat", 1);
  EXPECT_EQ(c.GetRolePermissionEngine(), nullptr);

  // The local user and its role are entered before the role reply, because the checks below ask
  // about this user's permissions as an "attendee".
  c.m_userMgr.SetLocalUserID(5001);
  RoomUserInfo local;
  local.dwUserID = 5001;
  local.strRole = "attendee";
  c.m_userMgr.AddUser(local);
  c.UpdateRolePermissionInfo(std::make_shared<RoleList>(RoleList{{"attendee", {}}}),
                             std::make_shared<RolePermissionMap>());
  RolePermissionEngine* engine = c.GetRolePermissionEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(engine->IsInitCompleted());
  const uint32_t chat = RolePermissionEngine::GetRolePermissionIndex("Chat");
  c.OnRolePermissionNotify("attendee", "Chat", true);
  EXPECT_TRUE(engine->CheckUserPermission(chat, 0));
  // The user's own entry outweighs the role's. The role was granted Chat above, yet value 0 for
  // user 5001 turns the check to false.
  c.OnUserPermissionNotify(5001, "Chat", 0);
  EXPECT_FALSE(engine->CheckUserPermission(chat, 0));
  // A second reply keeps the engine.
  c.UpdateRolePermissionInfo(std::make_shared<RoleList>(), std::make_shared<RolePermissionMap>());
  EXPECT_EQ(c.GetRolePermissionEngine(), engine);
}

}  // namespace roomdata

}  // namespace containertest
