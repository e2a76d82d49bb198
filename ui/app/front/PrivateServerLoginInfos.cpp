/*
 * Loads two lists of archived entries from the user defaults when the shared object is built, then
 * answers lookups from those in-memory lists. Elements stay archived, so a search by address or
 * user name unarchives them one after another. The save and delete methods change the list first
 * and then update the defaults, while the methods that add or take out a single entry touch the
 * list alone. Passwords travel separately through the secret store, keyed by user name.
 */
#include "ui/app/front/PrivateServerLoginInfos.h"

#include <functional>
#include <mutex>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/secrets/SecretStore.h"

namespace {

constexpr const char* kServersKey = "ServerLoginInfos";
constexpr const char* kAccountsKey = "AccountLoginInfos";
constexpr size_t kMaxEntries = 5;

// Returns the owning pointer by reference so that sharedInstance can fill it and
// resetSharedInstance can empty it. A reference obtained from sharedInstance is dangling after a
// reset.
std::unique_ptr<PrivateServerLoginInfos>& Shared() {
  static std::unique_ptr<PrivateServerLoginInfos> shared;
  return shared;
}

// Copies the stored elements into a fresh mutable list; a key that has no array gives an empty
// list, never nil.
std::shared_ptr<NSMutableArray> StoredList(const char* key) {
  auto list = NSMutableArray::make();
  if (auto stored = NSUserDefaults::standardUserDefaults().arrayForKey(key)) list->addObjectsFromArray(*stored);
  return list;
}

template <class T>
std::shared_ptr<T> Unarchive(const Id& element) {
  auto data = ns_cast<NSData>(element);
  return data ? NSKeyedUnarchiver::unarchivedObjectOfClass<T>(*data) : nullptr;
}

// The first element whose unarchived key equals the text, compared exactly.
template <class T>
int64_t IndexOf(const NSArray& list, const std::string& key, std::shared_ptr<NSString> T::*field) {
  // Elements that do not unarchive or lack the field are skipped but still counted, so the result
  // is a valid position in the raw list. With duplicates the earliest wins.
  for (size_t i = 0; i < list.count(); ++i)
    if (auto entry = Unarchive<T>(list.objectAtIndex(i)); entry && entry.get()->*field && (entry.get()->*field)->utf8() == key)
      return static_cast<int64_t>(i);
  return PrivateServerLoginInfos::kNotFound;
}

template <class T>
std::shared_ptr<T> TakeOut(NSMutableArray& list, const std::string& key, std::shared_ptr<NSString> T::*field) {
  const int64_t index = IndexOf<T>(list, key, field);
  if (index == PrivateServerLoginInfos::kNotFound) return nullptr;
  // Unarchived before the removal, since afterwards the index refers to the next element.
  auto entry = Unarchive<T>(list.objectAtIndex(static_cast<size_t>(index)));
  list.removeObjectAtIndex(static_cast<size_t>(index));
  return entry;
}

// Refreshes an entry found under the key and moves it to the end, or appends a new one,
// dropping the oldest when the list is full.
template <class T>
void SaveEntry(NSMutableArray& list, const std::string& key, std::shared_ptr<NSString> T::*field,
               const std::function<void(T&)>& refresh) {
  // Taking the entry out first frees its place, so refreshing a known key in a full list evicts
  // nothing. With a to e stored, saving c gives a, b, d, e, c, while saving f gives b, c, d, e, f.
  std::shared_ptr<T> entry = list.count() == 0 ? nullptr : TakeOut<T>(list, key, field);
  if (!entry) {
    if (list.count() >= kMaxEntries) list.removeObjectAtIndex(0);
    entry = std::make_shared<T>();
    entry.get()->*field = NSString::from(key);
  }
  // Has to run before the archiving below, which captures the entry's fields as they are then.
  refresh(*entry);
  if (auto archive = NSKeyedArchiver::archivedDataWithRootObject(entry)) list.addObject(archive);
}

// An empty password means "do not remember": whatever was stored for the user is removed.
void KeepSecret(const std::string& userName, const std::string& password) {
  platform::SecretStore& secrets = platform::SecretStore::Instance();
  if (password.empty()) secrets.Remove(PrivateServerLoginInfos::kAccountSecretService, userName);
  else secrets.Store(PrivateServerLoginInfos::kAccountSecretService, userName, password);
}

}  // namespace

PrivateServerLoginInfos& PrivateServerLoginInfos::sharedInstance() {
  static std::mutex made;
  std::lock_guard<std::mutex> lock(made);
  // The constructor is private, so the object is made with new here instead of std::make_unique.
  if (!Shared()) Shared().reset(new PrivateServerLoginInfos());
  return *Shared();
}

void PrivateServerLoginInfos::resetSharedInstance() { Shared().reset(); }

PrivateServerLoginInfos::PrivateServerLoginInfos()
    : m_serverInfos(StoredList(kServersKey)), m_accountInfos(StoredList(kAccountsKey)) {}

// Replaces the whole stored value with the current list, so a change must be in m_serverInfos
// before this call.
void PrivateServerLoginInfos::writeServers() {
  NSUserDefaults::standardUserDefaults().setObject(NSArray::with(m_serverInfos->items()), kServersKey);
}

void PrivateServerLoginInfos::writeAccounts() {
  NSUserDefaults::standardUserDefaults().setObject(NSArray::with(m_accountInfos->items()), kAccountsKey);
}

void PrivateServerLoginInfos::savePrivateServerWithAddress(const std::string& address, const std::string& port) {
  SaveEntry<PrivateServerObj>(*m_serverInfos, address, &PrivateServerObj::address, [&](PrivateServerObj& server) {
    // A new entry arrives without a port, hence the null test before the comparison.
    if (!server.port || server.port->utf8() != port) server.port = NSString::from(port);
  });
  writeServers();
}

// Appends in memory; the defaults receive the entry with the next call that writes the server
// list.
void PrivateServerLoginInfos::addNewPrivateServerInfoWithAddress(const std::string& address, const std::string& port) {
  auto server = std::make_shared<PrivateServerObj>();
  server->address = NSString::from(address);
  server->port = NSString::from(port);
  if (auto archive = NSKeyedArchiver::archivedDataWithRootObject(server)) m_serverInfos->addObject(archive);
}

bool PrivateServerLoginInfos::isContainerObjWithAddress(const std::string& address) const {
  return indexAtAddress(address) != kNotFound;
}

// The removal is in memory, so a second call finds the entry only if the address was stored twice.
std::shared_ptr<PrivateServerObj> PrivateServerLoginInfos::objectAtAddress(const std::string& address) {
  return TakeOut<PrivateServerObj>(*m_serverInfos, address, &PrivateServerObj::address);
}

int64_t PrivateServerLoginInfos::indexAtAddress(const std::string& address) const {
  return IndexOf<PrivateServerObj>(*m_serverInfos, address, &PrivateServerObj::address);
}

void PrivateServerLoginInfos::deletePrivateServerAtIndex(uint64_t index) {
  // The index is unsigned, so a negative number converted to it becomes huge and is turned away
  // here, as is kNotFound.
  if (index >= m_serverInfos->count()) return;
  m_serverInfos->removeObjectAtIndex(static_cast<size_t>(index));
  writeServers();
}

void PrivateServerLoginInfos::saveAccountInfoWithName(const std::string& userName, const std::string& password) {
  // The refresh step leaves the entry itself alone and sends the password to the secret store,
  // which keeps it out of the archive made afterwards.
  SaveEntry<AccountInfoObj>(*m_accountInfos, userName, &AccountInfoObj::userName,
                            [&](AccountInfoObj&) { KeepSecret(userName, password); });
  writeAccounts();
}

void PrivateServerLoginInfos::addNewAccountInfoWithName(const std::string& userName, const std::string& password) {
  auto account = std::make_shared<AccountInfoObj>();
  account->userName = NSString::from(userName);
  KeepSecret(userName, password);
  if (auto archive = NSKeyedArchiver::archivedDataWithRootObject(account)) m_accountInfos->addObject(archive);
}

bool PrivateServerLoginInfos::isContainerObjWithKey(const std::string& userName) const {
  return indexAtObjectKey(userName) != kNotFound;
}

std::shared_ptr<AccountInfoObj> PrivateServerLoginInfos::objectAtKey(const std::string& userName) {
  auto account = TakeOut<AccountInfoObj>(*m_accountInfos, userName, &AccountInfoObj::userName);
  // The archive carries no password, so it is looked up under the same name. The secret stays in
  // the store although the entry has left the list.
  if (account) account->password = NSString::from(platform::SecretStore::Instance().Lookup(kAccountSecretService, userName));
  return account;
}

int64_t PrivateServerLoginInfos::indexAtObjectKey(const std::string& userName) const {
  return IndexOf<AccountInfoObj>(*m_accountInfos, userName, &AccountInfoObj::userName);
}

// Unlike objectAtKey, leaves the entry in its place in the list.
std::shared_ptr<AccountInfoObj> PrivateServerLoginInfos::accountWithKey(const std::string& userName) const {
  const int64_t index = indexAtObjectKey(userName);
  return index == kNotFound ? nullptr : unarchiveAccount(m_accountInfos->objectAtIndex(static_cast<size_t>(index)));
}

std::shared_ptr<PrivateServerObj> PrivateServerLoginInfos::unarchiveServer(const Id& element) {
  return Unarchive<PrivateServerObj>(element);
}

std::shared_ptr<AccountInfoObj> PrivateServerLoginInfos::unarchiveAccount(const Id& element) {
  auto account = Unarchive<AccountInfoObj>(element);
  // The user name is the lookup key, so an account without one is returned with its password field
  // untouched.
  if (account && account->userName)
    account->password =
        NSString::from(platform::SecretStore::Instance().Lookup(kAccountSecretService, account->userName->utf8()));
  return account;
}

void PrivateServerLoginInfos::deleteAccountWithUserName(const std::string& userName) {
  const int64_t index = indexAtObjectKey(userName);
  // An unknown name ends here, before the secret store or the defaults are touched.
  if (index == kNotFound) return;
  m_accountInfos->removeObjectAtIndex(static_cast<size_t>(index));
  platform::SecretStore::Instance().Remove(kAccountSecretService, userName);
  writeAccounts();
  NSUserDefaults::standardUserDefaults().synchronize();
}

void PrivateServerLoginInfos::deleteAllAccount() {
  // Secrets go first because the user names needed to find them exist only in these archives;
  // emptying the list earlier would lose them.
  for (const Id& element : m_accountInfos->items())
    if (auto account = Unarchive<AccountInfoObj>(element); account && account->userName)
      platform::SecretStore::Instance().Remove(kAccountSecretService, account->userName->utf8());
  // Removing the key is enough, as StoredList reads a missing key as an empty list.
  NSUserDefaults::standardUserDefaults().removeObjectForKey(kAccountsKey);
  m_accountInfos->removeAllObjects();
}
