#pragma once
// The contact queries of the local cache over the signed-in user's contacts table
// ("BLDBTableContacts_<user id>"): search by name or nickname, the members of a
// department tree, one contact's online state, and one contact by id. Every value is
// bound; a search key matches literally.
// Threads: the singleton and its completions belong to the main thread; the queries run
// on the store's worker and the background pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/app/models/ContactObjects.h"

class ObjectTableStore;

using ContactRef = std::shared_ptr<TagOnlineUserInfoObj>;
using ContactList = std::vector<ContactRef>;
// nullopt: none (as opposed to an empty list).
using ContactsBlock = std::function<void(std::optional<ContactList> contacts)>;

class KQDBManager final {
 public:
  static constexpr const char* kContactsTable = "BLDBTableContacts";
  static KQDBManager& shared();
  // The store the queries use (the process's store unless a test sets its own).
  static ObjectTableStore& store();
  static void setStore(ObjectTableStore* store);
  // The signed-in user's contacts table.
  static std::string contactsTableName();

  // Read from the table on first access after clearData.
  const ContactList& allContacts();
  void setAllContacts(ContactList contacts);
  static void clearData();

  // Contacts whose name or nickname holds the key; none for an empty key. Answers at
  // once, on the calling thread.
  static void selectUserWithLikeKey(const std::string& key, const ContactsBlock& completion);
  // The given users that the search finds (all of them for an empty key), sorted; the
  // completion runs on the main thread.
  static void selectUserWithLikeKey(const std::string& key, const ContactList& users, ContactsBlock completion);
  // Appends the contacts of the node and of every node below it, depth first.
  static void selecteUsersWithDeptNode(const BLTreeNodeModel& node, ContactList& result);
  // The same on the background pool, sorted; none when the tree has no member.
  static void selecteUsersWithDeptNode(std::shared_ptr<BLTreeNodeModel> node, ContactsBlock completion);
  // Writes one contact's status; the completion runs on the main thread with an empty
  // list.
  static void updateContactsOnlineStatus(uint64_t status, int64_t userID, ContactsBlock completion);
  // nil when the id is not in the table.
  static ContactRef selecteUserInfoWithID(int64_t userID);

 private:
  KQDBManager() = default;
  std::optional<ContactList> m_allContacts;
};
