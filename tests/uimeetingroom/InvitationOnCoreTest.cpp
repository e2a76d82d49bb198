// The invitation window from the meeting window on the real meeting core: alice signed
// in on the fleet's front, in the fleet's room beside a member (corecli join
// --meeting), opens it from the toolbar's invitation item, chooses three colleagues and
// presses OK: the front adds them to the room, the presence service invites them with
// the meeting's code, the room's company and alice as the inviter, and the window closes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/appkit/WKFakeWebBackend.h"
#include "platform/appkit/WKWebView.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeUserOnline.h"
#include "tests/support/FrontDataRoutes.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/uimeetingroom/OnCoreRoom.h"
#include "tests/support/StartupFrontPeers.h"
#include "tests/support/StartupFrontService.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/home/contacts/KQContactsInvitation.h"
#include "ui/home/contacts/KQInvitationCellView.h"
#include "ui/home/invite/KQInvitationController.h"
#include "ui/home/invite/KQMeetingInfoController.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/services/MeetingServices.h"

namespace {

// The fleet this file's tests enter, in whatever stage builds it.
const bool g_invitationFleet = oncore::RegisterCompanyRoomFleet(CONFSERVER_PATH);

// Upper limit for the waits on a condition in both tests, their teardowns included. A fixed pause
// of 100, 300 or 1000 ms is used instead where there is no condition to wait for.
constexpr uint32_t kInviteWaitMs = 20000;
// What the fleet's room tells of itself (StartupFrontServiceTest.cpp).
constexpr int64_t kRoomInviteCode = 88123456;
// Compared twice in the first test: with the company in the room's own information, and with the
// one carried by the invitation, where it is narrowed to 32 bits.
constexpr uint64_t kRoomCompany = 3100;

// Builds one department as a JSON object. `children` is a run of objects already joined by commas,
// without brackets; when it is empty the subDepartments key is left out altogether. DeptJson(2,
// "Sales", 1) gives {"depId":2,"depName":"Sales","parentDepId":1}. Names go in unescaped, so they
// must hold no quote or backslash.
std::string DeptJson(int64_t id, const std::string& name, int64_t parent, const std::string& children = "") {
  return "{\"depId\":" + std::to_string(id) + ",\"depName\":\"" + name + "\",\"parentDepId\":" + std::to_string(parent) +
         (children.empty() ? "" : ",\"subDepartments\":[" + children + "]") + "}";
}

// The order of the locals matters here. They are destroyed in reverse, so the guards declared late
// run first, while the store, the presence fake and the adaptor declared before them still exist.
// A failed ASSERT returns from the body early, and the same guards then do the cleaning up.
TEST(InvitationOnCore, OkWithThreeChosenAddsThemToTheRoomInvitesThemAndClosesTheWindow) {
  auto* fleet = testsupport::FrontClientFleet::fleet;
  ASSERT_TRUE(fleet && testsupport::FrontClientFleet::client && testsupport::FrontClientFleet::client->ok());
  TextSystem::useFixedMetrics();
  testsupport::TempDir dir;

  // alice on the fleet's front, with the company's departments and the room additions.
  bool signedIn = false;
  // The outcome comes through the callback, so a non-zero return alone does not mean signed in;
  // the wait below turns the run loop until the callback has reported success.
  ASSERT_NE(MeetingFrontManager::instance()->accessUser("alice", "alice-password-1", "password",
                                                        [&](NSInteger, bool ok) { signedIn = ok; }),
            0);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return signedIn; }, kInviteWaitMs));
  // The same id, 1234, is given to the data manager and to the fake signed-in user below, and it
  // is the inviter's id expected in the invitation at the end.
  auto me = std::make_shared<TagUserInfoObj>();
  me->userId = 1234;
  me->displayName->setString("alice");
  KQDataManager::shared().setMyUserInfo(me);
  ISignedInUser* signedInBefore = UiServices::signedInUser();
  auto user = std::make_unique<testsupport::FakeSignedInUser>();
  user->id = 1234;
  user->nickname = "alice";
  // A scope guard made from a unique_ptr: the deleter ignores its pointer, but it runs only
  // because user.get() is not null. It destroys the fake first and sets the earlier user last, so
  // that whatever the fake's destructor does to the registration, the earlier user is what
  // remains.
  std::unique_ptr<void, std::function<void(void*)>> backToTheUser(user.get(), [signedInBefore, &user](void*) {
    user.reset();
    UiServices::setSignedInUser(signedInBefore);
  });
  // One root, Corp (1, parent 0), with Sales (2) and Labs (3) under it. The contacts saved below
  // carry deptID 2 or 3, so each belongs to a department of this tree.
  fleet->Front().OnRoute("INTERFACE_QUERY_COMPANY_DEPARTMENTS",
                         testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":" +
                                                DeptJson(1, "Corp", 0, DeptJson(2, "Sales", 1) + "," + DeptJson(3, "Labs", 1)) + "}"));
  fleet->Front().OnRoute("INTERFACE_ADD_INSTANT_MEETING_USER", testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\"}"));
  // The colleagues in the contacts cache; the presence service a fake.
  ObjectTableStore store(dir.path() + "/webcache.db");
  // Both registrations take the address of a local, so they have to be cleared before `store` goes
  // out of scope; ~Restore does that.
  KQDBManager::setStore(&store);
  UiServices::setModelStore(&store);
  // The object passed here is an empty sample of the row type. The table is created before
  // clearAndSave puts the rows in.
  store.createTable(KQDBManager::contactsTableName(), TagOnlineUserInfoObj());
  DBRows rows;
  // Eve is offline, Fay in a meeting: neither can be chosen.
  for (auto [id, dept, name, status] : {std::tuple{21, 2, "Ann", 2}, {22, 3, "Bob", 2}, {23, 2, "Cat", 2}, {24, 3, "Dan", 2},
                                        {25, 3, "Eve", 0}, {26, 2, "Fay", 1}}) {
    // The ids 21 to 26 are distinct and double as sort keys. The status values are the ones the
    // dot check below reads: 2 online, 1 in a meeting, 0 offline.
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->userID = id;
    contact->deptID = dept;
    contact->sortID = id;
    contact->status = uint64_t(status);
    contact->nickname->setString(name);
    rows.push_back(contact);
  }
  ASSERT_TRUE(store.clearAndSave(rows, KQDBManager::contactsTableName()));
  testsupport::FakeUserOnline presence;
  auto bridge = std::make_shared<PaasOnlineManager>([] { return nullptr; }, [] { return 0u; });
  UserOnlineAdaptor adaptor(&presence, bridge);
  // The lambda holds `adaptor` by reference, so this source must be taken away while the adaptor
  // is still alive. The adaptor in turn is built on `presence`, where the invitation is finally
  // read.
  BLNetDataRequest::setPresenceSource([&adaptor] { return &adaptor; });
  // Whatever the test ends with: the room left and the process's services put back
  // before what they point at goes.
  struct Restore {
    // Quitting finishes on the run loop, so the instance is waited for and the loop drained before
    // the presence source, the model store and the contacts store are set to null; done earlier, a
    // meeting still closing could find them gone. The instance is asked for only if one exists,
    // which covers a test that failed before entering the room.
    ~Restore() {
      if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->quitMeetingRoom();
      NSRunLoop::runUntil([] { return !KQWndMainFrameCtrl::bExistInstance(); }, kInviteWaitMs);
      NSRunLoop::runUntilIdle();
      BLNetDataRequest::setPresenceSource(nullptr);
      UiServices::setModelStore(nullptr);
      KQDBManager::setStore(nullptr);
      KQWndStartupRoomCtrl::resetInstance();
      KQWndStartupRoomCtrl::setPeers(nullptr);
      MeetingServices::setInvitationWindowMaker(nullptr);
      // The defaults outlast this test within the process. Left at 1, the value set further down
      // would give the next test the private deployment's window, without the information page it
      // needs.
      NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);
      testsupport::FrontClientFleet::client->LeaveRoom();
      // The condition is never true, so this simply turns the run loop for 100 ms after leaving
      // the room.
      NSRunLoop::runUntil([] { return false; }, 100);
    }
  } restore;

  // A member already in the room.
  const std::string peerOut = dir.path() + "/peer.txt";
  // The env prefix sets CORVALINK_HOME for the child alone, pointing it at the test's temporary
  // directory; this process's environment is untouched. Its output goes to peerOut, which the next
  // check polls for the line telling that it is in the meeting.
  testsupport::ChildProcess peer({"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), CORECLI_PATH, "join", "--link",
                                  "TCP:127.0.0.1:" + std::to_string(fleet->RoomServerPort()) + ";", "--room",
                                  std::to_string(fleet->Room()), "--user", "Peer", "--password", fleet->RoomPassword(),
                                  "--meeting"},
                                 testsupport::ChildOptions{peerOut, false, true});
  EXPECT_TRUE(testsupport::WaitForFileText(peerOut, "in the meeting as user", kInviteWaitMs)) << testsupport::ReadFile(peerOut);

  // The servers support online presence (the contacts tab, the tree, and the meeting
  // window asks the room for its invitation code).
  IFrontServices* services = UiServices::frontServices();
  auto online = std::make_unique<testsupport::FakeFrontServices>();
  online->supportOnline = true;
  online->featureType = 2;
  // The same kind of guard as for the user. Being declared after `restore`, it runs before it, so
  // the earlier front services are back by the time ~Restore quits the meeting.
  std::unique_ptr<void, std::function<void(void*)>> backToTheClients(
      online.get(), [services, &online](void*) {
        online.reset();
        UiServices::setFrontServices(services);
      });
  // The meeting window, as the program makes it, with the invitation window behind its item.
  MeetingServices::setInvitationWindowMaker([] { return KQInvitationController::make(); });
  MainFrameClass frames;
  // The window maker and the fake front services have to be in place before this call: the meeting
  // window takes its invitation window from the maker and asks for the room's code once it is in.
  ASSERT_TRUE(oncore::EnterFleetRoom(frames, std::make_unique<testsupport::StartupFrontPeers>([](NSInteger, const std::string&) {}), kInviteWaitMs))
      << fleet->RoomServerOutput();
  // A private deployment's login: the window shows the contacts page alone (the meeting
  // information page is the public cloud's web page).
  NSUserDefaults::standardUserDefaults().setInteger(1, MeetingFrontService::kLoginTypeKey);

  auto meeting = KQWndMainFrameCtrl::instance();
  // The room's code, in answer to the window's request, and its company.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return meeting->inviteCode() != 0; }, kInviteWaitMs));
  EXPECT_EQ(meeting->inviteCode(), kRoomInviteCode);
  // Filled from the container; beyond the company check, its dwRealRoomID is needed later to
  // recognise the path of the add request.
  RoomInfoObj room;
  ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&room));
  EXPECT_EQ(room.dwCompanyID, kRoomCompany);
  ASSERT_TRUE(meeting->currentRoomInfo());
  auto invitation = std::dynamic_pointer_cast<KQInvitationController>(meeting->wndCtrl_Invitation);
  ASSERT_TRUE(invitation) << "the meeting window made the program's invitation window";
  // The window exposes the item as a weak pointer, so it is locked, and the strong reference kept,
  // before its state is read and it is passed on.
  auto item = meeting->toolbarItem_Invitation.lock();
  ASSERT_TRUE(item);
  // The room grants its attendees the online invitation.
  ASSERT_TRUE(item->enable()) << "the room's right enables the invitation item";
  meeting->onToolBarItemChange(item);
  NSRunLoop::runUntilIdle();
  ASSERT_TRUE(invitation->isWindowVisible()) << "the invitation item opens the window";
  invitation->contactsBtnAction();
  auto page = invitation->contactsVC;
  // All six contacts are expected, Eve and Fay too: those who cannot be chosen are still listed,
  // with their tick disabled, rather than filtered out.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return page->deptUserList.size() == 6; }, kInviteWaitMs)) << page->deptUserList.size();
  // The candidate rows: the status dot of each, and only the online ones open.
  for (size_t row = 0; row < page->searchedDeptUserList.size(); ++row) {
    auto cell = std::dynamic_pointer_cast<KQInvitationCellView>(page->deptTableView->viewAtColumn(0, long(row), true));
    ASSERT_TRUE(cell) << row;
    // Table row n shows element n of searchedDeptUserList. Both this check and the selection below
    // depend on that match.
    const auto& contact = page->searchedDeptUserList[row];
    SCOPED_TRACE(contact->nickname->utf8());
    const char* dot = contact->status == 2 ? "contacts_state_online"
                      : contact->status == 1 ? "contacts_state_meeting"
                                             : "contacts_state_offline";
    ASSERT_TRUE(cell->statusView()->image());
    EXPECT_EQ(cell->statusView()->image()->name(), dot);
    EXPECT_EQ(cell->isTickEnabled(), contact->status == 2);
  }
  // The names are taken in an order that differs from the list's ids: Dan, Ann, Cat gives 24, 21,
  // 23, where sorting would give 21, 23, 24. The request body and the invitation are both checked
  // for 24, 21, 23, so a change that sorts the chosen users is noticed. Each selectRow adds to the
  // selection, hence three at the end.
  for (const char* name : {"Dan", "Ann", "Cat"}) {
    for (size_t row = 0; row < page->searchedDeptUserList.size(); ++row)
      if (page->searchedDeptUserList[row]->nickname->utf8() == name) page->deptTableView->selectRow(long(row));
  }
  ASSERT_EQ(page->selectedUserList.size(), 3u);
  // The front keeps the requests of the sign-in and the page loading as well; remembering the
  // count limits the search below to what follows OK.
  const size_t before = fleet->Front().Rest().Requests().size();
  page->confirmBtnAction();
  // The confirm action returns before the work is done. The invitation is the last thing sent, so
  // once it is recorded the add request can be looked for in the front's list.
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !presence.invitations.empty(); }, kInviteWaitMs));
  NSRunLoop::runUntilIdle();

  std::vector<testsupport::HttpRecordedRequest> adds;
  const auto requests = fleet->Front().Rest().Requests();
  for (size_t i = before; i < requests.size(); ++i)
    if (requests[i].path.find("INTERFACE_ADD_INSTANT_MEETING_USER") != std::string::npos) adds.push_back(requests[i]);
  // Exactly one request for three people: the users are added together, not one by one.
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].method, "POST");
  EXPECT_NE(adds[0].path.find("/" + std::to_string(room.dwRealRoomID) + "/users"), std::string::npos) << adds[0].path;
  EXPECT_NE(adds[0].body.find("24,21,23"), std::string::npos) << adds[0].body;
  ASSERT_EQ(presence.invitations.size(), 1u);
  const auto& sent = presence.invitations[0];
  EXPECT_EQ(sent.userIds, (std::vector<uint32_t>{24, 21, 23}));
  // The code and the company are narrowed to 32 bits in the invitation; 88123456 and 3100 both
  // fit, so the casts change nothing.
  EXPECT_EQ(sent.data.inviteCode, uint32_t(kRoomInviteCode));
  EXPECT_EQ(sent.data.companyID, uint32_t(kRoomCompany));
  EXPECT_EQ(sent.data.inviter.userID, 1234u);
  // alice's display name as the room reports it.
  EXPECT_EQ(sent.data.inviter.userName, KQDataManager::shared().displayName());
  // Lower-cased before comparing, so that only the name counts and not its capitals.
  EXPECT_EQ(NSString::from(sent.data.inviter.userName)->lowercaseString()->utf8(), "alice");
  EXPECT_FALSE(invitation->isWindowVisible()) << "the window closes once the invitation went out";
  EXPECT_TRUE(page->selectedUserList.empty());

  // Gives up the test's own references to the windows before the guards run, so that none of them
  // keeps the controller alive while ~Restore waits for it to go.
  invitation.reset();
  page.reset();
  meeting.reset();
}

// At the public cloud the window's first page is the meeting information page. Its
// "startMeeting" in the running meeting, for this room or another, is answered result 1
// and enters nothing: the meeting window stays, nothing more reaches the room server,
// and the member beside alice stays in the meeting.
TEST(InvitationOnCore, TheMeetingInformationPagesStartMeetingInTheMeetingAnswersOneAndEntersNothing) {
  auto* fleet = testsupport::FrontClientFleet::fleet;
  ASSERT_TRUE(fleet && testsupport::FrontClientFleet::client && testsupport::FrontClientFleet::client->ok());
  TextSystem::useFixedMetrics();
  testsupport::TempDir dir;
  std::vector<std::string> homeCalls;
  IHomeWindow* homeBefore = UiServices::homeWindow();
  auto home = std::make_unique<testsupport::FakeHomeWindow>(&homeCalls);
  constexpr const char* kPage = "https://front.test/pages/room";
  auto entry = NSMutableDictionary::make();
  entry->setObject(NSString::from(kPage), NSString::from("url"));
  // The information page finds its address under "roomInfo" in this process-wide dictionary, and
  // the fake web backend answers that address with the text set below. The entry must be there
  // before the window is opened, and ~Restore takes it out again.
  MeetingFrontService::instance()->H5AddressDict->setObject(entry, NSString::from("roomInfo"));
  WKFakeWebBackend::pages()[kPage].text = "roomInfo";
  struct Restore {
    // A reference to the test's own pointer, so that the destructor can destroy the fake itself.
    // It does so after the meeting has gone, since the meeting window reports to the home window,
    // and only then sets the earlier one.
    std::unique_ptr<testsupport::FakeHomeWindow>& home;
    IHomeWindow* before;
    ~Restore() {
      if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->quitMeetingRoom();
      NSRunLoop::runUntil([] { return !KQWndMainFrameCtrl::bExistInstance(); }, kInviteWaitMs);
      NSRunLoop::runUntilIdle();
      KQWndStartupRoomCtrl::resetInstance();
      KQWndStartupRoomCtrl::setPeers(nullptr);
      MeetingServices::setInvitationWindowMaker(nullptr);
      MeetingFrontService::instance()->H5AddressDict->removeObjectForKey(*NSString::from("roomInfo"));
      NSUserDefaults::standardUserDefaults().setInteger(0, MeetingFrontService::kLoginTypeKey);
      testsupport::FrontClientFleet::client->LeaveRoom();
      NSRunLoop::runUntil([] { return false; }, 100);
      home.reset();
      UiServices::setHomeWindow(before);
    }
  } restore{home, homeBefore};

  const std::string peerOut = dir.path() + "/peer.txt";
  testsupport::ChildProcess peer({"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), CORECLI_PATH, "join", "--link",
                                  "TCP:127.0.0.1:" + std::to_string(fleet->RoomServerPort()) + ";", "--room",
                                  std::to_string(fleet->Room()), "--user", "Peer", "--password", fleet->RoomPassword(),
                                  "--meeting"},
                                 testsupport::ChildOptions{peerOut, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(peerOut, "in the meeting as user", kInviteWaitMs)) << testsupport::ReadFile(peerOut);
  IFrontServices* services = UiServices::frontServices();
  auto online = std::make_unique<testsupport::FakeFrontServices>();
  online->supportOnline = true;
  online->featureType = 2;
  std::unique_ptr<void, std::function<void(void*)>> backToTheClients(
      online.get(), [services, &online](void*) {
        online.reset();
        UiServices::setFrontServices(services);
      });
  MeetingServices::setInvitationWindowMaker([] { return KQInvitationController::make(); });
  MainFrameClass frames;
  ASSERT_TRUE(oncore::EnterFleetRoom(frames, std::make_unique<testsupport::StartupFrontPeers>([](NSInteger, const std::string&) {}), kInviteWaitMs))
      << fleet->RoomServerOutput();
  // This also shows that the fake is the home window the meeting talks to; without it, the later
  // check for no calls would prove little.
  EXPECT_EQ(home->step, IHomeWindow::kStepInMeeting) << "the meeting window tells the step";
  auto meeting = KQWndMainFrameCtrl::instance();
  auto invitation = std::dynamic_pointer_cast<KQInvitationController>(meeting->wndCtrl_Invitation);
  ASSERT_TRUE(invitation);
  auto item = meeting->toolbarItem_Invitation.lock();
  ASSERT_TRUE(item && item->enable());
  meeting->onToolBarItemChange(item);
  NSRunLoop::runUntilIdle();
  ASSERT_TRUE(invitation->isWindowVisible());
  // The login type is not set to 1 here, unlike in the first test, which is why this page is
  // expected to exist.
  auto info = invitation->meetingInfoVC;
  ASSERT_TRUE(info) << "the public cloud's window holds the meeting information page";
  // A plain pointer to the backend behind the page's web view. It is not used after `info` is
  // released at the end.
  auto* page = WKFakeWebBackend::of(*info->webView());
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !page->loads().empty(); }, kInviteWaitMs));
  NSRunLoop::runUntilIdle();
  // The page loads, the room server's output and the home window's calls are fixed at this point,
  // after the entry and the first load have settled, so that later differences can only come from
  // the messages posted below.
  const size_t loads = page->loads().size();
  const std::string roomLogins = fleet->RoomServerOutput();
  homeCalls.clear();
  // The value is pasted into the JSON as it stands, so the two rounds differ in type as well as in
  // room. If the fleet's room were 7, the first would send the number 7 and the second the string
  // "8".
  for (const std::string& room : {std::to_string(fleet->Room()), std::string("\"") + std::to_string(fleet->Room() + 1) + "\""}) {
    SCOPED_TRACE(room);
    const size_t scripts = page->scripts().size();
    page->postMessage("NativeMessageHandle",
                      R"({"identity":"startMeeting","page":"roomInfo","type":1,"data":{"room":)" + room + "}}");
    // A fixed pause rather than a wait for the first answer, so that a second script arriving
    // within it would also break the count of exactly one more.
    NSRunLoop::runUntil([] { return false; }, 300);
    ASSERT_EQ(page->scripts().size(), scripts + 1);
    const std::string answer = page->scripts().back();
    EXPECT_NE(answer.find("\"identity\":\"startMeeting\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"result\":1"), std::string::npos) << answer;
  }
  // What follows checks that things did not happen, which no condition can signal, so late effects
  // get another second to show themselves.
  NSRunLoop::runUntil([] { return false; }, 1000);
  EXPECT_EQ(page->loads().size(), loads) << "not reloaded";
  EXPECT_EQ(homeCalls, std::vector<std::string>{}) << "the home window was not hidden again";
  // The pointer is compared as well: leaving and entering again would also leave a visible meeting
  // window, but under a different controller.
  EXPECT_TRUE(KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance() == meeting &&
              meeting->window()->isVisible())
      << "the meeting stays";
  // Any further output from the room server makes the sizes differ, and the failure message prints
  // just the added part.
  EXPECT_EQ(fleet->RoomServerOutput().size(), roomLogins.size()) << fleet->RoomServerOutput().substr(roomLogins.size());
  EXPECT_EQ(testsupport::ReadFile(peerOut).find("left the meeting"), std::string::npos) << "the member stays";
  // With a wait of zero, -1 stands for a child that has not exited, so the member's process is
  // still running and has not merely failed to print that it left.
  EXPECT_EQ(peer.Wait(0), -1) << testsupport::ReadFile(peerOut);
  invitation.reset();
  info.reset();
  meeting.reset();
}

}  // namespace
