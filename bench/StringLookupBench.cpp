// Looking texts up by key: 1,000 keys, each looked up 1,000 times, through the string
// service (KQCommonString over a ".strings" table) beside gettext's dgettext over the
// same table compiled by msgfmt, in the same run. Then a change of language that
// re-texts 5,000 labels, against its budget of 50 ms. Prints both.
#include <libintl.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLLabel.h"

namespace {

using Clock = std::chrono::steady_clock;
// 1,000 keys in 1,000 rounds make a million look-ups, and each key ends up on five labels.
constexpr int kKeys = 1000, kRounds = 1000, kLabels = 5000;

// Keeps the language code in memory. main writes code directly before it posts the change
// notification.
class Language final : public IAppLanguageStore {
 public:
  std::string appLanCodeString() const override { return code; }
  void setAppLanCodeString(const std::string& c) override { code = c; }
  std::string code = "en";
};

std::string Key(int i) { return "Bench_Key_" + std::to_string(i); }

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main() {
  // mkdtemp replaces the X's in place, so this must be a writable array, and made points into it.
  char pattern[] = "/tmp/stringbench-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 1;
  const std::string root = made;
  // Each value begins with its language code, so the check at the end can tell which table a
  // label's text came from.
  for (const char* code : {"en", "zh-Hans"}) {
    mkdir((root + "/" + code + ".lproj").c_str(), 0700);
    std::ofstream table(root + "/" + code + ".lproj/KQCommonString.strings");
    table << "\"LanguageData\" = \"English|en|1;中文|zh-Hans|2;\";\n";
    for (int i = 0; i < kKeys; ++i) table << "\"" << Key(i) << "\" = \"" << code << " text number " << i << "\";\n";
  }
  {
    // The enclosing block closes the file, and so flushes it, before msgfmt reads it.
    std::ofstream po(root + "/bench.po");
    // The entry with the empty msgid is the catalogue's header, where gettext finds the charset.
    // The doubled backslash puts a literal \n into the file.
    po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (int i = 0; i < kKeys; ++i) po << "msgid \"" << Key(i) << "\"\nmsgstr \"en text number " << i << "\"\n";
  }
  // gettext looks for root/language/LC_MESSAGES/domain.mo; here both the language and the domain
  // are called bench. mkdir makes one level at a time, so the parent comes first.
  const std::string mo = root + "/bench/LC_MESSAGES";
  mkdir((root + "/bench").c_str(), 0700);
  mkdir(mo.c_str(), 0700);
  if (std::system(("msgfmt -o " + mo + "/bench.mo " + root + "/bench.po").c_str()) != 0) {
    std::fprintf(stderr, "msgfmt failed\n");
    return 1;
  }
  setenv("CORVA_UI_RESOURCES", root.c_str(), 1);
  // gettext ignores LANGUAGE while the locale is plain C, hence the setlocale call that follows.
  setenv("LANGUAGE", "bench", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  bindtextdomain("bench", root.c_str());
  bind_textdomain_codeset("bench", "UTF-8");
  // dgettext hands back the key itself when it finds no translation. Without this check the run
  // could time failed look-ups and still print a ratio.
  if (std::string(dgettext("bench", Key(7).c_str())) != "en text number 7") {
    std::fprintf(stderr, "gettext does not translate here\n");
    return 1;
  }

  Language language;
  UiServices::setLanguageStore(&language);
  NSRunLoop::useVirtualClock();
  KQCommonString::instance().languageChanged();
  // Built ahead so that neither loop's time includes putting the keys together.
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(Key(i));

  size_t checksum = 0;
  auto start = Clock::now();
  for (int r = 0; r < kRounds; ++r)
    for (const auto& key : keys) checksum += KQCommonString::getCommonStringByKey(key)->length();
  const double ours = Seconds(start);
  start = Clock::now();
  for (int r = 0; r < kRounds; ++r)
    for (const auto& key : keys) checksum += std::string(dgettext("bench", key.c_str())).size();
  const double peer = Seconds(start);
  // With a million look-ups, 0.05 s comes out as 50 ns each.
  const double lookups = double(kKeys) * kRounds;
  std::printf("lookups: KQCommonString %.1f ns, dgettext %.1f ns per look-up; ratio (KQCommonString / dgettext) %.2f\n",
              ours / lookups * 1e9, peer / lookups * 1e9, ours / peer);

  // The shell's observer first, then 5,000 labels bound to keys.
  auto shell = std::make_shared<NSObject>();
  // The labels need the string service to be on the new language when they fetch their texts
  // again, so this observer is registered before any label exists.
  NSNotificationCenter::defaultCenter().addObserver(
      shell, [](NSObject&, const NSNotification&) { KQCommonString::instance().languageChanged(); },
      kAppLanguageChanged, nullptr);
  std::vector<std::shared_ptr<BLLabel>> labels;
  for (int i = 0; i < kLabels; ++i) {
    labels.push_back(BLLabel::make());
    // The label is given a key, not a finished text; label 4321 gets key 321.
    labels.back()->setText(NSString::from(keys[size_t(i % kKeys)]));
  }
  double worst = 0;
  // The run starts in en, so each of the four steps is a real change, and the last one leaves en
  // for the check below.
  for (const char* code : {"zh-Hans", "en", "zh-Hans", "en"}) {
    language.code = code;
    start = Clock::now();
    NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
    // Keeps the slowest switch, not the best, because the budget has to hold for every one.
    worst = std::max(worst, Seconds(start));
  }
  // A label still showing its key or the zh-Hans text fails here, so the time is printed only if
  // this label followed the switches.
  if (labels[4321]->text() != "en text number 321") return 1;
  std::printf("language switch re-texting %d labels: %.1f ms at worst of 4 (budget 50 ms) %s\n", kLabels, worst * 1e3,
              worst <= 0.050 ? "within budget" : "OVER BUDGET");
  std::printf("(checksum %zu)\n", checksum);
  std::system(("rm -rf " + root).c_str());
  return 0;
}
