// The contacts table's Invite end to end between processes: this test's table (A) over
// the front-server stand-in and the cache, signed in to presence at `avmptool cp` through
// the landed online manager on a real access connection; meetingui B and C (--presence)
// signed in there too, and confserver's room. A invites B and C; both ring with A's name;
// B accepts into the new room with join type 1 and its meeting window, C refuses with
// reason 17; A itself takes the road into the new room with join type 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "clientcommon/onlinemanager/OnlineManager.h"
#include "tests/homecontacts/ContactsFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RoomScripts.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/home/contacts/BLContactsRightViewCell.h"
#include "ui/home/contacts/BLContactsRightViewController.h"

namespace contactstest {
namespace {

// Bounds the waits on a child's printed text and on the sign-in signal, at 30 seconds. The two
// waits for a listening port pass their own 10 seconds.
constexpr int kProcessWaitMs = 30000;

// Hands the online manager real access connections.
class RealConnections final : public IComponentFactory {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The factory is a member of the fixture, so counting references would control nothing. It has
  // to outlive the online manager that holds its address, which is why TearDown destroys the
  // manager while the fixture still stands.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID, REFIID iid, IUnknown* outer, void** out) override {
    // Starts as a failure, so a null object with no code of its own still reports an error to the
    // caller.
    HRESULT hr = E_FAIL;
    FRAMEWORKSDK::INonDelegatingUnknown* object =
        jwp_port::JwpConnectionImpl::CreateInstance(outer, testsupport::Framework(), &hr);
    if (!object) return hr;
    // This reference holds the new object across the query. The release below gives it back
    // whether or not the query succeeded, so on success the caller is left with just the reference
    // the query handed out.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(iid, out);
    object->NonDelegatingRelease();
    return hr;
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return HRESULT(0x80004001); }
};

// The room the table's road enters, and the join type it asks for.
class RoadStore final : public IMeetingDataStore {
 public:
  Id loginParamForJoin(const JoinLoginFields& fields) override {
    // Keeps the requested join type for the test and answers with a plain object, so the road gets
    // a non-null login parameter and goes on.
    joinType = fields.nJoinType;
    return std::make_shared<NSObject>();
  }
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override {
    // A cleared room is stored as -1, the same as the starting value, so it can't be mistaken for
    // the room 801 that the test waits for.
    roomId = room ? int64_t(room->dwRoomID) : -1;
  }
  // Starts at -1 because 0 is the join type the test expects: a road that never asked for login
  // parameters would otherwise pass.
  int joinType = -1;
  int64_t roomId = -1;
};

// Reads the whole script into a string. A file that can't be opened gives an empty string here,
// not a test failure.
std::string JoinScript() {
  std::ifstream in(std::string(CORVA_TEST_DATA) + "/confserver/join.script");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Holds A's side of the call in this process: the table, the real presence sign-in and the
// recording data store. The access point, the room and the two callees are child processes, which
// the test drives through their input and observes through their output files.
class ContactsCall : public ContactsTest {
 protected:
  void SetUp() override {
    ContactsTest::SetUp();
    BLContactsRightViewController::setContactsTabShown([] { return false; });
    auto functions = std::make_shared<TagUserFunctionObj>();
    // The Invite button stays disabled without this function, even when rows are checked.
    functions->userFunction->addObject(NSString::from("online_call"));
    KQDataManager::shared().setMyUserFunctionObj(functions);
    auto me = std::make_shared<TagUserInfoObj>();
    me->userId = datatest::kUser;
    // The name travels with the invitation: both callees are later expected to print it at the end
    // of their ring line.
    me->displayName->setString("Alice");
    KQDataManager::shared().setMyUserInfo(me);
    // The callees get this file through --config. Its two application ids, 20 and 11, are the ones
    // the room process is started with in --app.
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    // The services receive the address of a fixture member, so TearDown must set it back to null
    // before the fixture goes.
    UiServices::setMeetingDataStore(&m_road);
  }
  void TearDown() override {
    table.reset();
    BLNetDataRequest::setPresenceSource([] { return presenceAdaptor; });
    if (m_presence) m_presence->logout();
    m_presence.reset();
    // Null when the test stopped before sign-in created the manager.
    if (m_manager) {
      m_manager->Destroy();
      m_manager->Release();
    }
    UiServices::setMeetingDataStore(nullptr);
    KQDataManager::shared().setMyUserFunctionObj(nullptr);
    KQDataManager::shared().setMyUserInfo(nullptr);
    BLContactsRightViewController::setContactsTabShown(nullptr);
    ContactsTest::TearDown();
  }
  // Starts a child with its output in a file called after it, which is where WaitForOut and Out
  // look. Putting env in front of the command gives the child its own home and configuration
  // directories and English texts, without touching this process's environment. Two callees
  // therefore share no settings on disk.
  std::unique_ptr<testsupport::ChildProcess> Run(const std::string& name, std::vector<std::string> command) {
    command.insert(command.begin(), {"/usr/bin/env", "HOME=" + (m_dir / name), "CORVALINK_HOME=" + (m_dir / name),
                                     "XDG_CONFIG_HOME=" + (m_dir / name) + "/xdg", "LANGUAGE=en", "LANG=C.UTF-8"});
    std::filesystem::create_directories(m_dir / name);
    return std::make_unique<testsupport::ChildProcess>(
        command, testsupport::ChildOptions{m_dir / (name + ".out"), false, true});
  }
  // Builds its command from both ports, so the access point and the room must already be
  // listening. For id 7002 the child is named "ui7002" and prints to ui7002.out.
  std::unique_ptr<testsupport::ChildProcess> Callee(const std::string& id) {
    return Run("ui" + id, {MEETINGUI_PATH, "--config", m_dir / "config.xml", "--data",
                             (m_dir / ("ui" + id)) + "/data", "--link", "TCP:127.0.0.1:" + std::to_string(m_roomPort) + ";",
                             "--presence", CpLink(), "--user", id, "--png-dir", m_dir / ("ui" + id)});
  }
  std::string CpLink() const { return "TCP:127.0.0.1:" + std::to_string(m_cpPort) + ";"; }
  bool WaitForOut(const std::string& name, const std::string& text) {
    return testsupport::WaitForFileText(m_dir / (name + ".out"), text, kProcessWaitMs);
  }
  std::string Out(const std::string& name) { return testsupport::ReadFile(m_dir / (name + ".out")); }
  // The newline ends the command for the child's line-based input. A short write fails the test,
  // but the assertion returns from this helper alone and the caller carries on.
  static void Send(testsupport::ChildProcess& child, const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(child.in(), text.data(), text.size()), ssize_t(text.size()));
  }
  // The landed online manager on a real access connection, signed in at the access point
  // as the table's user; the request layer's invitations go through it.
  void SignInPresence() {
    // Must run after the access point's port is known, since the login link is built from it. The
    // request layer is switched over last, once the adaptor is known to exist.
    HRESULT hr = E_FAIL;
    auto* made = onlinemanager::OnlineManager::CreateInstance(nullptr, &m_connections, &hr);
    ASSERT_TRUE(made) << hr;
    void* out = nullptr;
    // The interface pointer obtained here is the one TearDown destroys and releases.
    made->NonDelegatingQueryInterface(onlinemanager::IID_IOnlineManager, &out);
    m_manager = static_cast<onlinemanager::IOnlineManager*>(out);
    ASSERT_EQ(m_manager->Initialize(nullptr), 0);
    // The presence object gets a way to look the interface up, not the pointer itself. A failed
    // look-up gives null.
    m_presence = std::make_shared<PaasOnlineManager>(
        [this] {
          onlinemanager::IPaasOnline* paas = nullptr;
          return m_manager->GetPaasOnline(&paas) == 0 ? paas : nullptr;
        },
        [] { return 0u; });
    onlinemanager::PaasLoginParam login;
    login.userId = uint32_t(datatest::kUser);
    login.companyId = 1;
    login.mutexTerminal = "MAC";
    login.terminalType = 3;
    login.deviceId = "contacts-test";
    login.appId = "contacts-test";
    login.token = "contacts-test";
    login.serverAddrLink = CpLink();
    // Subscribed before the login starts, so a quick answer can't arrive unheard.
    m_presence->signalOnline.subscribe(m_observer, [this](const Id&) { m_online = true; });
    m_presence->loginPaasOnline(login);
    ASSERT_TRUE(m_presence->userOnlineAdaptor());
    // The lambda below captures this copy by value, so the source stays usable on its own until
    // TearDown replaces it.
    auto online = m_presence;
    BLNetDataRequest::setPresenceSource([online] { return online->userOnlineAdaptor(); });
  }
  std::vector<std::shared_ptr<TagOnlineUserInfoObj>> Rows() {
    std::vector<std::shared_ptr<TagOnlineUserInfoObj>> out;
    // Items that aren't contacts are skipped, so the result can be shorter than the table's data
    // source.
    for (const Id& item : table->tableBoxView()->dataSources()->items())
      if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) out.push_back(contact);
    return out;
  }

  testsupport::TempDir m_dir;
  uint16_t m_cpPort = 0, m_roomPort = 0;
  RealConnections m_connections;
  onlinemanager::IOnlineManager* m_manager = nullptr;
  std::shared_ptr<PaasOnlineManager> m_presence;
  RoadStore m_road;
  Id m_observer = std::make_shared<NSObject>();
  std::atomic<bool> m_online{false};
  std::shared_ptr<BLContactsRightViewController> table;
};

TEST_F(ContactsCall, TheTablesInviteRingsTwoMeetinguiOneAcceptsWithJoinType1TheOtherRefusesWithReason17) {
  // Port 0 lets the system pick a free port, which is then read back from the child's output. A
  // result of 0 means none appeared in time, and the child's output is printed with the failure.
  auto cp = Run("cp", {AVMPTOOL_PATH, "cp", "--port", "0"});
  m_cpPort = testsupport::WaitForListeningPort(m_dir / "cp.out", 10000);
  ASSERT_NE(m_cpPort, 0) << Out("cp");
  // The room names the access point as its AV server, so the accepted call's entry comes
  // through to the meeting window.
  testsupport::WriteFile(m_dir / "room.script", testsupport::WithAvServer(JoinScript(), CpLink()));
  auto room = Run("room", {CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec", "2", "--script",
                           m_dir / "room.script", "--room"});
  m_roomPort = testsupport::WaitForListeningPort(m_dir / "room.out", 10000);
  ASSERT_NE(m_roomPort, 0) << Out("room");
  // Started after both ports are known, as their command lines contain them.
  auto b = Callee("7002");
  auto c = Callee("7003");
  // Both callees must be signed in before A invites them. The access point's log is the evidence,
  // and the closing quote in the pattern keeps 7002 from matching a longer id.
  ASSERT_TRUE(WaitForOut("cp", R"("user_id":"7002")")) << Out("ui7002");
  ASSERT_TRUE(WaitForOut("cp", R"("user_id":"7003")")) << Out("ui7003");
  // A fatal assertion inside the helper returns from the helper only; this wrapper stops the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(SignInPresence());
  ASSERT_TRUE(WaitForOut("cp", R"("user_id":")" + std::to_string(datatest::kUser) + "\"")) << Out("cp");
  // The access point having logged A's id doesn't show that the answer has come back here, so the
  // client's own signal is awaited too.
  ASSERT_TRUE(WaitFor([&] { return m_online.load(); }, kProcessWaitMs)) << Out("cp");

  // B and C in department 10 of the cache, written by the sqlite3 program.
  const std::string contacts = KQDBManager::contactsTableName();
  // The table has to exist before the external program can insert into it; its columns come from
  // the sample object.
  KQDBManager::store().createTable(contacts, TagOnlineUserInfoObj());
  ASSERT_EQ(Sqlite("delete from " + contacts + ";insert into " + contacts +
                   " (userID, deptID, sortID, nickname, name, status) values (7002,10,1,'Bob','Bob B',2),"
                   "(7003,10,2,'Cid','Cid C',2);"),
            "");
  // Drops what the cache manager has already read, so the rows written from outside are picked up.
  KQDBManager::clearData();
  // The reply gives roomId 5 and inviteCode 801. The room entered, the invitation's code and the
  // callee's entry are all checked against 801.
  server->OnRoute("INTERFACE_INSTANT_MEETING",
                  datatest::Json(R"({"resCode":1,"resMessage":"ok","result":{"meetingName":"M","creatorId":1234,)"
                                 R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,"roomId":5,"userInfos":[],)"
                                 R"("createTime":"2026-05-01 09:30:00","inviteCode":"801"}})"));
  std::vector<std::string> calls;
  testsupport::FakeStartupRoomWindow startup(&calls);
  table = BLViewController::create<BLContactsRightViewController>();
  table->view()->setFrame(NSMakeRect(0, 0, 900, 700));
  table->view()->layoutSubtreeIfNeeded();
  table->viewWillAppear();
  table->setRightViewType(1);
  table->setTreeNodeModel(invitetest::MakeTree({10, "D10", {}}));
  // Two rows alone aren't enough: a pending refresh could still replace the records that are about
  // to be checked.
  ASSERT_TRUE(WaitFor([&] { return Rows().size() == 2 && !table->needsRefresh(); }));
  NSRunLoop::runUntilIdle();
  for (long row = 0; row < 2; ++row) {
    // Layout runs before the cell is asked for, so the table has its geometry when it builds the
    // row.
    table->view()->layoutSubtreeIfNeeded();
    auto cell = std::dynamic_pointer_cast<BLContactsRightViewCell>(
        table->tableBoxView()->tableView()->viewAtColumn(0, row, true));
    ASSERT_TRUE(cell);
    cell->selecteBtn()->performAction("selecteBtnAction:", cell->selecteBtn());
    NSRunLoop::runUntilIdle();
  }
  ASSERT_TRUE(table->invitationBtn()->isEnabled());
  table->invitationBtn()->performClick();

  // A takes the road into the new room with join type 0.
  ASSERT_TRUE(WaitFor([&] { return m_road.roomId == 801; }));
  EXPECT_EQ(m_road.joinType, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"reconnect NO", "startup shown", "startup started"}));

  // The access point got one invitation for both, with the new room as its code.
  ASSERT_TRUE(WaitForOut("cp", R"("id":14000)")) << Out("cp");
  // Counts matching lines to tell one invitation naming both users from two invitations naming one
  // each.
  size_t invitations = 0;
  {
    std::istringstream sent(Out("cp"));
    for (std::string line; std::getline(sent, line);)
      if (line.find(R"("id":14000)") != std::string::npos) {
        ++invitations;
        // The backslashes are part of the searched text: the invitation's data is JSON carried
        // inside a JSON string, so its quotes are escaped in the log.
        EXPECT_NE(line.find(R"(\"inviteCode\":801)"), std::string::npos) << line;
        EXPECT_NE(line.find(R"("user_id":"7002")"), std::string::npos) << line;
        EXPECT_NE(line.find(R"("user_id":"7003")"), std::string::npos) << line;
      }
  }
  EXPECT_EQ(invitations, 1u);
  const std::string ring = "call ring " + std::to_string(datatest::kUser) + " Alice";
  ASSERT_TRUE(WaitForOut("ui7002", ring)) << Out("ui7002") << Out("cp");
  ASSERT_TRUE(WaitForOut("ui7003", ring)) << Out("ui7003");
  Send(*b, "call accept");
  Send(*c, "call refuse");
  ASSERT_TRUE(WaitForOut("ui7002", "call entering 801 join type 1")) << Out("ui7002");
  ASSERT_TRUE(WaitForOut("room", R"(<JoinType val="1" />)")) << Out("room") << Out("ui7002");
  EXPECT_NE(Out("room").find(" id 6501 "), std::string::npos);
  // C's refusal reaches the access point with reason 17.
  ASSERT_TRUE(WaitForOut("cp", R"("id":14003)")) << Out("cp");
  // The three pieces must stand on one line. Found on different lines, they could belong to
  // separate messages and would not show that the refusal carried reason 17.
  bool refusal = false;
  std::istringstream lines(Out("cp"));
  for (std::string line; std::getline(lines, line);)
    if (line.find(R"("id":14003)") != std::string::npos && line.find(R"("operate":1)") != std::string::npos &&
        line.find(R"(\"mode\":17)") != std::string::npos)
      refusal = true;
  EXPECT_TRUE(refusal) << Out("cp");
  ASSERT_TRUE(WaitForOut("ui7002", "meeting shown")) << Out("ui7002");
  Send(*b, "leave");
  Send(*c, "leave");
}

}  // namespace
}  // namespace contactstest
