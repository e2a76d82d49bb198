// The contact queries over the signed-in user's contacts table: the search (literal,
// whatever the key holds), the search within a list, department members, one contact's
// online state and one contact by id; and the cache under four threads at once, where a
// reader never finds the contacts table empty while it is replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/uiapp/CacheFixture.h"

namespace {

using namespace cachetest;

class ContactQueries : public CacheFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store.clearAndSave(Rows({{1, 10, "alice", "小明"},
                                         {2, 10, "bob", "Bobby O'Neil"},
                                         {3, 11, "carol", "100% sure"},
                                         {4, 12, "dave_x", "dave"},
                                         {5, 11, "erin", "back\\slash"},
                                         {6, 99, "frank", "阿弗"}}),
                                   contacts));
  }
  std::optional<ContactList> Search(const std::string& key) {
    std::optional<ContactList> answer;
    bool called = false;
    KQDBManager::selectUserWithLikeKey(key, [&](std::optional<ContactList> rows) {
      called = true;
      answer = std::move(rows);
    });
    EXPECT_TRUE(called) << "answered at once";
    return answer;
  }
  std::string Table() { return Sqlite("SELECT group_concat(userID || \":\" || nickname, \",\") FROM " + contacts); }
};

TEST_F(ContactQueries, SearchMatchesNameOrNicknameLiterally) {
  const std::string before = Table();
  struct Case {
    std::string key;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"小明", {1}},           // in the nickname only
      {"bob", {2}},            // in the name
      {"O'Neil", {2}},         // a quote is just a character
      {"'", {2}},
      {"%", {3}},              // no wildcard
      {"_", {4}},
      {"\\", {5}},
      {"x' OR '1'='1", {}},    // no statement is formed from it
      {"\" OR 1=1 --", {}},
      {"A", {1, 3, 4, 5, 6}},  // LIKE ignores ASCII case, as the search always did
      {"nobody", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto found = Search(c.key);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(Ids(*found), c.ids);
  }
  EXPECT_FALSE(Search("").has_value()) << "an empty key answers none";
  EXPECT_EQ(Table(), before) << "the table is intact";
}

TEST_F(ContactQueries, SearchWithinAListKeepsTheGivenUsersSorted) {
  // The given users are the caller's objects (the web list), not the table's rows.
  ContactList given = {MakeContact({6, 0, "frank", "阿弗", 0}), MakeContact({2, 0, "bob", "Bobby", 2}),
                       MakeContact({1, 0, "alice", "小明", 0}), MakeContact({42, 0, "zed", "zed", 2})};
  struct Case {
    const char* key;
    std::optional<std::vector<int64_t>> ids;
  };
  const Case cases[] = {
      {"", std::vector<int64_t>{2, 42, 6, 1}},  // the whole list: online first, then pinyin (a fu, xiao ming)
      {"b", std::vector<int64_t>{2}},
      {"小", std::vector<int64_t>{1}},
      {"zed", std::nullopt},  // not in the table: none found
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::optional<std::optional<ContactList>> result;
    KQDBManager::selectUserWithLikeKey(c.key, given, [&](std::optional<ContactList> rows) { result = std::move(rows); });
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    ASSERT_EQ(result->has_value(), c.ids.has_value());
    if (!c.ids) continue;
    EXPECT_EQ(Ids(**result), *c.ids);
    for (const auto& contact : **result)
      EXPECT_TRUE(std::find(given.begin(), given.end(), contact) != given.end()) << "one of the given objects";
  }
}

std::shared_ptr<BLTreeNodeModel> Dept(int64_t id, std::vector<std::shared_ptr<BLTreeNodeModel>> children = {}) {
  auto node = std::make_shared<BLTreeNodeModel>();
  node->nodeId = id;
  for (auto& child : children) node->nextNodes->addObject(child);
  return node;
}

TEST_F(ContactQueries, DepartmentMembersComeWithTheSubDepartmentsSortedAndNoneForAnEmptyTree) {
  std::optional<std::optional<ContactList>> result;
  KQDBManager::selecteUsersWithDeptNode(Dept(10, {Dept(11, {Dept(12)})}),
                                        [&](std::optional<ContactList> rows) { result = std::move(rows); });
  ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  // The pinyin collator's order of the nicknames: digits, Han (xiao ming), then Latin.
  EXPECT_EQ(Ids(**result), (std::vector<int64_t>{3, 1, 5, 2, 4}));

  ContactList depthFirst;
  KQDBManager::selecteUsersWithDeptNode(*Dept(10, {Dept(11, {Dept(12)})}), depthFirst);
  EXPECT_EQ(Ids(depthFirst), (std::vector<int64_t>{1, 2, 3, 5, 4}));

  result.reset();
  KQDBManager::selecteUsersWithDeptNode(Dept(500, {Dept(501)}),
                                        [&](std::optional<ContactList> rows) { result = std::move(rows); });
  ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(result->has_value()) << "none, not an empty list";
}

TEST_F(ContactQueries, OnlineStateOfOneContactAndOfAnUnknownId) {
  struct Case {
    int64_t userID;
    uint64_t status;
    const char* table;
  };
  const Case cases[] = {
      {2, 1, "1:0,2:1,3:0,4:0,5:0,6:0"},
      {2, 2, "1:0,2:2,3:0,4:0,5:0,6:0"},
      {77, 1, "1:0,2:2,3:0,4:0,5:0,6:0"},  // unknown: nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userID);
    std::optional<std::optional<ContactList>> result;
    KQDBManager::updateContactsOnlineStatus(c.status, c.userID,
                                            [&](std::optional<ContactList> rows) { result = std::move(rows); });
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->empty());
    EXPECT_EQ(Sqlite("SELECT group_concat(userID || \":\" || status, \",\") FROM " + contacts), std::string(c.table) + "\n");
  }
  ASSERT_NE(KQDBManager::selecteUserInfoWithID(2), nullptr);
  EXPECT_EQ(KQDBManager::selecteUserInfoWithID(2)->status, 2u);
  EXPECT_EQ(KQDBManager::selecteUserInfoWithID(77), nullptr);
}

TEST_F(ContactQueries, AllContactsAreReadAgainAfterClearData) {
  EXPECT_EQ(KQDBManager::shared().allContacts().size(), 6u);
  ASSERT_TRUE(store.clearAndSave(Rows({{9, 1, "z", "z"}}), contacts));
  EXPECT_EQ(KQDBManager::shared().allContacts().size(), 6u) << "kept until cleared";
  KQDBManager::clearData();
  EXPECT_EQ(Ids(KQDBManager::shared().allContacts()), (std::vector<int64_t>{9}));
  // Another user signs in: another table.
  m_user.id = 5678;
  KQDBManager::clearData();
  EXPECT_EQ(KQDBManager::contactsTableName(), "BLDBTableContacts_5678");
  EXPECT_TRUE(KQDBManager::shared().allContacts().empty());
}

TEST_F(ContactQueries, FourThreadsReadAndWriteAndAReaderNeverSeesTheTableEmpty) {
  std::atomic<bool> sawEmpty{false};
  std::atomic<int> writes{0};
  auto maker = [] { return DBRow(std::make_shared<TagOnlineUserInfoObj>()); };
  // Every set of rows the writers store holds "w" nicknames, this first one too.
  ASSERT_TRUE(store.clearAndSave(Rows({{1, 10, "w", "w"}}), contacts));
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        std::vector<ContactSpec> specs;
        for (int i = 0; i < 20; ++i) specs.push_back({int64_t(t * 1000 + round * 20 + i), 10, "w", "w"});
        if (round % 2) store.clearAndSaveObjects(Rows(specs), contacts);  // queued
        else EXPECT_TRUE(store.clearAndSave(Rows(specs), contacts));
        store.updateWhere(contacts, {{"status", NSNumber::numberWithInteger(round % 3)}},
                          {{"userID", DBOperator::kEqual, NSNumber::numberWithInteger(t * 1000 + round * 20)}});
        ++writes;
      }
    });
  // One reader shares the writers' connection; the other has its own, as another
  // window's store or the sqlite3 program would, and sees only what was committed.
  ObjectTableStore otherConnection{dbPath()};
  for (ObjectTableStore* reader : {&store, &otherConnection})
    threads.emplace_back([&, reader] {
      while (writes.load() < 80) {
        if (reader->readRows(maker, contacts).empty()) sawEmpty = true;
        if (reader->readRows(maker, contacts, {{"nickname", DBOperator::kContains, NSString::from("w")}}).empty())
          sawEmpty = true;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(sawEmpty.load());
  store.runSync([] {});  // the queued writes have run
  EXPECT_EQ(Sqlite("SELECT count(*) FROM " + contacts), "20\n");
}

}  // namespace
