/*
 * Runs NSApplicationMain on a bundle folder in a temporary directory and checks its exit status
 * and what the delegate heard. SetUp points the environment at that folder and registers a factory
 * for each class name; WriteInfo then chooses the names that Info.plist gives, and Run starts the
 * application. The delegate ends the run itself once launching has finished, since otherwise Run
 * would not return. Its notes go to the fixture's m_seen, which the tests read afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "tests/support/TempDir.h"

namespace {

// Adds nothing to its base; its type alone shows, through typeid, which class was made.
class NamedApplication final : public NSApplication {};

// Records what the application tells it; when launching finished, ends the application
// twice with the given status.
class RecordingDelegate final : public NSApplicationDelegate {
 public:
  RecordingDelegate(std::vector<std::string>* seen, int status) : m_seen(seen), m_status(status) {}
  void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) override {
    auto app = NSApplication::shared();
    m_seen->push_back(typeid(*app) == typeid(NamedApplication) ? "launched NamedApplication" : "launched other");
    // The status is set before the first terminate, as that call begins the end of the run.
    app->setTerminationStatus(m_status);
    app->terminate(app);
    app->terminate(app);
  }
  void applicationWillTerminate(const std::shared_ptr<NSNotification>&) override { m_seen->push_back("terminating"); }

 private:
  // Belongs to the fixture, which has to outlive the delegate.
  std::vector<std::string>* m_seen;
  int m_status;
};

// The main bundle is a bundle-shaped folder of the test, named by CORVA_UI_RESOURCES.
class ApplicationMain : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("CORVA_UI_RESOURCES")) m_oldResources = old;
    // Kept because NSApplicationMain replaces the shared application; TearDown puts this one back.
    m_previous = NSApplication::shared();
    testsupport::Shell("mkdir -p '" + m_dir.path() + "/Main.app/Contents'");
    setenv("CORVA_UI_RESOURCES", (m_dir / "Main.app").c_str(), 1);
    NSRegisterApplicationClass("NamedApplication", [] { return std::make_shared<NamedApplication>(); });
    // The status 3 differs from the 1 of a failed start, so a result of 3 must come from the
    // delegate.
    NSRegisterDelegateClass("RecordingDelegate", [this] { return std::make_shared<RecordingDelegate>(&m_seen, 3); });
  }
  void TearDown() override {
    if (m_oldResources.empty()) unsetenv("CORVA_UI_RESOURCES");
    else setenv("CORVA_UI_RESOURCES", m_oldResources.c_str(), 1);
    NSApplication::setShared(m_previous);
  }
  void WriteInfo(const std::string& principal, const std::string& delegate) {
    std::string dict;
    if (!principal.empty()) dict += "<key>NSPrincipalClass</key><string>" + principal + "</string>";
    if (!delegate.empty()) dict += "<key>NSApplicationDelegateClass</key><string>" + delegate + "</string>";
    testsupport::WriteFile(m_dir / "Main.app/Contents/Info.plist",
                           "<?xml version=\"1.0\"?><plist><dict>" + dict + "</dict></plist>");
  }
  int Run() {
    char name[] = "app";
    char* argv[] = {name, nullptr};
    return NSApplicationMain(1, argv);
  }

  testsupport::TempDir m_dir;
  std::string m_oldResources;
  std::shared_ptr<NSApplication> m_previous;
  std::vector<std::string> m_seen;
};

TEST_F(ApplicationMain, MakesTheClassesTheBundleNamesAndRunsUntilTerminate) {
  WriteInfo("NamedApplication", "RecordingDelegate");
  EXPECT_EQ(Run(), 3);
  // The delegate hears of the end once, however often terminate: is sent.
  EXPECT_EQ(m_seen, (std::vector<std::string>{"launched NamedApplication", "terminating"}));
  EXPECT_EQ(typeid(*NSApplication::shared()), typeid(NamedApplication));
}

TEST_F(ApplicationMain, AClassThatIsNotRegisteredEndsWithOneAndRunsNothing) {
  // Each pair has one unknown name. In the second the application class exists, yet nothing may
  // launch without its delegate.
  const std::pair<const char*, const char*> cases[] = {{"NoSuchApplication", "RecordingDelegate"},
                                                       {"NamedApplication", "NoSuchDelegate"}};
  for (const auto& [principal, delegate] : cases) {
    WriteInfo(principal, delegate);
    EXPECT_EQ(Run(), 1) << principal << " " << delegate;
    EXPECT_TRUE(m_seen.empty()) << principal << " " << delegate;
  }
}

}  // namespace
