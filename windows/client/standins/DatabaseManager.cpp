/*
 * Keeps the settings, entrance addresses, features, room numbers and overlay rows in one SQLite
 * file. Start makes the file private, opens it and creates the tables; until it succeeds GetStore
 * gives null. The component serves as its own store, and its methods take m_lock, prepare a
 * statement on the shared connection, bind, step and let the statement finalise itself on return.
 * Texts are wide at the interface and UTF-8 in the database.
 */
#include "windows/client/standins/DatabaseManager.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <new>

#include "base/guid_text.h"
#include "gantrel/framework/framecreate.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

namespace standins {

namespace {

// Run at every start, so each table is made just when missing. A table that exists keeps its
// columns: changing a definition here does not alter databases already on disk. A settings row
// holds a text and an integer side by side, either of which may be NULL.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, text_value TEXT, int_value INTEGER);"
    "CREATE TABLE IF NOT EXISTS entrance_addr(address TEXT PRIMARY KEY, name TEXT);"
    "CREATE TABLE IF NOT EXISTS local_feature(entrance_addr TEXT PRIMARY KEY, feature TEXT);"
    "CREATE TABLE IF NOT EXISTS net_feature(entrance_addr TEXT, company_id INTEGER, feature TEXT,"
    " PRIMARY KEY (entrance_addr, company_id));"
    "CREATE TABLE IF NOT EXISTS room_number(number TEXT PRIMARY KEY, put_count INTEGER);"
    "CREATE TABLE IF NOT EXISTS video_osd(entry INTEGER PRIMARY KEY, position INTEGER, font_size INTEGER,"
    " color INTEGER);";

// How long a statement waits for another process's lock (sqlite3 retries meanwhile).
// A start that cannot read its settings in that time fails rather than take defaults.
std::atomic<int> g_busyWaitMs{kSettingsBusyWaitMs};

std::string Utf8(const wchar_t* text) {
  std::string out;
  if (text) meetingcore::WStringToUtf8(text, &out);
  return out;
}

std::wstring WideText(const unsigned char* text) {
  std::wstring out;
  if (text) meetingcore::Utf8ToWString(reinterpret_cast<const char*>(text), &out);
  return out;
}

// One prepared statement, finalised on scope exit.
class Statement {
 public:
  // A null db leaves the statement empty, so the callers' one check covers both a store that is
  // not started and SQL that could not be prepared.
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
      KQ_LOG("DatabaseManager: cannot prepare a statement: %s.\n", sqlite3_errmsg(db));
      m_statement = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(m_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return m_statement != nullptr; }
  sqlite3_stmt* get() const { return m_statement; }
  void BindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once; callers pass temporaries that are gone
    // before Step runs. Indexes count from 1.
    sqlite3_bind_text(m_statement, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
  int Step() { return sqlite3_step(m_statement); }

 private:
  sqlite3_stmt* m_statement = nullptr;
};

// Creates the file private to the user, or makes an existing one so.
bool MakePrivateFile(const std::string& path) {
  // Made here with mode 0600 rather than left to SQLite, whose default mode may let others read
  // it. O_NOFOLLOW refuses a symbolic link as the file itself, and without O_TRUNC existing
  // contents stay.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    KQ_LOG("DatabaseManager: cannot create %s: %s.\n", path.c_str(), std::strerror(errno));
    return false;
  }
  ::close(fd);
  std::error_code error;
  // The mode given to open applies just to a file it creates; one that was already there is
  // narrowed here.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, error);
  if (error) KQ_LOG("DatabaseManager: cannot make %s private: %s.\n", path.c_str(), error.message().c_str());
  return !error;
}

}  // namespace

FRAMEWORKSDK::INonDelegatingUnknown* DatabaseManager::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                     HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<DatabaseManager>(outer, factory, hr);
}

DatabaseManager::DatabaseManager(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("DatabaseManager", outer, factory) {}

// Closing a null handle does nothing, so a manager that was never started is fine here.
DatabaseManager::~DatabaseManager() { sqlite3_close(m_db); }

HRESULT DatabaseManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // The settings store is not offered as an interface here; it is reached through GetStore.
  if (WBASELIB::IsEqualGuid(iid, meetingcore::IID_IDatabaseManager))
    return FrameGetInterface(static_cast<meetingcore::IDatabaseManager*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// Runs SQL that returns no rows; `what` completes the log line "cannot ...". Uses m_db directly,
// so the caller must hold m_lock and have an open database.
bool DatabaseManager::Execute(const char* sql, const char* what) {
  char* error = nullptr;
  if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
  KQ_LOG("DatabaseManager: cannot %s: %s.\n", what, error ? error : sqlite3_errmsg(m_db));
  sqlite3_free(error);
  return false;
}

// Once a database is open, further calls give S_OK and ignore their folder. After a failure m_db
// is null again, so a later call can retry.
HRESULT DatabaseManager::Start(const wchar_t* folder, const wchar_t* version) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_db) return S_OK;
  const std::string base = Utf8(folder);
  if (base.empty()) {
    KQ_LOG("DatabaseManager::Start without a folder.\n");
    return E_INVALIDARG;
  }
  const std::string path = (std::filesystem::path(base) / kSettingsDatabaseName).string();
  if (!MakePrivateFile(path)) return E_FAIL;
  sqlite3* db = nullptr;
  const int opened =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    KQ_LOG("DatabaseManager: cannot open %s: %s.\n", path.c_str(), db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
    // SQLite can hand out a handle even when opening fails, and that handle must be closed too.
    sqlite3_close(db);
    return E_FAIL;
  }
  // Set before the tables are made because Execute works on m_db; undone below if that fails.
  m_db = db;
  sqlite3_busy_timeout(m_db, g_busyWaitMs.load());
  if (!Execute(kSchema, "make the tables")) {
    sqlite3_close(m_db);
    m_db = nullptr;
    return E_FAIL;
  }
  KQ_LOG("DatabaseManager::Start %s, version %s.\n", path.c_str(), Utf8(version).c_str());
  return S_OK;
}

meetingcore::ISettingsStore* DatabaseManager::GetStore() {
  WBASELIB::WAutoLock guard(&m_lock);
  // The store is this object, handed out without a further reference, so it must not be used
  // beyond the component's life.
  return m_db ? static_cast<meetingcore::ISettingsStore*>(this) : nullptr;
}

// Start reads the value once, so this affects databases opened afterwards, not one already open.
void SetSettingsBusyWaitForTest(int milliseconds) { g_busyWaitMs = milliseconds; }

// A row and the end of the rows are both normal results; anything else is logged as a failure.
// Call it right after Step and under m_lock, since the message belongs to the latest call on the
// connection.
bool DatabaseManager::ReadFailed(const char* operation, const wchar_t* key, int step) {
  if (step == SQLITE_ROW || step == SQLITE_DONE) return false;
  KQ_LOG("DatabaseManager::%s(%s) failed: %s.\n", operation, Utf8(key).c_str(),
         m_db ? sqlite3_errmsg(m_db) : "no database");
  return true;
}

// On entry *length is the buffer's capacity in characters with the terminator, on return the
// value's length without it. "abc" with capacity 3 gives false and length 3; with capacity 4 it is
// copied and gives true. A null buffer thus asks for the length. The two special lengths tell a
// failed read from a key without a text.
bool DatabaseManager::GetString(const wchar_t* key, wchar_t* buffer, int32_t* length) {
  if (!key || !length) return false;
  const int32_t capacity = *length;
  *length = meetingcore::kSettingReadFailed;
  WBASELIB::WAutoLock guard(&m_lock);
  Statement query(m_db, "SELECT text_value FROM settings WHERE key = ?1 AND text_value IS NOT NULL");
  if (!query) return false;  // logged by the statement; the length says failed
  query.BindText(1, Utf8(key));
  const int step = query.Step();
  if (ReadFailed("GetString", key, step)) return false;
  if (step != SQLITE_ROW) {
    *length = meetingcore::kSettingNoValue;
    return false;
  }
  const std::wstring value = WideText(sqlite3_column_text(query.get(), 0));
  *length = int32_t(value.size());
  if (!buffer || capacity <= 0 || value.size() >= size_t(capacity)) return false;
  std::wmemcpy(buffer, value.c_str(), value.size() + 1);
  return true;
}

// False for a missing key as well as for a failed read, with *value left untouched; just the log
// tells them apart.
bool DatabaseManager::GetInt(const wchar_t* key, int32_t* value) {
  if (!key || !value) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  Statement query(m_db, "SELECT int_value FROM settings WHERE key = ?1 AND int_value IS NOT NULL");
  if (!query) return false;  // logged by the statement
  query.BindText(1, Utf8(key));
  const int step = query.Step();
  if (ReadFailed("GetInt", key, step) || step != SQLITE_ROW) return false;
  *value = int32_t(sqlite3_column_int64(query.get(), 0));
  return true;
}

bool DatabaseManager::SetString(const wchar_t* key, const wchar_t* value) {
  if (!key || !value) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  // Updates the text alone, so an integer stored under the same key survives; INSERT OR REPLACE
  // would delete the row first and lose it.
  Statement update(m_db,
                   "INSERT INTO settings(key, text_value) VALUES(?1, ?2)"
                   " ON CONFLICT(key) DO UPDATE SET text_value = excluded.text_value");
  if (!update) return false;
  update.BindText(1, Utf8(key));
  update.BindText(2, Utf8(value));
  if (update.Step() == SQLITE_DONE) return true;
  KQ_LOG("DatabaseManager::SetString failed: %s.\n", sqlite3_errmsg(m_db));
  return false;
}

// Looks up one text by key, and by the number as ?2 if one is given. The entry is allocated for
// the caller, who returns it through the matching Free method. Null means not found, failed or out
// of memory.
meetingcore::SettingsEntry* DatabaseManager::FindEntry(const char* sql, const wchar_t* key, const int32_t* number) {
  if (!key) return nullptr;
  WBASELIB::WAutoLock guard(&m_lock);
  Statement query(m_db, sql);
  if (!query) return nullptr;
  query.BindText(1, Utf8(key));
  if (number) query.BindInt(2, *number);
  if (query.Step() != SQLITE_ROW) return nullptr;
  auto* entry = new (std::nothrow) meetingcore::SettingsEntry;
  if (!entry) return nullptr;
  entry->first = key;
  // A row whose column is NULL still gives an entry, with an empty second text.
  entry->second = WideText(sqlite3_column_text(query.get(), 0));
  return entry;
}

meetingcore::SettingsEntry* DatabaseManager::GetEntranceAddr(const wchar_t* address) {
  return FindEntry("SELECT name FROM entrance_addr WHERE address = ?1", address, nullptr);
}

meetingcore::SettingsEntry* DatabaseManager::GetLocalFeature(const wchar_t* entranceAddress) {
  return FindEntry("SELECT feature FROM local_feature WHERE entrance_addr = ?1", entranceAddress, nullptr);
}

meetingcore::SettingsEntry* DatabaseManager::GetNetFeature(const wchar_t* entranceAddress, int32_t companyId) {
  return FindEntry("SELECT feature FROM net_feature WHERE entrance_addr = ?1 AND company_id = ?2", entranceAddress,
                   &companyId);
}

// The entries come singly from FindEntry, so plain delete fits whatever the second argument says;
// null is allowed.
void DatabaseManager::FreeEntranceAddr(meetingcore::SettingsEntry* entry, int /*isArray*/) { delete entry; }
void DatabaseManager::FreeLocalFeature(meetingcore::SettingsEntry* entry, int /*isArray*/) { delete entry; }
void DatabaseManager::FreeNetFeature(meetingcore::SettingsEntry* entry, int /*isArray*/) { delete entry; }

bool DatabaseManager::SetVideoOSDParam(const meetingcore::VideoOSDParam& param) {
  WBASELIB::WAutoLock guard(&m_lock);
  // One transaction for the three rows, so that a failure midway does not leave new and old
  // overlay settings mixed.
  if (!m_db || !Execute("BEGIN", "begin the overlay rows")) return false;
  const meetingcore::OSDEntry* entries[] = {&param.dateTime, &param.second, &param.userName};
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    Statement update(m_db,
                     "INSERT OR REPLACE INTO video_osd(entry, position, font_size, color) VALUES(?1, ?2, ?3, ?4)");
    ok = bool(update);
    if (!ok) break;
    // The array position is the row's key: 0 for dateTime, 1 for second, 2 for userName.
    // Reordering the array would change the meaning of stored rows.
    update.BindInt(1, i);
    update.BindInt(2, entries[i]->nPosition);
    update.BindInt(3, entries[i]->nFontSize);
    update.BindInt(4, entries[i]->dwColor);
    ok = update.Step() == SQLITE_DONE;
  }
  if (!ok) {
    // Logged before the rollback, whose own result would replace the connection's message.
    KQ_LOG("DatabaseManager::SetVideoOSDParam failed: %s.\n", sqlite3_errmsg(m_db));
    Execute("ROLLBACK", "roll back the overlay rows");
    return false;
  }
  return Execute("COMMIT", "store the overlay rows");
}

// Counts how often a number was put: the first call stores 1, the next call with the same number
// makes it 2. Null and empty numbers are refused.
bool DatabaseManager::PutRoomNumber(const wchar_t* number) {
  if (!number || !*number) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  Statement update(m_db,
                   "INSERT INTO room_number(number, put_count) VALUES(?1, 1)"
                   " ON CONFLICT(number) DO UPDATE SET put_count = put_count + 1");
  if (!update) return false;
  update.BindText(1, Utf8(number));
  if (update.Step() == SQLITE_DONE) return true;
  KQ_LOG("DatabaseManager::PutRoomNumber failed: %s.\n", sqlite3_errmsg(m_db));
  return false;
}

}  // namespace standins
