// Company contacts with their online states, favourites, contact groups and the
// department tree of BLNetDataRequest.
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/paths.h"
#include "platform/private_file.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/data/BLNetDataSteps.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLoadingView.h"

using Steps = BLNetDataRequestSteps;

namespace {
constexpr uint64_t kCollectionGroupType = 1;
constexpr uint64_t kContactGroupType = 2;

DBRow MakeContact() {
  auto contact = std::make_shared<TagOnlineUserInfoObj>();
  contact->finishInit();
  return contact;
}

DBRow MakeGroup() {
  auto group = std::make_shared<TagGroupInfoObj>();
  group->finishInit();
  return group;
}

DBRows RowsOf(const NSArray& list) {
  DBRows rows;
  rows.reserve(list.count());
  for (const Id& item : list.items())
    if (auto row = std::dynamic_pointer_cast<ValueObject>(item)) rows.push_back(std::move(row));
  return rows;
}

std::shared_ptr<NSNumber> Number(long long value) { return NSNumber::numberWithInteger(value); }

// The member's favourite flag and online state as the contacts table has them.
void TakeContactState(TagOnlineUserInfoObj& member, bool takeCollection) {
  ContactRef known = KQDBManager::selecteUserInfoWithID(member.userID);
  if (takeCollection) member.isCollection = known ? known->isCollection : 0;
  member.status = known ? known->status : 0;
}

std::shared_ptr<BLTreeNodeModel> ReadDeptArchive(const std::string& path) {
  FILE* file = platform::OpenRegularFileForReading(path);
  if (!file) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return NSKeyedUnarchiver::unarchivedObjectOfClass<BLTreeNodeModel>(NSData(std::move(bytes)));
}

void WriteDeptArchive(const std::string& path, const std::shared_ptr<BLTreeNodeModel>& tree) {
  auto data = NSKeyedArchiver::archivedDataWithRootObject(tree);
  if (!data) return UiLogLine("BLNetDataRequest: the department tree cannot be archived");
  std::string reason = "the data folder cannot be made";
  const size_t slash = path.rfind('/');
  const bool written = platform::EnsureDir(path.substr(0, slash == std::string::npos ? 0 : slash)) &&
                       platform::WriteFileAtomic(
      path, [&](FILE* file) { return std::fwrite(data->bytes().data(), 1, data->length(), file) == data->length(); },
      &reason);
  if (!written) UiLogLine("BLNetDataRequest: the department tree was not stored: %s", reason.c_str());
}
}  // namespace

// Company contacts.

void BLNetDataRequest::loadAllContactsWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                         BLNetFailedBlock failed) {
  Steps::loadAllContacts(std::move(maker), std::move(success), std::move(failed), 0);
}

void BLNetDataRequestSteps::loadAllContacts(BLAttributeMaker maker, BLNetSuccessBlock success,
                                            BLNetFailedBlock failed, int retry) {
  if (!KQTools::isSupportOnline()) return;
  createTable(KQDBManager::contactsTableName(), TagOnlineUserInfoObj());
  auto& me = self();
  const bool running = me.m_contactsCall.call && !me.m_contactsCall.call->finished;
  // The gate's time-out reports to every waiting caller.
  BLNetCall call = BLNetDataRequest::netBeforeHandle(maker, "loadAllContactsWithAttributeMaker", nullptr,
                                                     contactsFailed());
  if (!call.isContinue()) return;
  // A load that is taken over stops reading pages; its callers wait for this one.
  if (running) me.m_contactsCall.call->finished = true;
  me.m_contactsWaiters.push_back({std::move(success), std::move(failed)});
  me.m_allContacts->removeAllObjects();
  me.m_updateContactsCount = 0;
  me.m_isLoadeAllUser = true;
  me.m_contactsCall = call;
  loadContactsWithPage(1, std::move(call), contactsFailed(), retry);
}

BLNetSuccessBlock BLNetDataRequestSteps::contactsSucceeded() {
  return [](const Id& result, bool isCache, const RespondRef& respond) {
    for (auto& waiter : std::exchange(self().m_contactsWaiters, {}))
      if (waiter.success) waiter.success(result, isCache, respond);
  };
}

BLNetFailedBlock BLNetDataRequestSteps::contactsFailed() {
  return [](const Id& empty, int64_t code, const RespondRef& respond) {
    for (auto& waiter : std::exchange(self().m_contactsWaiters, {}))
      if (waiter.failed) waiter.failed(empty, code, respond);
  };
}

void BLNetDataRequestSteps::loadContactsWithPage(int page, BLNetCall call, BLNetFailedBlock failed, int retry) {
  front()->queryCompanyUser(
      page, BLNetDataRequest::kContactPageSize,
      [page, call, failed, retry](NSInteger, const std::shared_ptr<TagPageUserListObj>& reply) {
        auto& me = self();
        // A load that another one took over reads no more pages and retries nothing.
        if (me.m_contactsCall.call != call.call) return;
        if (!reply || reply->rep->nCode != Steps::kReplySuccess) {
          me.m_isLoadeAllUser = false;
          me.m_contactsCall = {};
          BLNetDataRequest::netCallBackHandle(call, nullptr, reply ? reply->rep : nullptr,
                                              BLNetDataRequest::kOutcomeCode, nullptr, failed);
          if (!reply || reply->rep->nCode != Steps::kReplyNetworkFailure) return;
          // Started again a few times while the network is there; once it comes back
          // the reachability observer loads them anyway.
          if (retry >= BLNetDataRequest::kMaxRetries || !isNetworkReachable()) {
            UiLogLine("BLNetDataRequest: the contacts failed on the network; %s",
                      retry >= BLNetDataRequest::kMaxRetries ? "no retry is left" : "no retry while offline");
            return;
          }
          NSRunLoop::postAfter(retryDelayMs(retry), [retry] {
            if (isNetworkReachable()) loadAllContacts(nullptr, nullptr, nullptr, retry + 1);
          });
          return;
        }
        BLNetDataRequest::setContactsCount(reply->totalRowsAmount - 1);
        const size_t items = reply->userList->count();
        me.m_allContacts->addObjectsFromArray(*reply->userList);
        const int64_t total = reply->totalRowsAmount;
        const bool more = items > 0 && (total <= 0 || shouldAskNextPage("contacts", page, BLNetDataRequest::kContactPageSize,
                                                                        me.m_allContacts->count(), total, items));
        if (more) return loadContactsWithPage(page + 1, call, failed, retry);
        if (me.m_allContacts->count() == 0) {
          me.m_isLoadeAllUser = false;
          me.m_contactsCall = {};
          BLNetDataRequest::netCallBackHandle(call, me.m_allContacts, nullptr, BLNetDataRequest::kOutcomeCode,
                                              contactsSucceeded(), nullptr);
          return;
        }
        rebuildContactsTable();
      });
}

void BLNetDataRequestSteps::rebuildContactsTable() {
  auto contacts = NSMutableArray::make();
  contacts->addObjectsFromArray(*self().m_allContacts);
  const int64_t own = KQTools::myUserID();
  const std::string table = KQDBManager::contactsTableName();
  dispatchGlobalAsync([contacts, own, table] {
    {
      std::lock_guard<std::mutex> lock(self().m_rebuildMutex);
      DBRows rows;
      rows.reserve(contacts->count());
      for (const Id& item : contacts->items())
        if (auto contact = ns_cast<TagOnlineUserInfoObj>(item); contact && contact->userID != own)
          rows.push_back(contact);
      // One transaction for the whole table.
      if (!store().clearAndSave(rows, table)) UiLogLine("BLNetDataRequest: the contacts table was not rebuilt");
    }
    dispatchMainAsync([contacts] { refreshCollectionState(contacts); });
  });
}

void BLNetDataRequestSteps::refreshCollectionState(std::shared_ptr<NSMutableArray> contacts) {
  auto afterFavourites = [contacts](std::shared_ptr<NSArray> favourites) {
    const std::string table = KQDBManager::contactsTableName();
    ObjectTableStore& cache = store();
    // The flags are written and the table read back on the cache's worker, in that order.
    cache.post([&cache, table, favourites, contacts] {
      if (favourites) {
        DBRows rows = RowsOf(*favourites);
        for (DBRow& row : rows)
          if (auto contact = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(row)) contact->isCollection = 1;
        cache.updateColumns(rows, "userID", {"isCollection"}, table);
      }
      DBRows read = cache.readRows(&MakeContact, table);
      ContactList rows;
      rows.reserve(read.size());
      for (DBRow& row : read)
        if (auto contact = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(row)) rows.push_back(std::move(contact));
      dispatchMainAsync([rows = std::move(rows), contacts]() mutable {
        post(kBLNetContactsChangeNotifi);
        BLNetDataRequest::getOnlineStatusWithUsers(contacts);
        KQDBManager::shared().setAllContacts(std::move(rows));
      });
    });
  };
  BLNetDataRequest::loadCollectionListWithAttributeMaker(
      nullptr,
      [afterFavourites](const Id& result, bool isCache, const RespondRef&) {
        if (!isCache) afterFavourites(ns_cast<NSArray>(result));
      },
      // Without the favourites the contacts go on with the flags they have.
      [afterFavourites](const Id&, int64_t, const RespondRef&) { afterFavourites(nullptr); });
}

void BLNetDataRequest::getOnlineStatusWithUsers(const std::shared_ptr<NSArray>& users) {
  if (!users || !Steps::isNetworkReachable()) return;
  std::vector<Id> items = users->items();
  dispatchGlobalAsync([items = std::move(items)] {
    std::vector<Id> ids;
    ids.reserve(items.size());
    for (const Id& item : items) {
      if (ns_cast<NSNumber>(item)) ids.push_back(item);
      else if (auto contact = ns_cast<TagOnlineUserInfoObj>(item)) ids.push_back(Number(contact->userID));
    }
    dispatchMainAsync([ids = std::move(ids)]() mutable {
      if (UserOnlineAdaptor* presence = Steps::presence()) presence->queryUserStatus(NSArray::with(std::move(ids)).get());
    });
  });
}

void BLNetDataRequest::onUserStatusChange(const NSNotification& note) {
  if (m_allContacts->count() == 0 || !note.userInfo()) return;
  auto userID = ns_cast<NSNumber>(note.userInfo()->objectForKey("userID"));
  auto status = ns_cast<NSNumber>(note.userInfo()->objectForKey("status"));
  if (!userID || !status) return;
  KQDBManager::updateContactsOnlineStatus(static_cast<uint64_t>(status->integerValue()), userID->integerValue(),
                                          [](std::optional<ContactList>) {
                                            auto& me = shared();
                                            ++me.m_updateContactsCount;
                                            if (!me.m_isLoadeAllUser) return Steps::post(kBLNetContactsChangeNotifi);
                                            if (me.m_updateContactsCount < static_cast<int64_t>(me.m_allContacts->count()))
                                              return;
                                            me.m_isLoadeAllUser = false;
                                            me.m_updateContactsCount = 0;
                                            Steps::post(kBLNetContactsChangeNotifi);
                                            BLLoadingView::remove();
                                            BLNetCall call = std::exchange(me.m_contactsCall, {});
                                            netCallBackHandle(call, me.m_allContacts, nullptr, kOutcomeCode,
                                                              Steps::contactsSucceeded(), nullptr);
                                          });
}

void BLNetDataRequest::loadContactsWithDeptID(int64_t deptId, BLAttributeMaker, BLNetSuccessBlock success,
                                              BLNetFailedBlock failed) {
  Steps::front()->queryDeptUser(
      static_cast<int32_t>(deptId),
      [success, failed](NSInteger task, const std::shared_ptr<TagOnlineUserListObj>& reply) {
        netCallBackHandle({}, reply ? reply->userList : nullptr, reply ? reply->rep : nullptr, task, success, failed);
      });
}

// Favourites.

void BLNetDataRequest::loadCollectionListWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                            BLNetFailedBlock failed) {
  const std::string table = Steps::table("BLDBTableCollectionList");
  BLNetCall call = Steps::cacheThenGate(table, TagOnlineUserInfoObj(), &MakeContact, maker,
                                        "loadCollectionListWithAttributeMaker", success, failed);
  if (!call.isContinue()) return;
  Steps::front()->queryGroupInfo(kCollectionGroupType, [call, success, failed, table](
                                                           NSInteger task, const std::shared_ptr<TagGroupListObj>& groups) {
    if (!groups || groups->rep->nCode != Steps::kReplySuccess || groups->groupList->count() == 0) {
      netCallBackHandle(call, nullptr, groups ? groups->rep : nullptr, task, success, failed);
      return;
    }
    auto group = ns_cast<TagGroupInfoObj>(groups->groupList->objectAtIndex(0));
    const uint32_t groupId = group ? static_cast<uint32_t>(group->groupID) : 0;
    Steps::front()->queryGroupUser(groupId, [call, success, failed, table](
                                                NSInteger memberTask, const std::shared_ptr<TagOnlineUserListObj>& reply) {
      if (!reply || reply->rep->nCode != Steps::kReplySuccess) {
        // The cached favourites stay as they were.
        netCallBackHandle(call, nullptr, reply ? reply->rep : nullptr, memberTask, success, failed);
        return;
      }
      auto members = reply->userList;
      for (const Id& item : members->items())
        if (auto member = ns_cast<TagOnlineUserInfoObj>(item)) {
          member->isCollection = 1;
          TakeContactState(*member, false);
        }
      DBRows rows = RowsOf(*members);
      Steps::store().updateObjects(rows, "userID", {"isCollection"}, KQDBManager::contactsTableName());
      netCallBackHandle(call, members, reply->rep, memberTask, success, failed);
      Steps::post(kBLNetCollectionChangeNotifi, Number(static_cast<long long>(members->count())));
      Steps::store().clearAndSaveObjects(std::move(rows), table);
    });
  });
}

void BLNetDataRequest::collectionUsers(const std::shared_ptr<NSArray>& users, bool isAddUser, BLAttributeMaker,
                                       BLNetSuccessBlock success, BLNetFailedBlock failed) {
  auto outcome = [success, failed](NSInteger task, const std::shared_ptr<TagRespondInfoObj>& reply) {
    netCallBackHandle({}, nullptr, reply, task, success, failed);
  };
  Steps::front()->queryGroupInfo(kCollectionGroupType, [users, isAddUser, outcome, success, failed](
                                                           NSInteger task, const std::shared_ptr<TagGroupListObj>& groups) {
    // Only a list the server gave can say that the favourites group is missing.
    if (!groups || groups->rep->nCode != Steps::kReplySuccess) {
      netCallBackHandle({}, nullptr, groups ? groups->rep : nullptr, task, success, failed);
      return;
    }
    auto front = Steps::front();
    if (groups->groupList->count() == 0) {
      front->createUserGroup("收藏", users.get(), "Collection", outcome);
      return;
    }
    auto group = ns_cast<TagGroupInfoObj>(groups->groupList->objectAtIndex(0));
    const uint32_t groupId = group ? static_cast<uint32_t>(group->groupID) : 0;
    if (isAddUser) front->addGroupUser(groupId, users.get(), outcome);
    else front->removeGroupUser(groupId, users.get(), outcome);
  });
}

// Contact groups.

void BLNetDataRequest::loadGroupListWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                       BLNetFailedBlock failed) {
  const std::string table = Steps::table("BLDBTableGroupList");
  BLNetCall call = Steps::cacheThenGate(table, TagGroupInfoObj(), &MakeGroup, maker, "loadGroupListWithAttributeMaker",
                                        success, failed);
  if (!call.isContinue()) return;
  Steps::front()->queryGroupInfo(kContactGroupType, [call, success, failed, table](
                                                        NSInteger task, const std::shared_ptr<TagGroupListObj>& groups) {
    if (!groups) return (void)netCallBackHandle(call, nullptr, nullptr, task, success, failed);
    if (!netCallBackHandle(call, groups->groupList, groups->rep, task, success, failed)) return;
    Steps::store().clearAndSaveObjects(RowsOf(*groups->groupList), table);
    Steps::post(kBLNetGroupListChangeNotifi);
  });
}

void BLNetDataRequest::createGroup(const std::string& name, const std::shared_ptr<NSArray>& users,
                                   const std::string& type, BLAttributeMaker maker, BLNetSuccessBlock success,
                                   BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "createGroup", success, failed);
  if (!call.isContinue()) return;
  Steps::front()->createUserGroup(name, users.get(), type,
                                  [call, success, failed](NSInteger task, const std::shared_ptr<TagRespondInfoObj>& reply) {
                                    if (netCallBackHandle(call, nullptr, reply, task, success, failed))
                                      Steps::post(kBLNetGroupChangeNotifi, Number(1));
                                  });
}

void BLNetDataRequest::modifyGroup(int64_t groupId, const std::string& name, const std::shared_ptr<NSArray>& users,
                                   BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "modifyGroup", success, failed);
  if (!call.isContinue()) return;
  Steps::front()->modifyUserGroup(static_cast<uint32_t>(groupId), name, users.get(),
                                  [call, success, failed](NSInteger task, const std::shared_ptr<TagRespondInfoObj>& reply) {
                                    netCallBackHandle(call, nullptr, reply, task, success, failed);
                                    Steps::post(kBLNetGroupChangeNotifi, Number(2));
                                  });
}

void BLNetDataRequest::loadGroupUserWithGroupID(int64_t groupId, BLAttributeMaker maker, BLNetSuccessBlock success,
                                                BLNetFailedBlock failed) {
  const std::string table = Steps::table("BLDBTableGroupUsers") + "_" + std::to_string(static_cast<int32_t>(groupId));
  BLNetCall call = Steps::cacheThenGate(table, TagOnlineUserInfoObj(), &MakeContact, maker, "loadGroupUserWithGroupID",
                                        success, failed);
  if (!call.isContinue()) return;
  Steps::front()->queryGroupUser(static_cast<uint32_t>(groupId), [call, success, failed, table](
                                                                     NSInteger task,
                                                                     const std::shared_ptr<TagOnlineUserListObj>& reply) {
    if (!reply || reply->rep->nCode != Steps::kReplySuccess) {
      netCallBackHandle(call, nullptr, reply ? reply->rep : nullptr, task, success, failed);
      return;
    }
    KQContactList members;
    for (const Id& item : reply->userList->items())
      if (auto member = ns_cast<TagOnlineUserInfoObj>(item)) {
        TakeContactState(*member, true);
        members.push_back(member);
      }
    RespondRef respond = reply->rep;
    KQTools::sortContacts(members, [call, success, failed, table, respond, task](std::optional<KQContactList> sorted) {
      auto list = NSMutableArray::make();
      if (sorted)
        for (const KQContactRef& contact : *sorted)
          if (auto object = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(contact)) list->addObject(object);
      Steps::store().clearAndSaveObjects(RowsOf(*list), table);
      netCallBackHandle(call, list, respond, task, success, failed);
    });
  });
}

// The department tree.

std::shared_ptr<BLTreeNodeModel> BLNetDataRequest::tagDeptNodeObjToBLTreeNodeModel(const TagDeptNodeObj& node,
                                                                                   int64_t level) {
  auto model = std::make_shared<BLTreeNodeModel>();
  if (node.data) {
    if (node.data->name) model->name->setString(node.data->name->utf8());
    model->nodeId = node.data->deptID;
    model->parentNodeId = node.data->parentID;
  }
  model->nodeLevel = level;
  for (const Id& child : node.children->items())
    if (auto next = ns_cast<TagDeptNodeObj>(child)) model->nextNodes->addObject(tagDeptNodeObjToBLTreeNodeModel(*next, level + 1));
  return model;
}

void BLNetDataRequest::loadDeptInfoWithAttributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                      BLNetFailedBlock failed) {
  Steps::loadDeptInfo(std::move(maker), std::move(success), std::move(failed), 0);
}

void BLNetDataRequestSteps::loadDeptInfo(BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed,
                                         int retry) {
  if (!KQTools::isSupportOnline()) return;
  BLNetCall call = BLNetDataRequest::netBeforeHandle(maker, "loadDeptInfoWithAttributeMaker", success, failed);
  if (!call.isContinue()) return;
  const std::string path = BLNetDataRequest::deptArchivePath();
  if (call.attribute->isCache) BLNetDataRequest::returnCache(ReadDeptArchive(path), success);
  front()->queryDeptInfo([call, success, failed, retry, path](NSInteger task, const std::shared_ptr<TagDeptListObj>& reply) {
    if (reply && reply->rep->nCode == Steps::kReplyNetworkFailure && retry < BLNetDataRequest::kMaxRetries && isNetworkReachable()) {
      // The same call goes on with the next attempt, which reports to the same callbacks.
      NSRunLoop::postAfter(retryDelayMs(retry), [call, success, failed, retry, reply, task] {
        if (call.call->finished) return;
        if (!isNetworkReachable()) {
          UiLogLine("BLNetDataRequest: the department tree failed on the network; no retry while offline");
          BLNetDataRequest::netCallBackHandle(call, nullptr, reply->rep, task, success, failed);
          return;
        }
        call.call->finished = true;
        loadDeptInfo([](BLNetAttribute& attribute) { attribute.isCache = false; }, success, failed, retry + 1);
      });
      return;
    }
    if (!reply || reply->rep->nCode != Steps::kReplySuccess) {
      BLNetDataRequest::netCallBackHandle(call, nullptr, reply ? reply->rep : nullptr, task, success, failed);
      return;
    }
    auto tree = BLNetDataRequest::tagDeptNodeObjToBLTreeNodeModel(*reply->root, 1);
    WriteDeptArchive(path, tree);
    BLNetDataRequest::netCallBackHandle(call, tree, reply->rep, task, success, failed);
  });
}
