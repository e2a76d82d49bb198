#include "tools/uifront/DataCommand.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ConfigCentreContainer.h"
#include "tests/support/FakeUserOnline.h"
#include "tests/support/FrontDataRoutes.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/net/BLNetManager.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

constexpr ModuleFillEntry kDataModules[] = {&webrequest::WebRequestFillModuleTable};
// Past the layer's 30-s time-out.
constexpr uint32_t kDataWaitMs = 35000;

int DataUsage() {
  std::fprintf(stderr,
               "usage: uifront data OPERATION [--fleet FILE]\n"
               "  OPERATION: rooms | schedules | instant TYPE | records | shared-records | contacts |\n"
               "             favourites | groups | group-users ID | dept | profile\n");
  return 2;
}

const char* DataYesNo(bool value) { return value ? "YES" : "NO"; }

void DataLine(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::string DataItems(const Id& result) {
  if (auto list = ns_cast<NSArray>(result)) return std::to_string(list->count());
  return result ? "object" : "nil";
}

// The fleet's front server with lists to page through.
void ServeData(testsupport::LoginFleet& fleet) {
  auto& front = fleet.Front();
  front.OnRouteWith("INTERFACE_QUERY_ALLMEETINGROOM", testsupport::RoomPages({250}));
  front.OnRouteWith("INTERFACE_MEETING_SCHEDULE_PAGE", testsupport::SchedulePages({120, 50}));
  front.OnRouteWith("INTERFACE_RECORD_TASK_LIST", testsupport::RecordFilePages({25, 10}));
  front.OnRouteWith("INTERFACE_RECORD_SHARE_TASK_LIST", testsupport::RecordFilePages({31, 10}));
  front.OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({250}));
  front.OnRouteWith("INTERFACE_GROUPS", [](const testsupport::HttpRecordedRequest& request) {
    if (request.path.find("/users") != std::string::npos) return testsupport::JsonReply(testsupport::ContactList({3, 5, 8}));
    if (request.query.find("type=") != std::string::npos)
      return testsupport::JsonReply(
          "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[{\"name\":\"G\",\"id\":2,\"type\":\"Group\",\"userNum\":3}]}");
    return testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\"}");
  });
  front.OnRoute("INTERFACE_QUERY_COMPANY_DEPARTMENTS",
                testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"depId\":1,\"depName\":\"Root\","
                                       "\"parentDepId\":0,\"subDepartments\":[{\"depId\":2,\"depName\":\"A\",\"parentDepId\":1}]}}"));
  front.OnRoute("INTERFACE_INSTANT_MEETING",
                testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"meetingType\":2,\"items\":[]}}"));
  fleet.SetUserInfo(1001, 7);
}

bool ReadDataFleetFile(const std::string& path, std::string* bundle, std::string* user) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("bundle=", 0) == 0) *bundle = line.substr(7);
    if (line.rfind("user=", 0) == 0) *user = line.substr(5);
  }
  return !bundle->empty() && !user->empty();
}

using DataOperation = std::function<void(BLAttributeMaker, BLNetSuccessBlock, BLNetFailedBlock)>;

bool FindDataOperation(const std::string& name, const std::string& argument, DataOperation* operation) {
  const long long number = std::atoll(argument.c_str());
  const std::map<std::string, DataOperation> table = {
      {"rooms", &BLNetDataRequest::loadRoosWithattributeMaker},
      {"schedules",
       [](auto maker, auto success, auto failed) {
         BLNetDataRequest::loadMeetingScheduleRoomsWithRecentDays(7, maker, success, failed);
       }},
      {"instant",
       [number](auto maker, auto success, auto failed) {
         BLNetDataRequest::loadInstantMeetingRoomsWithMeetingType(static_cast<uint64_t>(number), maker, success, failed);
       }},
      {"records", &BLNetDataRequest::loadAllRecordFileList},
      {"shared-records", &BLNetDataRequest::loadAllShareRecordFileList},
      {"contacts", &BLNetDataRequest::loadAllContactsWithAttributeMaker},
      {"favourites", &BLNetDataRequest::loadCollectionListWithAttributeMaker},
      {"groups", &BLNetDataRequest::loadGroupListWithAttributeMaker},
      {"group-users",
       [number](auto maker, auto success, auto failed) {
         BLNetDataRequest::loadGroupUserWithGroupID(number, maker, success, failed);
       }},
      {"dept", &BLNetDataRequest::loadDeptInfoWithAttributeMaker},
      {"profile", [](auto, auto success, auto failed) { BLNetDataRequest::getMyUserInfoSuccessBlock(success, failed); }},
  };
  auto found = table.find(name);
  if (found == table.end()) return false;
  *operation = found->second;
  return true;
}

}  // namespace

int DataCommand(int argc, char** argv) {
  std::string name, argument, fleetFile;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fleet" && i + 1 < argc) fleetFile = argv[++i];
    else if (name.empty()) name = arg;
    else if (argument.empty()) argument = arg;
    else return DataUsage();
  }
  DataOperation operation;
  if (name.empty() || !FindDataOperation(name, argument, &operation)) return DataUsage();
  if ((name == "instant" || name == "group-users") && argument.empty()) return DataUsage();

  std::unique_ptr<testsupport::LoginFleet> fleet;
  std::string user = "alice", password = "alice-password-1";
  if (fleetFile.empty()) {
    fleet = std::make_unique<testsupport::LoginFleet>();
    if (!fleet->Started()) {
      std::fprintf(stderr, "uifront: the login fleet did not start\n");
      return 1;
    }
    ServeData(*fleet);
  } else {
    std::string bundle;
    if (!ReadDataFleetFile(fleetFile, &bundle, &user)) {
      std::fprintf(stderr, "uifront: %s names no bundle= and user= lines\n", fleetFile.c_str());
      return 2;
    }
    // The password is never taken on the command line: the first line of standard input.
    if (!std::getline(std::cin, password)) return DataUsage();
    ::setenv("CORVA_UI_RESOURCES", bundle.c_str(), 1);
  }
  FrameSetStartupModules(kDataModules);
  testsupport::ConfigCentreContainer core;
  if (!core.ok()) {
    std::fprintf(stderr, "uifront: the meeting core did not start\n");
    return 1;
  }
  MeetingFrontManager::setComponentFactory(core.container()->GetComponentFactory());
  auto manager = MeetingFrontManager::instance();
  manager->initMeetingManager();
  bool answered = false, signedIn = false;
  manager->accessUser(user, password, "password", [&](NSInteger, bool ok) {
    answered = true;
    signedIn = ok;
  });
  NSRunLoop::runUntil([&] { return answered; }, kDataWaitMs);
  if (!signedIn) {
    DataLine("login failed");
    manager->releaseMeetingFrontManager();
    return 1;
  }

  // The services the layer asks: the network monitor's answer, online presence on, the
  // signed-in user, and the presence service's fake.
  testsupport::FakeFrontServices services;
  services.network = BLNetManager::isEnableNetwork();
  services.supportOnline = true;
  services.featureType = 2;
  testsupport::FakeSignedInUser signedInUser;
  signedInUser.id = 1001;
  testsupport::FakeUserOnline presence;
  auto bridge = std::make_shared<PaasOnlineManager>([] { return nullptr; }, [] { return 0u; });
  UserOnlineAdaptor adaptor(&presence, bridge);
  BLNetDataRequest::setPresenceSource([&adaptor] { return &adaptor; });

  std::vector<Id> observers;
  for (const char* notification :
       {kBLNetContactsChangeNotifi, kBLNetCollectionChangeNotifi, kBLNetGroupListChangeNotifi, kBLNetGroupChangeNotifi,
        kBLNetMyUserInfoChangeNotifi, kBLNetFileListChangeNotifi, kBLNetShareFileListChangeNotifi,
        kNotificationRefreshCallRecord, kNotificationRefreshInstantMeeting})
    observers.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
        notification, nullptr, nullptr, [notification](const NSNotification& note) {
          auto number = ns_cast<NSNumber>(note.object());
          DataLine(std::string("notification ") + notification + (number ? " " + std::to_string(number->integerValue()) : ""));
        }));

  int status = -1;
  std::shared_ptr<BLNetAttribute> attribute;
  operation(
      [&attribute](BLNetAttribute& made) {
        made.isCache = true;
        attribute = std::static_pointer_cast<BLNetAttribute>(made.shared_from_this());
      },
      [&status](const Id& result, bool isCache, const RespondRef&) {
        DataLine(std::string(isCache ? "cache " : "success ") + DataItems(result));
        if (!isCache) status = 0;
      },
      [&status](const Id&, int64_t code, const RespondRef& respond) {
        DataLine("failure " + std::to_string(code) + (respond ? " nCode " + std::to_string(respond->nCode) : ""));
        status = 1;
      });
  if (attribute)
    DataLine(std::string("flags isNet ") + DataYesNo(attribute->isNet) + " isContinue " + DataYesNo(attribute->isContinue) +
         " netReqState " + std::to_string(attribute->netReqState()));
  if (!attribute || attribute->isContinue) NSRunLoop::runUntil([&] { return status >= 0; }, kDataWaitMs);
  NSRunLoop::runUntil([] { return false; }, 200);  // what the answer posts after it
  if (status < 0) DataLine("no answer");
  for (const Id& observer : observers) NSNotificationCenter::defaultCenter().removeObserver(observer.get());
  BLNetDataRequest::setPresenceSource(nullptr);
  manager->releaseMeetingFrontManager();
  return status == 0 ? 0 : 1;
}
