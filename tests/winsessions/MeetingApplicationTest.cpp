// The application object's meeting operations and the meeting application, over the
// framework of this test program; one whole start-up road through a meeting application
// against the fake front and room server.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "gantrel/framework/ilogcenter.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/winsessions/JoinServer.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingManagerComponent.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SwitchMeeting.h"

namespace sessiontest {
namespace {

using meetingcore::IMeetingApplication;
using meetingcore::KQApplication;
using meetingcore::MeetingApplication;

KQApplication* App() { return KQApplication::GetInstance(); }

class MeetingApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    App()->UnInit();
    platform::ProcessMainLoop().RunUntilIdle();
  }
};

TEST_F(MeetingApplicationTest, CreateMeetingMakesTheStartupActionOfItsKind) {
  IMeetingApplication* none = nullptr;
  EXPECT_FALSE(App()->CreateMeeting(0, nullptr, &none)) << "id 0 needs a parent";
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(App()->CreateMeeting(5, nullptr, nullptr));
  EXPECT_EQ(App()->MeetingCount(), 0u);

  IMeetingApplication* main = nullptr;
  ASSERT_TRUE(App()->CreateMeeting(5, nullptr, &main));
  auto* mainApp = dynamic_cast<MeetingApplication*>(main);
  ASSERT_NE(mainApp, nullptr);
  EXPECT_EQ(dynamic_cast<meetingcore::SwitchMeeting*>(main->GetStartupAction()), nullptr);
  EXPECT_NE(dynamic_cast<meetingcore::StartupMeeting*>(main->GetStartupAction()), nullptr);
  EXPECT_EQ(main->GetParentMeeting(), nullptr);

  IMeetingApplication* group = nullptr;
  ASSERT_TRUE(App()->CreateMeeting(0, main, &group));
  EXPECT_EQ(dynamic_cast<MeetingApplication*>(group)->MeetingId(), 5) << "the parent's id";
  EXPECT_NE(dynamic_cast<meetingcore::SwitchMeeting*>(group->GetStartupAction()), nullptr);
  EXPECT_EQ(group->GetParentMeeting(), main);
  EXPECT_EQ(group->GetDataContainer()->Parent(), main->GetDataContainer());
  EXPECT_EQ(App()->MeetingCount(), 2u);

  // The room answers 0 with itself; its actions come with InitMeeting.
  EXPECT_EQ(main->GetAction(0), mainApp->Room());
  for (int index : {-1, 1, 24, 25, 100}) EXPECT_EQ(main->GetAction(index), nullptr) << index;

  std::vector<int> seen;
  App()->ForEachMeeting([&](MeetingApplication* meeting) { seen.push_back(meeting->MeetingId()); });
  EXPECT_EQ(seen, (std::vector<int>{5, 5}));
  App()->ForEachMeeting({});
}

TEST_F(MeetingApplicationTest, GetMeetingFindsTheRoomOrLeavesTheOutPointer) {
  IMeetingApplication* first = nullptr;
  IMeetingApplication* second = nullptr;
  ASSERT_TRUE(App()->CreateMeeting(1, nullptr, &first));
  ASSERT_TRUE(App()->CreateMeeting(2, nullptr, &second));
  meetingcore::RoomInfo room;
  room.dwRoomID = 801;
  second->GetDataContainer()->GetMeetingConfig()->WriteRoomInfo(room);
  IMeetingApplication* found = reinterpret_cast<IMeetingApplication*>(0x1);
  EXPECT_FALSE(App()->GetMeeting(999, &found));
  EXPECT_EQ(found, reinterpret_cast<IMeetingApplication*>(0x1));
  ASSERT_TRUE(App()->GetMeeting(801, &found));
  EXPECT_EQ(found, second);
  EXPECT_FALSE(App()->GetMeeting(801, nullptr));

  App()->DestoryMeetingApplication(second);
  EXPECT_FALSE(App()->GetMeeting(801, &found));
  App()->DestoryMeetingApplication(nullptr);
  EXPECT_EQ(App()->MeetingCount(), 1u);
}

TEST_F(MeetingApplicationTest, GroupMeetingLeavesTheMainMeetingsComponents) {
  IMeetingApplication* main = nullptr;
  IMeetingApplication* group = nullptr;
  ASSERT_TRUE(App()->CreateMeeting(7, nullptr, &main));
  ASSERT_TRUE(App()->CreateMeeting(0, main, &group));
  ASSERT_TRUE(main->InitComponents());
  ASSERT_TRUE(group->InitComponents());
  EXPECT_EQ(group->GetOnlineManager(), main->GetOnlineManager()) << "a group meeting uses its parent's";
  onlinemanager::IOnlineManager* online = main->GetOnlineManager();
  ASSERT_NE(online, nullptr);
  online->AddRef();
  meetingmanager::IMeetingManager* manager = main->GetMeetingManager();
  meetingcore::IServiceComponent* service = main->GetServiceComponent();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(main->GetMeetingManager(), manager) << "made once";
  meetingmanager::IMeetingManager* own = group->GetMeetingManager();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, manager);
  // Hold references to see which components the group's destruction releases: its own,
  // never the main meeting's.
  manager->AddRef();
  EXPECT_EQ(manager->Release(), 1u);
  own->AddRef();
  App()->DestoryMeeting(group);
  EXPECT_EQ(own->Release(), 0u) << "the group meeting let its own component go";
  manager->AddRef();
  EXPECT_EQ(manager->Release(), 1u) << "the main meeting's component is untouched";
  EXPECT_EQ(main->GetMeetingManager(), manager);
  EXPECT_EQ(main->GetServiceComponent(), service);
  onlinemanager::IPaasOnline* paas = nullptr;
  EXPECT_EQ(online->GetPaasOnline(&paas), 0) << "the main meeting's OnlineManager is still initialised";
  EXPECT_NE(paas, nullptr);
  EXPECT_EQ(online->Release(), 1u) << "only the main meeting holds it";
  main->UnInitComponents();
}

TEST_F(MeetingApplicationTest, PreInitWithoutAProductConfigurationRunsNothing) {
  // An object of its own: the folder setters of the process's one are not undone.
  KQApplication local;
  testsupport::TempDir dir;
  const std::wstring folder = Wide(dir.path());
  bool ran = false;
  EXPECT_FALSE(local.PreInit(L"/nonexistent/config.data", Wide(FRAMEWORK_DIR), folder, folder, folder, folder,
                             [&] { ran = true; }));
  EXPECT_FALSE(ran);
  const std::string garbage = dir / "config.data";
  testsupport::ShellOutput("head -c 700 /dev/urandom > '" + garbage + "'");
  EXPECT_FALSE(local.PreInit(Wide(garbage), Wide(FRAMEWORK_DIR), folder, folder, folder, folder, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(MeetingApplicationTest, LogLevelOutsideOneToFiveLeavesTheFrameworkLevel) {
  KnownProduct product;
  ILogCenter* center = nullptr;
  ASSERT_TRUE(SUCCEEDED(Framework()->QueryInterface(IID_ILogCenter, reinterpret_cast<void**>(&center))) && center);
  Corvalink::ILogMgr* manager = center->GetLogMgr();
  ASSERT_NE(manager, nullptr);
  const uint64_t probe = center->RegisterLogger("StartupLevelProbe", 0, Corvalink::LOG_LEVEL_FATAL, nullptr);
  ASSERT_NE(probe, 0u);
  for (int level : {0, 6}) {
    SCOPED_TRACE(level);
    product.Set([level](meetingcore::ProductInfo* info) { info->nLogLevel = level; });
    IMeetingApplication* meeting = nullptr;
    ASSERT_TRUE(App()->CreateMeeting(3, nullptr, &meeting));
    EXPECT_TRUE(meeting->InitComponents());
    EXPECT_EQ(manager->GetLogLevel(probe), Corvalink::LOG_LEVEL_FATAL);
    App()->DestoryMeetingApplication(meeting);
  }
  center->UnregisterLogger(probe);
  center->Release();
}

TEST_F(MeetingApplicationTest, CreateAndDestroyCyclesLeaveNoMeeting) {
  for (int cycle = 0; cycle < 50; ++cycle) {
    IMeetingApplication* main = nullptr;
    IMeetingApplication* group = nullptr;
    ASSERT_TRUE(App()->CreateMeeting(cycle + 1, nullptr, &main));
    ASSERT_TRUE(App()->CreateMeeting(0, main, &group));
    ASSERT_TRUE(main->InitComponents());
    main->GetMeetingManager();
    group->GetServiceComponent();
    App()->DestoryMeetingApplication(group);
    App()->DestoryMeetingApplication(main);
  }
  EXPECT_EQ(App()->MeetingCount(), 0u);
}

TEST_F(MeetingApplicationTest, UnInitCarriesOutTheDeferredReleasesAndStopsTheirThread) {
  meetingcore::PointerReleaseUtil* releases = meetingcore::PointerReleaseUtil::GetInstance();
  ASSERT_TRUE(releases->Start());
  std::atomic<int> released{0};
  int item = 0;
  ASSERT_TRUE(releases->ReleasePointerLater(&item, [&](void* pointer) { released += pointer == &item; }));
  App()->UnInit();
  EXPECT_EQ(released.load(), 1) << "queued before UnInit, carried out by it";
  EXPECT_FALSE(releases->ReleasePointerLater(&item, [](void*) {})) << "the release thread stopped";
}

// What the user interface does: create a meeting, drive its start-up action, start the
// room once it completed.
class MeetingRoad : public meetingcore::IStartupMeetingNotify {
 public:
  void OnUserLogin(int32_t) override {}
  void OnLoginRoom(int32_t, const meetingcore::RoomInfo&) override {}
  void OnStartupProgress(int32_t) override {}
  void OnLoginMeetingRoom(int32_t result) override { failed = result; }
  void OnStartupComplete(int32_t count) override {
    completed = true;
    steps = count;
  }
  void OnSessionError(int32_t, int32_t) override { failed = -100; }
  void OnQueryRoomList(int32_t, const std::list<meetingcore::RoomInfo>&, bool) override {}
  bool completed = false;
  int steps = -1;
  int failed = 0;
};

TEST_F(MeetingApplicationTest, AMeetingJoinsItsRoomAndTheRoomTakesTheSession) {
  KnownProduct product;
  testsupport::FakeConfServer server{Framework()};
  ASSERT_NO_FATAL_FAILURE(ServeJoin(server));

  IMeetingApplication* meeting = nullptr;
  ASSERT_TRUE(App()->CreateMeeting(801, nullptr, &meeting));
  MeetingRoad road;
  meetingcore::IStartupMeetingAction* startup = meeting->GetStartupAction();
  startup->AddStartupMeetingNotify(&road);
  ASSERT_TRUE(startup->SetStartupServerInfo(Wide(server.AddrLink())));
  meetingcore::LoginParam login;
  login.room_id = 801;
  ASSERT_EQ(startup->ConnectServer(login, true), meetingcore::LPE_NONE);
  ASSERT_TRUE(Pump([&] { return road.completed || road.failed != 0; }));
  EXPECT_EQ(road.steps, 0);
  EXPECT_EQ(road.failed, 0);
  IMeetingApplication* found = nullptr;
  ASSERT_TRUE(App()->GetMeeting(801, &found));
  EXPECT_EQ(found, meeting);

  auto* room = dynamic_cast<MeetingApplication*>(meeting)->Room();
  int seen = 0;
  room->SetEventWatch([&](int, const meetingcore::SessionData&) { ++seen; });
  ASSERT_TRUE(room->RestoreMeeting());
  startup->Done();
  startup->RemoveStartupMeetingNorify(&road);
  // The room now receives the meeting session's events: its own logout is answered by
  // nothing, but a 6517 reply is; send one and wait for the room to see something.
  server.OnCommand(6517, {testsupport::FakeConfReply{R"(<cmd id="6650"/>)"}});
  ASSERT_TRUE(meeting->GetDataContainer()->SendProtocolMsg(&meetingcore::MeetingServerProtocol::WriteInitComplete));
  EXPECT_TRUE(Pump([&] { return seen > 0; }));
  room->SetEventWatch(nullptr);
}

}  // namespace
}  // namespace sessiontest
