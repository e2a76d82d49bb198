// The contacts user table at company scale: a department of 10,000, 50,000 and 100,000
// cached users shown, every row checked with select-all, then a name search over the
// shown list with every check kept (budget 100 ms at 50,000). Beside it, in the same
// run, the sqlite3 program runs the same LIKE search on the same cache file (its
// start-up, timed on an empty statement, taken off). The cache is filled by sqlite3.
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
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/home/contacts/BLContactsRightViewController.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
// Applies to select-all and search together, and only the 50,000 run is held to it.
constexpr double kBudgetMs = 100;
// As a substring this matches few names: only user4999 among 10,000 users, and with 50,000 or
// 100,000 also user49990 to user49999, so 11.
const char kKey[] = "user4999";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The statement sits inside shell double quotes, so it may hold single quotes but no double
// quotes, dollar signs or backquotes.
std::string Sqlite(const std::string& db, const std::string& sql) {
  return testsupport::ShellOutput("sqlite3 '" + db + "' \"" + sql + "\" 2>&1");
}

// Times are in seconds and start high for std::min; found is simply the count of the last round.
struct Run {
  double selectAll = 1e9, search = 1e9;
  size_t found = 0;
};

Run Ours(const std::string& db, int users) {
  Run best;
  ObjectTableStore store(db);
  KQDBManager::setStore(&store);
  const std::string table = KQDBManager::contactsTableName();
  // The insert below runs in a separate sqlite3 process, so the table must already exist in the
  // file by then.
  store.createTable(table, TagOnlineUserInfoObj());
  store.runSync([] {});
  // The recursive query counts i from 1 to users, so 10,000 users get the ids 100001 to 110000 and
  // the names user1 to user10000. The delete first makes the row count exactly users, which the
  // wait below relies on.
  Sqlite(db, "delete from " + table + "; with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                 std::to_string(users) + ") insert into " + table +
                 " (userID, deptID, sortID, nickname, name, status, isCollection) "
                 "select i + 100000, 10, i, 'user' || i, 'user' || i, 2, 0 from n;");
  KQDBManager::clearData();
  auto node = std::make_shared<BLTreeNodeModel>();
  // Must equal the deptID written by the insert above, as the table shows the users of this
  // department.
  node->nodeId = 10;
  for (int round = 0; round < kRounds; ++round) {
    // A new controller per round, so checks and search text from the round before do not carry
    // over.
    auto right = BLViewController::create<BLContactsRightViewController>();
    right->view()->setFrame(NSMakeRect(0, 0, 900, 700));
    right->setRightViewType(1);
    right->setTreeNodeModel(node);
    // A full row count shows that the list has loaded; running until idle then drains what is
    // still queued, so loading is not charged to select-all.
    NSRunLoop::runUntil([&] { return right->tableBoxView()->dataSources()->count() == size_t(users); }, 600000);
    NSRunLoop::runUntilIdle();
    auto all = right->cellTitleView()->selectedBtn();
    auto start = Clock::now();
    all->performAction("selecteBtnAction:", all);
    // Inside the clock on purpose: work that the click puts on the main loop counts as part of
    // select-all.
    NSRunLoop::runUntilIdle();
    best.selectAll = std::min(best.selectAll, Seconds(start));
    start = Clock::now();
    right->searchFd()->setStringValue(kKey);
    right->searchIng();
    // The search is taken as done once the list gets shorter. This works because the key matches
    // at most 11 names, far below the smallest list of 10,000.
    NSRunLoop::runUntil([&] { return right->tableBoxView()->dataSources()->count() < size_t(users); }, 600000);
    best.search = std::min(best.search, Seconds(start));
    best.found = right->tableBoxView()->dataSources()->count();
  }
  // The store is a local of this function, so the manager must let go of it before the return.
  KQDBManager::setStore(nullptr);
  return best;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  testsupport::FakeSignedInUser user;
  user.id = 1234;
  // "select 1;" touches no table, so this is the cost of starting the shell and sqlite3 alone.
  const double startup = BestCommandSeconds("sqlite3 '" + (dir / "startup.db") + "' 'select 1;' >/dev/null", kRounds);
  if (startup < 0) {
    std::fprintf(stderr, "ContactTableSearchBench: the sqlite3 program did not run\n");
    return 1;
  }
  std::printf("contacts table: select-all, then a search for \"%s\" keeping every check; best of %d\n", kKey, kRounds);
  int status = 0;
  for (int users : {10000, 50000, 100000}) {
    const std::string db = dir / ("webcache" + std::to_string(users) + ".db");
    const Run ours = Ours(db, users);
    const std::string table = KQDBManager::contactsTableName();
    // The escape character passes two layers: four backslashes in the source are two in the
    // command, and the shell's double quotes turn those into the single one that sqlite3 needs.
    // count(*) prints one number, so output costs next to nothing.
    const double whole = BestCommandSeconds("sqlite3 '" + db + "' \"select count(*) from " + table +
                                                " where name like '%" + kKey + "%' escape '\\\\' or nickname like '%" +
                                                kKey + "%' escape '\\\\';\" >/dev/null",
                                            kRounds);
    const double peer = std::max(whole - startup, 1e-6);
    const double total = ours.selectAll + ours.search;
    std::printf("%d users: ours select-all %7.1f ms, search %7.1f ms (%zu found), total %7.1f ms; sqlite3 LIKE %7.1f ms\n",
                users, ours.selectAll * 1e3, ours.search * 1e3, ours.found, total * 1e3, peer * 1e3);
    std::printf("ratio ours / sqlite3, %d users: %.2f\n", users, total / peer);
    // Seconds become milliseconds for the test: a total of 0.12 s is 120 > 100, so the exit status
    // becomes 1, yet the loop still goes on to 100,000 users.
    if (users == 50000 && total * 1e3 > kBudgetMs) {
      std::printf("over budget: %.1f ms > %.0f ms at 50,000 users\n", total * 1e3, kBudgetMs);
      status = 1;
    }
  }
  return status;
}
