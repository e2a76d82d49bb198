#pragma once
// A cache of the tests' own: a store over a database in a temporary folder, installed
// as the cache of the list rows and of the contact queries, and a signed-in user 1234.
// Also the sqlite3 program reading the same file, and contacts made from a short text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"

namespace cachetest {

struct ContactSpec {
  int64_t userID;
  int64_t deptID;
  const char* name;
  const char* nickname;
  uint64_t status = 0;
};

inline ContactRef MakeContact(const ContactSpec& spec) {
  auto contact = std::make_shared<TagOnlineUserInfoObj>();
  contact->userID = spec.userID;
  contact->deptID = spec.deptID;
  contact->name->setString(spec.name);
  contact->nickname->setString(spec.nickname);
  contact->status = spec.status;
  return contact;
}

inline DBRows Rows(const std::vector<ContactSpec>& specs) {
  DBRows rows;
  for (const auto& spec : specs) rows.push_back(MakeContact(spec));
  return rows;
}

inline std::vector<int64_t> Ids(const ContactList& contacts) {
  std::vector<int64_t> ids;
  for (const auto& contact : contacts) ids.push_back(contact->userID);
  return ids;
}

class CacheFixture : public ::testing::Test {
 protected:
  CacheFixture() {
    m_user.id = 1234;
    contacts = KQDBManager::contactsTableName();
    KQDBManager::setStore(&store);
    UiServices::setModelStore(&store);
    KQDBManager::clearData();
  }
  ~CacheFixture() override {
    UiServices::setModelStore(nullptr);
    KQDBManager::setStore(nullptr);
    KQDBManager::clearData();
  }
  std::string dbPath() const { return dir / "webcache.db"; }
  // What the sqlite3 program prints for the statement or dot-command, read-only.
  std::string Sqlite(const std::string& command) const {
    return testsupport::ShellOutput("sqlite3 -readonly -cmd '.timeout 5000' " + dbPath() + " '" + command + "' 2>&1");
  }
  // Pumps the main queue until the flag is set, for at most five seconds.
  static bool PumpUntil(const std::function<bool()>& done) { return NSRunLoop::runUntil(done, 5000); }

  testsupport::TempDir dir;
  testsupport::FakeSignedInUser m_user;
  ObjectTableStore store{dir / "webcache.db"};
  std::string contacts;  // the contacts table of user 1234
};

}  // namespace cachetest
