// The home window's join pane and the account pane on the login fleet, on the virtual
// clock: a join runs the entrance, the address walk and the room login, then opens the
// start-up window and hides the home window; a room the server does not know (20401)
// leaves both panes' lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/LoginFleetCore.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/join/KQJoinMeetingViewController.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"

namespace {

// The longest a whole join may take in run-loop milliseconds. The waits below stop as soon as
// their condition holds, so a passing test does not use it up.
constexpr uint32_t kWaitMs = 20000;

class JoinFleet : public ::testing::Test {
 protected:
  // The virtual clock goes on before the fleet is built. One fleet then serves every test of the
  // suite, so whatever a test scripts on it has to be undone by the Reset in SetUp.
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    core = new testsupport::LoginFleetCore();
    ASSERT_TRUE(core->ok());
  }
  static void TearDownTestSuite() {
    delete core;
    core = nullptr;
  }
  void SetUp() override {
    core->Reset();
    core->fleet().SetNetworkFeatures({{"jwp.login.enable", "False"}});
    core->fleet().SetUpdateReply("{\"flag\":0,\"hasNewVersion\":false}");
    KQDataManager::clearData();
    KQDataManager::shared().setIsLogin(false);
    service = std::make_shared<MeetingFrontService>();
    service->install();
    platform::SecretStore::SetInstanceForTest(&secrets);
    PrivateServerLoginInfos::resetSharedInstance();
    home.window = NSWindow::make(NSMakeRect(0, 0, 420, 420), NSWindowStyleMaskTitled);
    home.window->makeKeyAndOrderFront();
    KQJoinDropdownService::logOutDeleteAll();
  }
  void TearDown() override {
    // A failed join can leave its alert attached as a sheet. It is ended first, while the window
    // that holds it is still open.
    if (auto sheet = home.window->attachedSheet()) home.window->endSheet(sheet);
    home.window->close();
    LeaveRoom();
    KQWndLoginCtrl::resetInstance();
    KQJoinDropdownService::logOutDeleteAll();
    MeetingFrontService::setJoinHistoryRemover(nullptr);
    // The condition is never true, so the loop runs for the full 200 ms. Work queued by leaving
    // the room can finish while the service and the secret store are still there; both go in the
    // next lines.
    NSRunLoop::runUntil([] { return false; }, 200);
    service.reset();
    // The store is a member of this fixture and dies with it, so the global pointer set in SetUp
    // must not outlive the test.
    platform::SecretStore::SetInstanceForTest(nullptr);
    PrivateServerLoginInfos::resetSharedInstance();
  }

  // Back to no room, so the next join does not meet the last one's session.
  void LeaveRoom() {
    service->kq_exitStartup();
    auto* adaptor = ConfDataContainerAdaptor::getInstance();
    // A test that ended before the conference container was set up has no room to leave, and stops
    // here after the start-up exit above.
    if (!adaptor || !adaptor->container() || !adaptor->container()->GetComponentFactory()) return;
    adaptor->exitRoom();
    if (ConfStateController* controller = adaptor->container()->GetConfStateController())
      controller->SetCurState(CONF_STATE_NONE);
  }
  // Builds the pane as the home window would show it. The network check is fixed to true so the
  // result does not depend on the host, and viewWillAppear is called by hand once the view is in
  // the window.
  std::shared_ptr<KQJoinMeetingViewController> HomePane() {
    auto pane = KQJoinMeetingViewController::make();
    pane->setNetworkCheck([] { return true; });
    pane->setFrontService(service);
    pane->view()->setFrame(NSMakeRect(0, 0, 420, 420));
    home.window->setContentView(pane->view());
    pane->viewWillAppear();
    return pane;
  }
  // The entrance answer the core would give, naming the fleet's centre.
  void AnswerEntrance() {
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return true; }, 10));
    service->OnEntranceConfigRep(NSMutableString::make("public"), NSMutableString::make("5.1"),
                                 NSMutableString::make(core->fleet().CentreUrl()));
  }

  static testsupport::LoginFleetCore* core;
  testsupport::TempDir secretsDir;
  platform::SecretStore secrets{nullptr, secretsDir / "secrets"};
  // Declared before the three fakes, which take its address and write to it. One shared list is
  // what makes the order of calls between different windows comparable.
  std::vector<std::string> calls;
  testsupport::FakeHomeWindow home{&calls};
  testsupport::FakeStartupRoomWindow startup{&calls};
  testsupport::FakeAppWindows windows{&calls};
  std::shared_ptr<MeetingFrontService> service;
};

testsupport::LoginFleetCore* JoinFleet::core = nullptr;

TEST_F(JoinFleet, AJoinFromTheHomeWindowOpensTheStartupWindowAndHidesTheHomeWindow) {
  auto pane = HomePane();
  pane->form().roomIDTextEdit->setValue("801");
  pane->updateLoginBtnState();
  pane->loginBtnAction();
  EXPECT_TRUE(service->useCodeJoinMeeting);
  EXPECT_EQ(service->loginInfo->roomID, 801u);
  AnswerEntrance();
  // Waits for either outcome, so a failed join ends at its alert, whose text is then printed,
  // instead of running into the time limit. The alert is dereferenced only when the expectation
  // fails, which means it exists.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return home.hidden || pane->alert(); }, kWaitMs));
  EXPECT_FALSE(pane->alert()) << pane->alert()->informativeText();
  EXPECT_EQ(calls, (std::vector<std::string>{"reconnect NO", "startup shown", "startup started", "home hidden"}));
}

TEST_F(JoinFleet, ARoomTheServerDoesNotKnowLeavesBothPanesLists) {
  for (const char* room : {"801", "802"}) {
    auto entry = TagJoinMeetingRecordObj::make();
    entry->joinValue = NSMutableString::make(room);
    KQJoinDropdownService::addJoinMeeting(entry);
  }
  auto homePane = HomePane();
  auto loginPane = KQLoginJoinMeetingViewController::make();
  KQWndLoginCtrl::instance()->window();
  KQWndLoginCtrl::instance()->rightPane()->addSubview(loginPane->view());
  loginPane->viewWillAppear();
  ASSERT_EQ(loginPane->form().roomIDTextEdit->recordList()->size(), 2u);
  // A gateway among the addresses: online support, so the room sample is asked for.
  auto kinds = core->DefaultAddresses();
  kinds.emplace_back("JWP_ACCESS", "https://gateway.example:7443/");
  core->fleet().SetAddresses(kinds);
  core->fleet().SetRoomSample(801, 4, 20401);
  homePane->form().roomIDTextEdit->setValue("801");
  homePane->loginBtnAction();
  AnswerEntrance();
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return homePane->alert() != nullptr; }, kWaitMs));
  // Both panes started with 801 and 802. After the refusal only 802 is left in each, including the
  // account pane, which did not start the join and has to follow the shared list.
  for (const auto* list : {&homePane->form().roomIDTextEdit->recordList(), &loginPane->form().roomIDTextEdit->recordList()}) {
    ASSERT_EQ((*list)->size(), 1u);
    EXPECT_EQ((*list)->front()->joinValue->utf8(), "802");
  }
  EXPECT_FALSE(home.hidden);
}

}  // namespace
