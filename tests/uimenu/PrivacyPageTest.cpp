// The privacy link of the About window opens its page only as an absolute https
// address from the build's settings file, through a stub xdg-open first on PATH that
// records what reaches the browser.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"
#include "tests/uimenu/MenuFixture.h"
#include "ui/app/menu/KQMainMenuController.h"

namespace menutest {
namespace {

TEST(PrivacyAddress, OnlyAnAbsoluteHttpsAddressIsKept) {
  const struct {
    std::string setting;
    std::optional<std::string> address;
  } cases[] = {
      {"https://corvalink.example/Privacy.html", "https://corvalink.example/Privacy.html"},
      {"HTTPS://corvalink.example/Privacy.html", "HTTPS://corvalink.example/Privacy.html"},
      {"http://corvalink.example/Privacy.html", std::nullopt},
      {"corvalink.example/Privacy.html", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"https://", std::nullopt},
      {"https://corvalink.example/Privacy page.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(KQMainMenuController::privacyAddress(c.setting), c.address) << c.setting;
}

class PrivacyPage : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_oldPath = getenv("PATH") ? getenv("PATH") : "";
    std::ofstream(m_dir / "xdg-open") << "#!/bin/sh\nfor a; do printf 'arg=%s\\n' \"$a\"; done >> '"
                                      << (m_dir / "calls") << "'\n";
    std::filesystem::permissions(m_dir / "xdg-open", std::filesystem::perms::owner_all);
    setenv("PATH", (m_dir.path() + ":" + m_oldPath).c_str(), 1);
    menu = KQMainMenuController::make();
    menu->initAction();
    menu->languageChanged();
  }
  void TearDown() override {
    setenv("PATH", m_oldPath.c_str(), 1);
    unsetenv("CORVA_UI_RESOURCES");
    MenuFixture::TearDown();
  }
  std::string Calls() {
    std::ifstream in(m_dir / "calls");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // xdg-open runs detached: waits for its record on the real clock, with a generous bound.
  bool WaitForCall(const std::string& line) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Calls().find(line) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // A resource folder of the test's own whose build settings name the privacy page.
  void PrivacySetting(const std::string& url) {
    const std::filesystem::path source = NSBundle::mainBundle()->resourcePath();
    const std::filesystem::path root = m_dir / "resources";
    std::filesystem::create_directories(root);
    for (const char* folder : {"en.lproj", "zh-Hans.lproj", "images"})
      if (!std::filesystem::exists(root / folder)) std::filesystem::create_directory_symlink(source / folder, root / folder);
    std::ofstream(root / "BuildSettings.strings") << "\"PrivacyPageUrl\" = \"" << url << "\";\n";
    setenv("CORVA_UI_RESOURCES", root.c_str(), 1);
  }
  void Press() {
    auto button = menu->privacyButton;
    NSApplication::shared()->sendAction(button->action(), button->target(), button);
  }

  testsupport::TempDir m_dir;
  std::string m_oldPath;
  std::shared_ptr<KQMainMenuController> menu;
};

TEST_F(PrivacyPage, ThePrivacyLinkOpensTheHttpsPageOfTheBuildSettings) {
  EXPECT_EQ(menu->privacyButton->title(), "Privacy Policy");
  // The tree's settings file names an https page.
  Press();
  ASSERT_TRUE(WaitForCall("arg=https://corvalink.example/Privacy.html\n")) << Calls();
  // A plain-HTTP page in the settings reaches no browser; the https one after it does.
  PrivacySetting("http://plain.example/Privacy.html");
  Press();
  PrivacySetting("https://secure.example/Privacy.html");
  Press();
  ASSERT_TRUE(WaitForCall("arg=https://secure.example/Privacy.html\n")) << Calls();
  EXPECT_EQ(Calls(), "arg=https://corvalink.example/Privacy.html\narg=https://secure.example/Privacy.html\n");
}

}  // namespace
}  // namespace menutest
