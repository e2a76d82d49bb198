#pragma once
// The object-to-table mapper of the local cache: rows of value-object classes kept in
// SQLite tables, every user's tables in one database file ("webcache.db" in the data
// folder, mode 0600). A row class's stored properties (BLDBModel::storedProperties, or
// the whole table of another value object) are its columns: a text is TEXT, an integer
// or flag INTEGER, a list or dictionary JSON TEXT; other properties are not stored. The
// mapper adds the primary key "pk". The file is in WAL mode ("webcache.db-wal" and
// "-shm" beside it, with the same mode). Creating an existing table adds the columns of
// properties added since. A stored column that no longer names a property is left out
// when the row is read. A link at the database's name, or a file there that is no
// database, leaves the store closed: every operation then fails (reads give no rows).
//
// Statements are made from the fixed texts here, quoted table names (letters, digits
// and "_" only) and the row classes' own column names; every value is bound. Criteria
// columns must be columns of the table.
//
// Threads: one connection, opened and used only on the store's own serial worker
// thread. The synchronous operations may be called from any thread and wait for the
// worker (from the worker itself they run at once); the IModelStore operations queue
// their work and return. Each operation is one transaction.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/foundation/models/BLDBModel.h"
#include "ui/foundation/support/ModelStore.h"

struct sqlite3;

class ObjectTableStore final : public IModelStore {
 public:
  // The process's store over "<data folder>/webcache.db", opened on first use.
  static ObjectTableStore& shared();
  static std::string defaultPath();
  explicit ObjectTableStore(std::string path);
  ~ObjectTableStore() override;
  ObjectTableStore(const ObjectTableStore&) = delete;
  ObjectTableStore& operator=(const ObjectTableStore&) = delete;

  // Opens the database on the worker unless it is open; true when it is (false, logged,
  // when it cannot be: it is tried again on the next call).
  bool open();
  const std::string& path() const { return m_path; }
  // The stored properties of a row, in column order.
  static std::vector<const ObjProperty*> columnsOf(const ValueObject& row);
  // Letters, digits and "_", not empty, not starting with a digit.
  static bool isValidTableName(const std::string& table);

  // Creates the table of the sample's class when missing, else adds missing columns.
  bool createTable(const std::string& table, const ValueObject& sample);
  bool createIndex(const std::string& table, const std::string& column);
  bool clearTable(const std::string& table);
  // Rows of the table that match (all of it without criteria); empty on failure.
  DBRows readRows(DBRowMaker maker, const std::string& table, const std::vector<DBCriterion>& criteria = {},
                  DBMatch match = DBMatch::kAll);
  bool saveObjects(const DBRows& rows, const std::string& table);
  // Appends the rows and removes the oldest rows (lowest "pk") past `keep`, in one
  // transaction; the number removed, -1 on failure.
  int saveObjectsKeepingNewest(const DBRows& rows, const std::string& table, size_t keep);
  // Removes the rows that match (all of them without criteria); the number removed, -1
  // on failure. A table that does not exist has none.
  int deleteWhere(const std::string& table, const std::vector<DBCriterion>& criteria, DBMatch match = DBMatch::kAll);
  bool clearAndSave(const DBRows& rows, const std::string& table);
  bool saveOrUpdate(const DBRows& rows, const std::string& keyColumn, const std::string& table);
  bool updateColumns(const DBRows& rows, const std::string& keyColumn, const std::vector<std::string>& columns,
                     const std::string& table);
  // Sets the columns to the values in the rows that match; the number of rows changed,
  // -1 on failure.
  int updateWhere(const std::string& table, const std::vector<std::pair<std::string, Id>>& values,
                  const std::vector<DBCriterion>& criteria, DBMatch match = DBMatch::kAll);

  // IModelStore: queued on the worker.
  void clearAndSaveObjects(DBRows rows, const std::string& table) override;
  void saveOrUpdateObjects(DBRows rows, const std::string& keyColumn, const std::string& table) override;
  void updateObjects(DBRows rows, const std::string& keyColumn, std::vector<std::string> columns,
                     const std::string& table) override;
  void findByCriteria(DBRowMaker maker, const std::string& table, std::vector<DBCriterion> criteria, DBMatch match,
                      DBRowsBlock completion) override;

  // Runs the work on the worker and waits for it (at once on the worker itself).
  void runSync(const std::function<void()>& work);
  // Queues the work on the worker.
  void post(std::function<void()> work);

 private:
  struct Connection;
  void workerLoop();

  const std::string m_path;
  std::unique_ptr<Connection> m_connection;  // worker thread only
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
  bool m_stopping = false;                    // guarded by m_mutex
  std::thread m_worker;
};
