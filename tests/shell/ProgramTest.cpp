// The program's test build under Xvfb, each run with a home, runtime and XDG folders of
// the test's own: the first launch seeds the settings and the built-in server, a second
// keeps what changed; the two flags; standard error's file; a link opened through
// xdg-open reaches the running instance through a second start that exits, and signs in
// on the login fleet, with presence on the head button showing the own name; links
// handed over while launching sign in once; a link in a meeting asks first, Escape
// keeping the meeting and Return leaving it; the status item
// docks in trayer's tray with its picture and a click brings a window forward; a crash
// after launching is rendered at the next start; the analytics agent names the machine,
// reports the launch to a collector behind TLS and posts an uploaded crash with its link.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/crash/CrashText.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/NSDate.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/FrontDataRoutes.h"
#include "tests/support/FtpServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/MappedFiles.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbServer.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/menu/ExitWindowController.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRunMs = 60000;
constexpr int kProgramWaitMs = 20000;
// The meeting server's port of the public cloud, which no setting changes.
constexpr uint16_t kPublicCloudPort = 1089;
// The home window's bar: its vertical middle, and the file button's middle on a
// private deployment's offline sign-in (after the logo and the meeting button).
constexpr int kBarY = 30;
// A group row's edit button in the contacts column (the row is 320 wide).
constexpr int kGroupEditX = 243;
constexpr int kFileButtonX = 375;
// The home page's list panel: its tab row's middle, the week tab, and the join button of
// a list's first row (64 by 28, 15 inside the panel's right edge, the row 150 to 222).
constexpr int kTabY = 130;
constexpr int kWeekTabX = 640;
constexpr int kInstantTabX = 770;
constexpr int kRowJoinX = 865;
constexpr int kFirstRowY = 186;
// The call records' first row's details button, and the members page's join button.
constexpr int kCallDetailX = 827;
constexpr int kCallRowY = 138;
constexpr int kMembersJoinX = 900;
constexpr int kMembersJoinY = 625;

// How often the text holds `what`.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A member already in the fleet's room, through the meeting core of corecli, in a home of
// its own below `folder`; its output names each member it is told of.
class RoomPeer {
 public:
  RoomPeer(const testsupport::TempDir& folder, const testsupport::LoginFleet& fleet)
      : output(folder / "peer.txt"),
        m_process(Command(folder, fleet), testsupport::ChildOptions{output, false, true}) {}
  // Until it is in the meeting and has heard of those already there.
  void WaitInTheRoom() const {
    ASSERT_TRUE(testsupport::WaitForFileText(output, "in the meeting as user", kRunMs))
        << testsupport::ReadFile(output);
    testsupport::WaitForFileText(output, "OnUserOnline(", 5000);
  }
  // How many arrivals it has been told of.
  size_t Arrivals() const { return Occurrences(testsupport::ReadFile(output), "OnUserOnline("); }
  // Until it is told of more than `before` arrivals.
  void ExpectAnArrivalAfter(size_t before) const {
    for (int waited = 0; waited < kProgramWaitMs && Arrivals() <= before; waited += 100)
      testsupport::WaitForFileText("/dev/null", "never", 100);
    EXPECT_GT(Arrivals(), before) << "the peer saw nobody arrive\n" << testsupport::ReadFile(output);
  }
  const std::string output;

 private:
  static std::vector<std::string> Command(const testsupport::TempDir& folder, const testsupport::LoginFleet& fleet) {
    fs::create_directories(folder / "peer");
    return {"/usr/bin/env", "CORVALINK_HOME=" + (folder / "peer"), CORECLI_PATH, "join", "--link",
            "TCP:127.0.0.1:" + std::to_string(fleet.RoomServerPort()) + ";", "--room", std::to_string(fleet.Room()),
            "--user", "Peer", "--meeting"};
  }
  testsupport::ChildProcess m_process;
};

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
  void CrashAfterLaunching(const std::string& how = "segv") {
    std::vector<std::string> crashing = Env();
    crashing.push_back("CORVALINKMAC_CRASH_AFTER_LAUNCH=" + how);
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
      if (LogTextCount(text) > 0) return true;
      testsupport::WaitForFileText("/dev/null", "never", 100);
    }
    return false;
  }
  // How often the logs hold the text.
  int LogTextCount(const std::string& text) const {
    int count = 0;
    for (const auto& file : LogFiles()) {
      const std::string log = testsupport::ReadFile(file);
      for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    }
    return count;
  }
  std::string Logs() const {
    std::string all;
    for (const auto& file : LogFiles()) all += testsupport::ReadFile(file);
    return all;
  }
  // The test build as the desktop's handler of corvalink links, in the test's XDG folders.
  void InstallLinkHandler() {
    const std::string entry = dir / "data/applications/corvalinkmac-test.desktop";
    fs::create_directories(dir / "data/applications");
    std::string desktop =
        testsupport::ReadFile(std::string(CORVA_SHELL_BUILD_DIR) + "/mac/CorvalinkMac/corvalinkmac.desktop");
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
    testsupport::ChildProcess setDefault(mime, dir / "mime.txt");
    ASSERT_EQ(setDefault.Wait(kProgramWaitMs), 0) << testsupport::ReadFile(dir / "mime.txt");
  }
  // Opens the link as the desktop does; xdg-open's exit code (the second start's).
  int XdgOpen(const std::string& link) {
    std::vector<std::string> open = Env();
    open.insert(open.end(), {"xdg-open", link});
    testsupport::ChildProcess opener(open, dir / "opener.txt");
    return opener.Wait(kRunMs);
  }
  // The program against the fleet: its bundle (the fleet's settings and loopback
  // addresses) and the diagnostics stand-in's FTP client; the program's own agent and
  // feature model reach the fleet's centre.
  std::vector<std::string> FleetCommand(const testsupport::LoginFleet& fleet, const std::vector<std::string>& env,
                                        const std::vector<std::string>& args) const {
    std::vector<std::string> argv = Env();
    argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + fleet.BundleDir(), "CORVALINKMAC_DIAGNOSTICS=standin"});
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(CORVALINKMAC_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  // Waits until a client listens for later starts in the test's runtime folder.
  bool WaitForInstanceSocket() const {
    for (int waited = 0; waited < kRunMs; waited += 100) {
      for (const auto& entry : fs::directory_iterator(dir / "run"))
        if (entry.path().extension() == ".sock") return true;
      testsupport::WaitForFileText("/dev/null", "never", 100);
    }
    return false;
  }
  // The fleet with confserver as its entrance; its bundle gains the program's
  // information dictionary (the application and delegate classes, the link schemes).
  static void StartFleet(testsupport::LoginFleet& fleet) {
    ASSERT_TRUE(fleet.Started());
    ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH)) << fleet.RoomServerOutput();
    fs::copy_file(std::string(CORVA_UI_RESOURCES_DIR) + "/Info.strings", fleet.BundleDir() + "/Info.strings");
  }
  // The public cloud's meeting server, which an account's meetings enter, made the fleet's.
  static void PointMeetingsAtFleet(const testsupport::LoginFleet& fleet) {
    std::string settings = testsupport::ReadFile(fleet.BundleDir() + "/BuildSettings.strings");
    settings += "\n\"DefaultMeetingHost\" = \"127.0.0.1\";\n\"DefaultMeetingPort\" = \"" +
                std::to_string(fleet.RoomServerPort()) + "\";\n";
    testsupport::WriteFile(fleet.BundleDir() + "/BuildSettings.strings", settings);
  }
  // The fleet with a room that tells each member of the others, its meeting server the
  // one an account's meetings enter.
  static void StartMeetingFleet(testsupport::LoginFleet& fleet) {
    ASSERT_TRUE(fleet.Started());
    ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH, true)) << fleet.RoomServerOutput();
    fs::copy_file(std::string(CORVA_UI_RESOURCES_DIR) + "/Info.strings", fleet.BundleDir() + "/Info.strings");
    PointMeetingsAtFleet(fleet);
  }
  // alice's account on the fleet, its entrance being confserver.
  static std::string AccountLink(const testsupport::LoginFleet& fleet) {
    return "corvalink://userName(alice)userPwd(alice-password-1)userType(1)svrAddress(127.0.0.1)svrPort(" +
           std::to_string(fleet.RoomServerPort()) + ")";
  }
  // A shell line run on the test's display; its exit code.
  int OnDisplay(const std::string& line, const std::string& outputFile) {
    std::vector<std::string> argv = Env();
    argv.insert(argv.end(), {"sh", "-c", line});
    return testsupport::ChildProcess(argv, outputFile).Wait(kProgramWaitMs);
  }
  // Until the line succeeds on the display (the windows appear a scan after they are made).
  bool WaitOnDisplay(const std::string& line) {
    for (int waited = 0; waited < kProgramWaitMs; waited += 100) {
      if (OnDisplay(line, dir / "display.txt") == 0) return true;
      testsupport::WaitForFileText("/dev/null", "never", 100);
    }
    return false;
  }
  // The id of the one visible window of this width, once there is exactly one; empty
  // when none came.
  std::string OnlyWindowOfWidth(int width) {
    const std::string ids = dir / "window-ids.txt";
    if (!WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q 'Width: " +
                       std::to_string(width) + "$' && echo $w; done > '" + ids + "'; test $(wc -l < '" + ids +
                       "') = 1"))
      return "";
    std::string id = testsupport::ReadFile(ids);
    id.erase(id.find_last_not_of("\n") + 1);
    return id;
  }

  // The first visible window of the home window's width, once the display has settled.
  void FirstHomeWidthWindow(std::string* id) {
    const std::string where = dir / "where.txt";
    ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                              "'Width: 960$' && echo $w; done > '" + where + "'; test $(wc -l < '" + where + "') -ge 1"))
        << testsupport::ReadFile(where);
    *id = testsupport::ReadFile(where);
    *id = id->substr(0, id->find('\n'));
    ASSERT_TRUE(WaitOnDisplay("sleep 2")) << "settle";
  }
  // Moves the pointer to (x, y) of the window and runs `then` there; xdotool's exit code.
  int PointAt(const std::string& window, int x, int y, const std::string& then) {
    return OnDisplay("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + then,
                     dir / "xdotool.txt");
  }

  void OfflineJoinInsideTheNamespace(const testsupport::NetNamespace& ns);
  void SignUpInsideTheNamespace();
  // A front reply listing the fleet's room, the route it answers and the clicks on the
  // home window (its id) that reach the row's join; the picture's name.
  struct HomeRowRoad {
    std::string route;
    std::function<std::string(const std::string& room)> reply;
    std::function<void(const std::string& home)> reach;
    std::string picture;
    int joinX = kRowJoinX, joinY = kFirstRowY;
    // More of the front's replies.
    std::function<void(testsupport::LoginFleet& fleet)> prepare = nullptr;
  };
  void EnterTheFleetsRoomFrom(const HomeRowRoad& road);
  int ClickOn(const std::string& window, int x, int y) { return PointAt(window, x, y, " click 1"); }
  void KeepPicture(const std::string& name) {
    const std::string shot = dir / name;
    EXPECT_EQ(OnDisplay("sleep 1; import -window root '" + shot + "'", dir / "import.txt"), 0)
        << testsupport::ReadFile(dir / "import.txt");
    if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to && fs::exists(shot))
      fs::copy_file(shot, std::string(to) + "-" + name, fs::copy_options::overwrite_existing);
  }

  testsupport::XvfbServer xvfb{"1920x1080x24"};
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

// A thread started before crash capture was on (as the meeting core's are) that runs out
// of stack still leaves a report: its handler has a signal stack of its own.
TEST_F(Program, AStackOverflowOnAThreadStartedBeforeCaptureIsReported) {
  ASSERT_NO_FATAL_FAILURE(CrashAfterLaunching("thread-overflow"));
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  const std::vector<std::string> logs = CrashLogs();
  ASSERT_EQ(logs.size(), 1u);
  const std::string text = testsupport::ReadFile(logs[0]);
  EXPECT_NE(text.find("Exception Type:  SIGSEGV"), std::string::npos) << text;
  EXPECT_NE(text.find("TestBuildRecurse"), std::string::npos) << text.substr(0, 3000);
}

TEST_F(Program, ResetRemovesTheConfigurationBeforeTheCoreReadsItAndOpenShowsTheDataFolder) {
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  ASSERT_TRUE(fs::exists(Documents() + "configData.xml"));
  const std::string opened = dir / "opened.txt";
  testsupport::WriteFile(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened + "'\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  fs::remove(output);
  for (const auto& file : LogFiles()) fs::remove(file);
  ASSERT_EQ(RunOnce({"-resetConfigData", "-openConfigDataPath"}), 0) << testsupport::ReadFile(output);
  // The core's lines reach the log file, not the terminal; what came before the log
  // file opened stayed on the terminal's standard error.
  EXPECT_EQ(testsupport::ReadFile(output).find("config.xml:"), std::string::npos) << testsupport::ReadFile(output);
  const std::string text = testsupport::ReadFile(output) + Logs();
  const size_t removed = text.find("remove configData:1");
  const size_t read = text.find("config.xml:");
  ASSERT_NE(removed, std::string::npos) << text;
  ASSERT_NE(read, std::string::npos) << text;
  EXPECT_LT(removed, read) << "removed before the core read its configuration";
  EXPECT_TRUE(testsupport::WaitForFileText(opened, Documents() + "\n", kProgramWaitMs));
  EXPECT_EQ(testsupport::ReadFile(opened), Documents() + "\n");
}

TEST_F(Program, ALinkOpenedWithXdgOpenAndAPlainSecondStartReachTheRunningInstance) {
  ASSERT_NO_FATAL_FAILURE(InstallLinkHandler());
  testsupport::ChildProcess running(Command({}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  EXPECT_EQ(XdgOpen("corvalink://userName(u)userPwd(p)userType(1)"), 0) << testsupport::ReadFile(dir / "opener.txt");
  EXPECT_TRUE(WaitForLogText("launch link: to the login window (login type 0)"));
  // A start without a link asks the running instance to come forward, and ends.
  testsupport::ChildProcess again(Command({}), dir / "again.txt");
  EXPECT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(dir / "again.txt");
  EXPECT_TRUE(WaitForLogText("reopen at step"));
  EXPECT_EQ(running.Wait(0), -1) << "the first instance still runs";
}

// The running program takes a link that xdg-open handed over through a second start,
// and signs in with it: the fleet's front server gets alice's password grant once, and
// the home window comes.
TEST_F(Program, ALinkOpenedWithXdgOpenSignsInOnTheFleet) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  ASSERT_NO_FATAL_FAILURE(InstallLinkHandler());
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  EXPECT_EQ(fleet.Front().GrantRequests("password"), 0);
  ASSERT_EQ(XdgOpen(AccountLink(fleet)), 0) << testsupport::ReadFile(dir / "opener.txt");
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  EXPECT_EQ(fleet.Front().GrantRequests("password"), 1);
  EXPECT_EQ(running.Wait(0), -1) << "the first instance still runs";
}

// An account sign-in on the fleet lands in the home window on screen, not a placeholder:
// its title bar and big buttons are in the picture of the screen.
TEST_F(Program, AnAccountSignInLandsInTheHomeWindowOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  EXPECT_EQ(LogTextCount("placeholder window: Home window"), 0) << Logs();
  // The home window is the one viewable window as wide as the default window frame.
  EXPECT_TRUE(WaitOnDisplay("xdotool search --onlyvisible --name '' | while read w; do xwininfo -id $w; done | "
                            "grep -q 'Width: 960$'"));
  const std::string shot = dir / "home-window.png";
  EXPECT_EQ(OnDisplay("sleep 1; import -window root '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep && fs::exists(shot))
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
}

// A client on a home of its own (the run script's, another test's) is a client of its
// own: it does not hand its start to the one running on the user's home.
TEST_F(Program, AClientOnAnotherHomeRunsBesideTheRunningOne) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  const std::string go = dir / "go";
  testsupport::ChildProcess running(FleetCommand(fleet, {"CORVALINKMAC_HOLD_LAUNCH=" + go}, {}), output);
  ASSERT_TRUE(WaitForInstanceSocket()) << testsupport::ReadFile(output);
  fs::create_directories(dir / "other");
  const std::string besideOutput = dir / "beside.txt";
  testsupport::ChildProcess beside(FleetCommand(fleet, {"CORVALINK_HOME=" + (dir / "other")}, {}), besideOutput);
  EXPECT_TRUE(testsupport::WaitForFileText(besideOutput, "launched", kRunMs)) << testsupport::ReadFile(besideOutput);
  EXPECT_EQ(beside.Wait(0), -1) << "it still runs";
  testsupport::WriteFile(go, "");
  EXPECT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  EXPECT_EQ(LogTextCount("reopen at step"), 0) << Logs();
}

// The fleet's front grants alice "meeting_now" only: on screen, the home page's meet-now
// button turns as blue as the join button, and the schedule button stays grey.
TEST_F(Program, TheUserFunctionRouteEnablesOnlyTheGrantedHomeButtonOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.Front().OnRoute("INTERFACE_MEETING_FUNCTION",
                        {200, {}, R"({"resCode": 1, "resMessage": "ok", "result": ["meeting_now"]})"});
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string where = dir / "where.txt";
  ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 960$' && xwininfo -id $w | grep 'Absolute upper-left' | tr -dc '0-9\\n'; done > '" +
                            where + "'; test $(wc -l < '" + where + "') = 2"))
      << testsupport::ReadFile(where);
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(testsupport::ReadFile(where).c_str(), "%d %d", &left, &top), 2) << testsupport::ReadFile(where);
  const std::string shot = dir / "home-functions.png";
  ASSERT_EQ(OnDisplay("sleep 2; import -window root '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  // Inside each 88 px button, clear of its picture and rounded corners: the join button
  // (always enabled), meet now beside it, schedule below it.
  struct Case {
    const char* name;
    int x, y;
    bool blue;
  };
  for (const Case& c : {Case{"join", 134, 225, true}, Case{"meet now", 290, 225, true}, Case{"schedule", 134, 395, false}}) {
    const uint32_t pixel = picture.at(left + c.x, top + c.y);
    const int red = int((pixel >> 16) & 0xFF), blue = int(pixel & 0xFF);
    EXPECT_EQ(red < 0x80 && blue > 0xC0, c.blue) << c.name << std::hex << " 0x" << pixel;
  }
}

// The home page's schedule button, granted by the user-function route, opens the
// scheduling page the fleet's address list names: WebKitGTK shows the centre's page, its
// initPage is answered (the page shows the nickname it got), and the program's log holds
// the message and the answer without the account's token. WebKitGTK and GTK are mapped
// only from that first page on.
TEST_F(Program, TheScheduleButtonOpensTheSchedulingPageOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.Front().OnRoute("INTERFACE_MEETING_FUNCTION",
                        {200, {}, R"({"resCode": 1, "resMessage": "ok", "result": ["schedule_meeting"]})"});
  fleet.SetAddressEntry("MEETING_H5_PAGE",
                        {{fleet.CentreUrl() + "/pages/create", {{"terminal", "PC"}, {"page", "createMeeting"}}}});
  fleet.Centre().OnPath("/pages/create",
                        {{200, {{"Content-Type", "text/html; charset=utf-8"}},
                          "<!doctype html><html><body style='background:#f4f6fa;font:20px sans-serif'>"
                          "<h1 id='t'>Scheduling test page</h1><script>"
                          "function PageMessageHandle(m){document.getElementById('t').textContent="
                          "'scheduling for '+m.data.nickName;}"
                          "window.webkit.messageHandlers.NativeMessageHandle.postMessage("
                          "{identity:'initPage',page:'createMeeting',type:1,data:{}});"
                          "</script></body></html>"}});
  // WebKit's processes read GLib's settings schemas from the system's data folder.
  std::vector<std::string> env = {"XDG_DATA_DIRS=" + (dir / "data") + ":/usr/share"};
  if (::geteuid() == 0) env.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");
  testsupport::ChildProcess running(FleetCommand(fleet, env, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs();
  const std::string id = OnlyWindowOfWidth(960);
  ASSERT_FALSE(id.empty()) << "no home window on screen";
  // The schedule button turns enabled once the user-function route answered.
  ASSERT_TRUE(WaitOnDisplay("sleep 2")) << "settle";
  const std::vector<std::string> web = {"libwebkit2gtk", "libjavascriptcoregtk", "libgtk-3"};
  EXPECT_EQ(testsupport::MappedFilesNamed(running.pid(), web), "") << "before any web page";
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " 134 395 click 1", dir / "xdotool.txt"), 0);
  ASSERT_TRUE(WaitForLogText("sendMessageToWeb")) << Logs();
  EXPECT_NE(testsupport::MappedFilesNamed(running.pid(), {"libwebkit2gtk"}), "");
  EXPECT_GT(LogTextCount("didReceiveScriptMessage name:NativeMessageHandle"), 0u);
  EXPECT_EQ(LogTextCount("\"token\":\"***\""), LogTextCount("sendMessageToWeb")) << Logs();
  const std::string shot = dir / "schedule-page.png";
  ASSERT_EQ(OnDisplay("sleep 2; import -window root '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  size_t pageBackground = 0;
  for (int y = 0; y < picture.height(); y += 4)
    for (int x = 0; x < picture.width(); x += 4) pageBackground += picture.at(x, y) == 0xF4F6FAu;
  EXPECT_GT(pageBackground, 1000u) << "the page is on screen";
}

// The login window's sign-up choice clicked on screen, on an edition 1 client at the
// public cloud: the page the fleet's address list names for "register" (WebKitGTK) is
// answered as the "mac" client and posts "registSuccess" with alice's name and password;
// the account pane that follows signs her in. The public cloud's server answers on its
// own port, 1089, so the fleet runs in a network namespace where that port is free.
TEST_F(Program, TheSignUpChoiceOnScreenFillsTheAccountPaneAndSignsTheAccountIn) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces cannot be made here";
  // A default route through a veth pair inside the namespace stands for the network.
  ASSERT_TRUE(ns.Ip("link add corva0 type veth peer name corva1"));
  ASSERT_TRUE(ns.Ip("addr add 10.250.0.1/24 dev corva0"));
  ASSERT_TRUE(ns.Ip("link set corva0 up") && ns.Ip("link set corva1 up"));
  ASSERT_TRUE(ns.Ip("route add default via 10.250.0.2 dev corva0"));
  ASSERT_TRUE(ns.RunInside([&] { SignUpInsideTheNamespace(); }));
}

void Program::SignUpInsideTheNamespace() {
  testsupport::LoginFleet fleet;
  fleet.SetRoomServerListenPort(kPublicCloudPort);
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  ASSERT_EQ(fleet.RoomServerPort(), kPublicCloudPort) << fleet.RoomServerOutput();
  // An edition 1 client, which offers the sign-up on the public cloud, whose server list
  // names the fleet's host.
  std::string config = testsupport::ReadFile(fleet.BundleDir() + "/config.xml");
  config.insert(config.find("</root>"), "<ClientEdition>1</ClientEdition><DefaultServerList><Server>127.0.0.1</Server>"
                                        "</DefaultServerList>");
  testsupport::WriteFile(fleet.BundleDir() + "/config.xml", config);
  fleet.SetAddressEntry("MEETING_H5_PAGE",
                        {{fleet.CentreUrl() + "/pages/register", {{"terminal", "PC"}, {"page", "register"}}}});
  fleet.Centre().OnPath("/pages/register",
                        {{200, {{"Content-Type", "text/html; charset=utf-8"}},
                          "<!doctype html><html><body style='background:#f4f6fa;font:20px sans-serif'>"
                          "<h1>Sign-up test page</h1><script>"
                          "function post(m){window.webkit.messageHandlers.NativeMessageHandle.postMessage(m);}"
                          "function PageMessageHandle(m){if(m.identity!=='initPage'||m.data.clientSource!=='mac')return;"
                          "post({identity:'registSuccess',page:'register',type:1,"
                          "data:{userName:'alice',passWord:'alice-password-1'}});}"
                          "post({identity:'initPage',page:'register',type:1,data:{}});"
                          "</script></body></html>"}});
  std::vector<std::string> env = {"XDG_DATA_DIRS=" + (dir / "data") + ":/usr/share"};
  if (::geteuid() == 0) env.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");
  testsupport::ChildProcess running(FleetCommand(fleet, env, {}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  const std::string id = OnlyWindowOfWidth(int(KQWndLoginCtrl::kWidth));
  ASSERT_FALSE(id.empty()) << "no login window on screen";
  // The test build's first pane is the entry view: the two picture buttons and the
  // sign-up text in 1989E8 on its fbfbfb.
  const std::string entryShot = dir / "entry-window.png";
  ASSERT_EQ(OnDisplay("import -window " + id + " '" + entryShot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  testsupport::PngPicture entry(entryShot);
  ASSERT_TRUE(entry.ok());
  int joinFace = 0, accountFace = 0, signUpInk = 0;
  for (int y = 30 + 50; y < 30 + 130; ++y)
    for (int x = 260 + 80; x < 260 + 300; ++x) joinFace += entry.at(x, y) != 0xFBFBFBu;
  for (int y = 30 + 135; y < 30 + 215; ++y)
    for (int x = 260 + 80; x < 260 + 300; ++x) accountFace += entry.at(x, y) != 0xFBFBFBu;
  for (int y = 30 + 240; y < 30 + 265; ++y)
    for (int x = 260 + 100; x < 260 + 280; ++x) signUpInk += testsupport::ChannelDistance(entry.at(x, y), 0x1989E8) <= 8;
  EXPECT_GT(joinFace, 220 * 80 * 3 / 4) << "the join choice";
  EXPECT_GT(accountFace, 220 * 80 * 3 / 4) << "the account choice";
  EXPECT_GT(signUpInk, 40) << "the sign-up text";
  EXPECT_EQ(entry.at(260 + 10, 30 + 330), 0xFBFBFBu) << "the entry view's ground";
  KeepPicture("entry-view.png");
  EXPECT_EQ(fleet.Front().GrantRequests("password"), 0);
  // The sign-up text's middle: the entry view under the pane's 30-point bar, right of
  // the 260-point picture, its button 180 by 25 at 100, 240 from the view's top left.
  ASSERT_EQ(ClickOn(id, 260 + 100 + 90, 30 + 240 + 12), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(WaitForLogText("\"identity\":\"registSuccess\"")) << Logs();
  // The page was answered once, as the client it is.
  EXPECT_EQ(LogTextCount("sendMessageToWeb"), 1) << Logs();
  EXPECT_EQ(LogTextCount("\"clientSource\":\"mac\""), 1) << Logs();
  // The account pane's login with the page's name and password ends signed in.
  ASSERT_TRUE(testsupport::WaitForFileText(output, "signed in as ", kRunMs)) << testsupport::ReadFile(output) << Logs();
  EXPECT_TRUE(testsupport::WaitForFileText(output, "signed in as alice\n", kProgramWaitMs))
      << testsupport::ReadFile(output);
  EXPECT_EQ(fleet.Front().GrantRequests("password"), 1);
  EXPECT_TRUE(WaitForLogText("home window shown")) << Logs();
  KeepPicture("signed-up-home.png");
  EXPECT_EQ(LogTextCount("alice-password-1"), 0) << "the password stays out of the log";
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// Signed in on the fleet to a private deployment whose address list names its front
// server's user route by its absolute address: the home window's file button shows the
// recordings as tiles, a tile's play button under the pointer hands the browser (an
// xdg-open of the test's own, first on PATH) the recording's address with the token, and
// its share button opens the share window, whose page (WebKitGTK) gets the recording and,
// clicked, has it shared through the front server, which closes the window.
TEST_F(Program, APrivateSignInReachesTheFileTabWhoseTilesPlayAndShareOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_TRUE(fleet.Started());
  // The private kinds of the centre's own services, named absolutely too.
  fleet.SetAddresses({{"PRIVATE_CONFIG_NETFEATURES", fleet.CentreUrl() + "/features/network"},
                      {"PRIVATE_CONFIG_LOCALFEATURES", fleet.CentreUrl() + "/features/local"},
                      {"PRIVATE_CONFIG_CHECKUPDATE", fleet.CentreUrl() + "/update"},
                      {"INTERFACE_QUERY_USERINFO", fleet.Front().Rest().Url("/api/INTERFACE_QUERY_USERINFO")}});
  // The share page: it shows the recording initPage names, and a click anywhere on it
  // reports the share to user 7 as done.
  fleet.SetAddressEntry("MEETING_H5_PAGE",
                        {{fleet.CentreUrl() + "/pages/share", {{"terminal", "PC"}, {"page", "fileShare"}}}});
  fleet.Centre().OnPath("/pages/share",
                        {{200, {{"Content-Type", "text/html; charset=utf-8"}},
                          "<!doctype html><html><body style='margin:0;background:#f4f6fa;font:20px sans-serif'>"
                          "<button id='t' style='width:100%;height:400px;font:20px sans-serif'>waiting</button><script>"
                          "const post=m=>window.webkit.messageHandlers.NativeMessageHandle.postMessage(m);"
                          "function PageMessageHandle(m){const r=m.data.resource[0];"
                          "document.getElementById('t').textContent='share '+r.fileName+' #'+r.rescId;}"
                          "document.getElementById('t').onclick=()=>post({identity:'shareFinished',page:'fileShare',"
                          "type:1,data:{result:0,type:'serverRecordFile',viewer:[7]}});"
                          "post({identity:'initPage',page:'fileShare',type:1,data:{}});"
                          "</script></body></html>"}});
  fleet.Front().OnRoute("INTERFACE_RECORD_SHARE", {200, {}, "{\"resCode\":1,\"resMessage\":\"ok\"}"});
  const std::string play = fleet.Front().Rest().Url("/play/71");
  fleet.Front().OnRoute("INTERFACE_RECORD_TASK_LIST",
                        {200,
                         {{"Content-Type", "application/json"}},
                         "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"page\":1,\"pageSize\":10,\"rowCount\":2,"
                         "\"rescList\":[{\"rescId\":71,\"roomId\":3,\"rescTitle\":\"Weekly\",\"startTime\":\"2027-01-02 "
                         "10:00\",\"rescPath\":\"" + play + "\"},{\"rescId\":72,\"roomId\":3,\"rescTitle\":\"Planning\","
                         "\"startTime\":\"2027-01-02 11:00\",\"rescPath\":\"https://elsewhere.test/72\"}]}}"});
  const std::string publicEntrance = "<PlatformType val=\"public\"/>";
  ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH, false, [&](std::string script) {
    const size_t at = script.find(publicEntrance);
    if (at != std::string::npos) script.replace(at, publicEntrance.size(), "<PlatformType val=\"private\"/>");
    return script;
  })) << fleet.RoomServerOutput();
  fs::copy_file(std::string(CORVA_UI_RESOURCES_DIR) + "/Info.strings", fleet.BundleDir() + "/Info.strings");
  const std::string opened = dir / "opened.txt";
  testsupport::WriteFile(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  // WebKit's processes read GLib's settings schemas from the system's data folder.
  std::vector<std::string> env = {"XDG_DATA_DIRS=" + (dir / "data") + ":/usr/share"};
  if (::geteuid() == 0) env.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");
  testsupport::ChildProcess running(FleetCommand(fleet, env, {AccountLink(fleet)}), output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string id = OnlyWindowOfWidth(960);
  ASSERT_FALSE(id.empty()) << "no home window on screen";
  ASSERT_TRUE(WaitOnDisplay("sleep 2")) << "settle";
  auto click = [&](int x, int y) { return ClickOn(id, x, y); };
  auto asked = [&] {
    size_t count = 0;
    for (const auto& request : fleet.Front().Rest().Requests())
      count += request.path.find("INTERFACE_RECORD_TASK_LIST") != std::string::npos;
    for (const auto& request : fleet.Centre().Requests())
      count += request.path.find("INTERFACE_RECORD_TASK_LIST") != std::string::npos;
    return count;
  };
  EXPECT_EQ(asked(), 0u) << "nothing loads before the tab is chosen";
  ASSERT_EQ(click(kFileButtonX, kBarY), 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return asked() > 0; }, kProgramWaitMs)) << Logs();
  const std::string shot = dir / "file-tab.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window " + id + " '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, std::string(keep) + "-files", fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  size_t tiles = 0, master = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      tiles += picture.at(x, y) == 0xDDE3EAu;
      master += picture.at(x, y) == 0xF4F5F6u;
    }
  EXPECT_GT(tiles, 2000u) << "two tiles' grey pictures";
  EXPECT_GT(master, 5000u) << "the lists' master";

  // The first tile's picture spans x 160..320 and y 110..200 of the window: under the
  // pointer its play button (left of the middle) and share button (right of it) show.
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " 240 130", dir / "xdotool.txt"), 0);
  const std::string hover = dir / "file-tab-hover.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window " + id + " '" + hover + "'", dir / "import.txt"), 0);
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(hover, std::string(keep) + "-hover", fs::copy_options::overwrite_existing);
  testsupport::PngPicture hovered(hover);
  ASSERT_TRUE(hovered.ok());
  auto whiteIn = [&](int left, int right) {
    size_t white = 0;
    for (int y = 137; y < 173; ++y)
      for (int x = left; x < right; ++x) white += hovered.at(x, y) == 0xFFFFFFu;
    return white;
  };
  EXPECT_GT(whiteIn(194, 230), 20u) << "the play button's triangle";
  EXPECT_GT(whiteIn(250, 286), 20u) << "the share button's arrow";
  EXPECT_EQ(whiteIn(384, 476), 0u) << "no buttons on the tile off the pointer";
  ASSERT_EQ(click(212, 155), 0);
  ASSERT_TRUE(testsupport::WaitForFileText(opened, "\n", kProgramWaitMs)) << Logs();
  const std::string handed = testsupport::ReadFile(opened);
  EXPECT_EQ(handed.rfind(play + "?jwToken=", 0), 0u) << handed;
  EXPECT_NE(handed.find("-71\n"), std::string::npos) << handed;
  // The second tile names another host: its play opens nothing.
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " 430 130", dir / "xdotool.txt"), 0);
  ASSERT_EQ(click(402, 155), 0);
  EXPECT_TRUE(WaitForLogText("files: not playing recording 72")) << Logs();
  EXPECT_EQ(testsupport::ReadFile(opened), handed) << "nothing else opened";
  const std::string token = handed.substr(handed.find("jwToken=") + 8, 40);
  EXPECT_EQ(Logs().find(token), std::string::npos) << "the token is not logged";
  // The first tile's share button opens the modal share window.
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " 240 130", dir / "xdotool.txt"), 0);
  ASSERT_EQ(click(268, 155), 0);
  const std::string share = dir / "share.txt";
  ASSERT_TRUE(WaitOnDisplay("xdotool search --onlyvisible --name '^Share$' > '" + share + "'")) << Logs();
  std::string shareId = testsupport::ReadFile(share);
  shareId.erase(shareId.find_last_not_of("\n") + 1);
  ASSERT_TRUE(WaitForLogText("sendMessageToWeb")) << Logs();
  const std::string shareShot = dir / "file-share.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window root '" + shareShot + "'", dir / "import.txt"), 0);
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shareShot, std::string(keep) + "-share", fs::copy_options::overwrite_existing);
  auto sharesSent = [&] {
    size_t count = 0;
    for (const auto& request : fleet.Front().Rest().Requests())
      count += request.path.find("INTERFACE_RECORD_SHARE") != std::string::npos;
    return count;
  };
  EXPECT_EQ(sharesSent(), 0u);
  // The page's click: the share goes to the front server and its window closes.
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + shareId + " 200 150 click 1", dir / "xdotool.txt"), 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return sharesSent() == 1; }, kProgramWaitMs)) << Logs();
  EXPECT_TRUE(WaitOnDisplay("! xdotool search --onlyvisible --name '^Share$'")) << "the share window closes";
  for (const auto& request : fleet.Front().Rest().Requests())
    if (request.path.find("INTERFACE_RECORD_SHARE") != std::string::npos) {
      EXPECT_NE(request.body.find("\"rescIds\":[71]"), std::string::npos) << request.body;
      EXPECT_NE(request.body.find("\"toUserIds\":[7]"), std::string::npos) << request.body;
    }
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// With presence on the fleet the "me" menu's first row opens the own information window
// (360 x 450) over the home window; its form shows alice's account.
TEST_F(Program, TheMeMenusInformationRowOpensTheOwnInformationWindowOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.EnablePresence();
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string id = OnlyWindowOfWidth(960);
  ASSERT_FALSE(id.empty()) << "no home window on screen";
  ASSERT_TRUE(WaitOnDisplay("sleep 2")) << "settle";
  const int width = 960, pressX = width - 75, pressY = 30;
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " " + std::to_string(pressX) + " " + std::to_string(pressY) +
                          " click 1",
                      dir / "xdotool.txt"),
            0);
  // Online, "My information" is the menu's first row (4 of padding, rows of 22).
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " " + std::to_string(width - 60) + " " +
                          std::to_string(pressY + 4 + 11) + " click 1",
                      dir / "xdotool.txt"),
            0);
  const std::string me = dir / "me.txt";
  ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 360$' && echo $w; done > '" + me + "'; test $(wc -l < '" + me + "') = 1"))
      << "the own information window comes " << testsupport::ReadFile(me) << Logs();
  std::string meId = testsupport::ReadFile(me);
  meId.erase(meId.find_last_not_of("\n") + 1);
  const std::string shot = dir / "own-information.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window " + meId + " '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, std::string(keep) + "-me", fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.width(), 360);
  size_t ok = 0;
  for (int y = picture.height() - 60; y < picture.height(); ++y)
    for (int x = 200; x < 360; ++x) ok += picture.at(x, y) == 0x0F87E4u;
  EXPECT_GT(ok, 1000u) << "its OK button";
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// With presence on the fleet (an access gateway in the address list, "jwp.login.enable"
// and the front's platform authorisation), alice's sign-in goes through the online
// login, and the home window's head button shows the online picture and the name the
// own-information route gives ("Alice"), not the plain "Me".
TEST_F(Program, WithPresenceTheOwnInformationRouteTitlesTheHeadButtonOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.EnablePresence();
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  // The sign-in asked for the platform authorisation, the home window for the own
  // information once more.
  auto asked = [&](const std::string& route) {
    size_t count = 0;
    for (const auto& request : fleet.Front().Rest().Requests()) count += request.path == "/api/" + route;
    return count;
  };
  // The home window asks once it is shown, so its request may still be on its way.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return asked("INTERFACE_QUERY_USERINFO") >= 2; }, 10000, 20));
  const std::string where = dir / "where.txt";
  ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 960$' && xwininfo -id $w | grep 'Absolute upper-left' | tr -dc '0-9\\n'; done > '" +
                            where + "'; test $(wc -l < '" + where + "') = 2"))
      << testsupport::ReadFile(where);
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(testsupport::ReadFile(where).c_str(), "%d %d", &left, &top), 2) << testsupport::ReadFile(where);
  const std::string shot = dir / "home-presence.png";
  ASSERT_EQ(OnDisplay("sleep 2; import -window root '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  EXPECT_EQ(asked("INTERFACE_QUERY_REGISTER_PAAS_AUTH_INFO"), 1u);
  EXPECT_EQ(asked("INTERFACE_QUERY_USERINFO"), 2u);
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  // The head button: 130 wide, 10 in from the title bar's right end, as tall as the bar.
  // Its picture's green (0x3CC36E, not the plain 0x3C98FE), and right of it the name's
  // white letters, "Alice" spanning wider than "Me".
  auto near = [](uint32_t pixel, uint32_t colour) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((pixel >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > 12) return false;
    return true;
  };
  int greenRight = -1, plainBlue = 0, whiteLeft = -1, whiteRight = -1;
  for (int x = 820; x < 950; ++x)
    for (int y = 0; y < 60; ++y) {
      const uint32_t pixel = picture.at(left + x, top + y);
      if (near(pixel, 0x3CC36E)) greenRight = std::max(greenRight, x);
      if (near(pixel, 0x3C98FE)) ++plainBlue;
    }
  ASSERT_GE(greenRight, 0) << "no online picture in the head button";
  EXPECT_EQ(plainBlue, 0) << "the plain head picture";
  for (int x = greenRight + 1; x < 950; ++x)
    for (int y = 0; y < 60; ++y)
      if (near(picture.at(left + x, top + y), 0xFFFFFF)) {
        if (whiteLeft < 0) whiteLeft = x;
        whiteRight = x;
      }
  ASSERT_GE(whiteLeft, 0) << "no name in the head button";
  constexpr int kNameSpan = 18;  // "Alice" spans 21 in the bar's font, "Me" 9
  EXPECT_GE(whiteRight - whiteLeft, kNameSpan) << "the name's letters span " << whiteLeft << ".." << whiteRight;
}

// With presence the home window's contacts tab is the contacts column: a click on the
// groups entry unfolds the front server's groups below it (their names drawn), and the
// entry's create button opens the group window.
TEST_F(Program, WithPresenceTheContactsTabUnfoldsTheGroupsAndOpensTheGroupWindowOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.EnablePresence();
  fleet.Front().OnRoute("INTERFACE_GROUPS",
                        {200,
                         {{"Content-Type", "application/json"}},
                         "{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[{\"name\":\"Design\",\"id\":7,"
                         "\"type\":\"Group\",\"userNum\":3},{\"name\":\"Support\",\"id\":9,\"type\":\"Group\","
                         "\"userNum\":2}]}"});
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FirstHomeWidthWindow(&id));
  auto click = [&](int x, int y) { return ClickOn(id, x, y); };
  auto groupQueries = [&] {
    size_t count = 0;
    for (const auto& request : fleet.Front().Rest().Requests())
      count += request.path == "/api/INTERFACE_GROUPS" && request.query.find("type=Group") != std::string::npos;
    return count;
  };
  EXPECT_EQ(groupQueries(), 0u) << "nothing loads before the tab is chosen";
  constexpr int kContactsButtonX = 375;  // beside the home button while presence is on
  ASSERT_EQ(click(kContactsButtonX, kBarY), 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return groupQueries() >= 1; }, kProgramWaitMs)) << Logs();
  // The column starts below the 60-point bar: call records, favourites, then groups.
  constexpr int kColumnTop = 60, kEntry = 50;
  ASSERT_EQ(click(100, kColumnTop + 2 * kEntry + kEntry / 2), 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return groupQueries() >= 2; }, kProgramWaitMs)) << Logs();
  const std::string shot = ::testing::TempDir() + "/contacts-tab.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window " + id + " '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, std::string(keep) + "-contacts", fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  // Two 40-point group rows 4 below the entry, each with its dark name on white.
  const int listTop = kColumnTop + 3 * kEntry + 4;
  for (int row = 0; row < 3; ++row) {
    size_t dark = 0;
    for (int y = listTop + row * 40 + 12; y < listTop + row * 40 + 28; ++y)
      for (int x = 15; x < 120; ++x) dark += (picture.at(x, y) & 0xFF) < 0x90;
    if (row < 2) EXPECT_GT(dark, 20u) << "group row " << row;
    else EXPECT_EQ(dark, 0u) << "no third group";
  }
  // The groups entry's create button, at its right end: the group window, 600 wide and
  // 600 high below its title bar.
  ASSERT_EQ(click(295, kColumnTop + 2 * kEntry + kEntry / 2), 0);
  EXPECT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 600$' && xwininfo -id $w | grep -qE 'Height: 6[0-9]{2}$' && echo $w; done | grep -q ."))
      << Logs();
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// A group row's edit button, shown while the pointer is over the row, opens the group
// window for that group: titled in words, its members asked of the front server.
TEST_F(Program, WithPresenceAGroupRowsEditButtonOpensTheGroupWindowForThatGroupOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.EnablePresence();
  fleet.Front().OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({5}));
  fleet.Front().OnRouteWith("INTERFACE_GROUPS", [](const testsupport::HttpRecordedRequest& request) {
    if (request.query.find("Collection") != std::string::npos)
      return testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[]}");
    if (request.path.find("/users") != std::string::npos)
      return testsupport::JsonReply(testsupport::ContactList({1, 3, 44}));
    return testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[{\"name\":\"Design\",\"id\":7,"
                                  "\"type\":\"Group\",\"userNum\":3}]}");
  });
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FirstHomeWidthWindow(&id));
  auto move = [&](int x, int y, const std::string& then) { return PointAt(id, x, y, then); };
  auto asked = [&](const std::string& part) {
    size_t count = 0;
    for (const auto& request : fleet.Front().Rest().Requests())
      count += request.path.rfind("/api/INTERFACE_GROUPS", 0) == 0 && request.path.find(part) != std::string::npos;
    return count;
  };
  constexpr int kContactsButtonX = 375;
  ASSERT_EQ(move(kContactsButtonX, kBarY, " click 1"), 0);
  constexpr int kColumnTop = 60, kEntry = 50;
  ASSERT_EQ(move(100, kColumnTop + 2 * kEntry + kEntry / 2, " click 1"), 0);
  // The first group row, 4 below the entry and 40 high: the pointer over it shows its
  // delete and edit buttons at its right, the edit one left of the delete one.
  const int rowY = kColumnTop + 3 * kEntry + 4 + 20;
  ASSERT_TRUE(WaitOnDisplay("sleep 1")) << "the list unfolds";
  ASSERT_EQ(move(150, rowY, ""), 0);
  ASSERT_EQ(move(160, rowY, ""), 0);
  const std::string hover = ::testing::TempDir() + "/group-hover.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window " + id + " '" + hover + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(hover, std::string(keep) + "-group-hover", fs::copy_options::overwrite_existing);
  EXPECT_EQ(asked("/users"), 0u) << "no members asked before the edit";
  // The edit button: the second 40-wide square from the row's right, left of the count.
  ASSERT_EQ(move(kGroupEditX, rowY, " click 1"), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return asked("/7/users") >= 1; }, kProgramWaitMs)) << Logs();
  // The group window: 600 wide, its name field filled, the two cached members of the
  // three checked on the left and listed on the right (the one gone from the cache left out).
  const std::string group = dir / "group.txt";
  ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 600$' && echo $w; done > '" + group + "'; test $(wc -l < '" + group + "') = 1"))
      << testsupport::ReadFile(group) << Logs();
  std::string groupId = testsupport::ReadFile(group);
  groupId = groupId.substr(0, groupId.find('\n'));
  const std::string shot = ::testing::TempDir() + "/group-edit.png";
  ASSERT_EQ(OnDisplay("sleep 1; import -window " + groupId + " '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(shot, std::string(keep) + "-group-edit", fs::copy_options::overwrite_existing);
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  // Bands of rows holding a pixel that `match` takes, within columns [x0, x1).
  auto bands = [&](int x0, int x1, int y0, int y1, auto match) {
    int count = 0;
    bool inside = false;
    for (int y = y0; y < std::min(y1, picture.height()); ++y) {
      bool hit = false;
      for (int x = x0; x < x1 && !hit; ++x) hit = match(picture.at(x, y));
      count += hit && !inside;
      inside = hit;
    }
    return count;
  };
  auto dark = [](uint32_t pixel) { return (pixel & 0xFF) < 0x90 && ((pixel >> 8) & 0xFF) < 0x90; };
  auto blue = [](uint32_t pixel) {
    return (pixel & 0xFF) > 0xC0 && ((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) > 0x60;
  };
  // Below the panes' headings and the search field, above the buttons.
  constexpr int kRowsTop = 125, kRowsBottom = 550;
  EXPECT_EQ(bands(30, 55, kRowsTop + 25, kRowsBottom, blue), 2) << "checked boxes on the left";
  EXPECT_EQ(bands(20, 180, kRowsTop + 25, kRowsBottom, dark), 5) << "the five cached contacts on the left";
  EXPECT_EQ(bands(320, 420, kRowsTop, kRowsBottom, dark), 2) << "members on the right";
  // The name field holds the group's name.
  EXPECT_GT(bands(110, 200, 30, 70, dark), 0) << "the group's name in its field";
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// The departments entry folds the company's tree out below it: an outline whose rows
// indent by depth, each department with children led by its arrow; the detail pane
// meanwhile shows the placeholder's words.
TEST_F(Program, WithPresenceTheDepartmentsEntryUnfoldsTheCompanysTreeOnScreen) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  fleet.EnablePresence();
  fleet.Front().OnRoute(
      "INTERFACE_QUERY_COMPANY_DEPARTMENTS",
      testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":{\"depId\":1,\"depName\":\"Acme\","
                             "\"parentDepId\":0,\"subDepartments\":[{\"depId\":2,\"depName\":\"Sales\",\"parentDepId\":1,"
                             "\"subDepartments\":[{\"depId\":3,\"depName\":\"North\",\"parentDepId\":2}]},"
                             "{\"depId\":4,\"depName\":\"Ops\",\"parentDepId\":1}]}}"));
  // The company's people and its (empty) group lists answered too: no alert over the tree.
  fleet.Front().OnRouteWith("INTERFACE_QUERY_COMPANY_USERS", testsupport::ContactPages({3}));
  fleet.Front().OnRoute("INTERFACE_GROUPS", testsupport::JsonReply("{\"resCode\":1,\"resMessage\":\"ok\",\"result\":[]}"));
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  std::string id;
  ASSERT_NO_FATAL_FAILURE(FirstHomeWidthWindow(&id));
  auto click = [&](int x, int y) { return ClickOn(id, x, y); };
  auto asked = [&] {
    size_t count = 0;
    for (const auto& request : fleet.Front().Rest().Requests())
      count += request.path == "/api/INTERFACE_QUERY_COMPANY_DEPARTMENTS";
    return count;
  };
  constexpr int kContactsButtonX = 375;
  ASSERT_EQ(click(kContactsButtonX, kBarY), 0);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return asked() >= 1; }, kProgramWaitMs)) << Logs();
  constexpr int kColumnTop = 60, kEntry = 50;
  ASSERT_EQ(click(100, kColumnTop + 3 * kEntry + kEntry / 2), 0);
  // The tree's 50-point rows start below the entry, 4 down the column.
  constexpr int kTreeTop = kColumnTop + 4 * kEntry + 4, kRow = 50;
  struct Row {
    int nameLeft = -1;  // the name's first dark column
    int arrow = 0;      // grey pixels left of the icon
  };
  auto rows = [&](const std::string& name, int count) {
    const std::string shot = ::testing::TempDir() + "/" + name + ".png";
    std::vector<Row> found(size_t(count + 1));
    if (OnDisplay("sleep 2; import -window " + id + " '" + shot + "'", dir / "import.txt") != 0) return found;
    if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
      fs::copy_file(shot, std::string(keep) + "-" + name, fs::copy_options::overwrite_existing);
    testsupport::PngPicture picture(shot);
    if (!picture.ok()) return found;
    for (int row = 0; row <= count; ++row) {
      const int top = kTreeTop + row * kRow;
      for (int y = top + 15; y < top + kRow - 15; ++y)
        for (int x = 0; x < 160; ++x) {
          const uint32_t pixel = picture.at(x, y);
          const int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF, b = int(pixel) & 0xFF;
          if (r < 0x70 && g < 0x70 && b < 0x70) {
            if (found[size_t(row)].nameLeft < 0 || x < found[size_t(row)].nameLeft) found[size_t(row)].nameLeft = x;
          } else if (x < 30 && std::abs(r - g) < 16 && std::abs(g - b) < 16 && r < 0xD0) {
            ++found[size_t(row)].arrow;
          }
        }
    }
    return found;
  };
  // Acme opened at the top, Sales (with North folded in it) and Ops one level in.
  auto first = rows("departments", 3);
  ASSERT_GT(first[0].nameLeft, 0) << "no company row";
  ASSERT_GT(first[1].nameLeft, 0) << "no second row";
  ASSERT_GT(first[2].nameLeft, 0) << "no third row";
  EXPECT_LT(first[3].nameLeft, 0) << "North shows before Sales opens";
  EXPECT_GE(first[1].nameLeft - first[0].nameLeft, 10) << "a child's indent";
  EXPECT_EQ(first[1].nameLeft, first[2].nameLeft) << "siblings line up";
  EXPECT_GT(first[0].arrow, 0) << "Acme's arrow";
  EXPECT_GT(first[1].arrow, 0) << "Sales' arrow";
  EXPECT_EQ(first[2].arrow, 0) << "a leaf shows no arrow";
  // Sales' arrow opens it: North one level further in, below it, and Ops moves down.
  ASSERT_EQ(click(22, kTreeTop + kRow + kRow / 2), 0);
  auto opened = rows("departments-open", 4);
  EXPECT_GT(opened[2].nameLeft, 0) << "North below Sales";
  EXPECT_GE(opened[2].nameLeft - opened[1].nameLeft, 10) << "a grandchild's indent";
  EXPECT_EQ(opened[2].arrow, 0) << "North is a leaf";
  EXPECT_EQ(opened[3].nameLeft, first[2].nameLeft) << "Ops below North";
  EXPECT_LT(opened[4].nameLeft, 0) << "no fifth row";
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// alice, granted "meeting_now", clicks meet now on the home page: the front is asked for
// an instant meeting of type 2, its invitation code (the fleet's room) is entered
// through the start-up window, and a participant already there sees her arrive. She
// leaves through the meeting window's close button and the exit window's Leave: the
// home window comes back, signed in at the home step again.
TEST_F(Program, MeetNowClickedOnTheHomePageEntersTheFleetsRoomAndLeavingReturnsHome) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartMeetingFleet(fleet));
  fleet.Front().OnRoute("INTERFACE_MEETING_FUNCTION",
                        {200, {}, R"({"resCode": 1, "resMessage": "ok", "result": ["meeting_now"]})"});
  fleet.Front().OnRoute("INTERFACE_INSTANT_MEETING",
                        {200, {}, R"({"resCode":1,"resMessage":"ok","result":{"meetingName":"alice","creatorId":1,)"
                                  R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,"roomId":801,"userInfos":[],)"
                                  R"("createTime":"2027-01-02 05:00:00","inviteCode":")" + std::to_string(fleet.Room()) +
                                      R"("}})"});
  // A member already in the room.
  RoomPeer peer(dir, fleet);
  ASSERT_NO_FATAL_FAILURE(peer.WaitInTheRoom());
  const size_t before = peer.Arrivals();

  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  // The window of a width, its id once it is the one viewable window that wide.
  const auto windowOfWidth = [&](int width) {
    const std::string ids = dir / "ids.txt";
    if (!WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q 'Width: " +
                       std::to_string(width) + "$' && echo $w; done > '" + ids + "'; test $(wc -l < '" + ids + "') = 1"))
      return std::string();
    std::string id = testsupport::ReadFile(ids);
    id.erase(id.find_last_not_of("\n") + 1);
    return id;
  };
  const std::string home = windowOfWidth(960);
  ASSERT_FALSE(home.empty()) << "no home window on screen";
  // A picture of the screen, kept beside CORVA_KEEP_PICTURES when it is set.
  const auto keep = [&](const std::string& name) {
    const std::string shot = dir / name;
    EXPECT_EQ(OnDisplay("sleep 1; import -window root '" + shot + "'", dir / "import.txt"), 0)
        << testsupport::ReadFile(dir / "import.txt");
    if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to && fs::exists(shot))
      fs::copy_file(shot, std::string(to) + "-" + name, fs::copy_options::overwrite_existing);
  };
  // The meet-now button turns enabled once the user-function route answered.
  const auto asked = [&](const std::string& route) {
    size_t n = 0;
    for (const auto& request : fleet.Front().Rest().Requests()) n += request.path.find(route) != std::string::npos;
    return n;
  };
  for (int waited = 0; waited < kProgramWaitMs && asked("INTERFACE_MEETING_FUNCTION") == 0; waited += 100)
    testsupport::WaitForFileText("/dev/null", "never", 100);
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  ASSERT_EQ(ClickOn(home, 290, 225), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(output, "joined room " + std::to_string(fleet.Room()) + " with ", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  // One creation, of type 2, with nobody invited.
  size_t creations = 0;
  for (const auto& request : fleet.Front().Rest().Requests()) {
    if (request.path.find("INTERFACE_INSTANT_MEETING") == std::string::npos || request.method != "POST") continue;
    ++creations;
    EXPECT_NE(request.body.find("\"meetingType\":2"), std::string::npos) << request.body;
    EXPECT_EQ(request.body.find("\"userList\":[{"), std::string::npos) << request.body;
  }
  EXPECT_EQ(creations, 1u);
  peer.ExpectAnArrivalAfter(before);
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + home + " | grep -q IsViewable")) << "the home window hides";

  // The meeting window's close button, at the left of its title bar; then Leave, in the
  // middle of the exit window.
  const std::string signedIn = "signed in as alice\n";
  ASSERT_EQ(Occurrences(testsupport::ReadFile(output), signedIn), 1u) << testsupport::ReadFile(output);
  std::string meeting;
  int meetingWidth = 0, meetingHeight = 0;
  {
    const std::string ids = dir / "meeting.txt";
    // The one viewable window neither the home window nor as wide as the screen.
    ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | "
                              "grep -qE 'Width: (960|1920)$' || { echo $w; xwininfo -id $w | "
                              "grep -E '^ *(Width|Height):' | tr -dc '0-9\\n'; }; done > '" + ids +
                              "'; test $(wc -l < '" + ids + "') = 3"))
        << testsupport::ReadFile(ids);
    std::istringstream lines(testsupport::ReadFile(ids));
    lines >> meeting >> meetingWidth >> meetingHeight;
  }
  keep("meet-now-meeting.png");
  // Leave, at the right of the toolbar over the status bar: 120 from the window's right,
  // 57 from its bottom.
  ASSERT_EQ(ClickOn(meeting, meetingWidth - 120, meetingHeight - 57), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  const std::string exitWindow = windowOfWidth(int(ExitWindowController::kWidth));
  keep("meet-now-exit.png");
  ASSERT_FALSE(exitWindow.empty()) << "no exit window";
  // Leave, in the middle of the exit window.
  ASSERT_EQ(ClickOn(exitWindow, 150, 150), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  EXPECT_TRUE(testsupport::WaitForFileText(output, "left\n", kProgramWaitMs)) << testsupport::ReadFile(output);
  EXPECT_TRUE(WaitOnDisplay("xwininfo -id " + home + " | grep -q IsViewable")) << "the home window comes back";
  for (int waited = 0; waited < kProgramWaitMs && Occurrences(testsupport::ReadFile(output), signedIn) < 2;
       waited += 100)
    testsupport::WaitForFileText("/dev/null", "never", 100);
  EXPECT_EQ(Occurrences(testsupport::ReadFile(output), signedIn), 2u)
      << "at the home step again\n" << testsupport::ReadFile(output);
  keep("meet-now-back-home.png");
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// With presence, the front lists the fleet's room among three cloud meeting rooms: the
// home page's room list shows them busiest first, and a double click on the fleet's room, on screen,
// enters it through the start-up window, where a corecli member sees alice arrive.
TEST_F(Program, ADoubleClickedCloudRoomOnTheHomePageEntersTheFleetsRoom) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartMeetingFleet(fleet));
  // With presence the rooms come from the front's REST list (without it, from the room
  // server's list of the conference protocol).
  fleet.EnablePresence();
  const std::string room = std::to_string(fleet.Room());
  fleet.Front().OnRoute("INTERFACE_QUERY_ALLMEETINGROOM",
                        {200, {}, R"({"resCode":1,"resMessage":"ok","totalCount":3,"roomList":[)"
                                  R"({"roomId":5,"roomName":"Quiet corner","curUserCount":0,"maxUserCount":9,"inviteCode":"1"},)"
                                  R"({"roomId":)" + room + R"(,"roomName":"Fleet room","curUserCount":3,"maxUserCount":50,"inviteCode":"123456789"},)"
                                  R"({"roomId":6,"roomName":"Other","curUserCount":1,"maxUserCount":9,"inviteCode":"2"}]})"});
  RoomPeer peer(dir, fleet);
  ASSERT_NO_FATAL_FAILURE(peer.WaitInTheRoom());
  const size_t before = peer.Arrivals();

  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string home = OnlyWindowOfWidth(960);
  ASSERT_FALSE(home.empty()) << "no home window on screen";
  const auto asked = [&](const std::string& route) {
    size_t n = 0;
    for (const auto& request : fleet.Front().Rest().Requests()) n += request.path.rfind("/api/" + route, 0) == 0;
    return n;
  };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return asked("INTERFACE_QUERY_ALLMEETINGROOM") >= 1; }, kProgramWaitMs, 20))
      << [&] {
           std::string paths;
           for (const auto& request : fleet.Front().Rest().Requests()) paths += request.path + "\n";
           return paths;
         }() << Logs();
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  const std::string shot = dir / "cloud-rooms.png";
  ASSERT_EQ(OnDisplay("import -window " + home + " '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to)
    fs::copy_file(shot, std::string(to) + "-cloud-rooms.png", fs::copy_options::overwrite_existing);
  // The lists' panel starts 492 from the left and 110 from the top (the bar, then 50);
  // under its 40-point tab row the first row, 72 high, is the busiest room: the fleet's.
  testsupport::PngPicture picture(shot);
  ASSERT_TRUE(picture.ok());
  int ink = 0;
  for (int y = 151; y < 221; ++y)
    for (int x = 500; x < 740; ++x) ink += testsupport::ChannelDistance(picture.at(x, y), 0xFFFFFF) > 64;
  EXPECT_GT(ink, 200) << "the first row shows the room's name, count and code";
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + home + " 560 186 click --repeat 2 --delay 80 1",
                      dir / "xdotool.txt"),
            0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(output, "joined room " + room + " with ", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  peer.ExpectAnArrivalAfter(before);
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + home + " | grep -q IsViewable")) << "the entry hides the home window";
}

// The front lists the fleet's room as alice's one instant meeting: on the home page,
// the instant meetings tab, clicked on screen, shows it in a row whose join button,
// clicked there, enters the room with join type 0 (the room server's copy of her room
// login, 6501, shows it); the home window goes and a corecli member sees her arrive.
TEST_F(Program, TheInstantMeetingsTabsJoinButtonEntersTheFleetsRoomWithJoinType0) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartMeetingFleet(fleet));
  fleet.EnablePresence();
  const std::string room = std::to_string(fleet.Room());
  fleet.Front().OnRoute("INTERFACE_INSTANT_MEETING",
                        {200, {}, std::string(R"({"resCode":1,"resMessage":"ok","result":[{"meetingName":"Stand-up","creatorId":1,)"
                                                         R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,)"
                                                         R"("roomId":5,"userInfos":[],"createTime":"2026-03-10 09:05:00",)"
                                                         R"("inviteCode":")") + room + "\"}]}"});
  RoomPeer peer(dir, fleet);
  ASSERT_NO_FATAL_FAILURE(peer.WaitInTheRoom());
  const size_t before = peer.Arrivals();
  const size_t loginsBefore = Occurrences(fleet.RoomServerOutput(), "<JoinType val=\"0\"");

  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string home = OnlyWindowOfWidth(960);
  ASSERT_FALSE(home.empty()) << "no home window on screen";
  const auto asked = [&](const std::string& route) {
    size_t n = 0;
    for (const auto& request : fleet.Front().Rest().Requests()) n += request.path.rfind("/api/" + route, 0) == 0;
    return n;
  };
  // The panel starts 492 from the left and 110 from the top; its third tab button, as
  // wide as its English title, ends before the search button at 832.
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + home + " 770 130 click 1", dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return asked("INTERFACE_INSTANT_MEETING") >= 2; }, kProgramWaitMs, 20))
      << "the tab did not reload its list\n" << Logs();
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  const std::string shot = ::testing::TempDir() + "/instant-meetings.png";
  ASSERT_EQ(OnDisplay("import -window " + home + " '" + shot + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");
  if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to)
    fs::copy_file(shot, std::string(to) + "-instant-meetings.png", fs::copy_options::overwrite_existing);
  // The row's join button, 64 by 28, 15 inside the panel's right edge (912), on the
  // first row (150 to 222).
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + home + " 865 186 click 1", dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(output, "joined room " + room + " with ", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  peer.ExpectAnArrivalAfter(before);
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + home + " | grep -q IsViewable")) << "the entry hides the home window";
  EXPECT_EQ(Occurrences(fleet.RoomServerOutput(), "<JoinType val=\"0\""), loginsBefore + 1)
      << fleet.RoomServerOutput();
}

// alice signs in with presence on a fleet whose front lists its room through the road's
// route, while a corecli member waits in the room; the road's clicks reach the row's join
// and press it: the room server's copy of her room login (6501) shows join type 0, the
// home window goes and the member sees her arrive.
void Program::EnterTheFleetsRoomFrom(const HomeRowRoad& road) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartMeetingFleet(fleet));
  fleet.EnablePresence();
  const std::string room = std::to_string(fleet.Room());
  fleet.Front().OnRoute(road.route, {200, {}, road.reply(room)});
  if (road.prepare) road.prepare(fleet);
  RoomPeer peer(dir, fleet);
  ASSERT_NO_FATAL_FAILURE(peer.WaitInTheRoom());
  const size_t before = peer.Arrivals();
  const size_t loginsBefore = Occurrences(fleet.RoomServerOutput(), "<JoinType val=\"0\"");

  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string home = OnlyWindowOfWidth(960);
  ASSERT_FALSE(home.empty()) << "no home window on screen";
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        for (const auto& request : fleet.Front().Rest().Requests())
          if (request.path.rfind("/api/INTERFACE_QUERY_ALLMEETINGROOM", 0) == 0) return true;
        return false;
      },
      kProgramWaitMs, 20))
      << "the home page asked for no list\n" << Logs();
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  ASSERT_NO_FATAL_FAILURE(road.reach(home));
  KeepPicture(road.picture);
  EXPECT_EQ(testsupport::ReadFile(output).find("joined room"), std::string::npos) << "joined before the join button";
  ASSERT_EQ(ClickOn(home, road.joinX, road.joinY), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(output, "joined room " + room + " with ", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  peer.ExpectAnArrivalAfter(before);
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + home + " | grep -q IsViewable")) << "the entry hides the home window";
  EXPECT_EQ(Occurrences(fleet.RoomServerOutput(), "<JoinType val=\"0\""), loginsBefore + 1)
      << fleet.RoomServerOutput();
}

// The cloud room tab, selected at start, lists the fleet's room; the row's join button,
// clicked on screen, enters it.
TEST_F(Program, TheCloudRoomRowsJoinButtonEntersTheFleetsRoomWithJoinType0) {
  EnterTheFleetsRoomFrom({"INTERFACE_QUERY_ALLMEETINGROOM",
                          [](const std::string& room) {
                            return R"({"resCode":1,"resMessage":"ok","totalCount":1,"roomList":[{"roomId":)" + room +
                                   R"(,"roomName":"join","curUserCount":1,"maxUserCount":50,"inviteCode":"123456789"}]})";
                          },
                          [](const std::string&) {},
                          "cloud-room-row.png"});
}

// The week's meetings tab, clicked on screen, lists a meeting of today in the fleet's
// room; its row's join button enters it.
TEST_F(Program, AWeekMeetingRowsJoinButtonEntersTheFleetsRoomWithJoinType0) {
  EnterTheFleetsRoomFrom({"INTERFACE_MEETING_SCHEDULE_PAGE",
                          [](const std::string& room) {
                            char day[16];
                            const std::time_t now = std::time(nullptr);
                            std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
                            return R"({"resCode":1,"resMessage":"ok","result":{"recentDays":7,"pageSize":50,)"
                                   R"("totalRowsAmount":1,"items":[{"roomId":)" + room +
                                   R"(,"roomName":"Weekly","hopeStartTime":")" + day +
                                   R"( 23:58:00","hopeEndTime":")" + day + R"( 23:59:00","inviteCode":"123456789"}]}})";
                          },
                          [this](const std::string& home) {
                            ASSERT_EQ(ClickOn(home, kWeekTabX, kTabY), 0) << testsupport::ReadFile(dir / "xdotool.txt");
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                          },
                          "week-meeting-row.png"});
}

// With presence the contacts tab's call records list the fleet's room as a call with one
// member; the row's details button opens the members page, whose join button (in the
// footer) enters the room.
TEST_F(Program, TheCallRecordMembersPagesJoinButtonEntersTheFleetsRoomWithJoinType0) {
  EnterTheFleetsRoomFrom({"INTERFACE_INSTANT_MEETING",
                          [](const std::string& room) {
                            return R"({"resCode":1,"resMessage":"ok","result":[{"meetingName":"Call","creatorId":1,)"
                                   R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,"roomId":5,)"
                                   R"("userInfos":[{"displayName":"Bob","userId":7,"userName":"bob"}],)"
                                   R"("createTime":"2026-03-10 09:05:00","inviteCode":")" + room + "\"}]}";
                          },
                          [this](const std::string& home) {
                            constexpr int kContactsButtonX = 375;
                            ASSERT_EQ(ClickOn(home, kContactsButtonX, kBarY), 0);
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                            ASSERT_EQ(ClickOn(home, 100, 85), 0);
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                            KeepPicture("call-records.png");
                            ASSERT_EQ(ClickOn(home, kCallDetailX, kCallRowY), 0);
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                          },
                          "call-record-members.png", kMembersJoinX, kMembersJoinY,
                          [](testsupport::LoginFleet& fleet) {
                            // The contacts tab's other lists, empty.
                            const std::string empty = R"({"resCode":1,"resMessage":"ok","result":[]})";
                            for (const char* route : {"INTERFACE_GROUPS", "INTERFACE_QUERY_COMPANY_DEPARTMENTS"})
                              fleet.Front().OnRoute(route, {200, {}, empty});
                            fleet.Front().OnRoute("INTERFACE_QUERY_COMPANY_USERS",
                                                  {200, {}, testsupport::ContactPage(1, 0, 0)});
                          }});
}

// The contacts tab's other lists fail on the front (groups with a server error,
// departments closed unanswered, company users refused): alice reads the failure in an
// alert on screen, and the right pane keeps taking clicks, down to the members page's
// join, which enters the room.
TEST_F(Program, WhenTheContactsOtherListsFailTheRightPaneStillTakesClicks) {
  EnterTheFleetsRoomFrom({"INTERFACE_INSTANT_MEETING",
                          [](const std::string& room) {
                            return R"({"resCode":1,"resMessage":"ok","result":[{"meetingName":"Call","creatorId":1,)"
                                   R"("verifyMode":1,"maxUserCount":10,"meetingTemplate":3,"roomId":5,)"
                                   R"("userInfos":[{"displayName":"Bob","userId":7,"userName":"bob"}],)"
                                   R"("createTime":"2026-03-10 09:05:00","inviteCode":")" + room + "\"}]}";
                          },
                          [this](const std::string& home) {
                            constexpr int kContactsButtonX = 375;
                            ASSERT_EQ(ClickOn(home, kContactsButtonX, kBarY), 0);
                            testsupport::WaitForFileText("/dev/null", "never", 3000);
                            KeepPicture("failed-lists.png");
                            // The failure, told in an alert window of its own width.
                            const std::string alerts = dir / "alerts.txt";
                            EXPECT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | "
                                                      "grep -q 'Width: 420$' && echo $w; done > '" + alerts +
                                                      "'; test -s '" + alerts + "'"))
                                << "no alert on screen\n" << Logs();
                            // Closed by its button, Return, as the person would.
                            std::string alert = testsupport::ReadFile(alerts);
                            alert = alert.substr(0, alert.find('\n'));
                            if (!alert.empty())
                              OnDisplay("xdotool windowactivate --sync " + alert + " key Return", dir / "key.txt");
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                            ASSERT_EQ(ClickOn(home, 100, 85), 0);
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                            ASSERT_EQ(ClickOn(home, kCallDetailX, kCallRowY), 0);
                            testsupport::WaitForFileText("/dev/null", "never", 1000);
                          },
                          "failed-lists-members.png", kMembersJoinX, kMembersJoinY,
                          [](testsupport::LoginFleet& fleet) {
                            fleet.Front().OnRoute("INTERFACE_GROUPS", {500, {}, "down"});
                            testsupport::HttpScriptedReply closed;
                            closed.closeWithoutReply = true;
                            fleet.Front().OnRoute("INTERFACE_QUERY_COMPANY_DEPARTMENTS", closed);
                            fleet.Front().OnRoute("INTERFACE_QUERY_COMPANY_USERS",
                                                  {200, {}, R"({"resCode":2,"resMessage":"refused","result":[]})"});
                          }});
}

// With presence, a corecli member waits in the fleet's room and an online invitation
// naming that room reaches alice at the home window: a call window opens on screen;
// Accept, clicked there, enters the room through the start-up window with join type 1,
// as the room server's copy of her room login (6501) shows, and the peer sees her arrive.
TEST_F(Program, AnAcceptedCallOnScreenEntersTheInvitedRoomWithJoinType1) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartMeetingFleet(fleet));
  fleet.EnablePresence();
  const std::string room = std::to_string(fleet.Room());
  RoomPeer peer(dir, fleet);
  ASSERT_NO_FATAL_FAILURE(peer.WaitInTheRoom());
  const size_t before = peer.Arrivals();
  const size_t loginsBefore = Occurrences(fleet.RoomServerOutput(), "<JoinType val=\"1\"");

  testsupport::ChildProcess running(
      FleetCommand(fleet, {"CORVALINKMAC_INVITE=7," + std::string("55,") + room + ",Bob"}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "invitation sent", kRunMs)) << testsupport::ReadFile(output) << Logs();
  // The call window: the one viewable window 400 wide.
  const std::string ids = dir / "ids.txt";
  ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 400$' && echo $w; done > '" + ids + "'; test $(wc -l < '" + ids + "') = 1"))
      << "no call window on screen\n" << Logs();
  std::string call = testsupport::ReadFile(ids);
  call.erase(call.find_last_not_of("\n") + 1);
  const std::string shot = dir / "call-window.png";
  EXPECT_EQ(OnDisplay("import -window root '" + shot + "'", dir / "import.txt"), 0);
  if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to && fs::exists(shot))
    fs::copy_file(shot, std::string(to) + "-call-window.png", fs::copy_options::overwrite_existing);
  // Accept: 90 by 90, 20 from the window's left and 30 from its bottom.
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + call + " 65 65 click 1", dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(output, "joined room " + room + " with ", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + call + " | grep -q IsViewable")) << "the call window closes";
  peer.ExpectAnArrivalAfter(before);
  const std::string server = fleet.RoomServerOutput();
  EXPECT_EQ(Occurrences(server, "<JoinType val=\"1\""), loginsBefore + 1) << server;
}

// An invitation naming no room (code 0) reaches alice at the home window: Accept,
// clicked on screen, enters nothing; an alert says so over the home window and the call
// window closes, its invitation answered as refused.
TEST_F(Program, AcceptingACallThatNamesNoRoomShowsTheAlertAndEntersNothing) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartMeetingFleet(fleet));
  fleet.EnablePresence();
  testsupport::ChildProcess running(FleetCommand(fleet, {"CORVALINKMAC_INVITE=7,55,0,Bob"}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "invitation sent", kRunMs)) << testsupport::ReadFile(output) << Logs();
  const std::string ids = dir / "ids.txt";
  ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 400$' && echo $w; done > '" + ids + "'; test $(wc -l < '" + ids + "') = 1"))
      << "no call window on screen\n" << Logs();
  std::string call = testsupport::ReadFile(ids);
  call.erase(call.find_last_not_of("\n") + 1);
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + call + " 65 65 click 1", dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  EXPECT_TRUE(WaitForLogText("call window: invitation 55 not accepted")) << Logs();
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + call + " | grep -q IsViewable")) << "the call window closes";
  // The alert stays on screen beside the home window (not a sheet of the closed window).
  const std::string shown = dir / "shown.txt";
  // The alert: the one viewable window 420 wide.
  EXPECT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q "
                            "'Width: 420$' && echo $w; done > '" + shown + "'; test $(wc -l < '" + shown + "') = 1"))
      << "no alert on screen";
  const std::string shot = dir / "call-no-room.png";
  EXPECT_EQ(OnDisplay("import -window root '" + shot + "'", dir / "import.txt"), 0);
  if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to && fs::exists(shot))
    fs::copy_file(shot, std::string(to) + "-call-no-room.png", fs::copy_options::overwrite_existing);
  EXPECT_EQ(testsupport::ReadFile(output).find("joined room"), std::string::npos) << testsupport::ReadFile(output);
}

// In a network namespace, alice signs in on the fleet there; then its only route goes,
// leaving loopback, and she tries to join a room from the home page's join pane: the
// network-lost alert comes over the home window, which stays, and no room is entered.
TEST_F(Program, AJoinFromTheHomeWindowWithoutANetworkShowsTheAlertAndTheHomeWindowStays) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces cannot be made here";
  // A default route through a veth pair inside the namespace stands for the network.
  ASSERT_TRUE(ns.Ip("link add corva0 type veth peer name corva1"));
  ASSERT_TRUE(ns.Ip("addr add 10.250.0.1/24 dev corva0"));
  ASSERT_TRUE(ns.Ip("link set corva0 up") && ns.Ip("link set corva1 up"));
  ASSERT_TRUE(ns.Ip("route add default via 10.250.0.2 dev corva0"));
  // The fleet, the program and the tools run on a thread inside the namespace (their
  // processes die with the thread that started them).
  ASSERT_TRUE(ns.RunInside([&] { OfflineJoinInsideTheNamespace(ns); }));
}

void Program::OfflineJoinInsideTheNamespace(const testsupport::NetNamespace& ns) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  // The fleet's room as alice's instant meeting, its row loaded while the network is there.
  fleet.Front().OnRoute("INTERFACE_INSTANT_MEETING",
                        {200, {}, std::string(R"({"resCode":1,"resMessage":"ok","result":[{"meetingName":"Stand-up",)"
                                              R"("creatorId":1,"verifyMode":1,"maxUserCount":10,"meetingTemplate":3,)"
                                              R"("roomId":5,"userInfos":[],"createTime":"2026-03-10 09:05:00",)"
                                              R"("inviteCode":")") + std::to_string(fleet.Room()) + "\"}]}"});
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << testsupport::ReadFile(output) << Logs();
  const std::string home = OnlyWindowOfWidth(960);
  ASSERT_FALSE(home.empty()) << "no home window on screen";
  const auto keep = [&](const std::string& name) {
    const std::string shot = dir / name;
    EXPECT_EQ(OnDisplay("sleep 1; import -window root '" + shot + "'", dir / "import.txt"), 0)
        << testsupport::ReadFile(dir / "import.txt");
    if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to && fs::exists(shot))
      fs::copy_file(shot, std::string(to) + "-" + name, fs::copy_options::overwrite_existing);
  };
  const auto instantLoads = [&] {
    size_t n = 0;
    for (const auto& request : fleet.Front().Rest().Requests())
      n += request.path.rfind("/api/INTERFACE_INSTANT_MEETING", 0) == 0 && request.query.find("meetingType=2") != std::string::npos;
    return n;
  };
  const size_t instantBefore = instantLoads();
  ASSERT_EQ(ClickOn(home, kInstantTabX, kTabY), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return instantLoads() > instantBefore; }, kProgramWaitMs, 20)) << Logs();
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  // The network goes: no route but loopback. The home window tells it at once.
  ASSERT_TRUE(ns.Ip("route del default") && ns.Ip("link set corva0 down"));
  const auto alertWindow = [&] {
    const std::string alerts = dir / "alerts.txt";
    if (!WaitOnDisplay("for w in $(xdotool search --onlyvisible --name ''); do xwininfo -id $w | grep -q 'Width: " +
                       std::to_string(int(NSAlert::kWidth)) + "$' && echo $w; done > '" + alerts + "'; test $(wc -l < '" +
                       alerts + "') = 1"))
      return std::string();
    std::string id = testsupport::ReadFile(alerts);
    id.erase(id.find_last_not_of("\n") + 1);
    return id;
  };
  std::string alert = alertWindow();
  ASSERT_FALSE(alert.empty()) << "no network-lost alert";
  EXPECT_TRUE(testsupport::WaitForFileText(
      output, "error: The network is not available. Check the connection and try again.\n", kProgramWaitMs))
      << testsupport::ReadFile(output);
  keep("offline-home.png");
  // Its OK, at the alert's bottom right.
  ASSERT_EQ(ClickOn(alert, 355, 124), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(WaitOnDisplay("! xwininfo -id " + alert + " | grep -q IsViewable")) << "OK closes the alert";
  // The instant meeting row's join: the alert again, over the home window that stays.
  ASSERT_EQ(ClickOn(home, kRowJoinX, kFirstRowY), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  alert = alertWindow();
  keep("offline-row-alert.png");
  ASSERT_FALSE(alert.empty()) << "the row's join is told the network is not there";
  EXPECT_TRUE(WaitOnDisplay("xwininfo -id " + home + " | grep -q IsViewable")) << "the home window stays";
  EXPECT_EQ(LogTextCount("CStartupRoomAction::Excute"), 0) << "no room was entered";
  ASSERT_EQ(ClickOn(alert, 355, 124), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_TRUE(WaitOnDisplay("! xwininfo -id " + alert + " | grep -q IsViewable")) << "OK closes the alert";
  // Join a meeting; in its pane the room number, then the pane's join button.
  ASSERT_EQ(ClickOn(home, 134, 225), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  testsupport::WaitForFileText("/dev/null", "never", 500);
  ASSERT_EQ(ClickOn(home, 480, 149), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  ASSERT_EQ(OnDisplay("xdotool type --delay 50 " + std::to_string(fleet.Room()), dir / "xdotool.txt"), 0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  keep("offline-join-pane.png");
  ASSERT_EQ(ClickOn(home, 480, 266), 0) << testsupport::ReadFile(dir / "xdotool.txt");
  alert = alertWindow();
  keep("offline-join-alert.png");
  EXPECT_FALSE(alert.empty()) << "the join is told the network is not there";
  EXPECT_TRUE(WaitOnDisplay("xwininfo -id " + home + " | grep -q IsViewable")) << "the home window stays";
  testsupport::WaitForFileText("/dev/null", "never", 1000);
  EXPECT_TRUE(WaitOnDisplay("xwininfo -id " + home + " | grep -q IsViewable")) << "the home window stays";
  EXPECT_EQ(testsupport::ReadFile(output).find("joined room"), std::string::npos) << testsupport::ReadFile(output);
  EXPECT_EQ(LogTextCount("CStartupRoomAction::Excute"), 0) << "no room was entered";
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// Signed in, a person opens the "me" menu from the head button with the mouse and clicks
// "Sign out": the home window goes and the login window comes.
TEST_F(Program, SignOutClickedInTheMeMenuLandsInTheLoginWindow) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  const std::string id = OnlyWindowOfWidth(960);
  ASSERT_FALSE(id.empty()) << "no home window on screen";
  const auto keep = [&](const std::string& name) {
    const std::string shot = dir / name;
    EXPECT_EQ(OnDisplay("sleep 1; import -window root '" + shot + "'", dir / "import.txt"), 0)
        << testsupport::ReadFile(dir / "import.txt");
    if (const char* to = std::getenv("CORVA_KEEP_PICTURES"); to && *to && fs::exists(shot))
      fs::copy_file(shot, std::string(to) + "-" + name, fs::copy_options::overwrite_existing);
  };
  // The head button: 130 wide, 10 from the right of the 60 high title bar.
  const int width = 960, pressX = width - 75, pressY = 30;
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " " + std::to_string(pressX) + " " + std::to_string(pressY) +
                          " click 1",
                      dir / "xdotool.txt"),
            0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  keep("me-menu.png");
  // The menu hangs from the press, kept inside the window's right edge. The fleet has no
  // presence server: offline, "Sign out" is the first row (4 of padding, rows of 22).
  const int itemY = pressY + 4 + 11;
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + id + " " + std::to_string(width - 60) + " " +
                          std::to_string(itemY) + " click 1",
                      dir / "xdotool.txt"),
            0)
      << testsupport::ReadFile(dir / "xdotool.txt");
  EXPECT_TRUE(WaitOnDisplay("! xwininfo -id " + id + " | grep -q IsViewable")) << "the home window goes";
  EXPECT_TRUE(WaitOnDisplay("xdotool search --onlyvisible --name '' | while read w; do xwininfo -id $w; done | "
                            "grep -q 'Width: " + std::to_string(int(KQWndLoginCtrl::kWidth)) + "$'"))
      << "the login window comes";
  keep("signed-out.png");
  EXPECT_EQ(running.Wait(0), -1) << "the program still runs";
}

// Links handed over before launching finished (the start's own, and the same again from
// a later start while the launch is held) are used by the launch's own login, once.
TEST_F(Program, LinksThatArriveWhileLaunchingSignInOnce) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  const std::string link = AccountLink(fleet);
  const std::string go = dir / "go";
  testsupport::ChildProcess running(FleetCommand(fleet, {"CORVALINKMAC_HOLD_LAUNCH=" + go}, {link}), output);
  // The instance listens before its launch is let go.
  ASSERT_TRUE(WaitForInstanceSocket()) << testsupport::ReadFile(output);
  {
    testsupport::ChildProcess again(FleetCommand(fleet, {}, {link}), dir / "again.txt");
    ASSERT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(dir / "again.txt");
  }
  EXPECT_FALSE(testsupport::WaitForFileText(output, "launched", 0)) << "held until the links were in";
  testsupport::WriteFile(go, "");
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  EXPECT_EQ(LogTextCount("launch link: to the login window"), 1) << Logs();
  EXPECT_EQ(fleet.Front().GrantRequests("password"), 1);
}

// In a meeting (the placeholder meeting window of the test build) a link asks first:
// Escape presses Cancel and keeps the meeting, Return presses OK, which leaves it and
// takes the link to the login window.
TEST_F(Program, ALinkInAMeetingAsksFirstAndCancelKeepsTheMeeting) {
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVALINKMAC_OPEN_MEETING=1", CORVALINKMAC_PATH});
  testsupport::ChildProcess running(argv, output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(WaitForLogText("placeholder window: Meeting window")) << Logs();
  const std::string meetingMapped = "xwininfo -name 'Meeting window' | grep -q IsViewable";
  struct Case {
    const char* key;
    const char* answered;
    bool meetingKept;
  } cases[] = {
      {"Escape", "launch link: the user kept step 3", true},
      {"Return", "launch link: to the login window", false},
  };
  int asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(WaitOnDisplay(meetingMapped)) << "in the meeting";
    testsupport::ChildProcess again(Command({"corvalink://roomID(100200)nickName(n)svrAddress(other.example.com)"}),
                                    dir / "again.txt");
    ASSERT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(dir / "again.txt");
    ++asked;
    for (int waited = 0; waited < kProgramWaitMs && LogTextCount("launch link: asking before leaving step 3") < asked;
         waited += 100)
      testsupport::WaitForFileText("/dev/null", "never", 100);
    ASSERT_EQ(LogTextCount("launch link: asking before leaving step 3"), asked) << Logs();
    EXPECT_EQ(LogTextCount(c.answered), 0) << "nothing is left before the answer";
    // The question: the one nameless window on screen as wide as an alert.
    const std::string question = dir / "question.txt";
    ASSERT_TRUE(WaitOnDisplay("for w in $(xdotool search --onlyvisible --name '^$'); do xwininfo -id $w | grep -q 'Width: " +
                              std::to_string(int(NSAlert::kWidth)) + "$' && echo $w; done > '" + question +
                              "'; test $(wc -l < '" + question + "') = 1"))
        << testsupport::ReadFile(question);
    std::string id = testsupport::ReadFile(question);
    id.erase(id.find_last_not_of("\n") + 1);
    ASSERT_EQ(OnDisplay("xdotool key --window " + id + " " + c.key, dir / "xdotool.txt"), 0)
        << testsupport::ReadFile(dir / "xdotool.txt");
    ASSERT_TRUE(WaitForLogText(c.answered)) << Logs();
    // A left meeting's window goes from the screen a scan after the answer.
    if (c.meetingKept)
      EXPECT_EQ(OnDisplay(meetingMapped, dir / "xwininfo.txt"), 0) << Logs();
    else
      EXPECT_TRUE(WaitOnDisplay("! " + meetingMapped)) << Logs();
  }
  EXPECT_EQ(LogTextCount("launch link: to the login window"), 1) << Logs();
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
  // The icon is the "statusBarLogo_b" artwork scaled to the window the tray gave it: the
  // logo's blue beside the camera, the camera white (a picture taken once it is drawn).
  const std::string shot = dir / "icon.png";
  uint32_t blue = 0, white = 0;
  for (int waited = 0; waited < kProgramWaitMs; waited += 100) {
    if (OnDisplay("import -window " + id + " '" + shot + "'", dir / "import.txt") == 0) {
      testsupport::PngPicture picture(shot);
      if (picture.ok()) {
        const int side = std::min(picture.width(), picture.height());
        const int left = (picture.width() - side) / 2, top = (picture.height() - side) / 2;
        blue = picture.at(left + side * 5 / 44, top + side / 2);
        white = picture.at(left + side * 17 / 44, top + side / 2);
        if (testsupport::ChannelDistance(blue, 0x2D71D7) <= 8 && testsupport::ChannelDistance(white, 0xFFFFFF) <= 8)
          break;
      }
    }
    testsupport::WaitForFileText("/dev/null", "never", 100);
  }
  EXPECT_LE(testsupport::ChannelDistance(blue, 0x2D71D7), 8) << std::hex << blue;
  EXPECT_LE(testsupport::ChannelDistance(white, 0xFFFFFF), 8) << std::hex << white;
  std::vector<std::string> click = Env();
  click.insert(click.end(), {"xdotool", "mousemove", "--window", id, "5", "5", "click", "1"});
  EXPECT_EQ(testsupport::ChildProcess(click, dir / "click.txt").Wait(kProgramWaitMs), 0);
  EXPECT_TRUE(WaitForLogText("status item: window brought forward"));
}

// The meeting window reaches the shell's main menu and makes its exit window through the
// services the program installs: without them the window's close button does nothing.
TEST_F(Program, TheMeetingWindowFindsTheShellsMainMenuExitWindowColumnsAndRecordingItem) {
  std::vector<std::string> argv = Env();
  argv.push_back("CORVALINKMAC_REPORT_MEETING_SERVICES=1");
  argv.push_back(CORVALINKMAC_PATH);
  argv.push_back("--exit-after-launch");
  testsupport::ChildProcess child(argv, output);
  ASSERT_EQ(child.Wait(kRunMs), 0) << testsupport::ReadFile(output);
  const std::string text = testsupport::ReadFile(output);
  EXPECT_NE(text.find("meeting main menu: yes"), std::string::npos) << text;
  EXPECT_NE(text.find("meeting exit window: yes"), std::string::npos) << text;
  EXPECT_NE(text.find("meeting three columns: yes"), std::string::npos) << text;
  EXPECT_NE(text.find("meeting recording item: yes"), std::string::npos) << text;
}

// A FakeHttpServer collector behind TLS: socat terminates it with the certificate that
// nginx's test CA signed for 127.0.0.1.
class TlsCollector {
 public:
  explicit TlsCollector(const std::string& logFile) {
    const std::string dir = fs::path(m_nginx.CaFile()).parent_path().string();
    m_port = testsupport::FreePort();
    m_socat = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"socat", "OPENSSL-LISTEN:" + std::to_string(m_port) +
                                              ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + dir +
                                              "/loop.pem,key=" + dir + "/loop.key",
                                 "TCP:127.0.0.1:" + std::to_string(server.Port())},
        logFile);
    server.OnAnyPath([](const testsupport::HttpRecordedRequest&) {
      testsupport::HttpScriptedReply reply;
      reply.body = "{\"flag\":1,\"msg\":\"ok\"}";
      return reply;
    });
  }
  bool Ready() {
    for (int i = 0; i < 100; ++i) {
      if (testsupport::Shell("curl -sf --cacert '" + CaFile() + "' -o /dev/null -d x " + Url() + "/ready") == 0)
        return true;
      testsupport::WaitForFileText("/dev/null", "never", 50);
    }
    return false;
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/collector"; }
  const std::string& CaFile() const { return m_nginx.CaFile(); }

  testsupport::FakeHttpServer server;

 private:
  testsupport::NginxServer m_nginx;
  uint16_t m_port = 0;
  std::unique_ptr<testsupport::ChildProcess> m_socat;
};

// Launch steps 16 and 20 through the real agent: the collector gets the client data and
// "launch_Mac", each naming the machine by the agent's identifier (step 7, the core's
// device id, is read back in LaunchDeviceId).
TEST_F(Program, TheAnalyticsAgentNamesTheMachineAndReportsTheLaunch) {
  TlsCollector collector(dir / "socat.txt");
  ASSERT_TRUE(collector.Ready()) << testsupport::ReadFile(dir / "socat.txt");
  const std::string bundle = dir / "bundle";
  fs::copy(CORVA_UI_RESOURCES_DIR, bundle, fs::copy_options::recursive);
  std::ofstream(bundle + "/BuildSettings.strings", std::ios::app)
      << "\"AnalyticsUrlTest\" = \"" << collector.Url() << "\";\n\"AnalyticsUrlRelease\" = \"" << collector.Url()
      << "\";\n\"AnalyticsCaFile\" = \"" << collector.CaFile() << "\";\n";
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + bundle, CORVALINKMAC_PATH, "--exit-after-launch"});
  {
    testsupport::ChildProcess run(argv, output);
    ASSERT_EQ(run.Wait(kRunMs), 0) << testsupport::ReadFile(output);
  }
  const std::string identifier = testsupport::ReadFile(dir / "home" + "/.local/share/Corvalink/UMSAgent.UMSAgentUDID");
  ASSERT_EQ(identifier.size(), 36u) << identifier;
  struct stat info {};
  ASSERT_EQ(stat((dir / "home" + "/.local/share/Corvalink/UMSAgent.UMSAgentUDID").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string client, event;
  for (const auto& request : collector.server.Requests()) {
    if (request.path == "/collector/postClientData") client = request.body;
    if (request.path == "/collector/postEvent") event = request.body;
  }
  ASSERT_FALSE(client.empty()) << Logs();
  ASSERT_FALSE(event.empty()) << Logs();
  EXPECT_NE(client.find("\"deviceId\":\"" + identifier + "\""), std::string::npos) << client;
  EXPECT_NE(event.find("\"event_code\":\"launch_Mac\""), std::string::npos) << event;
  EXPECT_NE(event.find("\"deviceId\":\"" + identifier + "\""), std::string::npos) << event;
  EXPECT_NE(Logs().find("deviceId = " + identifier), std::string::npos);
}

// The crash upload of the next start with the program's own agent and FTP client
// (QRTFtpUpload): the zip goes into a vsftpd, then the agent posts the crash with its
// link to the collector behind TLS; a third start posts nothing.
TEST_F(Program, TheAgentPostsTheUploadedCrashWithItsLinkOnce) {
  std::string why;
  testsupport::TempDir serverDir;
  auto ftp = testsupport::FtpServer::Start(serverDir, &why);
  if (!ftp) GTEST_SKIP() << why;
  TlsCollector collector(dir / "socat.txt");
  ASSERT_TRUE(collector.Ready()) << testsupport::ReadFile(dir / "socat.txt");
  const std::string bundle = dir / "bundle";
  fs::copy(CORVA_UI_RESOURCES_DIR, bundle, fs::copy_options::recursive);
  std::ofstream(bundle + "/BuildSettings.strings", std::ios::app)
      << "\"CrashReportFtpHost\" = \"" << ftp->host() << "\";\n\"CrashReportFtpUser\" = \"" << ftp->user()
      << "\";\n\"CrashReportFtpPassword\" = \"" << testsupport::FtpServer::password() << "\";\n"
      << "\"AnalyticsUrlTest\" = \"" << collector.Url() << "\";\n\"AnalyticsUrlRelease\" = \"" << collector.Url()
      << "\";\n\"AnalyticsCaFile\" = \"" << collector.CaFile() << "\";\n";
  ASSERT_NO_FATAL_FAILURE(CrashAfterLaunching());

  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + bundle, "CORVALINKMAC_DIAGNOSTICS=services", CORVALINKMAC_PATH});
  auto crashPosts = [&collector] {
    std::vector<testsupport::HttpRecordedRequest> posts;
    for (auto& request : collector.server.Requests())
      if (request.path == "/collector/postCrashInfo") posts.push_back(request);
    return posts;
  };
  auto crashStoreEmpty = [this] {
    return testsupport::Shell("sqlite3 -readonly '" + (dir / "home") +
                              "/.local/share/Corvalink/umsagent.db' 'SELECT count(*) FROM errorLog' | grep -qx 0") == 0;
  };
  {
    testsupport::ChildProcess running(argv, output);
    ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
    for (int waited = 0; waited < kRunMs && crashPosts().empty(); waited += 100)
      testsupport::WaitForFileText("/dev/null", "never", 100);
    // The reply is read after the post arrives: the crash leaves the store only then.
    for (int waited = 0; waited < kRunMs && !crashStoreEmpty(); waited += 100)
      testsupport::WaitForFileText("/dev/null", "never", 100);
  }
  const auto posts = crashPosts();
  ASSERT_EQ(posts.size(), 1u) << Logs();
  std::vector<fs::path> zips;
  for (const auto& entry : fs::recursive_directory_iterator(ftp->root() + "/mac/crash"))
    if (entry.is_regular_file()) zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  const std::string link = "mac/crash/" + zips[0].parent_path().filename().string() + "/" + zips[0].filename().string();
  EXPECT_NE(posts[0].body.find("\"downloadURL\":\"" + link + "\""), std::string::npos) << posts[0].body;
  EXPECT_NE(posts[0].body.find("\"crashAddress\":\"Get Exception With CrashReporter\""), std::string::npos)
      << posts[0].body;
  EXPECT_TRUE(crashStoreEmpty()) << "the crash the collector took is removed";
  // The program's own FTP client sent it, and named no password.
  const std::string logs = Logs();
  EXPECT_NE(logs.find("Stop:upload success"), std::string::npos) << logs;
  EXPECT_EQ(logs.find(testsupport::FtpServer::password()), std::string::npos);

  argv.push_back("--exit-after-launch");
  {
    testsupport::ChildProcess again(argv, output);
    ASSERT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(output);
  }
  EXPECT_EQ(crashPosts().size(), 1u) << "a third start posts nothing";
}

// The next start packs the crash log and sends it through the program's own FTP client
// (QRTFtpUpload) to the report server its build settings name, then its agent posts the
// crash with the link to a collector behind TLS. While the report server is down there
// is no link and no post and the crash is kept; once it is up the zip lands under
// "mac/crash/<day>/", the post carries its link, and the crash's keys and folder go.
TEST_F(Program, TheNextStartUploadsTheCrashOnce) {
  std::string why;
  testsupport::TempDir serverDir;
  auto server = testsupport::FtpServer::Start(serverDir, &why);
  if (!server) GTEST_SKIP() << why;
  TlsCollector collector(dir / "socat.txt");
  ASSERT_TRUE(collector.Ready()) << testsupport::ReadFile(dir / "socat.txt");
  const std::string bundle = dir / "bundle";
  fs::copy(CORVA_UI_RESOURCES_DIR, bundle, fs::copy_options::recursive);
  const std::string settings = testsupport::ReadFile(bundle + "/BuildSettings.strings");
  auto nameReportServer = [&](const std::string& host) {
    std::ofstream(bundle + "/BuildSettings.strings", std::ios::trunc)
        << settings << "\"CrashReportFtpHost\" = \"" << host << "\";\n\"CrashReportFtpUser\" = \"" << server->user()
        << "\";\n\"CrashReportFtpPassword\" = \"" << testsupport::FtpServer::password() << "\";\n"
        << "\"AnalyticsUrlTest\" = \"" << collector.Url() << "\";\n\"AnalyticsUrlRelease\" = \"" << collector.Url()
        << "\";\n\"AnalyticsCaFile\" = \"" << collector.CaFile() << "\";\n";
  };
  const std::string store = dir / "home" + "/.local/share/Corvalink/umsagent.db";
  auto storeHolds = [&](const std::string& text) {
    return testsupport::Shell("sqlite3 -readonly '" + store + "' .dump | grep -q '" + text + "'") == 0;
  };
  auto crashPosts = [&collector] {
    std::vector<testsupport::HttpRecordedRequest> posts;
    for (auto& request : collector.server.Requests())
      if (request.path == "/collector/postCrashInfo") posts.push_back(request);
    return posts;
  };
  ASSERT_NO_FATAL_FAILURE(CrashAfterLaunching());
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + bundle, CORVALINKMAC_PATH});

  // The report server is down: nothing answers on its port.
  nameReportServer("127.0.0.1:" + std::to_string(testsupport::FreePort()));
  {
    testsupport::ChildProcess running(argv, output);
    ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
    ASSERT_TRUE(WaitForLogText("Crash upload failed")) << Logs();
    // A post would follow the upload at once; give it the time it would take.
    testsupport::WaitForFileText("/dev/null", "never", 2000);
  }
  EXPECT_TRUE(crashPosts().empty()) << Logs();
  EXPECT_EQ(CrashLogs().size(), 1u) << "the crash log is kept for the next start";
  EXPECT_TRUE(storeHolds("JWUMS_LastCrashException")) << "the crash is kept in the agent's store";
  EXPECT_FALSE(storeHolds("umslastCrashDownloadURL")) << "no link without an upload";
  EXPECT_FALSE(fs::exists(server->root() + "/mac"));

  // The report server is up.
  nameReportServer(server->host());
  auto crashStoreEmpty = [&] {
    return testsupport::Shell("sqlite3 -readonly '" + store + "' 'SELECT count(*) FROM errorLog' | grep -qx 0") == 0;
  };
  {
    testsupport::ChildProcess running(argv, output);
    ASSERT_TRUE(testsupport::WaitForFileText(output, "launched", kRunMs)) << testsupport::ReadFile(output);
    for (int waited = 0; waited < kRunMs && crashPosts().empty(); waited += 100)
      testsupport::WaitForFileText("/dev/null", "never", 100);
    // The reply is read after the post arrives: the crash leaves the store only then.
    for (int waited = 0; waited < kRunMs && !crashStoreEmpty(); waited += 100)
      testsupport::WaitForFileText("/dev/null", "never", 100);
  }
  const auto posts = crashPosts();
  ASSERT_EQ(posts.size(), 1u) << Logs();
  std::vector<fs::path> zips;
  for (const auto& entry : fs::recursive_directory_iterator(server->root() + "/mac/crash"))
    if (entry.is_regular_file()) zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  EXPECT_EQ(zips[0].extension(), ".zip");
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  EXPECT_EQ(zips[0].parent_path().filename().string(), day);
  testsupport::ChildProcess unzip({"unzip", "-l", zips[0].string()}, dir / "unzip.txt");
  EXPECT_EQ(unzip.Wait(kProgramWaitMs), 0) << testsupport::ReadFile(dir / "unzip.txt");
  EXPECT_NE(testsupport::ReadFile(dir / "unzip.txt").find(".crash"), std::string::npos)
      << testsupport::ReadFile(dir / "unzip.txt");
  const std::string link = "mac/crash/" + day + "/" + zips[0].filename().string();
  EXPECT_NE(posts[0].body.find("\"downloadURL\":\"" + link + "\""), std::string::npos) << posts[0].body;
  EXPECT_TRUE(crashStoreEmpty());
  EXPECT_FALSE(storeHolds("JWUMS_LastCrashException"));
  EXPECT_FALSE(storeHolds("umslastCrashDownloadURL"));
  EXPECT_FALSE(fs::exists(Documents() + "CrashReporter")) << "the crash folder is removed";
  const std::string logs = Logs();
  EXPECT_NE(logs.find("Stop:upload success"), std::string::npos) << logs;
  EXPECT_EQ(logs.find(testsupport::FtpServer::password()), std::string::npos);

  // A third start has nothing left to send.
  argv.push_back("--exit-after-launch");
  {
    testsupport::ChildProcess again(argv, output);
    ASSERT_EQ(again.Wait(kRunMs), 0) << testsupport::ReadFile(output);
  }
  EXPECT_EQ(crashPosts().size(), 1u);
  zips.clear();
  for (const auto& entry : fs::recursive_directory_iterator(server->root() + "/mac/crash"))
    if (entry.is_regular_file()) zips.push_back(entry.path());
  EXPECT_EQ(zips.size(), 1u);
}

// Signed in on the fleet (a public cloud on a server of the user's own), the main menu's
// log-upload item sends one zip into the report server the build settings name, a
// vsftpd of the test's own, under "mac/manual/<day>/", tells no front server, and the
// log-upload window shows "LogUploadSuccessfully".
TEST_F(Program, TheLogUploadWindowSendsOneZipToTheReportServer) {
  std::string why;
  testsupport::TempDir serverDir;
  auto ftp = testsupport::FtpServer::Start(serverDir, &why);
  if (!ftp) GTEST_SKIP() << why;
  testsupport::LoginFleet fleet;
  fleet.Front().OnRoute("INTERFACE_REPORT_PRODUCT_LOG", {200, {}, "{\"resCode\":1,\"resMessage\":\"ok\"}", 0});
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  std::ofstream(fleet.BundleDir() + "/BuildSettings.strings", std::ios::app)
      << "\"CrashReportFtpHost\" = \"" << ftp->host() << "\";\n\"CrashReportFtpUser\" = \"" << ftp->user()
      << "\";\n\"CrashReportFtpPassword\" = \"" << testsupport::FtpServer::password() << "\";\n";
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + fleet.BundleDir(), "CORVALINKMAC_UPLOAD_LOGS=1", CORVALINKMAC_PATH,
                           AccountLink(fleet)});
  testsupport::ChildProcess running(argv, output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  ASSERT_TRUE(testsupport::WaitForFileText(output, "upload log item chosen: yes", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "upload log window: LogUploadSuccessfully", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  const std::string shown = testsupport::ReadFile(output);
  EXPECT_NE(shown.find("upload log window: UploadingOperationLog"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("upload log window: uploadFail"), std::string::npos) << shown;
  // What the user sees, kept beside the test's output.
  EXPECT_EQ(OnDisplay("import -window root '" + dir / "upload-log-window.png" + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");

  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  std::vector<fs::path> zips;
  for (const auto& entry : fs::recursive_directory_iterator(ftp->root()))
    if (entry.is_regular_file()) zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  EXPECT_EQ(zips[0].parent_path().string(), ftp->root() + "/mac/manual/" + day);
  EXPECT_EQ(testsupport::Shell("unzip -tq '" + zips[0].string() + "' >/dev/null"), 0);
  const std::string listing = testsupport::ShellOutput("unzip -Z1 '" + zips[0].string() + "'");
  EXPECT_NE(listing.find("Report.xml\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("log/"), std::string::npos) << listing;
  for (auto& request : fleet.Front().Rest().Requests())
    EXPECT_EQ(request.path.find("INTERFACE_REPORT_PRODUCT_LOG"), std::string::npos) << "a public upload tells no front server";
  EXPECT_EQ(Logs().find(testsupport::FtpServer::password()), std::string::npos);
}


// Signed in on the fleet to a private deployment (its entrance is no public cloud, so
// the centre's address goes before each interface and token path of its address list),
// whose report server ("ERR_HOMEPAGE") is a vsftpd of the test's own: the log-upload
// window sends one zip under "<path>/client/report/<day>/", the front server hears of
// it, and the window shows "LogUploadSuccessfully".
TEST_F(Program, TheLogUploadWindowSendsOneZipToAPrivateReportServerAndTellsTheFront) {
  std::string why;
  testsupport::TempDir serverDir;
  auto ftp = testsupport::FtpServer::Start(serverDir, &why);
  if (!ftp) GTEST_SKIP() << why;
  testsupport::LoginFleet fleet;
  fleet.Front().OnRoute("INTERFACE_REPORT_PRODUCT_LOG", {200, {}, "{\"resCode\":1,\"resMessage\":\"ok\"}", 0});
  fleet.SetAddresses({{"PRIVATE_CONFIG_NETFEATURES", "/features/network"},
                      {"PRIVATE_CONFIG_LOCALFEATURES", "/features/local"},
                      {"PRIVATE_CONFIG_CHECKUPDATE", "/update"},
                      {"OAUTH_GET_TOKEN", "/oauth/token"},
                      {"INTERFACE_QUERY_USERINFO", "/api/INTERFACE_QUERY_USERINFO"},
                      {"INTERFACE_REPORT_PRODUCT_LOG", "/api/INTERFACE_REPORT_PRODUCT_LOG"}});
  fleet.SetAddressEntry("ERR_HOMEPAGE", {{"ftp://" + ftp->host() + "/srv", {},
                                          {{ftp->user(), testsupport::FtpServer::password()}}}});
  ASSERT_TRUE(fleet.Started());
  const std::string publicEntrance = "<PlatformType val=\"public\"/>";
  ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH, false, [&](std::string script) {
    const size_t at = script.find(publicEntrance);
    if (at != std::string::npos) script.replace(at, publicEntrance.size(), "<PlatformType val=\"private\"/>");
    return script;
  })) << fleet.RoomServerOutput();
  fs::copy_file(std::string(CORVA_UI_RESOURCES_DIR) + "/Info.strings", fleet.BundleDir() + "/Info.strings");
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + fleet.BundleDir(), "CORVALINKMAC_UPLOAD_LOGS=1", CORVALINKMAC_PATH,
                           AccountLink(fleet)});
  testsupport::ChildProcess running(argv, output);
  ASSERT_TRUE(WaitForLogText("home window shown")) << Logs() << fleet.RoomServerOutput();
  ASSERT_TRUE(testsupport::WaitForFileText(output, "upload log item chosen: yes", kRunMs)) << testsupport::ReadFile(output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "upload log window: LogUploadSuccessfully", kRunMs))
      << testsupport::ReadFile(output) << Logs();
  const std::string shown = testsupport::ReadFile(output);
  EXPECT_NE(shown.find("upload log window: UploadingOperationLog"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("upload log window: uploadFail"), std::string::npos) << shown;
  EXPECT_EQ(OnDisplay("import -window root '" + dir / "upload-log-window-private.png" + "'", dir / "import.txt"), 0)
      << testsupport::ReadFile(dir / "import.txt");

  // The sign-in went through the centre's own address, the token included.
  std::vector<std::string> centrePaths;
  for (auto& request : fleet.Centre().Requests()) centrePaths.push_back(request.path);
  for (const char* path : {"/kqapi/servers/addresses", "/oauth/token", "/api/INTERFACE_QUERY_USERINFO"})
    EXPECT_NE(std::find(centrePaths.begin(), centrePaths.end(), path), centrePaths.end()) << path;
  const std::string day = NSDateFormatter("yyyy-MM-dd").stringFromSeconds(NSDate::now());
  std::vector<fs::path> zips;
  for (const auto& entry : fs::recursive_directory_iterator(ftp->root()))
    if (entry.is_regular_file()) zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  EXPECT_EQ(zips[0].parent_path().string(), ftp->root() + "/srv/client/report/" + day);
  EXPECT_EQ(zips[0].extension(), ".zip");
  EXPECT_EQ(testsupport::Shell("unzip -tq '" + zips[0].string() + "' >/dev/null"), 0);
  const std::string listing = testsupport::ShellOutput("unzip -Z1 '" + zips[0].string() + "'");
  EXPECT_NE(listing.find("Report.xml\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("log/"), std::string::npos) << listing;
  // The program's device identifier, made from this machine's id on its first start.
  std::string machineId = testsupport::ReadFile("/etc/machine-id");
  while (!machineId.empty() && std::isspace(static_cast<unsigned char>(machineId.back()))) machineId.pop_back();
  const std::string device = ums::UMSCommonUtil::identifierOfMachineId(machineId);
  std::vector<std::string> notices;
  for (auto& request : fleet.Centre().Requests())
    if (request.path == "/api/INTERFACE_REPORT_PRODUCT_LOG") notices.push_back(request.body);
  ASSERT_EQ(notices.size(), 1u) << "one notice, through the centre's address";
  for (const std::string& field : std::vector<std::string>{"productName=Mac", "logType=1", "roomId=0", "downloadUrl=client%2Freport",
                                 "devId=" + device})
    EXPECT_NE(notices[0].find(field), std::string::npos) << field << " in " << notices[0];
  EXPECT_EQ(Logs().find(testsupport::FtpServer::password()), std::string::npos);
}

// The program's folder without its web module: the person reads once on the terminal why
// web pages stay in the stand-in view, and the run goes on to the login window.
TEST_F(Program, AMissingWebModuleIsToldOnceOnTheTerminal) {
  const fs::path built(CORVALINKMAC_PATH);
  const fs::path bare = dir / "bare";
  fs::create_directories(bare);
  for (const auto& entry : fs::directory_iterator(built.parent_path())) {
    const fs::path name = entry.path().filename();
    if (name != built.filename() && entry.path().extension() != ".plist") continue;
    std::error_code linked;
    fs::create_hard_link(entry.path(), bare / name, linked);
    if (linked) fs::copy_file(entry.path(), bare / name);
  }
  ASSERT_TRUE(fs::exists(built.parent_path() / "libcorva_webkit.so")) << "the build's own module is beside it";
  std::vector<std::string> argv = Env();
  argv.push_back(bare / built.filename());
  argv.push_back("--exit-after-launch");
  testsupport::ChildProcess child(argv, output);
  ASSERT_EQ(child.Wait(kRunMs), 0) << testsupport::ReadFile(output);
  const std::string said = testsupport::ReadFile(output);
  const std::string line = "web pages: " + (bare / "libcorva_webkit.so").string() + " is missing\n";
  EXPECT_EQ(Occurrences(said, line), 1u) << said;
  EXPECT_NE(said.find("login window shown\n"), std::string::npos) << said;
}

// The terminal holds what the program tells a person; the core's debug lines go to the
// day's log file, those of before it opened among them.
TEST_F(Program, TheCoresDebugLinesGoToTheLogFileNotTheTerminal) {
  ASSERT_EQ(RunOnce(), 0) << testsupport::ReadFile(output);
  const std::string said = testsupport::ReadFile(output);
  for (const char* line : {"KQDeskTop", "setBitrate bPacedCtr", "config.xml:"}) {
    EXPECT_EQ(said.find(line), std::string::npos) << line << " on the terminal:\n" << said;
    EXPECT_GT(LogTextCount(line), 0) << line << " not in the log";
  }
  EXPECT_NE(said.find("launched\nlogin window shown\n"), std::string::npos) << said;
}

// A room joined by link: the person reads that the room was joined and, with
// --leave-after, that it was left; the program then ends with status 0, having written
// a picture of the meeting window every second.
TEST_F(Program, AJoinedRoomAndTheLeaveAreToldAndTheRunEnds) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  const std::string link = "corvalink://roomID(801)nickName(Ann)svrAddress(127.0.0.1)svrPort(" +
                           std::to_string(fleet.RoomServerPort()) + ")";
  const std::string pictures = dir / "pictures";
  testsupport::ChildProcess running(
      FleetCommand(fleet, {}, {link, "--leave-after", "2", "--png-every", "1", "--png-dir", pictures}), output);
  ASSERT_EQ(running.Wait(kRunMs), 0) << testsupport::ReadFile(output) << Logs();
  const std::string said = testsupport::ReadFile(output);
  const size_t joined = said.find("joined room 801 with 1 participants\n");
  ASSERT_NE(joined, std::string::npos) << said;
  EXPECT_NE(said.find("left\n", joined), std::string::npos) << said;
  // A picture of the meeting window each second it was up.
  EXPECT_TRUE(fs::exists(pictures + "/meeting-000.png"));
  EXPECT_TRUE(fs::exists(pictures + "/meeting-001.png"));
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep && fs::exists(pictures + "/meeting-001.png"))
    fs::copy_file(pictures + "/meeting-001.png", keep, fs::copy_options::overwrite_existing);
}

// The program with its real engines (the virtual camera, a microphone reading a speech
// file) in a room whose server names no media access: the person reads why the meeting
// did not start in words, not a text key.
TEST_F(Program, ARoomWithoutItsMediaServiceIsToldInWords) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  const std::string speech = dir / "speech.wav";
  {
    testsupport::ChildProcess say({"espeak-ng", "-w", speech, "one two three four five"}, dir / "espeak.txt");
    ASSERT_EQ(say.Wait(kProgramWaitMs), 0) << testsupport::ReadFile(dir / "espeak.txt");
  }
  const std::string link = "corvalink://roomID(801)nickName(Ann)svrAddress(127.0.0.1)svrPort(" +
                           std::to_string(fleet.RoomServerPort()) + ")";
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + fleet.BundleDir(), CORVALINKMAC_PROGRAM_PATH, link,
                           "--virtual-camera", "--mic-file", speech});
  testsupport::ChildProcess running(argv, output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "error: ", kRunMs)) << testsupport::ReadFile(output) << Logs();
  EXPECT_TRUE(testsupport::WaitForFileText(
      output, "error: The meeting could not be started: a meeting service did not answer.\n", kProgramWaitMs))
      << testsupport::ReadFile(output);
  EXPECT_EQ(testsupport::ReadFile(output).find("_Error_"), std::string::npos) << testsupport::ReadFile(output);
}

// The program with its real engines in a room whose AV server is the access point and
// where user 4002 already broadcasts colour bars through the stream server: the meeting
// window plays them in a tile, drawn by the platform render (its picture holds the bars'
// colours), and the program's own camera is published.
TEST_F(Program, TheProgramPlaysAnotherParticipantsCameraInItsTile) {
  testsupport::MediaRoomPlatform platform;
  ASSERT_TRUE(platform.Started()) << platform.NginxError();
  platform.PublishRoomClientCameras();
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_TRUE(fleet.Started());
  ASSERT_TRUE(fleet.StartRoomServer(CONFSERVER_PATH, false, [&](const std::string& script) {
    return platform.RoomScript(script, {"4002"});
  })) << fleet.RoomServerOutput();
  fs::copy_file(std::string(CORVA_UI_RESOURCES_DIR) + "/Info.strings", fleet.BundleDir() + "/Info.strings");
  const std::string clip = dir / "bars.h264";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i smptebars=size=640x360:rate=25 "
                               "-t 20 -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p -g 25 -x264-params aud=1 "
                               "-f h264 " + clip),
            0);
  auto publisher = platform.Publish(AVMPTOOL_PATH, dir.path(), "4002", clip);
  ASSERT_TRUE(publisher->Started());
  const std::string link = "corvalink://roomID(801)nickName(Ann)svrAddress(127.0.0.1)svrPort(" +
                           std::to_string(fleet.RoomServerPort()) + ")";
  const std::string pictures = dir / "pictures";
  std::vector<std::string> argv = Env();
  argv.insert(argv.end(), {"CORVA_UI_RESOURCES=" + fleet.BundleDir(), CORVALINKMAC_PROGRAM_PATH, link,
                           "--virtual-camera", "--leave-after", "8", "--png-every", "2", "--png-dir", pictures,
                           "--stats"});
  testsupport::ChildProcess running(argv, output);
  ASSERT_EQ(running.Wait(kRunMs), 0) << testsupport::ReadFile(output) << platform.Trace();
  EXPECT_NE(testsupport::ReadFile(output).find("joined room 801 with 2 participants\n"), std::string::npos)
      << testsupport::ReadFile(output);
  EXPECT_GE(platform.Streams().Logins().size(), 2u) << platform.Trace();
  // A line a second; once the bars play, their frames are counted.
  const std::string said = testsupport::ReadFile(output);
  bool playing = false;
  size_t lines = 0;
  for (size_t at = said.find("stats: video "); at != std::string::npos; at = said.find("stats: video ", at + 1)) {
    ++lines;
    playing |= std::atoi(said.c_str() + at + 13) > 0;
  }
  EXPECT_GE(lines, 5u) << said;
  EXPECT_TRUE(playing) << said;
  const std::string last = pictures + "/meeting-002.png";
  ASSERT_TRUE(fs::exists(last)) << testsupport::ReadFile(output);
  if (const char* keep = std::getenv("CORVA_KEEP_PICTURES"); keep && *keep)
    fs::copy_file(last, keep, fs::copy_options::overwrite_existing);
  // The picture of the window, read from the screen, shows the bars' colours.
  testsupport::PngPicture picture(last);
  ASSERT_TRUE(picture.ok());
  for (uint32_t bar : {0xC0C000u, 0x00C0C0u, 0x00C000u, 0xC000C0u}) {
    int near = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) near += testsupport::ChannelDistance(picture.at(x, y), bar) <= 24;
    EXPECT_GT(near, 400) << std::hex << "bar " << bar;
  }
}

// An account sign-in through the front server's OAuth grant is told by name; a wrong
// password is told in the alert's words.
TEST_F(Program, TheAccountSignInAndAWrongPasswordAreToldInWords) {
  testsupport::LoginFleet fleet;
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  {
    testsupport::ChildProcess running(FleetCommand(fleet, {}, {AccountLink(fleet)}), output);
    ASSERT_TRUE(testsupport::WaitForFileText(output, "signed in as ", kRunMs)) << testsupport::ReadFile(output);
    EXPECT_TRUE(testsupport::WaitForFileText(output, "signed in as alice\n", kProgramWaitMs))
        << testsupport::ReadFile(output);
    EXPECT_EQ(fleet.Front().GrantRequests("password"), 1);
  }
  fs::remove(output);
  std::string wrong = AccountLink(fleet);
  wrong.replace(wrong.find("alice-password-1"), 16, "not-her-password");
  testsupport::ChildProcess running(FleetCommand(fleet, {}, {wrong}), output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "error: ", kRunMs)) << testsupport::ReadFile(output);
  const std::string said = testsupport::ReadFile(output);
  EXPECT_NE(said.find("error: The account or the password is not correct.\n"), std::string::npos) << said;
  EXPECT_EQ(said.find("signed in as"), std::string::npos) << said;
}

// --join opens the login window's join pane, types the room number and the name and
// presses Join, at the built-in server (the build settings name the fleet's room server's
// port): the room is told joined, then left.
TEST_F(Program, JoinByNumberGoesThroughTheJoinPane) {
  testsupport::LoginFleetAccounts open;
  open.roomPassword = "";
  testsupport::LoginFleet fleet(open);
  ASSERT_NO_FATAL_FAILURE(StartFleet(fleet));
  const std::string settings = testsupport::ReadFile(fleet.BundleDir() + "/BuildSettings.strings");
  ASSERT_EQ(settings.find("DefaultMeeting"), std::string::npos) << settings;
  PointMeetingsAtFleet(fleet);
  testsupport::ChildProcess running(
      FleetCommand(fleet, {}, {"--join", "801", "--name", "Ann", "--leave-after", "2"}), output);
  ASSERT_EQ(running.Wait(kRunMs), 0) << testsupport::ReadFile(output) << Logs();
  const std::string said = testsupport::ReadFile(output);
  const size_t joined = said.find("joined room 801 with 1 participants\n");
  ASSERT_NE(joined, std::string::npos) << said;
  EXPECT_NE(said.find("left\n", joined), std::string::npos) << said;
}

}  // namespace
