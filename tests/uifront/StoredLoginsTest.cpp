// The login window's stored servers and accounts in the user defaults, the records'
// initial values, and the accounts' passwords: kept out of the defaults, in the Secret
// Service (read back with secret-tool under a keyring of the test's own) or else in a
// private file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"
#include "ui/app/front/PrivateServerLoginInfos.h"

namespace {

using Pair = std::pair<std::string, std::string>;

// Saves, finds and deletes servers and accounts through the shared login store, then reads them
// back after dropping the in-memory singletons, so that what was really stored is compared. The
// fixture gives each test a temporary home and a secret store that works from a file, and puts it
// in place of the process's own. Passwords are followed separately: they must be missing from the
// defaults and still come back with the account. The last two tests form a pair, in which the
// outer one starts this program inside a private session bus and the inner one stores a password
// there.
std::vector<Pair> Servers() {
  std::vector<Pair> out;
  for (const Id& element : PrivateServerLoginInfos::sharedInstance().serverInfos()->items()) {
    auto data = ns_cast<NSData>(element);
    auto server = data ? NSKeyedUnarchiver::unarchivedObjectOfClass<PrivateServerObj>(*data) : nullptr;
    // An element that cannot be decoded appears as a pair of question marks instead of being left
    // out, so it spoils the comparison.
    out.emplace_back(server ? server->address->utf8() : "?", server ? server->port->utf8() : "?");
  }
  return out;
}

// The stored list as a fresh run of the program reads it back from the defaults file.
std::vector<Pair> ServersAfterReopen() {
  // Both singletons have to go; otherwise a list still held in memory could pass for the stored
  // one.
  NSUserDefaults::resetStandardUserDefaults();
  PrivateServerLoginInfos::resetSharedInstance();
  return Servers();
}

class StoredLogins : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    PrivateServerLoginInfos::resetSharedInstance();
    // The store is a member of the fixture and only its address is passed on, so TearDown has to
    // withdraw it before the member is destroyed.
    platform::SecretStore::SetInstanceForTest(&secrets);
  }
  void TearDown() override {
    platform::SecretStore::SetInstanceForTest(nullptr);
    PrivateServerLoginInfos::resetSharedInstance();
    NSUserDefaults::resetStandardUserDefaults();
  }
  // Synchronizing first puts pending changes into the file, so the text returned is the current
  // state.
  std::string DefaultsText() {
    NSUserDefaults::standardUserDefaults().synchronize();
    return testsupport::ReadFile(NSUserDefaults::standardUserDefaults().path());
  }

  // Must stay ahead of secrets, whose initial value uses home.path(); members are built in the
  // order they are declared.
  testsupport::TempHome home;
  // With nullptr as the first argument the store keeps its entries in the file named by the
  // second, so these tests need no Secret Service.
  platform::SecretStore secrets{nullptr, home.path() + "/secrets"};
};

// The list is keyed by the exact address and holds five entries, the latest used at the end.
// Saving a to f drops a; saving a again with port 9 after a, b, c gives b, c, a, the old port
// being replaced.
TEST_F(StoredLogins, ServerListKeepsTheLastFiveInOrderOfUse) {
  struct Case {
    const char* name;
    std::vector<Pair> saves;
    std::vector<Pair> expected;
  } cases[] = {
      {"five servers and a sixth",
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}},
       {{"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}}},
      {"a saved address moves to the end with its new port",
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", "9"}},
       {{"b", "2"}, {"c", "3"}, {"a", "9"}}},
      {"the same address twice leaves one entry", {{"a", "1"}, {"a", "1"}}, {{"a", "1"}}},
      {"addresses differing in case are two", {{"Host.example", "1"}, {"host.example", "1"}},
       {{"Host.example", "1"}, {"host.example", "1"}}},
      {"a full list refreshed keeps its length",
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"a", "7"}},
       {{"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"a", "7"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases run in one fixture, so the stored key and the shared object are both cleared, or
    // the servers of one case would count towards the next one's five.
    NSUserDefaults::standardUserDefaults().removeObjectForKey("ServerLoginInfos");
    PrivateServerLoginInfos::resetSharedInstance();
    for (const auto& [address, port] : c.saves)
      PrivateServerLoginInfos::sharedInstance().savePrivateServerWithAddress(address, port);
    EXPECT_EQ(Servers(), c.expected);
    // The same list again after a reopen: the check above could be met from memory, this one needs
    // the order to have been stored.
    EXPECT_EQ(ServersAfterReopen(), c.expected);
  }
}

TEST_F(StoredLogins, LookupsAndTakingOutOfTheList) {
  auto& store = PrivateServerLoginInfos::sharedInstance();
  store.savePrivateServerWithAddress("a", "1");
  store.savePrivateServerWithAddress("b", "2");
  EXPECT_EQ(store.indexAtAddress("b"), 1);
  // The lookup respects case, so "B" does not find "b" and gives kNotFound instead of an index.
  EXPECT_EQ(store.indexAtAddress("B"), PrivateServerLoginInfos::kNotFound);
  EXPECT_TRUE(store.isContainerObjWithAddress("a"));
  // This lookup also takes the entry out of the list: a is returned with its port, and only b is
  // left afterwards.
  auto taken = store.objectAtAddress("a");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->port->utf8(), "1");
  EXPECT_EQ(Servers(), (std::vector<Pair>{{"b", "2"}}));
  store.deletePrivateServerAtIndex(7);  // outside the list: nothing
  // With a gone, b has moved from index 1 to 0, so this empties the list.
  store.deletePrivateServerAtIndex(0);
  EXPECT_TRUE(ServersAfterReopen().empty());
}

TEST_F(StoredLogins, DeletingAnAbsentAccountWritesNothing) {
  auto& store = PrivateServerLoginInfos::sharedInstance();
  store.saveAccountInfoWithName("alice", "pw-a");
  // Reading the text also synchronizes, so the save of alice is on disk before the first stat and
  // cannot be mistaken for a write by the deletes.
  const std::string before = DefaultsText();
  struct stat first {};
  ASSERT_EQ(::stat(NSUserDefaults::standardUserDefaults().path().c_str(), &first), 0);
  ::usleep(20000);
  store.deleteAccountWithUserName("nobody");
  // Account names respect case too: "Alice" is not the stored "alice", so this delete finds
  // nothing either.
  store.deleteAccountWithUserName("Alice");
  struct stat second {};
  ASSERT_EQ(::stat(NSUserDefaults::standardUserDefaults().path().c_str(), &second), 0);
  // A rewrite in place would change the modification time, a file swapped in by renaming the inode
  // number; the 20 ms pause above keeps two writes from sharing a time.
  EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
  EXPECT_EQ(first.st_ino, second.st_ino) << "the file was replaced";
  EXPECT_EQ(DefaultsText(), before);
  EXPECT_EQ(store.accountInfos()->count(), 1u);
}

TEST_F(StoredLogins, DeleteAllAccountRemovesTheKeyAndTheSecrets) {
  auto& store = PrivateServerLoginInfos::sharedInstance();
  store.saveAccountInfoWithName("alice", "pw-a");
  store.saveAccountInfoWithName("bob", "pw-b");
  store.deleteAllAccount();
  EXPECT_EQ(store.accountInfos()->count(), 0u);
  // The key itself must be gone, not merely hold an empty list.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey("AccountLoginInfos"));
  EXPECT_EQ(DefaultsText().find("AccountLoginInfos"), std::string::npos);
  // Lookup answers with an empty string when there is no entry, so this shows that the secret was
  // deleted along with the account.
  EXPECT_EQ(secrets.Lookup(PrivateServerLoginInfos::kAccountSecretService, "alice"), "");
  EXPECT_EQ(secrets.Lookup(PrivateServerLoginInfos::kAccountSecretService, "bob"), "");
  store.saveAccountInfoWithName("carol", "");
  EXPECT_EQ(store.accountInfos()->count(), 1u) << "the next save starts a new list";
}

TEST_F(StoredLogins, PasswordsStayOutOfTheDefaultsAndComeBackOnReading) {
  // An unusual text, so a search for it cannot hit anything else in the file by chance.
  const std::string password = "Sw0rdfish-unique-7731";
  {
    auto& store = PrivateServerLoginInfos::sharedInstance();
    store.saveAccountInfoWithName("alice", password);
    store.saveAccountInfoWithName("bob", "");
  }
  // The file as written, and the archives in it as decoded bytes.
  const std::string defaults = DefaultsText();
  EXPECT_EQ(defaults.find("Sw0rdfish"), std::string::npos);
  // The raw file may hold the archives in an encoded form where a plain search would miss the
  // password, so their decoded bytes are joined and searched as well.
  std::string archives;
  auto stored = NSUserDefaults::standardUserDefaults().arrayForKey("AccountLoginInfos");
  ASSERT_TRUE(stored);
  for (const Id& element : stored->items())
    if (auto data = ns_cast<NSData>(element)) archives.append(data->bytes().begin(), data->bytes().end());
  // Finding the name proves that the archives were really read; without it the absence of the
  // password below would mean nothing.
  EXPECT_NE(archives.find("alice"), std::string::npos);
  EXPECT_EQ(archives.find("Sw0rdfish"), std::string::npos);

  NSUserDefaults::resetStandardUserDefaults();
  PrivateServerLoginInfos::resetSharedInstance();
  auto& store = PrivateServerLoginInfos::sharedInstance();
  // Both singletons are new at this point, so the password has to be joined to the account from
  // the secret store while it is being read.
  auto alice = store.accountWithKey("alice");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->password->utf8(), password);
  EXPECT_EQ(store.accountWithKey("bob")->password->utf8(), "");
  // The second way of reading, by unarchiving a list element, must fill in the password too; index
  // 0 is alice, who was saved first.
  EXPECT_EQ(PrivateServerLoginInfos::unarchiveAccount(store.accountInfos()->objectAtIndex(0))->password->utf8(),
            password);

  // Saving with an empty password replaces the remembered one, so an old password does not come
  // back later.
  store.saveAccountInfoWithName("alice", "");  // no longer remembered
  EXPECT_EQ(store.accountWithKey("alice")->password->utf8(), "");
  store.saveAccountInfoWithName("alice", password);
  store.deleteAccountWithUserName("alice");
  EXPECT_EQ(secrets.Lookup(PrivateServerLoginInfos::kAccountSecretService, "alice"), "");
}

TEST_F(StoredLogins, FallbackFileIsPrivateAndKeepsAnyBytes) {
  // Space, newline, tab and non-ASCII bytes would break a file that split its entries at white
  // space or line ends.
  const std::string odd = "p w\nd\t\xE5\xAF\x86";
  ASSERT_TRUE(secrets.Store("svc", "acc ount", odd));
  struct stat info {};
  ASSERT_EQ(::stat(secrets.fallbackPath().c_str(), &info), 0);
  // The mask keeps the permission bits only: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The value must not stand in the file as typed, which also shows that its special bytes were
  // encoded.
  EXPECT_EQ(testsupport::ReadFile(secrets.fallbackPath()).find("p w"), std::string::npos);
  // A second store object on the same path has no memory of the first, so the value it finds came
  // from the file.
  platform::SecretStore reopened(nullptr, secrets.fallbackPath());
  EXPECT_EQ(reopened.Lookup("svc", "acc ount"), odd);
  EXPECT_EQ(reopened.Lookup("svc", "other"), "");
}

TEST(LoginRecords, InitialValues) {
  LoginServiceInfo login;
  EXPECT_EQ(login.port->utf8(), "1089");
  EXPECT_FALSE(login.address->utf8().empty());
  EXPECT_EQ(login.roomID, 0u);
  EXPECT_FALSE(login.isCustomService());
  PaasLoginParamObj paas;
  EXPECT_EQ(paas.mutexTerminal->utf8(), "1");
  EXPECT_EQ(paas.terminalType, 31);
  AccountInfoObj account;
  account.password = NSString::from("hidden-pw");
  // A description may end up in printed text, so the password must be left out of it.
  EXPECT_EQ(account.description().find("hidden-pw"), std::string::npos);
}

// Runs inside the private session bus of the test below: stores through the process's
// own store, as the login window does.
TEST(AccountSecretsInSession, StoreThroughTheSecretService) {
  // The variable serves as both switch and argument: unset, the test skips in a normal run; set,
  // it names the account to store.
  const char* account = std::getenv("CORVA_SECRET_ACCOUNT");
  if (!account) GTEST_SKIP() << "run by SecretServiceHoldsThePassword";
  ASSERT_TRUE(platform::SecretStore::Instance().Store(PrivateServerLoginInfos::kAccountSecretService, account,
                                                      "keyring-pw-42"));
  EXPECT_EQ(platform::SecretStore::Instance().Lookup(PrivateServerLoginInfos::kAccountSecretService, account),
            "keyring-pw-42");
  struct stat info {};
  // A failing stat means that the fallback file does not exist, so the password cannot have been
  // stored there instead.
  EXPECT_NE(::stat(platform::SecretStore::Instance().fallbackPath().c_str(), &info), 0)
      << "the service took it; nothing in the file";
}

TEST(AccountSecrets, SecretServiceHoldsThePassword) {
  // A machine without one of these tools skips the test, since the script below needs all three.
  for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon", "/usr/bin/secret-tool"})
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh)";
  testsupport::TempHome home;
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const std::string output = home.path() + "/session.log";
  // The keyring gets a home and a runtime folder of its own, unlocked with a password of its own.
  const std::string script =
      "export HOME='" + home.path() + "' XDG_RUNTIME_DIR='" + home.path() + "' XDG_DATA_HOME='" + home.path() +
      "/share'; mkdir -p \"$XDG_DATA_HOME\"; "
      "printf 'corva' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 3; "
      // The unlocked daemon takes its bus name and makes the login keyring a moment after it
      // returns; asked before, the bus would start a second, locked one.
      "for i in $(seq 100); do dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
      "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && "
      "dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login "
      "org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked >/dev/null 2>&1 "
      "&& break; sleep 0.1; done; "
      "CORVA_SECRET_ACCOUNT=alice '" + std::string(self) +
      "' --gtest_filter=AccountSecretsInSession.* >/dev/null || exit 4; "
      "printf 'found=%s\\n' \"$(secret-tool lookup service '" + PrivateServerLoginInfos::kAccountSecretService +
      "' account alice)\"";
  // dbus-run-session starts a bus just for this command and ends it afterwards, so the user's own
  // keyring is not touched.
  testsupport::ChildProcess session({"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c", script}, output);
  ASSERT_TRUE(session.Started());
  // The script exits with 3 when the keyring cannot be unlocked and with 4 when the inner test
  // fails; 127 is the shell's code for a command not found. Code 4 is not excused below.
  const int code = session.Wait(60000);
  // No bus or no keyring on this machine is no fault of the store.
  if (code == 3 || code == 127) GTEST_SKIP() << "no private Secret Service here: " << testsupport::ReadFile(output);
  EXPECT_EQ(code, 0) << testsupport::ReadFile(output);
  // The value is read by secret-tool, a separate program, so it must be in the service under the
  // service and account attributes. This also catches an inner test that merely skipped, which
  // would exit with 0.
  EXPECT_NE(testsupport::ReadFile(output).find("found=keyring-pw-42"), std::string::npos) << testsupport::ReadFile(output);
}

}  // namespace
