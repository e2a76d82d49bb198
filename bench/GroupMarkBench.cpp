// The group window's marking of a group's members: 1,000 members among 50,000 cached
// contacts, each found in the left pane's contacts, marked and shown in both panes.
// Beside it, in the same run, the sqlite3 program joins the same member ids with the
// same cache file (its start-up, timed on an empty statement, taken off). The cache
// and the member table are filled by sqlite3.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/CommandTiming.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/ObjectTableStore.h"
#include "ui/home/contacts/BLAddGroupViewController.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr int kContacts = 50000;
constexpr int kMembers = 1000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The SQL is placed between double quotes for the shell, so it may use single quotes for text but
// no double quotes. Error output is merged into the returned string.
std::string Sqlite(const std::string& db, const std::string& sql) {
  return testsupport::ShellOutput("sqlite3 '" + db + "' \"" + sql + "\" 2>&1");
}

// Members spread over the whole cache, the last contact among them.
int64_t MemberId(int i) { return int64_t(kContacts) - int64_t(i) * (kContacts / kMembers); }

// `mark` starts at a huge value so that the first round's time replaces it; `marked` is the count
// from the latest round.
struct Run {
  double mark = 1e9;
  size_t marked = 0;
};

Run Ours(const std::string& db) {
  Run best;
  // The manager is given a plain pointer to this local store, which is why it is set back to null
  // before the function returns.
  ObjectTableStore store(db);
  KQDBManager::setStore(&store);
  const std::string table = KQDBManager::contactsTableName();
  store.createTable(table, TagOnlineUserInfoObj());
  // The sqlite3 program inserts into this table next, from another process, so the table must
  // exist in the file by then.
  store.runSync([] {});
  // Fills contacts 1 to 50,000 and a table of member ids that follows MemberId: i = 0 gives
  // 50,000, i = 1 gives 49,950 and i = 999 gives 50. Both sides must look for the same ids, so the
  // two formulas have to change together.
  Sqlite(db, "delete from " + table + "; with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                 std::to_string(kContacts) + ") insert into " + table +
                 " (userID, deptID, sortID, nickname, name, status, isCollection) "
                 "select i, 10, i, 'user' || i, 'user' || i, 2, 0 from n;"
                 "drop table if exists members; create table members (userID integer primary key);"
                 "with recursive m(i) as (select 0 union all select i + 1 from m where i < " +
                 std::to_string(kMembers - 1) + ") insert into members select " + std::to_string(kContacts) + " - i * " +
                 std::to_string(kContacts / kMembers) + " from m;");
  // The rows were written behind KQDBManager's back, so its data is cleared before a window reads
  // the contacts.
  KQDBManager::clearData();
  ContactList members;
  for (int i = 0; i < kMembers; ++i) {
    auto member = std::make_shared<TagOnlineUserInfoObj>();
    member->userID = MemberId(i);
    members.push_back(member);
  }
  for (int round = 0; round < kRounds; ++round) {
    // A new window per round means that the marking does not start from the previous round's
    // selection.
    auto window = BLAddGroupViewController::initGroupWindow();
    window->view();
    window->viewDidAppear();
    auto left = window->selectContactsVC();
    // Waits until the left pane holds the full list and the loop has gone idle, so that loading
    // the contacts stays out of the measured time.
    NSRunLoop::runUntil([&] { return left->tableBoxView()->dataSources()->count() == size_t(kContacts); }, 600000);
    NSRunLoop::runUntilIdle();
    const auto start = Clock::now();
    window->setSelectedUsers(members);
    // Still inside the timing, so that work which setSelectedUsers leaves on the run loop is
    // counted too.
    NSRunLoop::runUntilIdle();
    best.mark = std::min(best.mark, Seconds(start));
    best.marked = window->rightSelectedUser().size();
    window->windowExited();
  }
  KQDBManager::setStore(nullptr);
  return best;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  testsupport::FakeSignedInUser user;
  user.id = 1234;
  // Times sqlite3 on a statement that touches no table; this is what gets subtracted from the
  // join's time below.
  const double startup = BestCommandSeconds("sqlite3 '" + (dir / "startup.db") + "' 'select 1;' >/dev/null", kRounds);
  if (startup < 0) {
    std::fprintf(stderr, "GroupMarkBench: the sqlite3 program did not run\n");
    return 1;
  }
  const std::string db = dir / "webcache.db";
  const Run ours = Ours(db);
  const std::string table = KQDBManager::contactsTableName();
  const double whole = BestCommandSeconds("sqlite3 '" + db + "' \"select count(*) from " + table +
                                              " c join members m on c.userID = m.userID;\" >/dev/null",
                                          kRounds);
  // Noise can make the whole run no slower than the start-up alone. The floor of one microsecond
  // then keeps the ratio's divisor positive: 5.0 ms less 5.2 ms becomes 0.001 ms, not -0.2 ms.
  const double peer = std::max(whole - startup, 1e-6);
  std::printf("group window: %d members marked among %d cached contacts; best of %d\n", kMembers, kContacts, kRounds);
  std::printf("ours %7.2f ms (%zu marked); sqlite3 join %7.2f ms\n", ours.mark * 1e3, ours.marked, peer * 1e3);
  // This divides times, not speeds, so below 1 means the window is faster: 20 ms against 10 ms
  // prints 2.00.
  std::printf("ratio ours / sqlite3: %.2f\n", ours.mark / peer);
  // The exit code tells whether the last round marked the full 1,000 members; the speed does not
  // affect it.
  return ours.marked == size_t(kMembers) ? 0 : 1;
}
