// The program's test build under Xvfb, each run with a home, runtime and XDG folders of
// the test's own: the first launch seeds the settings and the built-in server, a second
// keeps what changed; the two flags; standard error's file; a link opened through
// xdg-open reaches the running instance through a second start that exits; the status
// item docks in trayer's tray and a click brings a window forward; a crash after launching
// is rendered at the next start.
#include <sys/stat.h>

#include <csignal>
#include <ctime>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crash/CrashText.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/NSDate.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FtpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/GlobalMethods.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRunMs = 60000;
constexpr int kProgramWaitMs = 20000;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty());
    for (const char* folder : {"home", "run", "bin", "config", "data"}) fs::create_directories(dir / folder);
    fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
  }
  std::vector<std::string> Env() const {
    return {"env",
            "HOME=" + (dir / "home"),
            "CORVALINK_HOME=" + (dir / "home"),
            "XDG_RUNTIME_DIR=" + (dir / "run"),
            "XDG_CONFIG_HOME=" + (dir / "config"),
            "XDG_DATA_HOME=" + (dir / "data"),
            "XDG_DATA_DIRS=" + (dir / "data"),
            "XDG_CURRENT_DESKTOP=",
            "DE=generic",
            "DISPLAY=" + xvfb.display(),
            "PATH=" + (dir / "bin") + ":/usr/bin:/bin"};
  }
  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = Env();
    argv.push_back(CORVALINKMAC_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  // One run that ends once the login window shows; its exit code.
  int RunOnce(const std::vector<std::string>& args = {}) {
    std::vector<std::string> all = {"--exit-after-launch"};
    all.insert(all.end(), args.begin(), args.end());
    testsupport::ChildProcess child(Command(all), output);
    return child.Wait(kRunMs);
  }
  // One run that crashes with SIGSEGV once launching finished, leaving a pending report.
  void CrashAfterLaunching() {
    std::vector<std::string> crashing = Env();
    crashing.push_back("CORVALINKMAC_CRASH_AFTER_LAUNCH=segv");
    crashing.push_back(CORVALINKMAC_PATH);
    testsupport::ChildProcess child(crashing, output);
    ASSERT_EQ(child.Wait(kRunMs), 128 + SIGSEGV) << testsupport::ReadFile(output);
    ASSERT_TRUE(fs::exists(Documents() + ".pendingCrash")) << "the handler left no report";
  }
  std::vector<std::string> CrashLogs() const {
    std::vector<std::string> logs;
    std::error_code ec;
    for (fs::directory_iterator it(Documents() + "CrashReporter", ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".crash") logs.push_back(it->path());
    return logs;
  }
  std::string Documents() const { return dir / "home" + "/Documents/"; }
  std::string DefaultsPath() const { return dir / "home" + "/.local/share/Corvalink/defaults.json"; }
  std::vector<std::string> LogFiles() const {
    std::vector<std::string> files;
    if (!fs::exists(Documents() + "log")) return files;
    for (const auto& entry : fs::recursive_directory_iterator(Documents() + "log"))
      if (entry.path().filename().string().rfind("LocalLog-", 0) == 0) files.push_back(entry.path());
    return files;
  }
  bool WaitForLogText(const std::string& text) {
    for (int waited = 0; waited < kProgramWaitMs; waited += 100) {
      for (const auto& file : LogFiles())
        if (testsupport::ReadFile(file).find(text) != std::string::npos) return true;
      testsupport::WaitForFileText("/dev/null", "never", 100);
    }
    return false;
  }

  testsupport::XvfbServer xvfb{"640x480x24"};
  testsupport::TempDir dir;
  std::string output = dir / "output.txt";
};

TEST_F(Program, TheFirstLaunchSeedsTheSettingsAndASecondKeepsWhatChanged) {
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  EXPECT_NE(testsupport::ReadFile(output).find("login window shown"), std::string::npos);
  {
    NSUserDefaults defaults(DefaultsPath());
    for (const char* key : {"privateNetworkLogin", "configRoomSrvAddr", "configLastloginSrvAddr", "configRoomName",
                            "configRoomID", "configDataState", "configUserRight", "configLastUserID",
                            "configLastUserName", "ANALYSIS_HOMEPAGE", "ServerLoginInfos", "AccountLoginInfos",
                            "config_HasFirstInit", "openByLink"})
      EXPECT_TRUE(defaults.objectForKey(key)) << key;
    EXPECT_EQ(defaults.stringForKey("configRoomName")->utf8(), ";");
    EXPECT_EQ(defaults.stringForKey("configRoomID")->utf8(), "0");
    EXPECT_EQ(defaults.stringForKey("config_HasFirstInit")->utf8(), "1");
    EXPECT_EQ(defaults.integerForKey("privateNetworkLogin"), 1);
    EXPECT_EQ(defaults.stringForKey("ANALYSIS_HOMEPAGE")->utf8().rfind("https://", 0), 0u);
    ASSERT_TRUE(defaults.arrayForKey("ServerLoginInfos"));
    EXPECT_EQ(defaults.arrayForKey("ServerLoginInfos")->count(), 1u) << "the built-in server";
    // What the user changes; the built-in server removed, so that setting it up again shows.
    defaults.setObject(NSString::from("My room"), "configRoomName");
    defaults.setObject(NSMutableArray::make(), "ServerLoginInfos");
    ASSERT_TRUE(defaults.synchronize());
  }
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  NSUserDefaults defaults(DefaultsPath());
  EXPECT_EQ(defaults.stringForKey("configRoomName")->utf8(), "My room");
  EXPECT_EQ(defaults.arrayForKey("ServerLoginInfos")->count(), 0u) << "no second set-up of the built-in server";
}

TEST_F(Program, StandardErrorGoesToA0600FileOfTheDay) {
  // A pending crash report that does not read: launch step 17 says so on standard
  // error, after the redirect, and drops it.
  fs::create_directories(Documents());
  testsupport::WriteFile(Documents() + ".pendingCrash", "not a crash report");
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  const auto files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(files[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(testsupport::ReadFile(files[0]).find("Could not"), std::string::npos)
      << "a line written to standard error after the redirect:\n" << testsupport::ReadFile(files[0]);
}

TEST_F(Program, ACrashAfterLaunchingIsRenderedAtTheNextStart) {
  testsupport::ZoneScope zone("Asia/Kolkata");  // +05:30: a rewritten date differs from UTC
  const int64_t before = std::time(nullptr);
  ASSERT_NO_FATAL_FAILURE(CrashAfterLaunching());
  const int64_t after = std::time(nullptr);
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  EXPECT_FALSE(fs::exists(Documents() + ".pendingCrash")) << "the pending report is purged";

  const std::vector<std::string> logs = CrashLogs();
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = testsupport::ReadFile(logs[0]);
  EXPECT_NE(text.find("Exception Type:  SIGSEGV"), std::string::npos) << text;
  EXPECT_NE(text.find("SEGV_MAPERR at 0x0000000000000000"), std::string::npos) << text;
  EXPECT_NE(text.find("TestBuildCrashAfterLaunch"), std::string::npos) << text;

  const size_t label = text.find("\nDate/Time:");
  ASSERT_NE(label, std::string::npos) << text;
  const std::string shown = text.substr(label + 1 + 17, 25);
  bool matched = false;
  bool leftInUtc = false;
  for (int64_t second = before; second <= after; ++second) {
    matched = matched || shown == GlobalMethods::getNowDateFromatGMTDate(NSDate(double(second)))->description();
    leftInUtc = leftInUtc || shown == platform::CrashDateText(second);
  }
  EXPECT_TRUE(matched) << "the crash time in local time: " << shown;
  EXPECT_FALSE(leftInUtc) << "the date is rewritten, not left in UTC: " << shown;
}

// The next start packs the crash log and sends it through the diagnostics stand-in's FTP
// client to a vsftpd of the test's own, named by the build settings of a bundle copy.
TEST_F(Program, TheNextStartUploadsTheCrashOnce) {
  std::string why;
  testsupport::TempDir serverDir;
  auto server = testsupport::FtpServer::Start(serverDir, &why);
  if (!server) GTEST_SKIP() << why;
  const std::string bundle = dir / "bundle";
  fs::copy(CORVA_UI_RESOURCES_DIR, bundle, fs::copy_options::recursive);
  std::ofstream(bundle + "/BuildSettings.strings", std::ios::app)
      << "\"CrashReportFtpHost\" = \"" << server->host() << "\";\n\"CrashReportFtpUser\" = \"" << server->user()
      << "\";\n\"CrashReportFtpPassword\" = \"" << testsupport::FtpServer::password() << "\";\n";
  ASSERT_NO_FATAL_FAILURE(CrashAfterLaunching());

  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + bundle, "CORVALINKMAC_DIAGNOSTICS=standin", CORVALINKMAC_PATH});
  {
    testsupport::ChildProcess running(argv, output);
    ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
    // A crash log is deleted once the FTP client reported its upload a success.
    bool sent = false;
    for (int waited = 0; waited < kRunMs && !sent; waited += 100) {
      sent = fs::exists(Documents() + "CrashReporter") && CrashLogs().empty();
      if (!sent) testsupport::WaitForFileText("/dev/null", "never", 100);
    }
    ASSERT_TRUE(sent) << testsupport::ReadFile(output);
  }
  // A third start has nothing left to send.
  argv.push_back("--exit-after-launch");
  {
    testsupport::ChildProcess again(argv, output);
    ASSERT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(output);
  }
  std::vector<fs::path> zips;
  for (const auto& entry : fs::recursive_directory_iterator(server->root() + "/mac/crash"))
    if (entry.is_regular_file()) zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  EXPECT_EQ(zips[0].extension(), ".zip");
  EXPECT_EQ(zips[0].parent_path().filename().string(), NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now()));
  testsupport::ChildProcess unzip({"unzip", "-t", zips[0].string()}, dir / "unzip.txt");
  EXPECT_EQ(unzip.Wait(kProgramWaitMs), 0) << testsupport::ReadFile(dir / "unzip.txt");
  EXPECT_NE(testsupport::ReadFile(dir / "unzip.txt").find(".crash"), std::string::npos)
      << testsupport::ReadFile(dir / "unzip.txt");
}

TEST_F(Program, ResetRemovesTheConfigurationBeforeTheCoreReadsItAndOpenShowsTheDataFolder) {
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  ASSERT_TRUE(fs::exists(Documents() + "configData.xml"));
  const std::string opened = dir / "opened.txt";
  testsupport::WriteFile(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened + "'\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  fs::remove(output);
  ASSERT_EQ(RunOnce({"-resetConfigData", "-openConfigDataPath"}), 0) << testsupport::ReadFile(output);
  const std::string text = testsupport::ReadFile(output);
  const size_t removed = text.find("remove configData:1");
  const size_t read = text.find("config.xml:");
  ASSERT_NE(removed, std::string::npos) << text;
  ASSERT_NE(read, std::string::npos) << text;
  EXPECT_LT(removed, read) << "removed before the core read its configuration";
  EXPECT_TRUE(testsupport::WaitForFileText(opened, Documents() + "\n", kProgramWaitMs));
  EXPECT_EQ(testsupport::ReadFile(opened), Documents() + "\n");
}

TEST_F(Program, ALinkOpenedWithXdgOpenAndAPlainSecondStartReachTheRunningInstance) {
  const std::string entry = dir / "data/applications/corvalinkmac-test.desktop";
  fs::create_directories(dir / "data/applications");
  std::string desktop = testsupport::ReadFile(std::string(CORVA_SHELL_BUILD_DIR) + "/mac/CorvalinkMac/corvalinkmac.desktop");
  ASSERT_FALSE(desktop.empty());
  const size_t exec = desktop.find("Exec=");
  desktop.replace(exec, desktop.find('\n', exec) - exec, std::string("Exec=") + CORVALINKMAC_PATH + " %u");
  testsupport::WriteFile(entry, desktop);
  {
    testsupport::ChildProcess validate({"desktop-file-validate", entry}, dir / "validate.txt");
    EXPECT_EQ(validate.Wait(kProgramWaitMs), 0) << testsupport::ReadFile(dir / "validate.txt");
  }
  std::vector<std::string> mime = Env();
  mime.insert(mime.end(), {"xdg-mime", "default", "corvalinkmac-test.desktop", "x-scheme-handler/corvalink"});
  {
    testsupport::ChildProcess setDefault(mime, dir / "mime.txt");
    ASSERT_EQ(setDefault.Wait(kProgramWaitMs), 0) << testsupport::ReadFile(dir / "mime.txt");
  }
  testsupport::ChildProcess running(Command({}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  std::vector<std::string> open = Env();
  open.insert(open.end(), {"xdg-open", "corvalink://userName(u)userPwd(p)userType(1)"});
  testsupport::ChildProcess opener(open, dir / "opener.txt");
  EXPECT_EQ(opener.Wait(kRunMs), 0) << testsupport::ReadFile(dir / "opener.txt");
  EXPECT_TRUE(WaitForLogText("launch link: to the login window (login type 0)"));
  // A start without a link asks the running instance to come forward, and ends.
  testsupport::ChildProcess again(Command({}), dir / "again.txt");
  EXPECT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(dir / "again.txt");
  EXPECT_TRUE(WaitForLogText("reopen at step"));
  EXPECT_EQ(running.Wait(0), -1) << "the first instance still runs";
}

TEST_F(Program, TheStatusItemDocksInTheTrayAndAClickBringsAWindowForward) {
  std::vector<std::string> tray = Env();
  tray.insert(tray.end(), {"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "100"});
  testsupport::ChildProcess trayer(tray, dir / "trayer.txt");
  // The tray owns its selection once its window is up.
  bool trayUp = false;
  for (int waited = 0; waited < kProgramWaitMs && !trayUp; waited += 100) {
    std::vector<std::string> list = Env();
    list.insert(list.end(), {"sh", "-c", "xwininfo -root -tree > '" + (dir / "tree.txt") + "'"});
    testsupport::ChildProcess(list, dir / "xwininfo.txt").Wait(kProgramWaitMs);
    trayUp = testsupport::ReadFile(dir / "tree.txt").find("panel") != std::string::npos;
    if (!trayUp) testsupport::WaitForFileText("/dev/null", "never", 100);
  }
  ASSERT_TRUE(trayUp) << testsupport::ReadFile(dir / "tree.txt");
  testsupport::ChildProcess running(Command({}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  // The icon is a window named by the product; docked, it sits inside trayer's window.
  std::string id;
  for (int waited = 0; waited < kProgramWaitMs && id.empty(); waited += 100) {
    std::vector<std::string> list = Env();
    list.insert(list.end(), {"sh", "-c",
                             "xwininfo -root -tree | grep -m1 -F '\"Corvalink\": ()' | awk '{print $1}' > '" +
                                 (dir / "icon.txt") + "'"});
    testsupport::ChildProcess(list, dir / "xwininfo.txt").Wait(kProgramWaitMs);
    id = testsupport::ReadFile(dir / "icon.txt");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (id.empty()) testsupport::WaitForFileText("/dev/null", "never", 100);
  }
  ASSERT_FALSE(id.empty());
  std::vector<std::string> parent = Env();
  parent.insert(parent.end(), {"sh", "-c", "xwininfo -id " + id + " -children > '" + (dir / "parent.txt") + "'"});
  testsupport::ChildProcess(parent, dir / "xwininfo.txt").Wait(kProgramWaitMs);
  EXPECT_EQ(testsupport::ReadFile(dir / "parent.txt").find("Parent window id: 0x0 (the root window)"),
            std::string::npos)
      << "docked, not on the root window: " << testsupport::ReadFile(dir / "parent.txt");
  std::vector<std::string> click = Env();
  click.insert(click.end(), {"xdotool", "mousemove", "--window", id, "5", "5", "click", "1"});
  EXPECT_EQ(testsupport::ChildProcess(click, dir / "click.txt").Wait(kProgramWaitMs), 0);
  EXPECT_TRUE(WaitForLogText("status item: window brought forward"));
}

}  // namespace
