// The install as a user gets it: `cmake --install` into a folder of the test, then the
// installed launcher, with no client running, on a display of the test's own. It must
// start the installed client, whose window then appears.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/launcher/InstallTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace launchertest {
namespace {

using testsupport::ShellOutput;
namespace fs = std::filesystem;

// The processes whose program is that file.
std::vector<pid_t> ProcessesOf(const std::string& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error && exe == program) found.push_back(pid_t(std::atoi(entry.path().filename().c_str())));
  }
  return found;
}

TEST(InstalledLauncher, StartsTheInstalledClientWhoseWindowAppears) {
  testsupport::TempDir dir;
  const std::string prefix = dir / "prefix";
  ASSERT_EQ(testsupport::Shell("cmake --install " + Quote(CORVA_BUILD_DIR) + " --prefix " + Quote(prefix) +
                               " >" + Quote(dir / "install.txt") + " 2>&1"),
            0)
      << testsupport::ReadFile(dir / "install.txt");
  const std::string bundle = prefix + "/CorvalinkMac.app";
  const std::string client = bundle + "/Contents/MacOS/CorvalinkMac";
  const std::string launcher = bundle + "/Contents/Library/LoginItems/Wakerly.app/Contents/MacOS/Wakerly";
  ASSERT_EQ(access(client.c_str(), X_OK), 0) << "the client is installed in its bundle";
  EXPECT_EQ(fs::canonical(prefix + "/bin/CorvalinkMac"), fs::path(client)) << "bin/ holds a link to it";
  ASSERT_TRUE(ProcessesOf(client).empty());

  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string home = dir / "home";
  const std::string runtime = dir / "runtime";
  fs::create_directories(home);
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  testsupport::ChildProcess run({"env", "DISPLAY=" + xvfb.display(), "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                                 "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
                                 launcher},
                                dir / "launcher.txt");
  ASSERT_EQ(run.Wait(10'000), 0) << testsupport::ReadFile(dir / "launcher.txt");

  std::vector<pid_t> started;
  for (int i = 0; i < 250 && started.empty(); ++i) {
    started = ProcessesOf(client);
    if (started.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(started.size(), 1u) << "the launcher started the installed client";
  const std::string window =
      ShellOutput("env DISPLAY=" + xvfb.display() + " timeout 30 xdotool search --sync --onlyvisible --pid " +
                  std::to_string(started[0]) + " 2>/dev/null | head -1");
  EXPECT_FALSE(window.empty()) << "no window of the client came";
  const std::string geometry = ShellOutput("env DISPLAY=" + xvfb.display() + " xwininfo -id " + window + " 2>&1");
  EXPECT_NE(geometry.find("Map State: IsViewable"), std::string::npos) << geometry;
  kill(started[0], SIGTERM);
  for (int i = 0; i < 250 && !ProcessesOf(client).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!ProcessesOf(client).empty()) kill(started[0], SIGKILL);
}

}  // namespace
}  // namespace launchertest
