// The front server the home page's lists ask: a stand-in on loopback that knows alice and
// answers the cloud rooms, the week's schedules and the instant meetings from
// tests/data/home/meeting-lists.json, alice signed in on it through the process's front
// manager on a meeting core of its own. Its bundle, under the home folder, is a copy of
// the resources with the stand-in's configuration. The schedules start at minutes from the current hour's start.
#include "tools/uigallery/HomeFront.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "platform/reachability/Reachability.h"
#include "tests/support/FrontServerStandIn.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/support/ConfigCentreContainer.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/net/BLNetManager.h"

namespace homefront {

// Gives null when the decoded top level is not a dictionary. Items takes that as no entries, so
// the replies then carry empty lists instead of failing.
std::shared_ptr<NSDictionary> ListsData() {
  std::ifstream file(std::string(CORVA_HOME_GALLERY_DATA) + "/meeting-lists.json");
  std::stringstream text;
  text << file.rdbuf();
  return std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(text.str()));
}

// Entries that are not dictionaries are dropped here, so the totals the replies take from the
// result's size agree with the rows they write.
std::vector<std::shared_ptr<NSDictionary>> Items(const std::shared_ptr<NSDictionary>& data, const char* key) {
  std::vector<std::shared_ptr<NSDictionary>> items;
  auto list = data ? std::dynamic_pointer_cast<NSArray>(data->objectForKey(key)) : nullptr;
  if (!list) return items;
  for (const auto& item : list->items())
    if (auto entry = std::dynamic_pointer_cast<NSDictionary>(item)) items.push_back(entry);
  return items;
}

// The item's value as JSON: strings quoted (the data's texts hold no quote or backslash
// the encoder would need to escape), numbers as written.
std::string Field(const NSDictionary& item, const char* key) {
  // A missing key becomes a bare null, which keeps the reply valid JSON. The number test comes
  // before the quoting: the number 5 is written 5, the string "5" keeps its quotes.
  auto value = item.objectForKey(key);
  if (!value) return "null";
  if (std::dynamic_pointer_cast<NSNumber>(value)) return value->description();
  return "\"" + value->description() + "\"";
}

// A missing or non-numeric value counts as 0, so a schedule without "startMinutes" starts on the
// hour itself.
int64_t Number(const NSDictionary& item, const char* key) {
  auto value = std::dynamic_pointer_cast<NSNumber>(item.objectForKey(key));
  return value ? value->integerValue() : 0;
}

// The text is in the machine's local time zone. It takes 19 characters and the terminator, well
// within the buffer.
std::string LocalText(int64_t seconds) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&at, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// Opens the reply object and ends in a comma, so each reply must add at least one member and close
// the brace itself.
constexpr char kOk[] = "{\"resCode\":1,\"resMessage\":\"ok\",";

std::string RoomsReply(const std::shared_ptr<NSDictionary>& data) {
  std::string rooms;
  const auto items = Items(data, "rooms");
  for (const auto& item : items) {
    if (!rooms.empty()) rooms += ",";
    rooms += "{\"roomId\":" + Field(*item, "roomId") + ",\"roomName\":" + Field(*item, "roomName") +
             ",\"curUserCount\":" + Field(*item, "curUserCount") + ",\"maxUserCount\":" + Field(*item, "maxUserCount") +
             ",\"inviteCode\":" + Field(*item, "inviteCode") + "}";
  }
  return kOk + std::string("\"totalCount\":") + std::to_string(items.size()) + ",\"roomList\":[" + rooms + "]}";
}

// The times are worked out once, when StartHomeFront registers the reply, and do not move while
// the gallery runs.
std::string SchedulesReply(const std::shared_ptr<NSDictionary>& data) {
  // Integer division drops the part hour: 1700000000 becomes 1699999200, and a "startMinutes" of
  // 90 then gives 1700004600. "minutes" is a length added to the start, not an end time.
  const int64_t hour = static_cast<int64_t>(std::time(nullptr)) / 3600 * 3600;
  std::string schedules;
  const auto items = Items(data, "schedules");
  for (const auto& item : items) {
    const int64_t start = hour + 60 * Number(*item, "startMinutes");
    if (!schedules.empty()) schedules += ",";
    schedules += "{\"roomId\":" + Field(*item, "roomId") + ",\"roomName\":" + Field(*item, "roomName") +
                 ",\"hopeStartTime\":\"" + LocalText(start) + "\",\"hopeEndTime\":\"" +
                 LocalText(start + 60 * Number(*item, "minutes")) + "\",\"inviteCode\":" + Field(*item, "inviteCode") +
                 "}";
  }
  return kOk + std::string("\"result\":{\"recentDays\":7,\"pageSize\":50,\"totalRowsAmount\":") +
         std::to_string(items.size()) + ",\"items\":[" + schedules + "]}}";
}

// Unlike the schedules, "createTime" is absolute, in seconds since the epoch. Name, time and
// invite code come from the data; the other members are the same for each call.
std::string InstantReply(const std::shared_ptr<NSDictionary>& data) {
  std::string meetings;
  for (const auto& item : Items(data, "calls")) {
    if (!meetings.empty()) meetings += ",";
    meetings += "{\"meetingName\":" + Field(*item, "name") +
                ",\"creatorId\":1,\"verifyMode\":1,\"maxUserCount\":10,\"meetingTemplate\":3,\"roomId\":5,"
                "\"userInfos\":[{\"displayName\":\"Bob\",\"userId\":7,\"userName\":\"bob\"}],\"createTime\":\"" +
                LocalText(Number(*item, "createTime")) + "\",\"inviteCode\":" + Field(*item, "inviteCode") + "}";
  }
  return kOk + std::string("\"result\":[") + meetings + "]}";
}

// Both are null until StartHomeFront creates them, and HomeFrontCore and HomeFrontRequests can be
// called before that.
testsupport::FrontServerStandIn* g_server = nullptr;
testsupport::ConfigCentreContainer* g_core = nullptr;
constexpr ModuleFillEntry kHomeFrontModules[] = {&webrequest::WebRequestFillModuleTable};

}  // namespace homefront

bool StartHomeFront() {
  namespace fs = std::filesystem;
  const char* home = std::getenv("HOME");
  // An empty HOME would make the bundle path relative, and the remove_all below would then act in
  // the working directory.
  if (!home || !*home) return false;
  const fs::path bundle = fs::path(home) / ".uigallery-home-bundle";
  std::error_code ec;
  fs::remove_all(bundle, ec);
  fs::create_directories(bundle, ec);
  for (const auto& entry : fs::directory_iterator(CORVA_UI_RESOURCES_DIR, ec))
    if (entry.path().filename() != "meetingMgrCfg.xml")
      fs::copy(entry.path(), bundle / entry.path().filename(), fs::copy_options::recursive, ec);
  testsupport::FrontStandInOptions options;
  options.users = {{"alice", "alice-password-1"}};
  homefront::g_server = new testsupport::FrontServerStandIn(options);
  FrameSetStartupModules(homefront::kHomeFrontModules);
  homefront::g_core = new testsupport::ConfigCentreContainer();
  // Kept to the end of the process, as the window asks the front until then.
  std::atexit([] {
    // The front manager goes first, as it was given the core's component factory. Exit handlers
    // run in reverse order of registration, so the channel adapter SupportPresence makes later is
    // deleted while this core still exists.
    MeetingFrontManager::instance()->releaseMeetingFrontManager();
    delete homefront::g_server;
    delete homefront::g_core;
  });
  // These checks follow the exit handler's registration, so an early return still leaves both
  // objects to be deleted at exit. It also means HomeFrontCore can return a core that is not ok,
  // which callers must test.
  if (!homefront::g_core->ok()) return false;
  if (!homefront::g_server->Started()) return false;
  homefront::g_server->WriteConfig((bundle / "meetingMgrCfg.xml").string());
  const auto data = homefront::ListsData();
  homefront::g_server->OnRoute("INTERFACE_QUERY_ALLMEETINGROOM", {200, {}, homefront::RoomsReply(data)});
  homefront::g_server->OnRoute("INTERFACE_MEETING_SCHEDULE_PAGE", {200, {}, homefront::SchedulesReply(data)});
  homefront::g_server->OnRoute("INTERFACE_INSTANT_MEETING", {200, {}, homefront::InstantReply(data)});
  ::setenv("CORVA_UI_RESOURCES", bundle.c_str(), 1);
  // The lists ask only while the network is there: a route the page sets, as the
  // machine's own may have none.
  auto reach = std::make_shared<platform::FakeReachabilityBackend>();
  platform::SetReachabilityBackend(reach);
  platform::RouteFacts facts;
  facts.route = true;
  facts.interfaceUp = true;
  facts.interfaceName = "eth0";
  // The facts are set for the address BLNetManager probes, so its check finds a route whatever the
  // machine has.
  reach->SetFacts(BLNetManager::probeAddress(), facts);
  MeetingFrontManager::setComponentFactory(homefront::g_core->container()->GetComponentFactory());
  auto manager = MeetingFrontManager::instance();
  manager->initMeetingManager();
  if (!manager->meetingManager().GetMeetingFrontManager()) return false;
  bool signedIn = false;
  // A 0 means the sign-in did not start. Otherwise the answer comes through the callback while the
  // run loop below is pumped; a refusal leaves signedIn false, so the wait runs to its limit.
  if (manager->accessUser("alice", "alice-password-1", "password", [&](NSInteger, bool ok) { signedIn = ok; }) == 0)
    return false;
  return NSRunLoop::runUntil([&] { return signedIn; }, 15000);
}

testsupport::ConfigCentreContainer* HomeFrontCore() { return homefront::g_core; }

// Gives 0 when StartHomeFront stopped before making the server, so WaitForTheLists can poll it
// regardless.
size_t HomeFrontRequests(const std::string& route) {
  if (!homefront::g_server) return 0;
  size_t count = 0;
  // Each comparison adds 1 or 0. The whole path must match, so "INTERFACE_INSTANT_MEETING" counts
  // only "/api/INTERFACE_INSTANT_MEETING", and repeated requests count again.
  for (const auto& request : homefront::g_server->Rest().Requests()) count += request.path == "/api/" + route;
  return count;
}
