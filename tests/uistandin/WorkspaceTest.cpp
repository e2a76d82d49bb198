/*
 * Starts real processes and checks how they are listed, launched and detached, and how a path is
 * written into a login entry. Bundles are built in temporary folders around a copy of sleep, so a
 * listed program is one the test controls. What a process inherited is read from /proc, which
 * follows its start with some delay, so those checks poll for up to 250 rounds of 20 ms, about
 * five seconds. The login entry test starts nothing and compares strings.
 */
#include "platform/appkit/NSWorkspace.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/login_item.h"
#include "platform/spawn_detached.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Shell;
using testsupport::TempDir;

// A bundle-shaped folder whose program is a copy of sleep.
std::string MakeBundle(const TempDir& dir, const std::string& name, const std::string& id) {
  // The program is copied, not linked, so the running process's executable really lies inside the
  // bundle. The single quotes let names with spaces, such as "Listed App.app", through the shell.
  const std::string bundle = dir / name;
  Shell("mkdir -p '" + bundle + "/Contents/MacOS' && cp /bin/sleep '" + bundle + "/Contents/MacOS/prog'");
  testsupport::WriteFile(bundle + "/Contents/Info.plist",
                         "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key><string>" + id +
                             "</string><key>CFBundleExecutable</key><string>prog</string></dict></plist>");
  return bundle;
}

std::vector<std::shared_ptr<NSRunningApplication>> WithId(const std::string& id) {
  std::vector<std::shared_ptr<NSRunningApplication>> found;
  for (const auto& app : NSWorkspace::sharedWorkspace()->runningApplications())
    if (app->bundleIdentifier() == id) found.push_back(app);
  return found;
}

TEST(Workspace, RunningProgramsOfABundleAreListedByPidWithTheirIdentifier) {
  TempDir dir;
  // The test's own pid in the identifier keeps runs at the same time from finding each other's
  // programs.
  const std::string id = "org.example.listed" + std::to_string(getpid());
  const std::string bundle = MakeBundle(dir, "Listed App.app", id);
  Shell("mkdir -p '" + dir.path() + "/loose' && cp /bin/sleep '" + dir.path() + "/loose/prog'");
  testsupport::ChildProcess first({bundle + "/Contents/MacOS/prog", "30"}, "");
  testsupport::ChildProcess second({bundle + "/Contents/MacOS/prog", "30"}, "");
  testsupport::ChildProcess loose({dir / "loose/prog", "30"}, "");
  std::vector<std::shared_ptr<NSRunningApplication>> found;
  // A new child needs a moment before it runs the bundle's program, so the list is read again
  // until both are in it.
  for (int i = 0; i < 250 && found.size() < 2; ++i) {
    found = WithId(id);
    if (found.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Stops the test before the two elements are indexed.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_LT(found[0]->processIdentifier(), found[1]->processIdentifier());
  EXPECT_EQ(found[0]->bundleURL(), bundle);
  for (const auto& app : NSWorkspace::sharedWorkspace()->runningApplications())
    EXPECT_NE(app->processIdentifier(), loose.pid()) << "a program outside a bundle is no application";
}

TEST(Workspace, ABundleThatDoesNotRunIsStartedOnItsOwn) {
  TempDir dir;
  const std::string id = "org.example.started" + std::to_string(getpid());
  const std::string bundle = MakeBundle(dir, "Started.app", id);
  std::string reason;
  // sleep without an argument ends at once: its start is what counts, seen by its
  // collected exit rather than in the list. A missing program is a failure.
  EXPECT_TRUE(NSWorkspace::sharedWorkspace()->launchApplication(bundle, &reason)) << reason;
  // The reason has to name the path that failed, which the search for "Missing.app" checks.
  EXPECT_FALSE(NSWorkspace::sharedWorkspace()->launchApplication(dir / "Missing.app/Contents/MacOS/x", &reason));
  EXPECT_NE(reason.find("Missing.app"), std::string::npos) << reason;
}

// The line of /proc/<pid>/status that starts with the field, without it.
std::string StatusField(pid_t pid, const std::string& field) {
  // The colon belongs to the match, so a longer field name with the same start is not taken. For
  // "SigBlk:" and a tab, the search for the value starts at index 7, just after the colon, and
  // skips the blanks. A process that is gone gives an empty string.
  std::istringstream status(testsupport::ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size() + 1));
  return "";
}

TEST(SpawnDetached, TheStartedProgramGetsNoneOfTheStartersDescriptorsOrSignalSettings) {
  TempDir dir;
  const std::string program = dir / "waits";
  // The exec replaces the shell with sleep under the same pid, so the pid returned by the start
  // stays the one to examine.
  testsupport::WriteFile(program, "#!/bin/sh\nexec sleep 30\n");
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  const int leaked = open("/dev/null", O_RDONLY);  // inherited unless the start closes it
  // Numbers 0 to 2 are the standard descriptors the program is expected to have, so the extra one
  // has to lie above them to be told apart.
  ASSERT_GE(leaked, 3);
  sigset_t usr1, oldMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // A blocked signal and an ignored one both survive exec unless they are reset. Each setting gets
  // its own signal, so they can be checked separately.
  pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
  struct sigaction ignore {}, oldAction {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &oldAction);
  std::string reason;
  const pid_t pid = platform::SpawnDetached(program, &reason);
  // The starter's settings are put back right after the start, before an assertion can leave the
  // test with them still changed.
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  sigaction(SIGUSR2, &oldAction, nullptr);
  close(leaked);
  ASSERT_GT(pid, 0) << reason;
  std::error_code error;
  // Waits until sleep itself is running, so the signal sets read below belong to the final program
  // and not to the shell before it.
  for (int i = 0; i < 250 && std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) !=
                                 "/usr/bin/sleep";
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Signal n is bit n-1 of the sets.
  const auto has = [pid](const char* field, int signal) {
    // Where SIGUSR1 is 10, a set of 200 in hexadecimal shifted right by 9 leaves 1, meaning the
    // signal is in it.
    return (std::stoull(StatusField(pid, field), nullptr, 16) >> (signal - 1)) & 1;
  };
  EXPECT_FALSE(has("SigBlk", SIGUSR1)) << StatusField(pid, "SigBlk");
  EXPECT_FALSE(has("SigIgn", SIGUSR2)) << StatusField(pid, "SigIgn");
  // The program's loader opens and closes files of its own as it starts: an inherited
  // descriptor is one that stays.
  const std::vector<std::string> standard{"0", "1", "2"};
  std::vector<std::string> fds;
  for (int i = 0; i < 250; ++i) {
    // Emptied in each round, so a descriptor the loader has closed since does not linger in the
    // comparison.
    fds.clear();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
      fds.push_back(entry.path().filename());
    std::sort(fds.begin(), fds.end());
    if (fds == standard) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(fds, standard);
  // The program is detached and would otherwise sleep on for the rest of its 30 seconds.
  kill(pid, SIGKILL);
}

TEST(LoginItemExec, PathsAreQuotedAndEscapedForTheEntry) {
  struct Case {
    const char* path;
    const char* exec;
  };
  // Two layers of escaping apply. Inside the quotes a quote, dollar, backtick or backslash gets a
  // backslash, and then each backslash is doubled for the entry's string: a dollar ends up behind
  // two backslashes, and a single backslash becomes four. UTF-8 bytes pass unchanged. A path with
  // a percent sign or a tab gives an empty value.
  const Case cases[] = {
      {"/opt/a b/Wakerly", "\"/opt/a b/Wakerly\""},
      {"/opt/q\"t", "\"/opt/q\\\\\"t\""},
      {"/opt/d$x", "\"/opt/d\\\\$x\""},
      {"/opt/b`t", "\"/opt/b\\\\`t\""},
      {"/opt/s\\l", "\"/opt/s\\\\\\\\l\""},
      {"/opt/caf\xc3\xa9", "\"/opt/caf\xc3\xa9\""},
      {"/opt/p%f", ""},
      {"/opt/tab\there", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::LoginItem::ExecValue(c.path), c.exec) << c.path;
}

}  // namespace
