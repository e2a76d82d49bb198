// Bringing a running client forward on a display of the test's own, with openbox as the
// window manager: the launcher activates the oldest client's window and starts nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/launcher/InstallTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbServer.h"

namespace launchertest {
namespace {

using testsupport::ChildProcess;
using testsupport::Shell;
using testsupport::ShellOutput;

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    m_xvfb = std::make_unique<testsupport::XvfbServer>("1024x768x24");
    ASSERT_FALSE(m_xvfb->display().empty());
    m_wm = testsupport::StartOpenbox(m_xvfb->display(), "");
    ASSERT_TRUE(m_wm) << "openbox did not start";
  }
  void TearDown() override {
    for (auto& tree : m_trees) EndClients(tree->clientLog());
  }

  std::string x(const std::string& command) const { return "env DISPLAY=" + m_xvfb->display() + " " + command; }

  InstallTree& NewTree() {
    m_trees.push_back(std::make_unique<InstallTree>());
    return *m_trees.back();
  }

  // Starts the tree's client with a window, as the user would; its window id.
  unsigned long StartClient(const InstallTree& tree) {
    const size_t before = ReadClientLog(tree.clientLog()).size();
    m_clients.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + m_xvfb->display(), "FAKE_CLIENT_LOG=" + tree.clientLog(),
                                 tree.clientProgram()},
        ""));
    if (!WaitForClients(tree.clientLog(), before + 1, 10000)) return 0;
    const pid_t pid = ReadClientLog(tree.clientLog()).back().pid;
    const std::string id = ShellOutput(x("timeout 10 xdotool search --sync --pid " + std::to_string(pid)));
    return std::strtoul(id.c_str(), nullptr, 10);
  }

  unsigned long ActiveWindow() const {
    return std::strtoul(ShellOutput(x("xdotool getactivewindow 2>/dev/null")).c_str(), nullptr, 10);
  }

  bool WaitForActive(unsigned long window) const {
    for (int i = 0; i < 150; ++i) {
      if (ActiveWindow() == window) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Processes that run the tree's client program, counted in /proc.
  static int Running(const InstallTree& tree) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::error_code error;
      const auto program = std::filesystem::read_symlink(entry.path() / "exe", error);
      if (!error && program == tree.clientProgram()) ++count;
    }
    return count;
  }

  std::unique_ptr<testsupport::XvfbServer> m_xvfb;
  std::unique_ptr<ChildProcess> m_wm;
  std::vector<std::unique_ptr<InstallTree>> m_trees;
  std::vector<std::unique_ptr<ChildProcess>> m_clients;
};

TEST_F(Desktop, TheRunningClientIsBroughtForwardAndNoSecondStarts) {
  InstallTree& tree = NewTree();
  InstallTree& other = NewTree();
  ASSERT_TRUE(tree.ok() && other.ok());
  const unsigned long client = StartClient(tree);
  ASSERT_NE(client, 0u);
  const unsigned long elsewhere = StartClient(other);
  ASSERT_NE(elsewhere, 0u);
  ASSERT_TRUE(WaitForActive(elsewhere)) << "the newest window takes the focus";
  ASSERT_EQ(Running(tree), 1);

  std::string output;
  EXPECT_EQ(RunLauncher(tree, {"DISPLAY=" + m_xvfb->display()}, &output), 0) << output;
  EXPECT_TRUE(WaitForActive(client)) << "active " << ActiveWindow() << ", client " << client;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Running(tree), 1) << "no second client";
}

TEST_F(Desktop, OfTwoRunningClientsTheOneWithTheLowerPidIsBroughtForward) {
  InstallTree& tree = NewTree();
  InstallTree& other = NewTree();
  ASSERT_TRUE(tree.ok() && other.ok());
  const unsigned long first = StartClient(tree);
  const unsigned long second = StartClient(tree);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  const auto clients = ReadClientLog(tree.clientLog());
  ASSERT_EQ(clients.size(), 2u);
  const unsigned long lower = clients[0].pid < clients[1].pid ? first : second;
  ASSERT_NE(StartClient(other), 0u);

  std::string output;
  EXPECT_EQ(RunLauncher(tree, {"DISPLAY=" + m_xvfb->display()}, &output), 0) << output;
  EXPECT_TRUE(WaitForActive(lower)) << "active " << ActiveWindow() << ", lower pid's " << lower;
  EXPECT_EQ(Running(tree), 2);
}

TEST_F(Desktop, AWindowGoneFromTheClientListDoesNotEndTheLauncher) {
  InstallTree& tree = NewTree();
  ASSERT_TRUE(tree.ok());
  const unsigned long client = StartClient(tree);
  ASSERT_NE(client, 0u);
  // The window manager's list names a window that was destroyed before the launcher
  // reads it, then the client's: Xlib's default handler would end the launcher at the
  // first. Python's ctypes over libX11 writes the list.
  const std::string script =
      "import ctypes as c, sys\n"
      "x = c.CDLL('libX11.so.6')\n"
      "x.XOpenDisplay.restype = c.c_void_p\n"
      "x.XDefaultRootWindow.argtypes = [c.c_void_p]; x.XDefaultRootWindow.restype = c.c_ulong\n"
      "x.XCreateSimpleWindow.argtypes = [c.c_void_p, c.c_ulong] + [c.c_int] * 2 + [c.c_uint] * 3 + [c.c_ulong] * 2\n"
      "x.XCreateSimpleWindow.restype = c.c_ulong\n"
      "x.XDestroyWindow.argtypes = [c.c_void_p, c.c_ulong]\n"
      "x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]; x.XInternAtom.restype = c.c_ulong\n"
      "x.XChangeProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_ulong, c.c_int, c.c_int, c.c_void_p, "
      "c.c_int]\n"
      "d = x.XOpenDisplay(None)\n"
      "root = x.XDefaultRootWindow(d)\n"
      "gone = x.XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0)\n"
      "x.XDestroyWindow(d, gone)\n"
      "ids = (c.c_long * 2)(gone, int(sys.argv[1]))\n"
      "x.XChangeProperty(d, root, x.XInternAtom(d, b'_NET_CLIENT_LIST', 0), 33, 32, 0, ids, 2)\n"
      "x.XCloseDisplay(d)\n"
      "print(gone)\n";
  const unsigned long gone = std::strtoul(
      ShellOutput(x("/usr/bin/python3 -c " + Quote(script) + " " + std::to_string(client))).c_str(), nullptr, 10);
  ASSERT_NE(gone, 0u);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", gone);
  ASSERT_NE(ShellOutput(x("xprop -root _NET_CLIENT_LIST")).find(hex), std::string::npos);

  std::string output;
  EXPECT_EQ(RunLauncher(tree, {"DISPLAY=" + m_xvfb->display()}, &output), 0) << output;
  EXPECT_EQ(Running(tree), 1) << "no second client";
}

}  // namespace
}  // namespace launchertest
