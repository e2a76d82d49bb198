/*
 * Turns contact questions into criteria for the table store and its rows back into typed contacts.
 * Plain lookups block the caller until the store's worker has answered; the tree and filtered
 * searches go on to the background pool, are sorted there by KQTools and complete on the main
 * thread. The table name depends on the signed-in user, so the tree search and the status write
 * take it before they leave the calling thread. The full contact list is held in the singleton
 * after its first read, until it is replaced or cleared.
 */
#include "ui/app/cache/KQDBManager.h"

#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSString.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/foundation/support/KQTools.h"

namespace {

// Null stands for the process's store. Atomic because queries read it from the background pool as
// well as from the main thread.
std::atomic<ObjectTableStore*> g_store{nullptr};

DBRow MakeContact() {
  auto contact = std::make_shared<TagOnlineUserInfoObj>();
  contact->finishInit();
  return contact;
}

// The store returns rows of the base type; a row that is not a contact is left out.
ContactList Contacts(const DBRows& rows) {
  ContactList contacts;
  contacts.reserve(rows.size());
  for (const DBRow& row : rows)
    if (auto contact = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(row)) contacts.push_back(std::move(contact));
  return contacts;
}

ContactList ReadContacts(const std::string& table, std::vector<DBCriterion> criteria, DBMatch match = DBMatch::kAll) {
  return Contacts(KQDBManager::store().readRows(&MakeContact, table, criteria, match));
}

// Depth first, from the node down; the table is named once, by the caller.
void CollectMembers(const BLTreeNodeModel& node, const std::string& table, ContactList& result) {
  // One query per node, so the cost grows with the number of departments and not just of members.
  // A node that occurs twice in the tree adds its members twice.
  ContactList members = ReadContacts(table, {{"deptID", DBOperator::kEqual, NSNumber::numberWithInteger(node.nodeId)}});
  result.insert(result.end(), members.begin(), members.end());
  for (const Id& child : node.nextNodes->items())
    if (auto next = ns_cast<BLTreeNodeModel>(child)) CollectMembers(*next, table, result);
}

// Sorts on the background pool and hands the result to the completion on the main
// queue; none for an empty list.
void SortThenComplete(const ContactList& contacts, ContactsBlock completion) {
  // KQTools sorts a list of the base contact type, so the contacts are widened here and cast back
  // in the answer.
  KQContactList sortable(contacts.begin(), contacts.end());
  KQTools::sortContacts(sortable, [completion = std::move(completion)](std::optional<KQContactList> sorted) {
    if (!completion) return;
    if (!sorted) return completion(std::nullopt);
    ContactList typed;
    typed.reserve(sorted->size());
    for (const KQContactRef& contact : *sorted)
      if (auto row = std::dynamic_pointer_cast<TagOnlineUserInfoObj>(contact)) typed.push_back(std::move(row));
    completion(std::move(typed));
  });
}

}  // namespace

KQDBManager& KQDBManager::shared() {
  static KQDBManager manager;
  return manager;
}

ObjectTableStore& KQDBManager::store() {
  ObjectTableStore* store = g_store.load();
  return store ? *store : ObjectTableStore::shared();
}

void KQDBManager::setStore(ObjectTableStore* store) { g_store.store(store); }

std::string KQDBManager::contactsTableName() { return BLDBModel::dbTableName(kContactsTable); }

const ContactList& KQDBManager::allContacts() {
  // An empty result is held as well, so an empty table is not read again until clearData.
  if (!m_allContacts) m_allContacts = ReadContacts(contactsTableName(), {});
  return *m_allContacts;
}

void KQDBManager::setAllContacts(ContactList contacts) { m_allContacts = std::move(contacts); }

void KQDBManager::clearData() { shared().m_allContacts.reset(); }

void KQDBManager::selectUserWithLikeKey(const std::string& key, const ContactsBlock& completion) {
  if (key.empty()) {
    if (completion) completion(std::nullopt);
    return;
  }
  auto text = NSString::from(key);
  // Either column may match, hence kAny; the store escapes wildcards in the text.
  ContactList found =
      ReadContacts(contactsTableName(), {{"name", DBOperator::kContains, text}, {"nickname", DBOperator::kContains, text}}, DBMatch::kAny);
  if (completion) completion(std::move(found));
}

void KQDBManager::selectUserWithLikeKey(const std::string& key, const ContactList& users, ContactsBlock completion) {
  ContactList found;
  if (key.empty()) found = users;
  else selectUserWithLikeKey(key, [&](std::optional<ContactList> rows) { found = rows.value_or(ContactList()); });
  dispatchGlobalAsync([found = std::move(found), users, completion = std::move(completion)]() mutable {
    ContactList result;
    for (const ContactRef& row : found)
      for (const ContactRef& user : users)
        if (user->userID == row->userID) {
          // The caller's own object goes into the result, not the copy read from the table. With
          // found ids 7, 3 and users 3, 5, 7 the result is users 7, 3, before sorting. The inner
          // loop stops at the first match, so a user listed twice is not added twice for one row.
          result.push_back(user);
          break;
        }
    dispatchMainAsync([result = std::move(result), completion = std::move(completion)]() mutable {
      if (completion) SortThenComplete(result, std::move(completion));
    });
  });
}

void KQDBManager::selecteUsersWithDeptNode(const BLTreeNodeModel& node, ContactList& result) {
  CollectMembers(node, contactsTableName(), result);
}

void KQDBManager::selecteUsersWithDeptNode(std::shared_ptr<BLTreeNodeModel> node, ContactsBlock completion) {
  dispatchGlobalAsync([node = std::move(node), table = contactsTableName(), completion = std::move(completion)]() mutable {
    ContactList members;
    // A null node gives an empty list, which still reaches the completion by way of the sort.
    if (node) CollectMembers(*node, table, members);
    dispatchMainAsync([members = std::move(members), completion = std::move(completion)]() mutable {
      SortThenComplete(members, std::move(completion));
    });
  });
}

void KQDBManager::updateContactsOnlineStatus(uint64_t status, int64_t userID, ContactsBlock completion) {
  const std::string table = contactsTableName();
  ObjectTableStore& cache = store();
  // Posted so the caller does not wait for the write. On the worker, updateWhere runs in place, so
  // the completion is queued after the write has finished.
  cache.post([&cache, table, status, userID, completion = std::move(completion)]() mutable {
    // A failed write is logged by the store; the completion still gets an empty list.
    cache.updateWhere(table, {{"status", NSNumber::numberWithInteger(static_cast<long long>(status))}},
                      {{"userID", DBOperator::kEqual, NSNumber::numberWithInteger(userID)}});
    dispatchMainAsync([completion = std::move(completion)] {
      if (completion) completion(ContactList());
    });
  });
}

ContactRef KQDBManager::selecteUserInfoWithID(int64_t userID) {
  ContactList found = ReadContacts(contactsTableName(), {{"userID", DBOperator::kEqual, NSNumber::numberWithInteger(userID)}});
  return found.empty() ? nullptr : found.front();
}
