// The home window's list dates: 10,000 instants formatted as a scheduled meeting shows
// them (start and end "HH:mm") and as an instant meeting does ("yyyy-MM-dd HH:mm"),
// through NSDate(Format), beside strftime with the same layouts, in the same run. A
// third line makes a new ICU formatter for every text, to show what the per-pattern
// formatters that NSDate(Format) keeps gain.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ui/foundation/support/NSDateFormat.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDates = 10000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main() {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  NSDate::resetSystemTimeZone();
  std::vector<double> instants;
  for (int i = 0; i < kDates; ++i) instants.push_back(1704067200.0 + i * 3671.0);

  size_t checksum = 0;
  auto start = Clock::now();
  for (double t : instants) {
    checksum += NSDateFormat::timeWithFormat("HH:mm", t).size();
    checksum += NSDateFormat::timeWithFormat("HH:mm", t + 3600).size();
    checksum += NSDateFormat::timeWithFormat("yyyy-MM-dd HH:mm", t).size();
  }
  const double ours = Seconds(start);

  start = Clock::now();
  for (double t : instants) {
    checksum += NSDateFormatter("HH:mm").stringFromSeconds(t).size();
    checksum += NSDateFormatter("HH:mm").stringFromSeconds(t + 3600).size();
    checksum += NSDateFormatter("yyyy-MM-dd HH:mm").stringFromSeconds(t).size();
  }
  const double fresh = Seconds(start);

  start = Clock::now();
  char buffer[64];
  for (double t : instants) {
    for (const auto& [when, layout] : {std::pair{t, "%H:%M"}, std::pair{t + 3600, "%H:%M"}, std::pair{t, "%Y-%m-%d %H:%M"}}) {
      const time_t seconds = static_cast<time_t>(when);
      tm local{};
      localtime_r(&seconds, &local);
      checksum += std::strftime(buffer, sizeof buffer, layout, &local);
    }
  }
  const double peer = Seconds(start);

  const double texts = 3.0 * kDates;
  std::printf("list dates: %d rows, %.0f texts (checksum %zu)\n", kDates, texts, checksum);
  std::printf("  NSDate(Format):                        %8.3f ms  %7.2f us/text\n", ours * 1e3, ours / texts * 1e6);
  std::printf("  a new ICU formatter per text:          %8.3f ms  %7.2f us/text\n", fresh * 1e3, fresh / texts * 1e6);
  std::printf("  strftime (peer):                       %8.3f ms  %7.2f us/text\n", peer * 1e3, peer / texts * 1e6);
  std::printf("ratio NSDate(Format) / strftime: %.1f\n", ours / peer);
  std::printf("ratio new formatter per text / NSDate(Format): %.1f\n", fresh / ours);
  return 0;
}
