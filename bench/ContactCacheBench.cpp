// The contacts cache: 10,000 and 50,000 contacts stored with clearAndSave (the bulk
// write of clearAndSaveObjects:tableName:, one transaction), then 10,000 online-state
// updates by user id and 100 LIKE searches of name or nickname, all through the
// object-to-table mapper's worker. Beside it, in the same run, the sqlite3 program runs
// the same rows and statements as one script in one transaction with the index on
// userID (its process start-up, timed on an empty script, taken off).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CommandTiming.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kUpdates = 10000;
constexpr int kSearches = 100;
constexpr int kRounds = 3;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string Name(int i) { return "user" + std::to_string(i); }
// 7919 shares no factor with 100000, so every i below 100000 gets its own nickname, in scattered
// order: i = 13 gives 102947 % 100000, so "nick2947". The product stays within int at the largest
// count, 50,000.
std::string Nickname(int i) { return "nick" + std::to_string(i * 7919 % 100000); }
// A search key is one to three digits, so it holds no LIKE wildcard: i = 27 gives "999", i = 28
// gives 1036 % 1000, so "36". 37 shares no factor with 1000, so the 100 keys all differ.
std::string Key(int i) { return std::to_string(i * 37 % 1000); }

// The values must stay in step with the INSERT lines of WriteScript, or the two sides no longer
// store the same rows.
DBRows Contacts(int count) {
  DBRows rows;
  rows.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    // Ids run from 1 to count without a gap, which lets every update below hit exactly one row.
    contact->userID = i + 1;
    contact->deptID = i % 50;
    contact->name->setString(Name(i));
    contact->nickname->setString(Nickname(i));
    rows.push_back(std::move(contact));
  }
  return rows;
}

// Seconds per phase. The 1e9 start is larger than a real time, so the first round replaces it
// through std::min.
struct Times {
  double store = 1e9, updates = 1e9, searches = 1e9;
};

// Each phase keeps its own best, so the three times may come from different rounds. The contacts
// are built once, outside the clock, and later rounds reopen the same file, where clearAndSave
// replaces the rows of the round before.
Times Ours(const testsupport::TempDir& dir, int count, size_t& checksum) {
  Times best;
  const DBRows rows = Contacts(count);
  for (int round = 0; round < kRounds; ++round) {
    ObjectTableStore store(dir / ("ours" + std::to_string(count) + ".db"));
    // KQDBManager holds a pointer to this round's local store, so it is set back to null before
    // the store goes out of scope.
    KQDBManager::setStore(&store);
    const std::string table = KQDBManager::contactsTableName();
    auto start = Clock::now();
    // A failed write would leave the updates and searches with the wrong rows, so the run stops
    // here.
    if (!store.clearAndSave(rows, table)) std::abort();
    best.store = std::min(best.store, Seconds(start));
    start = Clock::now();
    // With 10,000 contacts, i * 13 % count + 1 visits each id once, since 13 and the count share
    // no factor: i = 1000 gives 13000 % 10000 + 1 = 3001. With 50,000 it reaches 10,000 different
    // ids.
    for (int i = 0; i < kUpdates; ++i)
      store.updateWhere(table, {{"status", NSNumber::numberWithInteger(i % 3)}},
                        {{"userID", DBOperator::kEqual, NSNumber::numberWithInteger(i * 13 % count + 1)}});
    best.updates = std::min(best.updates, Seconds(start));
    start = Clock::now();
    for (int i = 0; i < kSearches; ++i)
      KQDBManager::selectUserWithLikeKey(Key(i), [&](std::optional<ContactList> found) {
        // Adding up the sizes makes use of every result; a search that returns no list adds 0.
        checksum += found ? found->size() : 0;
      });
    best.searches = std::min(best.searches, Seconds(start));
    KQDBManager::setStore(nullptr);
  }
  return best;
}

// This only wraps the text. Names and nicknames are letters and digits, so there is no quote
// inside to double.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The same work as an sqlite3 script: the table with the index, the rows, the updates
// and the searches, in one transaction.
void WriteScript(const std::string& path, int count) {
  // The stream closes when the function returns, so the whole script is in the file before sqlite3
  // reads it.
  std::ofstream out(path);
  // The script runs kRounds times on one database file. IF NOT EXISTS and the DELETE let the
  // second and third runs succeed and end with the same count of rows as the first.
  out << "CREATE TABLE IF NOT EXISTS c (pk INTEGER PRIMARY KEY AUTOINCREMENT, userID INTEGER, deptID INTEGER, "
         "sortID INTEGER, name TEXT, nickname TEXT, depName TEXT, type INTEGER, isCollection INTEGER, "
         "status INTEGER, isSelectedBkgd INTEGER);\n"
         "CREATE INDEX IF NOT EXISTS c_userID ON c (userID);\nBEGIN;\nDELETE FROM c;\n";
  for (int i = 0; i < count; ++i)
    out << "INSERT INTO c (userID, deptID, sortID, name, nickname, depName, type, isCollection, status, isSelectedBkgd) "
           "VALUES ("
        << i + 1 << ", " << i % 50 << ", 0, " << Quoted(Name(i)) << ", " << Quoted(Nickname(i)) << ", '', 0, 0, 0, 0);\n";
  for (int i = 0; i < kUpdates; ++i)
    out << "UPDATE c SET status = " << i % 3 << " WHERE userID = " << i * 13 % count + 1 << ";\n";
  // SELECT * makes the peer fetch and print whole rows; the caller sends that output to /dev/null.
  for (int i = 0; i < kSearches; ++i)
    out << "SELECT * FROM c WHERE name LIKE '%" << Key(i) << "%' ESCAPE '\\' OR nickname LIKE '%" << Key(i)
        << "%' ESCAPE '\\';\n";
  out << "COMMIT;\n";
}

double CommandSeconds(const std::string& command) { return BestCommandSeconds(command, kRounds); }

}  // namespace

int main() {
  testsupport::TempDir dir;
  testsupport::FakeSignedInUser user;
  user.id = 1234;
  size_t checksum = 0;
  testsupport::WriteFile(dir / "empty.sql", "");
  // The same shell, process start and redirections as the real script, with no statements to run.
  const double startup = CommandSeconds("sqlite3 " + (dir / "startup.db") + " < " + (dir / "empty.sql") + " >/dev/null");
  if (startup < 0) {
    std::fprintf(stderr, "ContactCacheBench: the sqlite3 program did not run\n");
    return 1;
  }
  std::printf("contacts cache: best of %d; %d online-state updates and %d LIKE searches (checksum below)\n", kRounds,
              kUpdates, kSearches);
  // Each size has its own database and script files, so the 50,000 run does not start on rows left
  // by the 10,000 run.
  for (int count : {10000, 50000}) {
    const Times ours = Ours(dir, count, checksum);
    const std::string script = dir / ("script" + std::to_string(count) + ".sql");
    WriteScript(script, count);
    const std::string db = dir / ("peer" + std::to_string(count) + ".db");
    const double whole = CommandSeconds("sqlite3 " + db + " < " + script + " >/dev/null");
    if (whole < 0) {
      std::fprintf(stderr, "ContactCacheBench: the sqlite3 script failed\n");
      return 1;
    }
    // Timing noise could make the start-up as long as the whole run; the floor of one microsecond
    // keeps the ratio finite and positive. For example, 0.250 s whole less 0.004 s start-up leaves
    // 0.246 s.
    const double peer = std::max(whole - startup, 1e-6);
    const double total = ours.store + ours.updates + ours.searches;
    std::printf("%d contacts:\n", count);
    std::printf("  ours: store %8.1f ms, updates %8.1f ms, searches %8.1f ms, total %8.1f ms\n", ours.store * 1e3,
                ours.updates * 1e3, ours.searches * 1e3, total * 1e3);
    std::printf("  sqlite3 script (peer): %8.1f ms (%.1f ms whole, %.1f ms start-up)\n", peer * 1e3, whole * 1e3,
                startup * 1e3);
    // Below 1 means ours is faster: 0.3 s against 0.2 s prints 1.50.
    std::printf("ratio ours / sqlite3 script, %d contacts: %.2f\n", count, total / peer);
  }
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}
