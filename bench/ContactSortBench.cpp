// The contact sort of the home window's lists: 20,000 nicknames of common characters
// (GB2312 level 1, one to three each) through KQTools sortContacts (ICU's pinyin
// collator on the background pool, the result back on the main queue), beside
// `LC_ALL=zh_CN.UTF-8 sort` on the same names (its process start-up, timed on an empty
// file, taken off) and beside ICU sort keys and std::sort alone, in the same run.
#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/CommandTiming.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/CommonHanzi.h"
#include "ui/foundation/support/KQTools.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kNames = 20000;
constexpr int kRounds = 5;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Sort id and status are the same for every contact, so only the nickname can tell two of them
// apart and the comparison with a plain text sort holds.
class BenchContact final : public KQSortableContact {
 public:
  explicit BenchContact(std::string name) : m_name(std::move(name)) {}
  int64_t contactSortID() const override { return 0; }
  int64_t contactStatus() const override { return 0; }
  std::string contactNickname() const override { return m_name; }

 private:
  std::string m_name;
};

std::vector<std::string> Names() {
  const std::vector<std::string> level1 = testsupport::Gb2312Level1Characters();
  // The fixed seed and the plain % draws give the same names on every run, since the standard
  // fixes the output of mt19937; a distribution object could differ between libraries.
  std::mt19937 random(20000);
  std::vector<std::string> names;
  for (size_t i = 0; i < kNames; ++i) {
    std::string name;
    // n is drawn once, when the loop starts: a draw of 8 gives 1 + 8 % 3 = 3 characters. Short
    // names can repeat, so the list may hold duplicates.
    for (size_t k = 0, n = 1 + random() % 3; k < n; ++k) name += level1[random() % level1.size()];
    names.push_back(name);
  }
  return names;
}

// The best of kRounds wall times of a shell command.
double CommandSeconds(const std::string& command) { return BestCommandSeconds(command, kRounds); }

}  // namespace

int main() {
  const auto names = Names();
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder[] = "/tmp/contactsort-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string file = std::string(folder) + "/names", empty = std::string(folder) + "/empty";
  {
    // The block ends the stream's life, which flushes the names to disk before sort reads them.
    // The empty file comes from merely opening a stream on it.
    std::ofstream out(file);
    for (const auto& name : names) out << name << "\n";
    std::ofstream(empty).flush();
  }

  KQContactList contacts;
  for (const auto& name : names) contacts.push_back(std::make_shared<BenchContact>(name));
  double ours = 1e9;
  size_t checksum = 0;
  for (int i = 0; i < kRounds; ++i) {
    std::optional<KQContactList> result;
    bool done = false;
    const auto start = Clock::now();
    // The callback writes to locals of this round by reference, so the round must not end before
    // it has run.
    KQTools::sortContacts(contacts, [&](std::optional<KQContactList> sorted) {
      result = std::move(sorted);
      done = true;
    });
    // The result comes back on the main queue, so this thread has to turn its run loop; merely
    // blocking here would keep the callback from being delivered.
    NSRunLoop::runUntil([&] { return done; }, 60000);
    ours = std::min(ours, Seconds(start));
    // front() needs a list with at least one contact, which kNames ensures; a missing result adds
    // 0.
    checksum += result ? result->front()->contactNickname().size() : 0;
  }

  double keys = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    UErrorCode status = U_ZERO_ERROR;
    // The collator is made inside the clock, so every round pays for its creation as well as for
    // the keys.
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("zh@collation=pinyin"), status));
    std::vector<std::string> keyed;
    keyed.reserve(names.size());
    for (const auto& name : names) {
      const auto text = icu::UnicodeString::fromUTF8(name);
      // The first call, with no buffer, only returns the key's length, its closing zero byte
      // included; the second fills a string of that size.
      const int32_t length = collator->getSortKey(text, nullptr, 0);
      std::string key(static_cast<size_t>(length), '\0');
      collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
      keyed.push_back(std::move(key));
    }
    // std::string compares its bytes as unsigned values, which is the order ICU sort keys are made
    // for, so no collator is needed here. Only the keys are sorted; no names or contacts move with
    // them.
    std::sort(keyed.begin(), keyed.end());
    keys = std::min(keys, Seconds(start));
    checksum += keyed.front().size();
  }

  const double startup = CommandSeconds("LC_ALL=zh_CN.UTF-8 sort " + empty + " >/dev/null");
  const double whole = CommandSeconds("LC_ALL=zh_CN.UTF-8 sort " + file + " >/dev/null");
  // Removal comes before the failure check so that the early return leaves nothing in /tmp, and
  // the files go first because rmdir takes only an empty folder.
  std::remove(file.c_str());
  std::remove(empty.c_str());
  rmdir(folder);
  if (startup < 0 || whole < 0) {
    std::fprintf(stderr, "ContactSortBench: LC_ALL=zh_CN.UTF-8 sort failed (is the locale generated?)\n");
    return 1;
  }
  // The floor keeps the division below valid if the empty sort happened to take as long as the
  // full one.
  const double peer = std::max(whole - startup, 1e-6);
  std::printf("contact sort: %zu nicknames, best of %d (checksum %zu)\n", kNames, kRounds, checksum);
  std::printf("  KQTools sortContacts:                 %8.3f ms\n", ours * 1e3);
  std::printf("  ICU sort keys + std::sort alone:      %8.3f ms\n", keys * 1e3);
  std::printf("  LC_ALL=zh_CN.UTF-8 sort (peer):       %8.3f ms (%.3f ms whole, %.3f ms start-up)\n", peer * 1e3,
              whole * 1e3, startup * 1e3);
  std::printf("ratio sortContacts / locale sort: %.2f\n", ours / peer);
  // This ratio shows what sortContacts costs beyond the bare collation work, the thread hand-offs
  // included.
  std::printf("ratio sortContacts / ICU sort keys alone: %.2f\n", ours / keys);
  return 0;
}
