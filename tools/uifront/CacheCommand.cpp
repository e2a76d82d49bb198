/*
 * Works on the contact cache from the command line and prints the resulting contacts as a JSON
 * array. CacheCommand opens the database, makes it the store of KQDBManager and registers a
 * signed-in user, then runs one command and takes the store away again. Import and Status change
 * the table and print what they read back; Search and Dept only query. Bad arguments give exit
 * code 2, a failed file or database step 1.
 */
#include "tools/uifront/CacheCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/foundation/support/UiServices.h"

namespace {

// Registers itself for as long as it lives and clears the registration when destroyed. Two at once
// would not work: the first one destroyed would leave no user registered.
class CommandLineUser final : public ISignedInUser {
 public:
  explicit CommandLineUser(int64_t id) : m_id(id) { UiServices::setSignedInUser(this); }
  ~CommandLineUser() override { UiServices::setSignedInUser(nullptr); }
  int64_t userId() const override { return m_id; }

 private:
  int64_t m_id;
};

// A whole decimal integer; an error on stderr otherwise.
bool ParseInteger(const char* text, const char* what, long long* out) {
  // strtoll reports overflow only through errno, which it doesn't reset, so it is cleared first.
  // Together with the end pointer this refuses "", "12x" and numbers too large for a long long.
  errno = 0;
  char* end = nullptr;
  *out = std::strtoll(text, &end, 10);
  if (errno == 0 && end != text && *end == '\0') return true;
  std::fprintf(stderr, "uifront: %s \"%s\" is not an integer\n", what, text);
  return false;
}

Id ReadJson(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  // Tells whether the file could be opened; the read through rdbuf doesn't change the file
  // stream's own state.
  Id value = file ? jsonvalues::DecodeText(text.str()) : nullptr;
  if (!value) std::fprintf(stderr, "uifront: %s is not a JSON file we read\n", path);
  return value;
}

// The stored columns of a row as one JSON object.
std::shared_ptr<NSMutableDictionary> RowDictionary(const ValueObject& row) {
  auto out = NSMutableDictionary::make();
  // Columns without a value are left out, so a missing key in the output means that the column is
  // empty.
  for (const ObjProperty* property : ObjectTableStore::columnsOf(row))
    if (Id value = property->get(row)) out->setObject(value, NSString::from(property->name));
  return out;
}

int PrintRows(const ContactList& rows) {
  auto array = NSMutableArray::make();
  for (const ContactRef& row : rows) array->addObject(RowDictionary(*row));
  std::printf("%s\n", jsonvalues::EncodeText(array.get()).c_str());
  return 0;
}

// The reverse of RowDictionary: keys that match no column are ignored, and columns without a key
// keep the new object's default.
ContactRef ContactFrom(const NSDictionary& values) {
  auto contact = std::make_shared<TagOnlineUserInfoObj>();
  for (const ObjProperty* property : ObjectTableStore::columnsOf(*contact))
    if (Id value = values.objectForKey(property->name)) property->set(*contact, value);
  return contact;
}

// The root has depth 0 and each level adds one; a node at kMaxStoredDepth gets no children, which
// bounds the recursion for deeply nested input. A field that is missing or of the wrong type
// leaves the node's default in place.
std::shared_ptr<BLTreeNodeModel> NodeFrom(const NSDictionary& values, int depth) {
  auto node = std::make_shared<BLTreeNodeModel>();
  if (auto id = ns_cast<NSNumber>(values.objectForKey("nodeId"))) node->nodeId = id->integerValue();
  if (auto name = ns_cast<NSString>(values.objectForKey("name"))) node->name->setString(*name);
  if (auto children = ns_cast<NSArray>(values.objectForKey("nextNodes")))
    for (const Id& child : children->items())
      if (auto dictionary = ns_cast<NSDictionary>(child); dictionary && depth < jsonvalues::kMaxStoredDepth)
        node->nextNodes->addObject(NodeFrom(*dictionary, depth + 1));
  return node;
}

int Import(const char* path) {
  auto list = ns_cast<NSArray>(ReadJson(path));
  if (!list) return 1;
  DBRows rows;
  // Items that aren't JSON objects are skipped without failing the import.
  for (const Id& item : list->items())
    if (auto values = ns_cast<NSDictionary>(item)) rows.push_back(ContactFrom(*values));
  if (!KQDBManager::store().clearAndSave(rows, KQDBManager::contactsTableName())) return 1;
  // Prints the contacts as read back from the store, not the parsed input, so the output shows
  // what was really saved.
  return PrintRows(KQDBManager::shared().allContacts());
}

int Search(const char* key) {
  ContactList found;
  // A search that yields no list at all prints the same as one that finds nobody.
  KQDBManager::selectUserWithLikeKey(key, [&](std::optional<ContactList> rows) { found = rows.value_or(ContactList()); });
  return PrintRows(found);
}

int Dept(const char* path) {
  auto tree = ns_cast<NSDictionary>(ReadJson(path));
  if (!tree) return 1;
  ContactList members;
  KQDBManager::selecteUsersWithDeptNode(*NodeFrom(*tree, 0), members);
  return PrintRows(members);
}

int Status(const char* userText, const char* statusText) {
  long long userID = 0, status = 0;
  if (!ParseInteger(userText, "user id", &userID) || !ParseInteger(statusText, "status", &status)) return 2;
  // Only a negative result is a failure. When no row has the id, the command goes on, finds no
  // contact and prints an empty list with exit code 0.
  if (KQDBManager::store().updateWhere(KQDBManager::contactsTableName(), {{"status", NSNumber::numberWithInteger(status)}},
                                       {{"userID", DBOperator::kEqual, NSNumber::numberWithInteger(userID)}}) < 0)
    return 1;
  ContactList rows;
  if (auto row = KQDBManager::selecteUserInfoWithID(userID)) rows.push_back(row);
  return PrintRows(rows);
}

int Usage() {
  std::fprintf(stderr,
               "usage: uifront cache --data DIR --user ID (import FILE.json | search KEY | dept FILE.json | status UID S)\n");
  return 2;
}

}  // namespace

int CacheCommand(int argc, char** argv) {
  // The options have fixed places: the folder is argv[3], the user argv[5] and the command
  // argv[6]. The count is tested first, so those indexes exist.
  if (argc < 7 || std::strcmp(argv[2], "--data") != 0 || std::strcmp(argv[4], "--user") != 0) return Usage();
  long long userId = 0;
  if (!ParseInteger(argv[5], "--user", &userId)) return 2;
  ObjectTableStore store(std::string(argv[3]) + "/webcache.db");
  if (!store.open()) {
    std::fprintf(stderr, "uifront: cannot open %s/webcache.db\n", argv[3]);
    return 1;
  }
  KQDBManager::setStore(&store);
  CommandLineUser user(userId);
  const std::string command = argv[6];
  int result = 2;
  // Each command wants its exact count: program, "cache", two options with values, the command and
  // one argument make 8, and status has one more.
  if (command == "import" && argc == 8) result = Import(argv[7]);
  else if (command == "search" && argc == 8) result = Search(argv[7]);
  else if (command == "dept" && argc == 8) result = Dept(argv[7]);
  else if (command == "status" && argc == 9) result = Status(argv[7], argv[8]);
  else result = Usage();
  // The manager holds a pointer to the local store, so it is cleared before the store goes out of
  // scope.
  KQDBManager::setStore(nullptr);
  return result;
}
