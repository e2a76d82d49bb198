// The home window after an account sign-in: title bar, tab buttons for the login kind and
// presence support, head button and the home page's buttons. The login kind is the stored
// login type; the own information is the reply in tests/data/home/me.json, whose
// "displayName" the head button shows while presence is supported. Presence support is
// the server's online support with the "jwp.login.enable" network feature, kept in the
// configuration channel of the front's meeting core. The lists' panel is filled over a
// front-server stand-in (HomeFront); with rows, a window of its own shows instead a room
// cell, a schedule cell and a call record row over the record's members page.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/ConfigCentreContainer.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "tools/uigallery/HomeFront.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/home/lists/BLRoomListCellView.h"
#include "ui/home/lists/KQCallRecordDetailViewController.h"
#include "ui/home/lists/KQCallRecordTableCellView.h"
#include "ui/home/lists/KQMeetingScheduleTableCellView.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/models/UserObjects.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/ViewControllerManager.h"

namespace {

// The "displayName" of the own-information reply, or "" when the file has none.
std::string OwnName() {
  std::ifstream file(std::string(CORVA_HOME_GALLERY_DATA) + "/me.json");
  std::stringstream text;
  text << file.rdbuf();
  auto reply = std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
  auto result = reply ? std::dynamic_pointer_cast<NSDictionary>(reply->objectForKey("result")) : nullptr;
  auto name = result ? result->objectForKey("displayName") : nullptr;
  return name ? name->description() : std::string();
}

ConfigChannelAdapter* g_channel = nullptr;

// The features' channel is the front's meeting core's.
void SupportPresence(MeetingFrontService& front) {
  auto* core = HomeFrontCore();
  if (!core || !core->ok()) return;
  g_channel = new ConfigChannelAdapter(core->channel(), nullptr);
  // Kept to the end of the process, as the window reads the features until then; ended
  // before the statics they were made after.
  std::atexit([] {
    FeatureManager::useChannel(nullptr);
    delete g_channel;
  });
  FeatureManager::useChannel(g_channel);
  g_channel->set("jwp.login.enable", "True");
  front.setServerSupportType(3);
}

constexpr double kHomeRowsWidth = 420, kHomeRowHeight = 72, kHomeMembersHeight = 300;

// The three rows top down, the members page under them; their views named.
std::shared_ptr<NSWindow> MakeRowsWindow(GalleryPage& page) {
  const double height = 3 * kHomeRowHeight + kHomeMembersHeight;
  auto window = NSWindow::make(NSMakeRect(0, 0, kHomeRowsWidth, height), NSWindowStyleMaskBorderless);
  auto content = window->contentView();
  const auto place = [&](const std::shared_ptr<NSView>& view, int index, const char* name) {
    view->setFrame(NSMakeRect(0, height - (index + 1) * kHomeRowHeight, kHomeRowsWidth, kHomeRowHeight));
    content->addSubview(view);
    view->layoutSubtreeIfNeeded();
    page.namedViews.emplace_back(name, view);
  };
  auto room = std::make_shared<TagRoomInfoObj>();
  room->roomId = 6501;
  room->roomName->setString(*NSString::from("Board room"));
  room->curUserCount = 3;
  room->maxUserCount = 25;
  auto roomCell = BLTableCellView::create<BLRoomListCellView>();
  roomCell->setRoomInfo(room);
  place(roomCell, 0, "room-row");

  auto schedule = std::make_shared<TagScheduleInfoObj>();
  schedule->roomId = 9101;
  schedule->roomName->setString(*NSString::from("Weekly planning"));
  // Under way: from the hour's start for two hours.
  schedule->hopeStartTime = static_cast<int64_t>(std::time(nullptr)) / 3600 * 3600;
  schedule->hopeEndTime = schedule->hopeStartTime + 7200;
  schedule->inviteCode->setString(*NSString::from("123456789"));
  auto scheduleCell = BLTableCellView::create<KQMeetingScheduleTableCellView>();
  scheduleCell->setScheduleInfoObj(schedule);
  place(scheduleCell, 1, "schedule-row");
  // The meeting rows' join button, its arrow and its title.
  page.namedViews.emplace_back("schedule-join", scheduleCell->joinBtn());
  page.namedViews.emplace_back("schedule-join-icon", scheduleCell->joinBtn()->icoView());
  page.namedViews.emplace_back("schedule-join-title", scheduleCell->joinBtn()->titleLab());

  auto call = std::make_shared<TagInstantRoomInfoObj>();
  call->name->setString(*NSString::from("Call with Bob"));
  call->inviteCode->setString(*NSString::from("654321"));
  call->createTime = 1700000000;
  for (const char* name : {"Bob", "Carol"}) {
    auto member = std::make_shared<TagInstantUserInfoObj>();
    member->nickName->setString(*NSString::from(name));
    call->userInfoList->addObject(member);
  }
  auto callCell = BLTableCellView::create<KQCallRecordTableCellView>();
  callCell->setRoomInfo(call);
  place(callCell, 2, "call-row");

  auto members = BLViewController::create<KQCallRecordDetailViewController>();
  members->setRoomInfo(call);
  members->view()->setFrame(NSMakeRect(0, 0, kHomeRowsWidth, kHomeMembersHeight));
  content->addSubview(members->view());
  members->view()->layoutSubtreeIfNeeded();
  members->reloadData();
  page.namedViews.emplace_back("members", members->view());
  page.owners.insert(page.owners.end(), {roomCell, scheduleCell, callCell, members});
  return window;
}

// Until each list asked the front (the cloud rooms only with presence: without it they
// come from the room server), and a little longer for the replies to make the rows.
void WaitForTheLists(bool presence) {
  NSRunLoop::runUntil(
      [presence] {
        return (!presence || HomeFrontRequests("INTERFACE_QUERY_ALLMEETINGROOM") > 0) &&
               HomeFrontRequests("INTERFACE_MEETING_SCHEDULE_PAGE") > 0 &&
               HomeFrontRequests("INTERFACE_INSTANT_MEETING") > 0;
      },
      10000);
  NSRunLoop::runUntil([] { return false; }, 500);
}

}  // namespace

GalleryPage MakeHomePage(const std::string& login, bool presence, bool rows) {
  // 0 is a public-cloud login, 1 a private deployment's.
  NSUserDefaults::standardUserDefaults().setInteger(login == "private" ? 1 : 0, MeetingFrontService::kLoginTypeKey);
  if (!StartHomeFront()) std::fprintf(GalleryErr(), "uigallery: the front-server stand-in did not sign alice in\n");
  static auto front = std::make_shared<MeetingFrontService>();
  front->install();
  if (presence) SupportPresence(*front);
  auto mine = std::make_shared<TagUserInfoObj>();
  mine->displayName = NSMutableString::make(OwnName());
  KQDataManager::shared().setMyUserInfo(mine);
  auto& manager = ViewControllerManager::sharedInstance();
  manager.install();
  auto home = manager.mainSplit();
  GalleryPage page;
  page.window = bl_window(*home);
  page.owners.push_back(home);
  page.shown = [home, presence] {
    bl_showWindow(*home);
    WaitForTheLists(presence);
  };
  page.namedViews.emplace_back("home", home->homeBtn());
  if (home->contactsBtn()) page.namedViews.emplace_back("contacts", home->contactsBtn());
  if (home->fileButton()) page.namedViews.emplace_back("file", home->fileButton());
  page.namedViews.emplace_back("head", home->myHeadBtn());
  if (!rows) return page;
  // The rows' window is the picture and the live window; the home window, kept, shows
  // its lists' panel without them.
  page.owners.push_back(page.window);
  page.window = MakeRowsWindow(page);
  return page;
}
