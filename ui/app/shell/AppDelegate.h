#pragma once
// The application delegate: when launching has finished it brings the client up in a
// fixed order (data folder, status item, meeting core, language, standard-error file,
// OEM texts, none-state adaptor, main menu, front manager, stored settings, analytics,
// crash reports, login). It also takes launch links (the get-URL event, which a second
// start hands over), the reopen request, language changes, Help and termination.
//
// Threads: main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "ui/app/shell/UrlLaunchText.h"
#include "ui/bridges/adaptors/NoneStateNotify.h"

class IShellWindows;
class KQMainMenuController;
class NSStatusItem;
class NoneStateAdaptor;
namespace shell {
class CrashReports;
}

// The process-wide flags the entry reads from the command line.
struct ShellFlags {
  bool openConfigDataPath = false;  // "-openConfigDataPath"
  bool resetConfigData = false;     // "-resetConfigData"
};
ShellFlags& ShellProcessFlags();

class AppDelegate final : public NSApplicationDelegate, public NoneStateDelegate {
 public:
  // What the delegate starts around it; the program's entry fills it.
  struct Surroundings {
    IShellWindows* windows = nullptr;  // the windows above the login window
    // The core's channels and the front services once the container started (step 3).
    std::function<bool()> startFrontServices;
    // The bundle's URL schemes ("CFBundleURLSchemes"), without "://".
    std::vector<std::string> urlSchemes;
    // Opens the data folder for the user (the Finder's part).
    std::function<void(const std::string& folder)> openFolder;
    // Opens a file with its application (the workspace's part).
    std::function<void(const std::string& path)> openFile;
    // Called once the launch sequence ended (the program's test runs quit there).
    std::function<void()> launched;
  };

  AppDelegate();
  ~AppDelegate() override;
  void setSurroundings(Surroundings surroundings) { m_surroundings = std::move(surroundings); }

  void applicationWillFinishLaunching(const std::shared_ptr<NSNotification>& notification) override;
  void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>& notification) override;
  TerminateReply applicationShouldTerminate(const std::shared_ptr<NSApplication>& sender) override;
  void applicationWillTerminate(const std::shared_ptr<NSNotification>& notification) override;
  bool applicationShouldHandleReopen(const std::shared_ptr<NSApplication>& sender, bool hasVisibleWindows) override;
  bool performAction(const std::string& action, const Id& sender) override;

  void handleURLEvent(const std::string& url);
  std::optional<std::string> formatUrlParam(const std::string& url);
  std::map<std::string, std::string> GetOperateWithUrlText(const std::string& text);
  void startLogin();
  void enterIntoLoginView() override;
  void onLanguageChanged();
  void onHelp();
  void showApp();

  // Launch steps.
  bool initLocalDir();
  void initStatusBarLogo();
  bool initLanguage();
  void redirectToDocu();
  void checkLocalConfig();
  void initPrivateDefaultConfig();
  std::string analysisUrl() const;
  void testUI() {}

  bool isLaunchFinished() const { return m_isLaunchFinished; }
  bool isHaveUrlLaunchAction() const { return m_isHaveUrlLaunchAction; }
  const std::vector<std::string>& array_UrlSchemes() const { return m_urlSchemes; }
  const std::map<std::string, std::string>& dic_UrlParam() const { return m_urlParam; }
  const std::shared_ptr<NSStatusItem>& statusItem() const { return m_statusItem; }
  const std::string& dataFolder() const { return m_dataFolder; }

 private:
  // Leaves what the user does for the link; false when the user kept it.
  void LeaveCurrentStepThen(std::function<void()> then);
  void HandLinkToLoginWindow();
  // The server a link names, when it is neither stored nor the build's default.
  std::string UnknownServerOfLink() const;

  Surroundings m_surroundings;
  std::shared_ptr<KQMainMenuController> m_mainMenu;
  std::shared_ptr<NSStatusItem> m_statusItem;
  bool m_isLaunchFinished = false;
  bool m_isHaveUrlLaunchAction = false;
  std::shared_ptr<NoneStateAdaptor> m_noneConfStateAdaptor;
  std::vector<std::string> m_urlSchemes;
  std::map<std::string, std::string> m_urlParam;
  std::string m_dataFolder;
  std::unique_ptr<shell::CrashReports> m_crashReports;
  Id m_languageObserver;
  bool m_askingForLink = false;
};
