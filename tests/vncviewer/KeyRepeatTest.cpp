// The key-repeat delay read from an X server of the test's own, set there by xset.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/screen/KeyRepeat.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

// Sets $DISPLAY for the test and puts the old value back.
class DisplayVariable {
 public:
  explicit DisplayVariable(const std::string& display) {
    if (const char* old = std::getenv("DISPLAY")) m_old = old;
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
  }
  ~DisplayVariable() {
    if (m_old)
      setenv("DISPLAY", m_old->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> m_old;
};

TEST(KeyRepeat, TheDelayIsTheDisplaysAutoRepeatDelay) {
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty()) << "no Xvfb";
  DisplayVariable display(xvfb.display());
  for (int delayMs : {250, 480}) {
    ASSERT_EQ(testsupport::Shell("xset -display " + xvfb.display() + " r rate " + std::to_string(delayMs) + " 30"), 0);
    const auto delay = platform::AutoRepeatDelaySeconds();
    ASSERT_TRUE(delay.has_value()) << delayMs;
    EXPECT_DOUBLE_EQ(*delay, delayMs / 1000.0);
  }
}

TEST(KeyRepeat, NoDisplayGivesNoDelay) {
  const std::string cases[] = {"", ":999"};
  for (const auto& name : cases) {
    DisplayVariable display(name);
    EXPECT_FALSE(platform::AutoRepeatDelaySeconds().has_value()) << name;
  }
}

}  // namespace
