#pragma once
// What the operation files of BLNetDataRequest share: the front manager, the presence
// service, the network check, the notifications and the per-user cache tables.
// Main thread only, except where a function says otherwise.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/foundation/support/ModelStore.h"

class ObjectTableStore;
class ValueObject;

struct BLNetDataRequestSteps {
  // nCode of a reply: success, and a request that failed on the network.
  static constexpr int64_t kReplySuccess = 1;
  static constexpr int64_t kReplyNetworkFailure = -1;

  static BLNetDataRequest& self() { return BLNetDataRequest::shared(); }
  static std::shared_ptr<MeetingFrontManager> front() { return MeetingFrontManager::instance(); }
  static UserOnlineAdaptor* presence();
  // The network monitor's fresh answer. Any thread.
  static bool isNetworkReachable();
  static void post(const char* name, const Id& object = nullptr);
  static ObjectTableStore& store();
  // The per-user name of a cache table.
  static std::string table(const char* base);
  // Creates the table of the row class when it is missing.
  static void createTable(const std::string& table, const ValueObject& sample);
  // Rows of a table as an array (synchronous, on the cache's worker).
  static std::shared_ptr<NSMutableArray> readAll(DBRowMaker maker, const std::string& table);
  // A cached list's operation: creates its table when missing, answers first with the
  // rows it holds, then passes the gate.
  static BLNetCall cacheThenGate(const std::string& table, const ValueObject& sample, DBRowMaker maker,
                                 const BLAttributeMaker& attributeMaker, const char* key,
                                 const BLNetSuccessBlock& success, const BLNetFailedBlock& failed);
  // 5, 10, 20 s for retries 0, 1, 2.
  static uint32_t retryDelayMs(int retry) { return 5000u << retry; }
  // Whether paging goes on: fewer than the total arrived, the page was not empty and the
  // page number stays within the total's pages plus two (a server that keeps answering
  // empty or short pages ends the list with what arrived).
  static bool shouldAskNextPage(const char* list, int page, int64_t pageSize, size_t received, int64_t total,
                                size_t pageItems);

  // The list operations (BLNetDataLists.cpp).
  static void loadRoomsWithPage(int page, BLNetCall call, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadScheduleWithPage(int page, int32_t days, std::shared_ptr<class TagScheduleListObj> result,
                                   BLNetCall call, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadAllRecordFiles(bool sharedFiles, const char* key, BLAttributeMaker maker, BLNetSuccessBlock success,
                                 BLNetFailedBlock failed);
  static void loadRecordFilesWithPage(bool shared, int page, std::shared_ptr<NSMutableArray> results, BLNetCall call,
                                      BLNetSuccessBlock success, BLNetFailedBlock failed);

  // The contacts (BLNetDataContacts.cpp).
  static void loadAllContacts(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed, int retry);
  static void loadContactsWithPage(int page, BLNetCall call, BLNetFailedBlock failed, int retry);
  // Every caller waiting for the running full load, each called once.
  static BLNetSuccessBlock contactsSucceeded();
  static BLNetFailedBlock contactsFailed();
  static void rebuildContactsTable();
  static void refreshCollectionState(std::shared_ptr<NSMutableArray> contacts);
  static void loadDeptInfo(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed, int retry);
};
