// The test build of CorvalinkMac: the program with the fake room engines in place of the
// real ones, so that its tests need no camera, microphone or sound server.
//
// CORVALINKMAC_CRASH_AFTER_LAUNCH=segv makes it read through a null pointer in
// TestBuildCrashAfterLaunch once launching finished (crash capture is on by then), so
// that the next start has a crash of its own to report. CORVALINKMAC_DIAGNOSTICS=standin
// (or =services) installs the diagnostics stand-in for the FTP client (=services keeps
// the program's own QRTFtpUpload), which takes the crash upload, the log upload and the
// report data; the analytics and the centre's
// requests (the address walk, the features, the update check, the device report) are
// the program's own agent's and feature model's, as without it.
// CORVALINKMAC_HOLD_LAUNCH=FILE holds the launch (30 s at most) until FILE exists, while
// later starts can already hand their links over, so that they arrive before launching
// finished. CORVALINKMAC_OPEN_MEETING=1 opens the placeholder meeting window once the
// login window came after launching (it sets the login step as it shows), so that a
// link finds the program in a meeting.
// CORVALINKMAC_UPLOAD_LOGS=1 chooses the main menu's log-upload item, as a click on it
// does, once the home window shows after a sign-in, and prints each message the
// log-upload window then shows ("upload log window: <key>").
// CORVALINKMAC_REPORT_MEETING_SERVICES=1 prints, once launching finished, whether the
// meeting window would find the shell's main menu (its Quit entry) and an exit window,
// and whether it would make the data area's three columns and recording tool item.
// CORVALINKMAC_INVITE=INVITER,INVITE_ID,CODE,NAME has the fake access connection bring an
// online invitation from INVITER (named NAME) to the meeting of invitation code CODE once
// the home window shows after a presence sign-in, and prints "invitation sent".
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "mac/CorvalinkMac/ProgramMain.h"
#include "ui/dataarea/KQRecordingToolItem.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/DiagnosticsStandIn.h"
#include "tests/support/FakeComponents.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/ShellServices.h"
#include "clientcommon/onlinemanager/JsonSerialization.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/app/menu/UploadLogWindowController.h"
#include "ui/app/shell/ShellPlaceholders.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/support/DiagnosticsServices.h"

namespace {

constexpr auto kHoldLimit = std::chrono::seconds(30);

void WaitForFile(const char* path) {
  const auto end = std::chrono::steady_clock::now() + kHoldLimit;
  struct stat info {};
  while (stat(path, &info) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

constexpr uint32_t kLoginCheckMs = 50;
constexpr int kLoginChecks = 600;

void OpenMeetingOnceLoginShows(ShellPlaceholders* windows, int checksLeft) {
  auto login = KQWndLoginCtrl::instance()->window();
  if (!(login && login->isVisible()) && checksLeft > 0) {
    NSRunLoop::postAfter(kLoginCheckMs, [windows, checksLeft] { OpenMeetingOnceLoginShows(windows, checksLeft - 1); });
    return;
  }
  windows->openPlaceholderMeeting();
  if (auto* steps = UiServices::homeWindow()) steps->setApplicationStep(IShellWindows::kStepInMeeting);
}

// The log-upload window's message while it shows, printed as it changes.
void PrintUploadLogWindow(std::string shown, int checksLeft) {
  auto menu = KQMainMenuController::instance();
  auto upload = menu ? menu->uploadLogWindowController : nullptr;
  const std::string key = upload && upload->isWindowLoaded() && upload->window()->isVisible() ? upload->messageKey() : "";
  if (key != shown && !key.empty()) {
    std::fprintf(corvalinkmac::Terminal(), "upload log window: %s\n", key.c_str());
    std::fflush(stdout);
  }
  if (checksLeft > 0) NSRunLoop::postAfter(kLoginCheckMs, [key, checksLeft] { PrintUploadLogWindow(key, checksLeft - 1); });
}

void UploadLogsOnceHomeShows(ShellPlaceholders* windows, int checksLeft) {
  auto* steps = UiServices::homeWindow();
  auto home = steps ? steps->homeWindow() : nullptr;
  if (!(home && home->isVisible())) {
    if (checksLeft > 0)
      NSRunLoop::postAfter(kLoginCheckMs, [windows, checksLeft] { UploadLogsOnceHomeShows(windows, checksLeft - 1); });
    return;
  }
  auto menu = KQMainMenuController::instance();
  NSMenuItemRef item = menu ? menu->menuItem_UploadLog : nullptr;
  auto parent = item ? item->menu() : nullptr;
  long index = -1;
  for (long i = 0; parent && i < parent->numberOfItems(); ++i)
    if (parent->itemAtIndex(i) == item) index = i;
  std::fprintf(corvalinkmac::Terminal(), "upload log item chosen: %s\n", index >= 0 && parent->performActionForItemAtIndex(index) ? "yes" : "no");
  std::fflush(stdout);
  PrintUploadLogWindow("", kLoginChecks);
}

// Fires the invitation on the first access connection once the home window shows.
void InviteOnceHomeShows(testsupport::FakeComponents* kit, std::string invitation, int checksLeft) {
  auto* steps = UiServices::homeWindow();
  auto home = steps ? steps->homeWindow() : nullptr;
  auto connections = kit->JwpConnections();
  if (!(home && home->isVisible()) || connections.empty()) {
    if (checksLeft > 0)
      NSRunLoop::postAfter(kLoginCheckMs, [kit, invitation, checksLeft] { InviteOnceHomeShows(kit, invitation, checksLeft - 1); });
    return;
  }
  std::string parts[4];
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? invitation.find(',', from) : std::string::npos;
    parts[i] = invitation.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? invitation.size() : comma + 1;
  }
  onlinemanager::InviteData data;
  data.inviteCode = static_cast<uint32_t>(std::strtoul(parts[2].c_str(), nullptr, 10));
  data.inviter.userID = static_cast<uint32_t>(std::strtoul(parts[0].c_str(), nullptr, 10));
  data.inviter.userName = parts[3];
  connections[0]->Online().FireInviteIncome(parts[0].c_str(), static_cast<uint32_t>(std::strtoul(parts[1].c_str(), nullptr, 10)),
                                            onlinemanager::JsonSerialization().SerializeInviteUser(data).c_str());
  std::fprintf(corvalinkmac::Terminal(), "invitation sent\n");
  std::fflush(stdout);
}

}  // namespace

extern "C" __attribute__((noinline)) int TestBuildCrashAfterLaunch(volatile int* pointer) {
  return *pointer + 1;
}

extern "C" __attribute__((noinline)) int TestBuildRecurse(int depth) {
  if (depth < 0) return 0;  // never: the stack runs out first
  volatile char frame[512];
  frame[0] = char(depth);
  return TestBuildRecurse(depth + 1) + frame[0];
}

int main(int argc, char** argv) {
  testsupport::FakeComponents kit;
  kit.microphones = {L"Microphone 0"};
  kit.cameras = {L"Camera 0"};
  testsupport::DiagnosticsStandIn diagnostics;
  const char* services = std::getenv("CORVALINKMAC_DIAGNOSTICS");
  if (services && (std::strcmp(services, "standin") == 0 || std::strcmp(services, "services") == 0)) {
    diagnostics.Install();
    DiagnosticsServices::setAnalyticsAgent(nullptr);
    DiagnosticsServices::setFeatureModel(nullptr);
  }
  // "services": the program's own agent, feature model and FTP client.
  if (services && std::strcmp(services, "services") == 0) DiagnosticsServices::setFtpUpload(nullptr);
  corvalinkmac::ProgramOptions options;
  const char* crash = std::getenv("CORVALINKMAC_CRASH_AFTER_LAUNCH");
  if (crash && std::strcmp(crash, "segv") == 0) options.launched = [] {
      volatile int* nothing = nullptr;
      TestBuildCrashAfterLaunch(nothing);
    };
  // Started before launching, runs out of stack once launching finished.
  std::promise<void> launched;
  std::shared_future<void> launchedOnce = launched.get_future().share();
  if (crash && std::strcmp(crash, "thread-overflow") == 0) {
    options.beforeRun = [launchedOnce] {
      std::thread([launchedOnce] {
        launchedOnce.wait();
        TestBuildRecurse(0);
      }).detach();
    };
    options.launched = [&launched] { launched.set_value(); };
  }
  if (const char* hold = std::getenv("CORVALINKMAC_HOLD_LAUNCH"); hold && *hold)
    options.beforeRun = [path = std::string(hold)] { WaitForFile(path.c_str()); };
  const char* meeting = std::getenv("CORVALINKMAC_OPEN_MEETING");
  if (meeting && std::strcmp(meeting, "1") == 0)
    options.launchedWithPlaceholders = [](ShellPlaceholders& windows) { OpenMeetingOnceLoginShows(&windows, kLoginChecks); };
  const char* uploadLogs = std::getenv("CORVALINKMAC_UPLOAD_LOGS");
  if (uploadLogs && std::strcmp(uploadLogs, "1") == 0)
    options.launchedWithPlaceholders = [](ShellPlaceholders& windows) { UploadLogsOnceHomeShows(&windows, kLoginChecks * 4); };
  if (const char* invite = std::getenv("CORVALINKMAC_INVITE"); invite && *invite)
    options.launched = [before = options.launched, kitPtr = &kit, invitation = std::string(invite)] {
      if (before) before();
      InviteOnceHomeShows(kitPtr, invitation, kLoginChecks * 4);
    };
  const char* report = std::getenv("CORVALINKMAC_REPORT_MEETING_SERVICES");
  if (report && std::strcmp(report, "1") == 0)
    options.launched = [before = options.launched] {
      if (before) before();
      IMainMenu* menu = MeetingServices::mainMenu();
      std::fprintf(corvalinkmac::Terminal(), "meeting main menu: %s\n", menu && menu->menuItem(IMainMenu::Item::Quit) ? "yes" : "no");
      auto exit = MeetingServices::makeExitWindow();
      std::fprintf(corvalinkmac::Terminal(), "meeting exit window: %s\n", exit && exit->window() ? "yes" : "no");
      const bool columns = std::dynamic_pointer_cast<KQViewMeetingLayoutForLCRCtrl>(MeetingServices::makeLayoutForLCR()) != nullptr;
      std::fprintf(corvalinkmac::Terminal(), "meeting three columns: %s\n", columns ? "yes" : "no");
      const bool item = std::dynamic_pointer_cast<KQRecordingToolItem>(MeetingServices::makeRecordingToolItem()) != nullptr;
      std::fprintf(corvalinkmac::Terminal(), "meeting recording item: %s\n", item ? "yes" : "no");
      std::fflush(stdout);
    };
  return corvalinkmac::ProgramMain(argc, argv, options);
}
