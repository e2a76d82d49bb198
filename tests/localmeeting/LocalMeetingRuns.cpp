/*
 * Three independent helpers with no state between them: one prepares folders on disk and returns
 * an argv, the other two only compute from the text or samples they are handed.
 */
#include "tests/localmeeting/LocalMeetingRuns.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace localmeetingtest {

namespace fs = std::filesystem;

std::vector<std::string> ClientCommand(const testsupport::TempDir& dir, const std::string& name,
                                       const std::string& display, const std::vector<std::string>& args) {
  const std::string home = dir / name;
  for (const char* folder : {"home", "run", "config", "data"}) fs::create_directories(home + "/" + folder);
  // Replacing the mode, rather than adding bits, drops whatever group and other access the umask
  // left on the new folder.
  fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
  // env applies the assignments and then runs the first word that is not one, so the program's
  // path must follow them all and `args` must come after it.
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "HOME=" + home + "/home",
                                   "CORVALINK_HOME=" + home + "/home",
                                   "XDG_RUNTIME_DIR=" + home + "/run",
                                   "XDG_CONFIG_HOME=" + home + "/config",
                                   "XDG_DATA_HOME=" + home + "/data",
                                   "DISPLAY=" + display,
                                   "LANGUAGE=en",
                                   "LANG=C.UTF-8",
                                   CORVALINKMAC_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<std::string> EnteredUsers(const std::string& printed, const std::string& room) {
  const std::string entered = room.empty() ? " entered room" : " entered room " + room;
  std::vector<std::string> users;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    if (const size_t at = line.find("localmeeting: user ");
        at != std::string::npos && line.find(entered) != std::string::npos)
      users.push_back(line.substr(at + 19, line.find(' ', at + 19) - at - 19));
  return users;
}

double BestLoopedCorrelation(const std::vector<double>& received, size_t from, size_t n,
                             const std::vector<double>& sent) {
  double best = 0;
  // Each starting offset in the loop is tried once; an empty `sent` skips the loop, and with it
  // the modulo by zero, and returns 0. The caller keeps from + n within `received`.
  for (size_t lag = 0; lag < sent.size(); ++lag) {
    double rMean = 0, sMean = 0;
    // The means are taken again for each lag because a window that is not a whole number of loops
    // covers different sent samples. With 4 sent samples, k = 10 and lag = 3 read index 1.
    for (size_t k = from; k < from + n; ++k) rMean += received[k], sMean += sent[(k + lag) % sent.size()];
    rMean /= double(n);
    sMean /= double(n);
    double rs = 0, rr = 0, ss = 0;
    for (size_t k = from; k < from + n; ++k) {
      const double r = received[k] - rMean, s = sent[(k + lag) % sent.size()] - sMean;
      rs += r * s, rr += r * r, ss += s * s;
    }
    // A constant window has no variance to divide by, so it is passed over. As `best` starts at 0,
    // negative correlations also come back as 0.
    if (rr > 0 && ss > 0) best = std::max(best, rs / std::sqrt(rr * ss));
  }
  return best;
}

}  // namespace localmeetingtest
