// The invitation page at company scale: the nickname filter over 20,000 contacts, once
// per keystroke of a typed search (budget 50 ms a keystroke), beside the sqlite3
// program running the same case-blind LIKE over the same names in one table (the
// table's load and the program's start-up taken off); and a 2,000-department tree
// expanded and collapsed at its root in the flat list (budget 16 ms a click).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/CommandTiming.h"
#include "tests/support/TempDir.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"
#include "ui/home/contacts/KQContactsInvitation.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kContacts = 20000;
constexpr int kRounds = 5;
constexpr double kFilterBudgetMs = 50, kTreeBudgetMs = 16;
const std::vector<std::string> kTyped = {"a", "al", "ali", "alic", "alice", "e", "er", "ern", "张", "张三"};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string Nickname(int i) {
  static const char* const first[] = {"Alice", "Bob", "carol", "DAVE", "Erna", "Fritz", "张三", "李四", "Grace", "heidi"};
  return std::string(first[i % 10]) + " " + std::to_string(i * 7919 % 100000);
}

double FilterMsPerKey(const ContactList& contacts, size_t& checksum) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    for (const auto& text : kTyped) checksum += KQContactsInvitation::filterContacts(contacts, text).size();
    best = std::min(best, Seconds(start));
  }
  return best * 1e3 / double(kTyped.size());
}

// ASCII letters match without regard to case in sqlite's LIKE; the CJK keys have none.
double SqliteMsPerKey(const testsupport::TempDir& dir) {
  std::string load = "CREATE TABLE n (nickname TEXT);\nBEGIN;\n";
  for (int i = 0; i < kContacts; ++i) load += "INSERT INTO n VALUES ('" + Nickname(i) + "');\n";
  load += "COMMIT;\n";
  std::string search = load;
  for (const auto& text : kTyped) search += "SELECT count(*) FROM n WHERE nickname LIKE '%" + text + "%';\n";
  testsupport::WriteFile(dir / "load.sql", load);
  testsupport::WriteFile(dir / "search.sql", search);
  const double loaded = BestCommandSeconds("rm -f " + (dir / "a.db") + "; sqlite3 " + (dir / "a.db") + " < " + (dir / "load.sql") + " >/dev/null", kRounds);
  const double searched = BestCommandSeconds("rm -f " + (dir / "b.db") + "; sqlite3 " + (dir / "b.db") + " < " + (dir / "search.sql") + " >/dev/null", kRounds);
  if (loaded < 0 || searched < 0) return -1;
  return std::max(searched - loaded, 1e-6) * 1e3 / double(kTyped.size());
}

// 40 departments under the root, 49 under each: 2,001 nodes, every one open but the root.
std::shared_ptr<BLTreeNodeModel> Company() {
  auto root = std::make_shared<BLTreeNodeModel>();
  root->nodeId = 1;
  root->nodeLevel = 1;
  int64_t id = 2;
  for (int a = 0; a < 40; ++a) {
    auto dept = std::make_shared<BLTreeNodeModel>();
    dept->nodeId = id++;
    dept->nodeLevel = 2;
    dept->isSelected = 1;
    for (int b = 0; b < 49; ++b) {
      auto team = std::make_shared<BLTreeNodeModel>();
      team->nodeId = id++;
      team->nodeLevel = 3;
      dept->nextNodes->addObject(team);
    }
    root->nextNodes->addObject(dept);
  }
  return root;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  ContactList contacts;
  for (int i = 0; i < kContacts; ++i) {
    auto contact = std::make_shared<TagOnlineUserInfoObj>();
    contact->userID = i + 1;
    contact->nickname->setString(Nickname(i));
    contacts.push_back(contact);
  }
  size_t checksum = 0;
  const double ours = FilterMsPerKey(contacts, checksum);
  const double peer = SqliteMsPerKey(dir);
  if (peer < 0) {
    std::fprintf(stderr, "InviteFilterBench: the sqlite3 program did not run\n");
    return 1;
  }
  std::printf("nickname filter, %d contacts, best of %d, %zu keystrokes:\n", kContacts, kRounds, kTyped.size());
  std::printf("  ours: %.2f ms a keystroke (budget %.0f ms)\n", ours, kFilterBudgetMs);
  std::printf("  sqlite3 LIKE (peer): %.2f ms a keystroke\n", peer);
  std::printf("ratio ours / sqlite3: %.2f\n", ours / peer);

  auto box = BLTableBoxView::create<BLTreeTableBoxView>();
  box->setFrame(NSMakeRect(0, 0, 300, 600));
  auto root = Company();
  box->dataSources()->addObject(root);
  box->reloadData();
  double expand = 1e9, collapse = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    box->selectedCellWithRow(0, root);
    expand = std::min(expand, Seconds(start));
    checksum += box->dataSources()->count();
    start = Clock::now();
    box->selectedCellWithRow(0, root);
    collapse = std::min(collapse, Seconds(start));
  }
  std::printf("department tree, 2,001 departments (2,000 rows below the root), best of %d:\n", kRounds);
  std::printf("  expand %.2f ms, collapse %.2f ms (budget %.0f ms a click)\n", expand * 1e3, collapse * 1e3, kTreeBudgetMs);
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}
