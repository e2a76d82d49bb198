#pragma once
// The home window's web data: rooms, schedules, instant meetings, invitations, favourite
// contacts, contact groups, the department tree, company contacts with their online
// states, the user's profile and recorded files, each asked of the front manager through
// one gate (BLNetAttribute: overlay, alerts, refusals, time-out) and reported through one
// handler, so that every call completes exactly once: success, failure with the front's
// code, -900 for an outcome of several requests, or -899 for the local time-out (a reply
// that comes after it still refreshes the lists and caches, and calls nothing). Long
// lists are paged to the server's total, ending early on an empty page; cached lists
// answer first; changes are posted as the notifications below.
//
// The shared instance is made on first use and lives for the process, observing logout
// (the lists are emptied; the per-user tables stay), the network coming back (a full
// contacts load) and the presence service's status answers.
//
// Threads: operations, replies and callbacks on the main thread. The contacts table is
// rebuilt on the background pool under m_rebuildMutex, its favourite flags written and
// read back on the cache's worker.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"
#include "ui/app/data/BLNetAttribute.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/app/models/DeptObjects.h"
#include "ui/app/models/TagRespondInfoObj.h"

class EditUserInfoObj;
class UserOnlineAdaptor;
class ObjectTableStore;

extern const char kBLNetContactsChangeNotifi[];
extern const char kBLNetCollectionChangeNotifi[];
extern const char kBLNetGroupListChangeNotifi[];
extern const char kBLNetGroupChangeNotifi[];
extern const char kBLNetMyUserInfoChangeNotifi[];
extern const char kBLNetFileListChangeNotifi[];
extern const char kBLNetShareFileListChangeNotifi[];

using BLAttributeMaker = std::function<void(BLNetAttribute& attribute)>;
// (result, from the cache, respond info or nil)
using BLNetSuccessBlock = std::function<void(const Id& result, bool isCache, const RespondRef& respond)>;
// (always nil, code, respond info or nil)
using BLNetFailedBlock = std::function<void(const Id& empty, int64_t code, const RespondRef& respond)>;

// The gate's answer: the operation's attribute and, when it let the call through, the
// call's ticket. An ungated operation hands the handler an empty one.
struct BLNetCall {
  std::shared_ptr<BLNetAttribute> attribute;
  std::shared_ptr<BLNetAttribute::Call> call;
  bool isContinue() const { return attribute && attribute->isContinue && call; }
};

class BLNetDataRequest final : public NSObject {
 public:
  static constexpr int64_t kTimeOutCode = -899;
  static constexpr int64_t kOutcomeCode = -900;
  static constexpr int kRoomPageSize = 100;
  static constexpr int kSchedulePageSize = 50;
  static constexpr int kContactPageSize = 100;
  static constexpr int kMaxRetries = 3;  // after a network failure, 5, 10 and 20 s apart

  static BLNetDataRequest& shared();
  // Where invitations and status queries go; the process's presence service unless set.
  static void setPresenceSource(std::function<UserOnlineAdaptor*()> source);
  // That presence service now (null when there is none), for answers to invitations.
  static UserOnlineAdaptor* presenceAdaptor();

  static void loadRoosWithattributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadMeetingScheduleRoomsWithRecentDays(int32_t days, BLAttributeMaker maker, BLNetSuccessBlock success,
                                                     BLNetFailedBlock failed);
  static void loadInstantMeetingRoomsWithMeetingType(uint64_t meetingType, BLAttributeMaker maker,
                                                     BLNetSuccessBlock success, BLNetFailedBlock failed);
  // Adds the users (ids) to the running instant meeting and invites them.
  static void inviteUsers(const std::shared_ptr<NSArray>& users, BLAttributeMaker maker, BLNetSuccessBlock success,
                          BLNetFailedBlock failed);
  // Starts an instant meeting with the users (ids), invites them and joins it.
  static void inviteUsers(const std::shared_ptr<NSArray>& users, uint64_t meetingType, int64_t calloutType,
                          BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadCollectionListWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                   BLNetFailedBlock failed);
  // Not gated; the maker is not used.
  static void collectionUsers(const std::shared_ptr<NSArray>& users, bool isAddUser, BLAttributeMaker maker,
                              BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadGroupListWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                              BLNetFailedBlock failed);
  static void createGroup(const std::string& name, const std::shared_ptr<NSArray>& users, const std::string& type,
                          BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void modifyGroup(int64_t groupId, const std::string& name, const std::shared_ptr<NSArray>& users,
                          BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadGroupUserWithGroupID(int64_t groupId, BLAttributeMaker maker, BLNetSuccessBlock success,
                                       BLNetFailedBlock failed);
  static void loadDeptInfoWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                             BLNetFailedBlock failed);
  static void loadAllContactsWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                BLNetFailedBlock failed);
  // Not gated; the maker is not used.
  static void loadContactsWithDeptID(int64_t deptId, BLAttributeMaker maker, BLNetSuccessBlock success,
                                     BLNetFailedBlock failed);
  // Users (TagOnlineUserInfoObj) or user ids (numbers).
  static void getOnlineStatusWithUsers(const std::shared_ptr<NSArray>& users);
  static void editMyUserInfo(const EditUserInfoObj& info, BLAttributeMaker maker, BLNetSuccessBlock success,
                             BLNetFailedBlock failed);
  static void getMyUserInfoSuccessBlock(BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadAllRecordFileList(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadAllShareRecordFileList(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void loadShareRecordFileList(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed);
  static void sortUsers(const std::shared_ptr<NSArray>& users, bool isCache, BLNetSuccessBlock success);
  static void clearData();
  // The company's contact total less one, per user ("ContactsCount<id>" in the defaults).
  static int64_t contactsCount();
  static void setContactsCount(int64_t count);

  // The gate and the handler every operation goes through.
  static BLNetCall netBeforeHandle(const BLAttributeMaker& maker, const std::string& key, BLNetSuccessBlock success,
                                   BLNetFailedBlock failed);
  static bool netCallBackHandle(const BLNetCall& call, const Id& result, const RespondRef& respond, int64_t code,
                                const BLNetSuccessBlock& success, const BLNetFailedBlock& failed);
  // The stored attribute after setUp, or a new one that is stored.
  static std::shared_ptr<BLNetAttribute> netAttributeWithFunAdrr(const std::string& key);
  static void returnCache(const Id& cache, const BLNetSuccessBlock& success);
  static void showErrTipsWithRespondInfo(const TagRespondInfoObj& respond);
  static std::shared_ptr<BLTreeNodeModel> tagDeptNodeObjToBLTreeNodeModel(const TagDeptNodeObj& node, int64_t level);
  // "<data folder>/loadDeptInfoKey<user id>".
  static std::string deptArchivePath();

  const std::shared_ptr<NSMutableArray>& allContacts() const { return m_allContacts; }
  const std::shared_ptr<NSMutableArray>& allRooms() const { return m_allRooms; }
  int64_t updateContactsCount() const { return m_updateContactsCount; }
  bool isLoadeAllUser() const { return m_isLoadeAllUser; }

 private:
  friend struct BLNetDataRequestSteps;
  BLNetDataRequest() = default;
  void registerObservers();
  void onUserStatusChange(const NSNotification& note);

  std::map<std::string, std::shared_ptr<BLNetAttribute>> m_netAttributeDic;
  std::shared_ptr<NSMutableArray> m_allContacts = NSMutableArray::make();
  std::shared_ptr<NSMutableArray> m_allRooms = NSMutableArray::make();
  int64_t m_updateContactsCount = 0;
  bool m_isLoadeAllUser = false;
  // The running full contacts load, ended when every online state has come back. A
  // load started while one runs takes its place; the callers of both wait for its end.
  struct ContactsWaiter {
    BLNetSuccessBlock success;
    BLNetFailedBlock failed;
  };
  BLNetCall m_contactsCall;
  std::vector<ContactsWaiter> m_contactsWaiters;
  std::function<UserOnlineAdaptor*()> m_presenceSource;
  std::mutex m_rebuildMutex;  // one contacts table rebuild at a time
};
