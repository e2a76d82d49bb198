#include "platform/appkit/NSWorkspace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/login_item.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Shell;
using testsupport::TempDir;

// A bundle-shaped folder whose program is a copy of sleep.
std::string MakeBundle(const TempDir& dir, const std::string& name, const std::string& id) {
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
  const std::string id = "org.example.listed" + std::to_string(getpid());
  const std::string bundle = MakeBundle(dir, "Listed App.app", id);
  Shell("mkdir -p '" + dir.path() + "/loose' && cp /bin/sleep '" + dir.path() + "/loose/prog'");
  testsupport::ChildProcess first({bundle + "/Contents/MacOS/prog", "30"}, "");
  testsupport::ChildProcess second({bundle + "/Contents/MacOS/prog", "30"}, "");
  testsupport::ChildProcess loose({dir / "loose/prog", "30"}, "");
  std::vector<std::shared_ptr<NSRunningApplication>> found;
  for (int i = 0; i < 250 && found.size() < 2; ++i) {
    found = WithId(id);
    if (found.size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
  EXPECT_FALSE(NSWorkspace::sharedWorkspace()->launchApplication(dir / "Missing.app/Contents/MacOS/x", &reason));
  EXPECT_NE(reason.find("Missing.app"), std::string::npos) << reason;
}

TEST(LoginItemExec, PathsAreQuotedAndEscapedForTheEntry) {
  struct Case {
    const char* path;
    const char* exec;
  };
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
