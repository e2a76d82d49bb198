// The object-to-table mapper, read back with the sqlite3 program: the file and its
// mode, the contacts table's columns, its index and no transient column, columns added
// for new properties, lists stored as JSON, columns of properties that are gone, save
// or update by key, named-column updates, table names it refuses, each bulk call as one
// transaction, appends that keep the newest rows and deletes by criteria.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/uiapp/CacheFixture.h"

namespace {

using namespace cachetest;

// RowV1 and RowV2 stand for an older and a newer shape of the same model. The tests save both into
// one table to see what happens when a property is added.
class RowV1 : public BLDBModel {
 public:
  KQ_VALUE_OBJECT(RowV1)
  int64_t key = 0;
  MutableText title = NewText();
};
// Has the same properties as RowV1 plus note. It is a separate class derived from BLDBModel, not
// from RowV1, so a row must be cast to the class its factory made.
class RowV2 final : public BLDBModel {
 public:
  KQ_VALUE_OBJECT(RowV2)
  int64_t key = 0;
  MutableText title = NewText();
  MutableText note = NewText();
};

// The order listed here is the order of the columns. A new table for RowV1 reads pk, key, title
// and then isSelectedBkgd, a column that is not listed here.
KQ_PROPERTIES(RowV1, KQ_PROPERTY(RowV1, key), KQ_PROPERTY(RowV1, title))
KQ_PROPERTIES(RowV2, KQ_PROPERTY(RowV2, key), KQ_PROPERTY(RowV2, title), KQ_PROPERTY(RowV2, note))

using ObjectTableStoreTest = CacheFixture;

TEST_F(ObjectTableStoreTest, ContactsTableHasTheModelsColumnsAnIndexAndNoTransient) {
  // The SQL below spells this name out, so a different suffix from the fixture would break the
  // queries and not only this line.
  EXPECT_EQ(contacts, "BLDBTableContacts_1234");
  // The values of a row are userID, deptID, name and nickname, with the status as an optional
  // fifth.
  ASSERT_TRUE(store.clearAndSave(Rows({{1, 10, "alice", "Al"}}), contacts));
  // group_concat puts all column names on one line, so the exact comparison catches a missing
  // column, a changed order and a transient property that became a column.
  EXPECT_EQ(Sqlite("SELECT group_concat(name, \",\") FROM pragma_table_info(\"BLDBTableContacts_1234\")"),
            "pk,userID,deptID,sortID,name,nickname,depName,type,isCollection,status,isSelectedBkgd\n");
  // Text properties become TEXT; numbers and flags alike become INTEGER. The types stand in the
  // same order as the names above.
  EXPECT_EQ(Sqlite("SELECT group_concat(type, \",\") FROM pragma_table_info(\"BLDBTableContacts_1234\")"),
            "INTEGER,INTEGER,INTEGER,INTEGER,TEXT,TEXT,TEXT,INTEGER,INTEGER,INTEGER,INTEGER\n");
  EXPECT_EQ(Sqlite(".indexes BLDBTableContacts_1234"), "BLDBTableContacts_1234_userID\n");
  // The plan must name the index, which shows that an update by userID does not scan the whole
  // table. Only a fragment is searched for, as the rest of the plan's wording is SQLite's own.
  EXPECT_NE(Sqlite("EXPLAIN QUERY PLAN UPDATE BLDBTableContacts_1234 SET status = 1 WHERE userID = 5")
                .find("USING INDEX BLDBTableContacts_1234_userID"),
            std::string::npos);
  // A separate process reads the row, so it sees only what the store has committed.
  EXPECT_EQ(Sqlite("SELECT userID, name, nickname FROM BLDBTableContacts_1234"), "1|alice|Al\n");
  // The database and the files SQLite keeps beside it are the user's alone.
  ASSERT_TRUE(std::filesystem::exists(dbPath() + "-wal"));
  // The -wal file is required above, while -shm is checked only if it is there.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (!std::filesystem::exists(dbPath() + suffix)) continue;
    // Masking with perms::all keeps the permission bits and drops the file type, so the expected
    // mode is exactly 0600.
    EXPECT_EQ(std::filesystem::status(dbPath() + suffix).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << suffix;
  }
}

TEST_F(ObjectTableStoreTest, APropertyAddedToAModelAddsAColumnAndOldColumnsAreReadWithout) {
  // No createTable call comes first: saving into a table that does not exist yet creates it from
  // the object's properties.
  auto v1 = std::make_shared<RowV1>();
  v1->key = 1;
  v1->title->setString("first");
  ASSERT_TRUE(store.saveObjects({v1}, "TestRows_7"));
  EXPECT_EQ(Sqlite("SELECT group_concat(name, \",\") FROM pragma_table_info(\"TestRows_7\")"),
            "pk,key,title,isSelectedBkgd\n");
  // Read once before the column is added: the statements kept from here must see it.
  EXPECT_EQ(store.readRows([] { return DBRow(std::make_shared<RowV2>()); }, "TestRows_7").size(), 1u);
  auto v2 = std::make_shared<RowV2>();
  v2->key = 2;
  v2->note->setString("added");
  // On an existing table createTable adds the columns the model has and the table lacks. SQLite
  // appends an added column, so note comes after isSelectedBkgd although RowV2 lists it right
  // behind title.
  ASSERT_TRUE(store.createTable("TestRows_7", *v2));
  EXPECT_EQ(Sqlite("SELECT group_concat(name, \",\") FROM pragma_table_info(\"TestRows_7\")"),
            "pk,key,title,isSelectedBkgd,note\n");
  ASSERT_TRUE(store.saveObjects({v2}, "TestRows_7"));
  // The older class reads the rows without the column it does not have.
  auto rows = store.readRows([] { return DBRow(std::make_shared<RowV1>()); }, "TestRows_7");
  // Rows come back in the order they were saved, so index 0 is the row from before the change and
  // index 1 the one after it.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(ns_cast<RowV1>(rows[0])->title->utf8(), "first");
  EXPECT_EQ(ns_cast<RowV1>(rows[1])->key, 2);
  auto newer = store.readRows([] { return DBRow(std::make_shared<RowV2>()); }, "TestRows_7");
  ASSERT_EQ(newer.size(), 2u);
  // The first row was written before note existed and holds NULL there. Reading must skip it and
  // leave the empty text the object was made with, not a null pointer.
  EXPECT_EQ(ns_cast<RowV2>(newer[0])->note->utf8(), "") << "NULL leaves the initial value";
  EXPECT_EQ(ns_cast<RowV2>(newer[1])->note->utf8(), "added");
}

TEST_F(ObjectTableStoreTest, AGroupsMemberListIsStoredAsJsonAndReadBack) {
  auto group = std::make_shared<TagGroupInfoObj>();
  group->groupID = 5;
  group->name->setString("收藏");
  // The numbers are added out of order, so a store that sorted the list would be noticed.
  for (int id : {3, 1, 2}) group->userList->addObject(NSNumber::numberWithInteger(id));
  const std::string table = BLDBModel::dbTableName("BLDBTableGroups");
  ASSERT_TRUE(store.saveObjects({group}, table));
  EXPECT_EQ(Sqlite("SELECT userList FROM " + table), "[3,1,2]\n");
  auto rows = store.readRows([] { return DBRow(std::make_shared<TagGroupInfoObj>()); }, table);
  ASSERT_EQ(rows.size(), 1u);
  auto back = ns_cast<TagGroupInfoObj>(rows[0]);
  ASSERT_EQ(back->userList->count(), 3u);
  // The members must come back as NSNumber objects, not as text cut out of the JSON.
  EXPECT_EQ(ns_cast<NSNumber>(back->userList->objectAtIndex(0))->integerValue(), 3);
  EXPECT_EQ(back->name->utf8(), "收藏");
}

TEST_F(ObjectTableStoreTest, SaveOrUpdateByKeyAndNamedColumnUpdates) {
  ASSERT_TRUE(store.saveOrUpdate(Rows({{1, 10, "a", "A"}, {2, 10, "b", "B"}}), "userID", contacts));
  // User 2 matches an existing key and is updated in place, user 3 matches none and is inserted,
  // and user 1 is not in the call and stays. Three rows remain, not four.
  ASSERT_TRUE(store.saveOrUpdate(Rows({{2, 20, "b2", "B2"}, {3, 30, "c", "C"}}), "userID", contacts));
  EXPECT_EQ(Sqlite("SELECT userID, deptID, name FROM BLDBTableContacts_1234 ORDER BY userID"),
            "1|10|a\n2|20|b2\n3|30|c\n");
  // This row also carries a new department and name. Only nickname and status are named in the
  // call, so deptID must stay 30 and name must stay c.
  auto change = Rows({{3, 99, "renamed", "C!", 2}});
  ASSERT_TRUE(store.updateColumns(change, "userID", {"nickname", "status"}, contacts));
  EXPECT_EQ(Sqlite("SELECT deptID, name, nickname, status FROM BLDBTableContacts_1234 WHERE userID = 3"),
            "30|c|C!|2\n");
  // A column name cannot be bound as a value and ends up in the SQL text. This one would close the
  // quotes and comment out the rest, so a name that is not one of the model's columns has to be
  // refused.
  EXPECT_FALSE(store.updateColumns(change, "userID", {"status\" = 0 --"}, contacts));
  // An unknown key column refuses the whole call. The count of 3 below shows that user 4 was not
  // inserted either.
  EXPECT_FALSE(store.saveOrUpdate(Rows({{4, 1, "d", "D"}}), "nosuch", contacts));
  EXPECT_EQ(Sqlite("SELECT count(*) FROM BLDBTableContacts_1234"), "3\n");
}

TEST_F(ObjectTableStoreTest, RefusesTableNamesAndCriteriaColumnsItDoesNotKnow) {
  ASSERT_TRUE(store.clearAndSave(Rows({{1, 10, "a", "A"}}), contacts));
  // The names cover an empty one, a quote with a second statement, a space, a leading digit, a
  // hyphen and a letter outside ASCII. Each is tried on saving, clearing and reading.
  for (const char* bad : {"", "x\"; DROP TABLE BLDBTableContacts_1234; --", "a b", "1abc", "t-1", "表"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(store.saveObjects(Rows({{2, 1, "b", "B"}}), bad));
    EXPECT_FALSE(store.clearTable(bad));
    // Reading has no failure value of its own, so a refused name looks like a table without rows.
    EXPECT_TRUE(store.readRows([] { return DBRow(std::make_shared<TagOnlineUserInfoObj>()); }, bad).empty());
  }
  // Pasted into the SQL, this column name would make the condition true for the existing row. An
  // empty result shows that it was refused and not run.
  auto rows = store.readRows([] { return DBRow(std::make_shared<TagOnlineUserInfoObj>()); }, contacts,
                             {{"name = name OR 1", DBOperator::kEqual, NSString::from("x")}});
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(Sqlite("SELECT count(*) FROM BLDBTableContacts_1234"), "1\n");
}

TEST_F(ObjectTableStoreTest, ABulkCallIsOneTransaction) {
  ASSERT_TRUE(store.clearAndSave(Rows({{1, 10, "a", "A"}, {2, 10, "b", "B"}}), contacts));
  // A trigger makes the third insert fail: nothing of the call may stay, the old rows
  // neither cleared nor half replaced.
  ASSERT_TRUE(testsupport::Shell("sqlite3 " + dbPath() +
                                 " 'CREATE TRIGGER refuse BEFORE INSERT ON BLDBTableContacts_1234 WHEN NEW.userID = 99 "
                                 "BEGIN SELECT RAISE(ABORT, \"refused\"); END'") == 0);
  // Users 7 and 8 are inserted before 99 trips the trigger. By then the old rows have been deleted
  // as well, so only a rollback of the clear and the inserts together leaves 1,2.
  EXPECT_FALSE(store.clearAndSave(Rows({{7, 1, "x", "X"}, {8, 1, "y", "Y"}, {99, 1, "z", "Z"}}), contacts));
  EXPECT_EQ(Sqlite("SELECT group_concat(userID) FROM BLDBTableContacts_1234"), "1,2\n");
  // User 1 is changed to department 77 before the insert of 99 fails. Reading 10 afterwards proves
  // that the update was rolled back too.
  EXPECT_FALSE(store.saveOrUpdate(Rows({{1, 77, "a", "A"}, {99, 1, "z", "Z"}}), "userID", contacts));
  EXPECT_EQ(Sqlite("SELECT deptID FROM BLDBTableContacts_1234 WHERE userID = 1"), "10\n");
}

TEST_F(ObjectTableStoreTest, UnderAnOpenUmaskTheFilesAreStillTheUsersAlone) {
  // With a mask of 0 the system takes no bits away from new files, so the narrow mode can come
  // only from the store itself.
  const mode_t saved = umask(0);
  const bool saved_ok = store.clearAndSave(Rows({{1, 10, "a", "A"}}), contacts);
  // The mask belongs to the whole process. It is put back before the result is asserted, because a
  // failing ASSERT returns at once and would leave it open for later tests.
  umask(saved);
  ASSERT_TRUE(saved_ok);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_TRUE(std::filesystem::exists(dbPath() + suffix)) << suffix;
    EXPECT_EQ(std::filesystem::status(dbPath() + suffix).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << suffix;
  }
}

// A file of garbage at the database's name, or a link there: every call reports the
// failure, the asynchronous ones still complete, and the file is left as it was.
TEST_F(ObjectTableStoreTest, AFileThatIsNoDatabaseOrALinkIsRefusedAndNothingHangs) {
  // Every byte is the same, so the file lacks the header a SQLite database begins with.
  const std::string garbage(8192, '\x5a');
  struct Case {
    const char* name;
    bool link;
  } cases[] = {{"garbage", false}, {"link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own directory, so the link and the garbage file never meet under the same
    // name.
    testsupport::TempDir other;
    const std::string path = other / "webcache.db";
    const std::string target = other / "elsewhere";
    if (c.link) {
      // SQLite takes an empty file for a new database, so a store that followed the link would
      // succeed and write into the target. A size of 0 at the end shows that it did not.
      testsupport::WriteFile(target, "");
      // The group may read the target, so a store that tightened the mode through the link to 0600
      // would be caught.
      std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                               std::filesystem::perms::group_read);
      std::filesystem::create_symlink(target, path);
    } else {
      testsupport::WriteFile(path, garbage);
    }
    ObjectTableStore broken(path);
    // The models' static calls go through these two pointers, so they must name the broken store
    // for the queued operations below to fail on it.
    KQDBManager::setStore(&broken);
    UiServices::setModelStore(&broken);
    EXPECT_FALSE(broken.open());
    EXPECT_FALSE(broken.createTable(contacts, *MakeContact({1, 1, "a", "A"})));
    EXPECT_FALSE(broken.clearAndSave(Rows({{1, 10, "a", "A"}}), contacts));
    EXPECT_FALSE(broken.saveOrUpdate(Rows({{1, 10, "a", "A"}}), "userID", contacts));
    // A failed update gives -1, which keeps it apart from 0 for an update that matched no row.
    EXPECT_EQ(broken.updateWhere(contacts, {{"status", NSNumber::numberWithInteger(1)}}, {}), -1);
    EXPECT_TRUE(broken.readRows([] { return DBRow(std::make_shared<TagOnlineUserInfoObj>()); }, contacts).empty());
    // This call reports nothing back. What matters is that its failure does not stop the two calls
    // after it from completing.
    BLDBModel::clearAndSaveObjects(Rows({{2, 10, "b", "B"}}), contacts);
    // The optionals tell a callback that ran with no rows from one that never ran.
    std::optional<size_t> found, updated;
    BLDBModel::findByCriteria<TagOnlineUserInfoObj>(contacts, {}, DBMatch::kAll,
                                                    [&](auto rows) { found = rows.size(); });
    KQDBManager::updateContactsOnlineStatus(2, 1, [&](std::optional<ContactList> rows) {
      // A missing list is turned into 99, so the expected 0 means that the callback received a
      // list and that it was empty.
      updated = rows ? rows->size() : 99;
    });
    ASSERT_TRUE(PumpUntil([&] { return found && updated; }));
    EXPECT_EQ(*found, 0u);
    EXPECT_EQ(*updated, 0u);
    // The pointers go back to the fixture's store before the broken one is destroyed at the end of
    // this pass.
    KQDBManager::setStore(&store);
    UiServices::setModelStore(&store);
    if (c.link) {
      // The link itself must survive too, not be replaced by a database file of the same name.
      EXPECT_TRUE(std::filesystem::is_symlink(path));
      EXPECT_EQ(std::filesystem::file_size(target), 0u);
      EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read);
    } else {
      EXPECT_EQ(testsupport::ReadFile(path), garbage);
    }
  }
}

// The calls are queued without waiting in between. The status update finds user 2 only if the bulk
// save before it has already run, so the result also shows that they run in the order given.
TEST_F(ObjectTableStoreTest, TheModelsQueuedBulkOperationsReachTheTable) {
  BLDBModel::clearAndSaveObjects(std::vector<ContactRef>{MakeContact({1, 10, "a", "A"}), MakeContact({2, 10, "b", "B"})},
                                 contacts);
  // This object has department 0 and empty texts. Only status is named, so none of those may reach
  // the row.
  BLDBModel::updateObjects(std::vector<ContactRef>{MakeContact({2, 0, "", "", 1})}, "userID", {"status"}, contacts);
  BLDBModel::saveOrUpdateObjects(std::vector<ContactRef>{MakeContact({3, 30, "c", "C"})}, "userID", contacts);
  std::optional<std::vector<std::shared_ptr<TagOnlineUserInfoObj>>> found;
  // Departments 10, 10 and 30 all match. Had the update written its department 0, user 2 would
  // drop out of the result.
  BLDBModel::findByCriteria<TagOnlineUserInfoObj>(contacts, {{"deptID", DBOperator::kGreaterOrEqual, NSNumber::numberWithInteger(10)}},
                                                  DBMatch::kAll, [&](auto rows) { found = std::move(rows); });
  ASSERT_TRUE(PumpUntil([&] { return found.has_value(); }));
  ContactList list(found->begin(), found->end());
  EXPECT_EQ(Ids(list), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ((*found)[1]->status, 1u);
  EXPECT_EQ((*found)[1]->name->utf8(), "b") << "only the named column changed";
}

TEST_F(ObjectTableStoreTest, AnAppendKeepsTheNewestRowsAndADeleteRemovesWhatMatches) {
  auto row = [](int64_t key) {
    auto made = std::make_shared<RowV1>();
    made->key = key;
    made->title->setString("t" + std::to_string(key));
    return DBRow(made);
  };
  // The limit is 3 and the result is the number of old rows dropped. Two rows and then three fit,
  // giving 0 each time; the last call makes five, so rows 1 and 2 go and it returns 2.
  EXPECT_EQ(store.saveObjectsKeepingNewest({row(1), row(2)}, "Kept_1", 3), 0);
  EXPECT_EQ(store.saveObjectsKeepingNewest({row(3)}, "Kept_1", 3), 0);
  EXPECT_EQ(store.saveObjectsKeepingNewest({row(4), row(5)}, "Kept_1", 3), 2);
  EXPECT_EQ(Sqlite("SELECT group_concat(key, \",\") FROM Kept_1"), "3,4,5\n");
  EXPECT_EQ(store.deleteWhere("Kept_1", {{"key", DBOperator::kEqual, NSNumber::numberWithInteger(4)}}), 1);
  EXPECT_EQ(Sqlite("SELECT group_concat(key, \",\") FROM Kept_1"), "3,5\n");
  // An unknown column gives -1, so it cannot be mistaken for a delete that simply matched nothing.
  EXPECT_EQ(store.deleteWhere("Kept_1", {{"gone", DBOperator::kEqual, NSNumber::numberWithInteger(4)}}), -1)
      << "a criterion on no column";
  EXPECT_EQ(store.deleteWhere("Missing_1", {}), 0) << "a table that does not exist has no rows";
  // A name that is not acceptable is an error, unlike the well-formed name of a missing table just
  // above.
  EXPECT_EQ(store.deleteWhere("x\"; DROP TABLE Kept_1; --", {}), -1);
  // No criteria means every row: 3 and 5 are left at this point, hence 2.
  EXPECT_EQ(store.deleteWhere("Kept_1", {}), 2);
  EXPECT_EQ(Sqlite("SELECT count(*) FROM Kept_1"), "0\n");
}

}  // namespace
