// The size of any window, asked at every picture a render draws: one connection to the
// display, kept, and never a request on a server that has gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/videoview/VideoWindow.h"
#include "tests/support/XvfbServer.h"

namespace {

// Open sockets of a process ("self" or a pid).
int OpenSockets(const std::string& process) {
  int count = 0;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd", failed)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ++count;
  }
  return count;
}

// The pid of this test's one Xvfb child: its sockets are its clients' connections.
std::string XvfbChild() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string pid, name, state;
    long parent = 0;
    if (in >> pid >> name >> state >> parent && name == "(Xvfb)" && parent == long(::getpid())) return pid;
  }
  return "";
}

std::unique_ptr<platform::VideoWindow> WindowOn(const testsupport::XvfbServer& xvfb, int width, int height) {
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  return platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "sized", width, height);
}

TEST(WindowSize, ManyQuestionsShareOneKeptConnection) {
  testsupport::XvfbServer xvfb("640x480x24");
  ASSERT_FALSE(xvfb.display().empty()) << "no Xvfb";
  auto window = WindowOn(xvfb, 320, 180);
  ASSERT_TRUE(window);
  const std::string server = XvfbChild();
  ASSERT_FALSE(server.empty());
  const int clients = OpenSockets(server);
  int width = 0, height = 0;
  ASSERT_TRUE(platform::QueryWindowSize(window->window(), &width, &height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  // One more client of the server from the first question on, and no other after it.
  EXPECT_EQ(OpenSockets(server), clients + 1);
  const int sockets = OpenSockets("self");
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(platform::QueryWindowSize(window->window(), &width, &height));
    EXPECT_EQ(OpenSockets("self"), sockets) << "question " << i;
  }
  EXPECT_EQ(OpenSockets(server), clients + 1);
  const uintptr_t gone = window->window();
  window.reset();
  EXPECT_FALSE(platform::QueryWindowSize(gone, &width, &height)) << "a window that is gone";
  EXPECT_FALSE(platform::QueryWindowSize(0, &width, &height));
}

TEST(WindowSize, AServerThatWentAwayAnswersFalseAndTheNextDisplayIsAsked) {
  auto first = std::make_unique<testsupport::XvfbServer>("640x480x24");
  ASSERT_FALSE(first->display().empty()) << "no Xvfb";
  uintptr_t gone = 0;
  {
    auto window = WindowOn(*first, 200, 100);
    ASSERT_TRUE(window);
    gone = window->window();
    int width = 0, height = 0;
    ASSERT_TRUE(platform::QueryWindowSize(gone, &width, &height));
  }
  const std::string display = first->display();
  first.reset();
  // DISPLAY still names the server that ended: no answer, and the process goes on.
  setenv("DISPLAY", display.c_str(), 1);
  int width = 0, height = 0;
  EXPECT_FALSE(platform::QueryWindowSize(gone, &width, &height));
  testsupport::XvfbServer second("640x480x24");
  ASSERT_FALSE(second.display().empty()) << "no Xvfb";
  auto window = WindowOn(second, 240, 120);
  ASSERT_TRUE(window);
  ASSERT_TRUE(platform::QueryWindowSize(window->window(), &width, &height));
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 120);
}

}  // namespace
