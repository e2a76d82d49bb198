/*
 * Stores value objects as rows of SQLite tables whose columns follow the objects' property lists.
 * One worker thread per store owns the connection: public calls open it on demand, then run their
 * work on that thread through runSync and wait, while the posting variants queue the same calls
 * and return. Writes of rows run in a transaction that rolls back as a whole when a step fails.
 * Values are bound, whereas table and column names become part of the SQL text, so they are
 * checked against the name rule or the table's real columns first.
 */
#include "ui/app/cache/ObjectTableStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/paths.h"
#include "platform/private_file.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// The store whose worker the current thread is, null on other threads. It holds the store and not
// a flag, so that one store's worker calling another store still goes through that store's queue.
thread_local const ObjectTableStore* t_workerOf = nullptr;

// The key column belongs to the store: columnsOf drops a property of this name, so SQLite numbers
// the rows and the numbers follow the order of insertion.
constexpr char kPrimaryKey[] = "pk";

bool IsJsonKind(PropertyKind kind) { return kind == PropertyKind::kArray || kind == PropertyKind::kDictionary; }

// Covers plain string properties and object properties whose declared type is a string class; an
// object of another type has no column.
bool IsTextKind(const ObjProperty& property) {
  if (property.kind == PropertyKind::kString) return true;
  if (property.kind != PropertyKind::kObject || !property.typeName) return false;
  const std::string_view type = property.typeName;
  return type == "NSString" || type == "NSMutableString";
}

// nullptr: the property is not stored.
const char* ColumnType(const ObjProperty& property) {
  if (IsIntegerPropertyKind(property.kind)) return "INTEGER";
  if (IsTextKind(property) || IsJsonKind(property.kind)) return "TEXT";
  return nullptr;
}

// Adds the quotes but does not double a quote inside the name, so the name must already have
// passed isValidTableName or come from the table or a property list.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A statement of its own, or one of the connection's kept statements, which it leaves
// reset for the next use.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : m_db(db), m_owned(true) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr) != SQLITE_OK) {
      UiLogLine("ObjectTableStore: cannot prepare \"%s\": %s", sql.c_str(), sqlite3_errmsg(db));
      m_statement = nullptr;
    }
  }
  // With owned false the statement belongs to the connection's kept set and is merely reset at the
  // end of the scope.
  Statement(sqlite3* db, sqlite3_stmt* statement, bool owned) : m_db(db), m_statement(statement), m_owned(owned) {}
  ~Statement() {
    if (m_owned) sqlite3_finalize(m_statement);
    else if (m_statement) reset();
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return m_statement != nullptr; }
  sqlite3_stmt* get() const { return m_statement; }
  // A value of the stand-in: text, integer, real, data; anything else binds NULL.
  void bind(int index, const Id& value) {
    if (auto text = ns_cast<NSString>(value)) {
      const std::string utf8 = text->utf8();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because the local string is gone
      // before the statement runs.
      sqlite3_bind_text(m_statement, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
    } else if (auto number = ns_cast<NSNumber>(value)) {
      if (number->kind() == NSNumber::Kind::kDouble) sqlite3_bind_double(m_statement, index, number->doubleValue());
      else sqlite3_bind_int64(m_statement, index, number->integerValue());
    } else if (auto data = ns_cast<NSData>(value)) {
      sqlite3_bind_blob(m_statement, index, data->bytes().data(), int(data->length()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(m_statement, index);
    }
  }
  void bindText(int index, const std::string& text) {
    sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_ROW, SQLITE_DONE or an error (logged).
  int step() {
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      UiLogLine("ObjectTableStore: statement failed: %s", sqlite3_errmsg(m_db));
    return rc;
  }
  // For statements that return no rows: a row counts as failure here, as does a statement that
  // could not be prepared.
  bool run() { return ok() && step() == SQLITE_DONE; }
  void reset() {
    // A statement that has run must be reset before it can be bound again. Clearing the bindings
    // as well keeps a value from one use out of the next.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
  }

 private:
  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
  bool m_owned;
};

// The value a row's property is stored as.
Id StoredValue(const ObjProperty& property, const ValueObject& row) {
  Id value = property.get(row);
  if (!value || !IsJsonKind(property.kind)) return value;
  std::string json = jsonvalues::EncodeText(value.get());
  // An array or dictionary that cannot be encoded is stored as NULL and not as empty text.
  return json.empty() ? nullptr : NSString::from(json);
}

// The LIKE pattern that finds the text literally anywhere in a column.
std::string ContainsPattern(const std::string& text) {
  std::string pattern = "%";
  for (char c : text) {
    // The backslash is escaped too, since it is the escape character named in the LIKE clause. The
    // text 5%_a becomes the pattern %5\%\_a%.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

const char* OperatorText(DBOperator op) {
  switch (op) {
    case DBOperator::kEqual: return " = ?";
    case DBOperator::kNotEqual: return " <> ?";
    case DBOperator::kLess: return " < ?";
    case DBOperator::kLessOrEqual: return " <= ?";
    case DBOperator::kGreater: return " > ?";
    case DBOperator::kGreaterOrEqual: return " >= ?";
    // The escape character here must stay the one that ContainsPattern writes.
    case DBOperator::kContains: return " LIKE ? ESCAPE '\\'";
  }
  return " = ?";
}

}  // namespace

// The open database with what is remembered about it. It has no lock: it is made, used and
// destroyed on the store's worker thread.
struct ObjectTableStore::Connection {
  sqlite3* db = nullptr;
  std::map<std::string, std::vector<std::string>> knownColumns;  // of the tables seen, "pk" left out
  // The inserts, reads and updates by their text: a status update per presence answer
  // would otherwise compile its statement each time. SQLite prepares one again itself
  // after the table changes.
  std::map<std::string, sqlite3_stmt*> keptStatements;
  static constexpr size_t kMaxKeptStatements = 64;

  ~Connection() {
    // The statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (auto& [sql, statement] : keptStatements) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  Statement kept(const std::string& sql) {
    auto found = keptStatements.find(sql);
    // Two live Statement objects for the same text would share one sqlite3_stmt and disturb each
    // other's bindings, so one use must end before the next begins.
    if (found != keptStatements.end()) return Statement(db, found->second, false);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      UiLogLine("ObjectTableStore: cannot prepare \"%s\": %s", sql.c_str(), sqlite3_errmsg(db));
      sqlite3_finalize(statement);
      return Statement(db, nullptr, true);
    }
    // Criteria of many shapes would grow the set without end: past the limit a
    // statement is used once.
    if (keptStatements.size() >= kMaxKeptStatements) return Statement(db, statement, true);
    keptStatements.emplace(sql, statement);
    return Statement(db, statement, false);
  }

  bool exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    UiLogLine("ObjectTableStore: \"%s\" failed: %s", sql.c_str(), error ? error : "?");
    sqlite3_free(error);
    return false;
  }

  // One transaction: all of the work or none of it.
  bool transaction(const std::function<bool()>& work) {
    // IMMEDIATE takes the write lock at the start, so a wait for another writer happens here,
    // within the busy timeout, and not halfway through the work. Transactions do not nest: work
    // must not call transaction again.
    if (!kept("BEGIN IMMEDIATE").run()) return false;
    if (work() && kept("COMMIT").run()) return true;
    // Reached when the work reports failure or the commit itself fails.
    kept("ROLLBACK").run();
    return false;
  }

  // The table's columns from the database (empty: no such table).
  const std::vector<std::string>& tableColumns(const std::string& table) {
    auto found = knownColumns.find(table);
    if (found != knownColumns.end()) return found->second;
    std::vector<std::string> names;
    Statement info(db, "PRAGMA table_info(" + Quoted(table) + ")");
    while (info.ok() && info.step() == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
      if (name && std::string_view(name) != kPrimaryKey) names.emplace_back(name);
    }
    // Not remembered, so that a table created later is noticed at the next call.
    if (names.empty()) {
      static const std::vector<std::string> kNone;
      return kNone;
    }
    // The reference points into the map and ends when ensureTable erases the entry, so callers
    // must not hold it across that call.
    return knownColumns[table] = std::move(names);
  }

  bool hasColumn(const std::string& table, const std::string& column) {
    const auto& names = tableColumns(table);
    return std::find(names.begin(), names.end(), column) != names.end();
  }

  // Brings the table up to the sample's properties: creates it, or adds the columns it lacks.
  // Existing columns are neither removed nor retyped, and old rows hold NULL in a new column.
  // Callers run it inside their transaction, so that a failure undoes the schema change together
  // with the rows.
  bool ensureTable(const std::string& table, const ValueObject& sample) {
    if (!isValidTableName(table)) {
      UiLogLine("ObjectTableStore: refused table name \"%s\"", table.c_str());
      return false;
    }
    const auto properties = columnsOf(sample);
    // A copy, because the remembered list is erased further down.
    const auto existing = tableColumns(table);
    if (existing.empty()) {
      std::string sql = "CREATE TABLE IF NOT EXISTS " + Quoted(table) + " (" + Quoted(kPrimaryKey) +
                        " INTEGER PRIMARY KEY AUTOINCREMENT";
      for (const ObjProperty* property : properties) sql += ", " + Quoted(property->name) + " " + ColumnType(*property);
      if (!exec(sql + ")")) return false;
    } else {
      for (const ObjProperty* property : properties) {
        if (std::find(existing.begin(), existing.end(), property->name) != existing.end()) continue;
        if (!exec("ALTER TABLE " + Quoted(table) + " ADD COLUMN " + Quoted(property->name) + " " +
                  ColumnType(*property)))
          return false;
      }
    }
    // The list read before is out of date now. It has to go before the index step, whose hasColumn
    // would otherwise miss a column just added.
    knownColumns.erase(table);
    if (auto* row = dynamic_cast<const BLDBModel*>(&sample))
      for (const std::string& column : row->indexedColumns())
        if (hasColumn(table, column) &&
            !exec("CREATE INDEX IF NOT EXISTS " + Quoted(table + "_" + column) + " ON " + Quoted(table) + " (" +
                  Quoted(column) + ")"))
          return false;
    return true;
  }

  bool insert(const DBRows& rows, const std::string& table) {
    if (rows.empty()) return true;
    // The first row's properties serve for the whole batch, so the rows must be of one type.
    const auto properties = columnsOf(*rows.front());
    std::string names, marks;
    for (const ObjProperty* property : properties) {
      names += (names.empty() ? "" : ", ") + Quoted(property->name);
      marks += marks.empty() ? "?" : ", ?";
    }
    Statement insert = kept("INSERT INTO " + Quoted(table) + " (" + names + ") VALUES (" + marks + ")");
    if (!insert.ok()) return false;
    for (const DBRow& row : rows) {
      // Bound parameters count from 1, properties from 0.
      for (size_t i = 0; i < properties.size(); ++i) insert.bind(int(i + 1), StoredValue(*properties[i], *row));
      if (!insert.run()) return false;
      // Needed between rows: SQLite refuses to bind to a statement that has been stepped and not
      // reset.
      insert.reset();
    }
    return true;
  }

  // Appends " WHERE ..." for the criteria and the values to bind; false when a column
  // is not one of the table's.
  bool where(const std::string& table, const std::vector<DBCriterion>& criteria, DBMatch match, std::string& sql,
             std::vector<Id>& values) {
    for (size_t i = 0; i < criteria.size(); ++i) {
      const DBCriterion& criterion = criteria[i];
      // The name goes into the SQL text, so just a column the table really has is let through; the
      // comparison is exact, including case.
      if (!hasColumn(table, criterion.column)) {
        UiLogLine("ObjectTableStore: \"%s\" is not a column of %s", criterion.column.c_str(), table.c_str());
        return false;
      }
      // One connective joins the whole list, so AND and OR cannot be mixed. Contains-criteria on
      // name and nickname with kAny give WHERE "name" LIKE ? ... OR "nickname" LIKE ? ..., with
      // two values in the same order. No criteria add nothing, and the statement then covers the
      // whole table.
      sql += i == 0 ? " WHERE " : (match == DBMatch::kAll ? " AND " : " OR ");
      sql += Quoted(criterion.column) + OperatorText(criterion.op);
      if (criterion.op != DBOperator::kContains) {
        values.push_back(criterion.value);
        continue;
      }
      const Id& value = criterion.value;
      auto text = ns_cast<NSString>(value);
      // LIKE needs text: a value that is not a string is searched by its description, and a null
      // one by an empty text, which matches any value but NULL.
      values.push_back(NSString::from(ContainsPattern(text ? text->utf8() : value ? value->description() : "")));
    }
    return true;
  }

  DBRows read(DBRowMaker maker, const std::string& table, const std::vector<DBCriterion>& criteria, DBMatch match) {
    // A table not made yet reads as empty and is not logged as an error.
    if (!isValidTableName(table) || tableColumns(table).empty()) return {};
    std::string sql = "SELECT * FROM " + Quoted(table);
    std::vector<Id> values;
    if (!where(table, criteria, match, sql, values)) return {};
    Statement select = kept(sql);
    if (!select.ok()) return {};
    for (size_t i = 0; i < values.size(); ++i) select.bind(int(i + 1), values[i]);
    DBRows rows;
    std::vector<const ObjProperty*> properties;
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
      DBRow row = maker();
      // Taken from the first object and used for the rest, so the maker must return the same type
      // each time.
      if (properties.empty()) properties = columnsOf(*row);
      const int count = sqlite3_column_count(select.get());
      for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(select.get(), c);
        // Matched by name and not by position, because columns added later stand at the end of the
        // table whatever their place in the property list. The key column finds no property and is
        // skipped.
        auto property = std::find_if(properties.begin(), properties.end(),
                                     [&](const ObjProperty* p) { return std::string_view(p->name) == name; });
        if (property == properties.end()) continue;  // a column of a property that is gone
        // For NULL the property is not set and keeps the value the maker gave it.
        if (Id value = ColumnValue(select.get(), c, **property)) (*property)->set(*row, value);
      }
      rows.push_back(std::move(row));
    }
    // An error partway drops the rows already read, so a caller does not take part of the result
    // for all of it.
    if (rc != SQLITE_DONE) return {};
    return rows;
  }

  // The type comes from the stored value, not from the column's declaration. The property matters
  // just for text, which is decoded as JSON for arrays and dictionaries.
  static Id ColumnValue(sqlite3_stmt* statement, int column, const ObjProperty& property) {
    switch (sqlite3_column_type(statement, column)) {
      case SQLITE_INTEGER: return NSNumber::numberWithInteger(sqlite3_column_int64(statement, column));
      case SQLITE_FLOAT: return NSNumber::numberWithDouble(sqlite3_column_double(statement, column));
      case SQLITE_TEXT: {
        const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                    size_t(sqlite3_column_bytes(statement, column)));
        if (IsJsonKind(property.kind)) return jsonvalues::DecodeText(text);
        // Mutable, so that the same object fits properties declared with either string class.
        return NSMutableString::make(text);
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
        return std::make_shared<NSData>(std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(statement, column)));
      }
      default: return nullptr;
    }
  }

  // UPDATE table SET columns WHERE criteria, once per list of values.
  int update(const std::string& table, const std::vector<std::string>& columns,
             const std::vector<std::vector<Id>>& valueSets, const std::vector<DBCriterion>& criteria, DBMatch match) {
    // The SET markers come first in the text and the criteria's after them, so values are bound in
    // that order: with two columns and one criterion, 1 and 2 are the new values and 3 the
    // criterion. Each list of values must be as long as the list of columns.
    std::string sql = "UPDATE " + Quoted(table) + " SET ";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (!hasColumn(table, columns[i])) {
        UiLogLine("ObjectTableStore: \"%s\" is not a column of %s", columns[i].c_str(), table.c_str());
        return -1;
      }
      sql += (i ? ", " : "") + Quoted(columns[i]) + " = ?";
    }
    std::vector<Id> whereValues;
    if (!where(table, criteria, match, sql, whereValues)) return -1;
    Statement statement = kept(sql);
    if (!statement.ok()) return -1;
    int changed = 0;
    for (const auto& values : valueSets) {
      int index = 1;
      for (const Id& value : values) statement.bind(index++, value);
      for (const Id& value : whereValues) statement.bind(index++, value);
      if (!statement.run()) return -1;
      // SQLite counts the rows that matched, even those whose values were the same already, so 0
      // means that no row met the criteria. Callers tell that apart from -1, which is an error.
      changed += sqlite3_changes(db);
      statement.reset();
    }
    return changed;
  }
};

ObjectTableStore& ObjectTableStore::shared() {
  static ObjectTableStore store(defaultPath());
  return store;
}

std::string ObjectTableStore::defaultPath() { return platform::DataDir() + "webcache.db"; }

ObjectTableStore::ObjectTableStore(std::string path) : m_path(std::move(path)) {
  // Started in the body, when the other members are already constructed. The database itself is
  // not opened until the first call that needs it.
  m_worker = std::thread([this] { workerLoop(); });
}

ObjectTableStore::~ObjectTableStore() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock, so that the worker cannot check the condition and go to sleep between
    // the change and the notification.
    m_stopping = true;
  }
  m_wake.notify_all();
  // Waits until the queued work has run, which is why posted lambdas may hold a plain pointer to
  // the store.
  m_worker.join();
}

void ObjectTableStore::workerLoop() {
  t_workerOf = this;
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      // The queue is looked at before the flag matters: with stopping set and three items left,
      // the three still run.
      if (m_queue.empty()) break;  // stopping, and everything queued has run
      work = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // Run without the lock, so that other threads, and the work itself, can post meanwhile.
    work();
  }
  // Closed here so that the connection ends on the thread that used it.
  m_connection.reset();
}

void ObjectTableStore::post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(work));
  }
  m_wake.notify_one();
}

void ObjectTableStore::runSync(const std::function<void()>& work) {
  // On the worker itself the work runs at once; posting and waiting would block the one thread
  // that could run it. This lets the posted variants call the synchronous ones.
  if (t_workerOf == this) {
    work();
    return;
  }
  std::promise<void> done;
  // Capturing by reference is sound because this frame waits below until the work is done.
  post([&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

// Called at the start of each public operation. After a failure m_connection stays null, so the
// next call tries again; once open, it costs a trip to the worker and nothing more.
bool ObjectTableStore::open() {
  bool open = false;
  runSync([&] {
    if (!m_connection) {
      auto connection = std::make_unique<Connection>();
      const std::filesystem::path file(m_path);
      if (file.has_parent_path()) platform::EnsureDir(file.parent_path().string());
      // Made with mode 0600 before SQLite opens it, so that it never exists with wider
      // rights; SQLite gives the -wal and -shm files it creates the database's mode, and
      // those an earlier run left are narrowed too. A link at a name is refused.
      for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string name = m_path + suffix;
        std::error_code error;
        // The main file is made when absent, the other two are touched just when present.
        // symlink_status looks at the name itself, so a link whose target is missing still counts
        // as present and reaches the check below.
        if (*suffix && !std::filesystem::exists(std::filesystem::symlink_status(name, error))) continue;
        FILE* made = platform::OpenPrivateFile(name, true);
        if (!made) {
          UiLogLine("ObjectTableStore: cannot make %s private: %s", name.c_str(), std::strerror(errno));
          return;
        }
        std::fclose(made);
      }
      // Opened without SQLITE_OPEN_CREATE since the loop above has made the file; SQLite takes an
      // empty file as a new database.
      if (sqlite3_open_v2(m_path.c_str(), &connection->db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        UiLogLine("ObjectTableStore: cannot open %s: %s", m_path.c_str(),
                  connection->db ? sqlite3_errmsg(connection->db) : "out of memory");
        return;
      }
      // Waits up to 5000 ms for a lock held by another connection before a statement fails as
      // busy.
      sqlite3_busy_timeout(connection->db, 5000);
      // A cache the server fills again: a commit need not wait for the disk (WAL with
      // synchronous NORMAL still never leaves the file damaged), and readers such as the
      // sqlite3 program do not block the writer. A file that is no database fails here
      // and the store stays closed.
      if (!connection->exec("PRAGMA journal_mode=WAL") || !connection->exec("PRAGMA synchronous=NORMAL")) return;
      // Handed over last, so a step that fails before this leaves no half-prepared connection; the
      // local one closes itself.
      m_connection = std::move(connection);
    }
    open = true;
  });
  return open;
}

// The columns a row is stored in, the single source for creating, inserting, reading and updating.
// A BLDBModel names its own stored properties; another object offers its whole table. Properties
// without a column type and the key are then removed.
std::vector<const ObjProperty*> ObjectTableStore::columnsOf(const ValueObject& row) {
  std::vector<const ObjProperty*> all;
  if (auto* model = dynamic_cast<const BLDBModel*>(&row)) {
    all = model->storedProperties();
  } else {
    for (const ObjProperty& property : row.propertyTable()) all.push_back(&property);
  }
  std::erase_if(all, [](const ObjProperty* property) {
    return !ColumnType(*property) || std::string_view(property->name) == kPrimaryKey;
  });
  return all;
}

bool ObjectTableStore::isValidTableName(const std::string& table) {
  // Accepts ASCII letters, digits and underscores with no leading digit: Contacts_42 passes, while
  // 42_Contacts, a-b and the empty name do not.
  if (table.empty() || (table[0] >= '0' && table[0] <= '9')) return false;
  return std::all_of(table.begin(), table.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool ObjectTableStore::createTable(const std::string& table, const ValueObject& sample) {
  bool ok = false;
  if (!open()) return false;
  // ensureTable checks the table name itself, so it is not tested here.
  runSync([&] { ok = m_connection->transaction([&] { return m_connection->ensureTable(table, sample); }); });
  return ok;
}

bool ObjectTableStore::createIndex(const std::string& table, const std::string& column) {
  bool ok = false;
  if (!open() || !isValidTableName(table)) return false;
  runSync([&] {
    // The index name is built from table and column, so the column must pass the name rule as well
    // as exist.
    ok = m_connection->hasColumn(table, column) && isValidTableName(column) &&
         m_connection->exec("CREATE INDEX IF NOT EXISTS " + Quoted(table + "_" + column) + " ON " + Quoted(table) +
                            " (" + Quoted(column) + ")");
  });
  return ok;
}

bool ObjectTableStore::clearTable(const std::string& table) {
  bool ok = false;
  if (!open() || !isValidTableName(table)) return false;
  runSync([&] {
    // A table that does not exist counts as cleared.
    ok = m_connection->tableColumns(table).empty() || m_connection->exec("DELETE FROM " + Quoted(table));
  });
  return ok;
}

DBRows ObjectTableStore::readRows(DBRowMaker maker, const std::string& table, const std::vector<DBCriterion>& criteria,
                                  DBMatch match) {
  DBRows rows;
  if (!open()) return rows;
  runSync([&] { rows = m_connection->read(maker, table, criteria, match); });
  return rows;
}

bool ObjectTableStore::saveObjects(const DBRows& rows, const std::string& table) {
  bool ok = false;
  if (!open()) return false;
  runSync([&] {
    ok = m_connection->transaction([&] {
      // No rows is a success that neither creates the table nor checks its name.
      return rows.empty() || (m_connection->ensureTable(table, *rows.front()) && m_connection->insert(rows, table));
    });
  });
  return ok;
}

int ObjectTableStore::saveObjectsKeepingNewest(const DBRows& rows, const std::string& table, size_t keep) {
  int removed = -1;
  if (!open() || !isValidTableName(table)) return -1;
  runSync([&] {
    m_connection->transaction([&] {
      // No rows is a failure here, unlike in saveObjects: nothing is trimmed and the result is -1.
      if (rows.empty() || !m_connection->ensureTable(table, *rows.front()) || !m_connection->insert(rows, table))
        return false;
      // The subquery finds the newest row that is to go, and that row and the older ones are
      // deleted. With keys 1 to 5 and keep 3, it skips 5, 4 and 3 and yields 2, so 1 and 2 are
      // deleted. With no more rows than keep it yields NULL, the comparison matches nothing, and 0
      // are removed.
      Statement trim = m_connection->kept("DELETE FROM " + Quoted(table) + " WHERE " + Quoted(kPrimaryKey) +
                                          " <= (SELECT " + Quoted(kPrimaryKey) + " FROM " + Quoted(table) +
                                          " ORDER BY " + Quoted(kPrimaryKey) + " DESC LIMIT 1 OFFSET ?)");
      if (!trim.ok()) return false;
      trim.bind(1, NSNumber::numberWithInteger(static_cast<long long>(keep)));
      if (!trim.run()) return false;
      // Read right after the DELETE, since the count is that of the latest change on the
      // connection.
      removed = sqlite3_changes(m_connection->db);
      return true;
    });
  });
  return removed;
}

int ObjectTableStore::deleteWhere(const std::string& table, const std::vector<DBCriterion>& criteria, DBMatch match) {
  int removed = -1;
  if (!open() || !isValidTableName(table)) return -1;
  runSync([&] {
    // Nothing to delete is 0; -1 is left for a failure such as an unknown column. Without criteria
    // the whole table is emptied.
    if (m_connection->tableColumns(table).empty()) {
      removed = 0;
      return;
    }
    std::string sql = "DELETE FROM " + Quoted(table);
    std::vector<Id> values;
    if (!m_connection->where(table, criteria, match, sql, values)) return;
    m_connection->transaction([&] {
      Statement statement = m_connection->kept(sql);
      if (!statement.ok()) return false;
      for (size_t i = 0; i < values.size(); ++i) statement.bind(int(i + 1), values[i]);
      if (!statement.run()) return false;
      removed = sqlite3_changes(m_connection->db);
      return true;
    });
  });
  return removed;
}

bool ObjectTableStore::clearAndSave(const DBRows& rows, const std::string& table) {
  bool ok = false;
  if (!open() || !isValidTableName(table)) return false;
  runSync([&] {
    // Emptied and refilled in one transaction: a reader sees the old rows or the new.
    ok = m_connection->transaction([&] {
      // With no rows the table is emptied if it exists, and not created if it does not.
      if (!rows.empty() && !m_connection->ensureTable(table, *rows.front())) return false;
      if (!m_connection->tableColumns(table).empty() && !m_connection->exec("DELETE FROM " + Quoted(table)))
        return false;
      return m_connection->insert(rows, table);
    });
  });
  return ok;
}

// Updates the row with the same key, or inserts when there is none. The column need not be unique
// in the table: several rows with that key are all updated. Two objects with the same key in one
// batch leave one row with the second one's values, because the second finds what the first
// inserted.
bool ObjectTableStore::saveOrUpdate(const DBRows& rows, const std::string& keyColumn, const std::string& table) {
  bool ok = false;
  if (!open()) return false;
  runSync([&] {
    ok = m_connection->transaction([&] {
      if (rows.empty()) return true;
      if (!m_connection->ensureTable(table, *rows.front())) return false;
      const auto properties = columnsOf(*rows.front());
      auto key = std::find_if(properties.begin(), properties.end(),
                              [&](const ObjProperty* p) { return keyColumn == p->name; });
      // The key must be a stored property of the rows; otherwise the batch fails before a row is
      // written.
      if (key == properties.end()) return false;
      std::vector<std::string> names;
      for (const ObjProperty* property : properties) names.emplace_back(property->name);
      for (const DBRow& row : rows) {
        std::vector<Id> values;
        for (const ObjProperty* property : properties) values.push_back(StoredValue(*property, *row));
        const int changed = m_connection->update(table, names, {values},
                                                 {{keyColumn, DBOperator::kEqual, StoredValue(**key, *row)}},
                                                 DBMatch::kAll);
        if (changed < 0) return false;
        // Decided row by row inside the transaction, so one failed row takes back the whole batch.
        if (changed == 0 && !m_connection->insert({row}, table)) return false;
      }
      return true;
    });
  });
  return ok;
}

// Writes just the named columns of rows already in the table. A row whose key is not found is
// passed over without an error and not inserted. The table is not created or widened here, so an
// unknown column or a missing table fails the batch.
bool ObjectTableStore::updateColumns(const DBRows& rows, const std::string& keyColumn,
                                     const std::vector<std::string>& columns, const std::string& table) {
  bool ok = false;
  if (!open() || !isValidTableName(table)) return false;
  runSync([&] {
    ok = m_connection->transaction([&] {
      for (const DBRow& row : rows) {
        const auto properties = columnsOf(*row);
        auto valueOf = [&](const std::string& name) -> Id {
          for (const ObjProperty* property : properties)
            if (name == property->name) return StoredValue(*property, *row);
          // A name the object has no property for yields NULL. As a column it writes NULL, and as
          // the key it matches no row, since = NULL is not true in SQL.
          return nullptr;
        };
        std::vector<Id> values;
        for (const std::string& column : columns) values.push_back(valueOf(column));
        if (m_connection->update(table, columns, {values}, {{keyColumn, DBOperator::kEqual, valueOf(keyColumn)}},
                                 DBMatch::kAll) < 0)
          return false;
      }
      return true;
    });
  });
  return ok;
}

int ObjectTableStore::updateWhere(const std::string& table, const std::vector<std::pair<std::string, Id>>& values,
                                  const std::vector<DBCriterion>& criteria, DBMatch match) {
  int changed = -1;
  // An empty value list would leave an UPDATE with nothing to set, so it is refused up front.
  if (!open() || !isValidTableName(table) || values.empty()) return -1;
  runSync([&] {
    std::vector<std::string> columns;
    std::vector<Id> row;
    for (const auto& [column, value] : values) {
      columns.push_back(column);
      row.push_back(value);
    }
    m_connection->transaction([&] {
      changed = m_connection->update(table, columns, {row}, criteria, match);
      // No match is still a success and commits; just -1 rolls back.
      return changed >= 0;
    });
  });
  return changed;
}

void ObjectTableStore::clearAndSaveObjects(DBRows rows, const std::string& table) {
  // The rows are shared pointers, so the objects are read when the work runs: a change made to one
  // after this call can still reach the table. The result is dropped, and failures show in the log
  // alone.
  post([this, rows = std::move(rows), table] { clearAndSave(rows, table); });
}

void ObjectTableStore::saveOrUpdateObjects(DBRows rows, const std::string& keyColumn, const std::string& table) {
  post([this, rows = std::move(rows), keyColumn, table] { saveOrUpdate(rows, keyColumn, table); });
}

void ObjectTableStore::updateObjects(DBRows rows, const std::string& keyColumn, std::vector<std::string> columns,
                                     const std::string& table) {
  post([this, rows = std::move(rows), keyColumn, columns = std::move(columns), table] {
    updateColumns(rows, keyColumn, columns, table);
  });
}

void ObjectTableStore::findByCriteria(DBRowMaker maker, const std::string& table, std::vector<DBCriterion> criteria,
                                      DBMatch match, DBRowsBlock completion) {
  // The criteria are moved into the work, because the caller's frame is gone by the time it runs.
  post([this, maker, table, criteria = std::move(criteria), match, completion = std::move(completion)]() mutable {
    DBRows rows = readRows(maker, table, criteria, match);
    dispatchMainAsync([completion = std::move(completion), rows = std::move(rows)]() mutable {
      // Called for a failed read too, with an empty list that looks the same as no match.
      if (completion) completion(std::move(rows));
    });
  });
}
