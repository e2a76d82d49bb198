// The analytics agent's event archive: 10,000 events recorded under policy 1, each one
// transaction of the agent's store (the row, and the oldest rows past the newest 1,000
// removed). Beside it, in the same run, the sqlite3 program runs the same 10,000
// single-row transactions from a script on the same schema, journal and sync settings
// (its start-up, timed on an empty script, taken off).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/CommandTiming.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"

namespace {

using Clock = std::chrono::steady_clock;
// Ten times the 1,000 rows kept, so about nine in ten of the timed transactions also remove an old
// row.
constexpr int kEvents = 10000;
constexpr int kRounds = 3;

std::string Name(int i) { return "event_" + std::to_string(i); }

// Seconds to post all events through a new agent. The round number gives each round its own
// database file, so no round starts with an earlier one's rows; construction and configure() stay
// outside the clock.
double Ours(const testsupport::TempDir& dir, int round) {
  ums::UMSAgentSettings settings;
  settings.storePath = dir / ("ours" + std::to_string(round) + ".db");
  ums::UMSAgent agent(settings);
  agent.configure("0123456789abcdef0123456789abcdef", 1, "http://127.0.0.1:9", "3.2.1");
  // Posted before the clock starts, so whatever only a first event costs is not counted.
  agent.postEvent("warm-up");
  const auto start = Clock::now();
  for (int i = 0; i < kEvents; ++i) agent.postEvent(Name(i));
  // Read while the agent still exists, so its destruction is not timed either.
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteScript(const std::string& path, const std::string& deviceId) {
  std::ofstream out(path);
  out << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n"
         "CREATE TABLE IF NOT EXISTS eventArray (pk INTEGER PRIMARY KEY AUTOINCREMENT, event_id TEXT, label TEXT, "
         "time TEXT, activity TEXT, version TEXT, acc INTEGER, deviceId TEXT);\n";
  // The subquery finds the 1,001st newest pk. After row 1,001 that is pk 1, so one row goes. With
  // 1,000 rows or fewer it yields NULL, the comparison is never true and nothing is deleted.
  for (int i = 0; i < kEvents; ++i)
    out << "BEGIN;\nINSERT INTO eventArray (event_id, label, time, activity, version, acc, deviceId) VALUES ('"
        << Name(i) << "', '', '2027-01-01 12:00:00', '', '3.2.1', 1, '" << deviceId
        << "');\nDELETE FROM eventArray WHERE pk <= (SELECT pk FROM eventArray ORDER BY pk DESC LIMIT 1 OFFSET 1000);\n"
           "COMMIT;\n";
}

}  // namespace

int main() {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "empty.sql", "");
  const double startup = BestCommandSeconds("sqlite3 " + (dir / "startup.db") + " < " + (dir / "empty.sql") +
                                                " >/dev/null", kRounds);
  if (startup < 0) {
    std::fprintf(stderr, "AnalyticsAppendBench: the sqlite3 program did not run\n");
    return 1;
  }
  double ours = 1e9;
  for (int round = 0; round < kRounds; ++round) ours = std::min(ours, Ours(dir, round));
  // Written once, as every peer round replays the same text.
  WriteScript(dir / "script.sql", ums::UMSCommonUtil::getUMSUDID());
  double whole = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // A new file each round: the script creates its table only if missing, so a reused file would
    // start with the rows of the last run. The single repeat in the call below has the same
    // reason.
    const std::string db = dir / ("peer" + std::to_string(round) + ".db");
    const double once = BestCommandSeconds("sqlite3 " + db + " < " + (dir / "script.sql") + " >/dev/null", 1);
    if (once < 0) {
      std::fprintf(stderr, "AnalyticsAppendBench: the sqlite3 script failed\n");
      return 1;
    }
    whole = std::min(whole, once);
  }
  // The floor of one microsecond keeps the ratio's divisor above zero when timing noise makes the
  // start-up look as long as the whole run.
  const double peer = std::max(whole - startup, 1e-6);
  std::printf("analytics event archive: best of %d, %d events under policy 1, one transaction each\n", kRounds,
              kEvents);
  std::printf("  ours: %8.1f ms (%.1f us an event)\n", ours * 1e3, ours * 1e6 / kEvents);
  std::printf("  sqlite3 script (peer): %8.1f ms (%.1f ms whole, %.1f ms start-up)\n", peer * 1e3, whole * 1e3,
              startup * 1e3);
  // Below 1 the agent is faster: 0.5 s against 1.0 s prints 0.50.
  std::printf("ratio ours / sqlite3 script: %.2f\n", ours / peer);
  return 0;
}
