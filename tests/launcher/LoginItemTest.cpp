// The login item as the session sees it: the entry passes desktop-file-validate, and
// dex, which runs autostart entries as a session does, starts what it names.
#include "platform/login_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/launcher/InstallTree.h"

namespace launchertest {
namespace {

using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::TempDir;

// Runs the session's start of autostart entries over the folder.
int RunDex(const std::string& configHome, const std::string& clientLog = "") {
  // The log path travels in the environment, through dex and whatever it starts, down to the fake
  // client. With an empty clientLog nothing is added to the command.
  const std::string log = clientLog.empty() ? "" : " FAKE_CLIENT_LOG=" + Quote(clientLog);
  // Without DISPLAY the fake client opens no window, so no X server is needed. The search path
  // names only the test's own folder, which keeps the machine's other autostart entries out of the
  // run.
  return Shell("env -u DISPLAY XDG_CONFIG_HOME=" + Quote(configHome) + log +
               " dex --autostart --environment GNOME --search-paths " + Quote(configHome + "/autostart") +
               " >/dev/null 2>&1");
}

// Points XDG_CONFIG_HOME into a fresh temporary folder for each test, so that entries written by
// this process never land in the real autostart folder of whoever runs the suite.
class ConfigHome : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before the setenv below, which may invalidate the pointer getenv returned.
    if (old) m_old = old;
    // Tells an unset variable from one set to "": m_old is empty in both cases, but TearDown must
    // unset the first and restore the second.
    m_had = old != nullptr;
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
  }
  void TearDown() override {
    if (m_had) setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  std::string configHome() const { return m_dir / "config"; }
  TempDir m_dir;
  std::string m_old;
  bool m_had = false;
};

TEST_F(ConfigHome, EveryPathIsQuotedSoThatTheSessionRunsExactlyIt) {
  // Each program writes the path it was started as. GLib's launcher (gio launch) reads
  // the entry as GNOME's session does; dex, which takes no escapes inside quotes, is
  // the runner of the end-to-end test below, whose paths need none.
  const char* names[] = {"plain", "with space", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "quote\"s", "dollar$HOME",
                         "back`tick`", "back\\slash", "single'quote"};
  for (const char* name : names) {
    const std::string folder = m_dir / "progs";
    // Fails from the second name on, as the folder is there already; the result is not needed.
    mkdir(folder.c_str(), 0700);
    const std::string program = folder + "/" + name;
    const std::string log = m_dir / "ran.log";
    // A log left by the previous name would end the wait below at once, with the wrong path in it.
    unlink(log.c_str());
    testsupport::WriteFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > " + Quote(log) + "\n");
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    std::string reason;
    // The id is the same for each name, so from the second pass on this also has to replace an
    // existing entry's program.
    ASSERT_TRUE(platform::LoginItem::SetEnabled("org.example.item", program, true, &reason)) << name << reason;
    const std::string entry = platform::LoginItem::EntryPath("org.example.item");
    EXPECT_EQ(Shell("desktop-file-validate " + Quote(entry)), 0) << name << "\n" << ReadFile(entry);
    struct stat info {};
    ASSERT_EQ(stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(Shell("env -u DISPLAY gio launch " + Quote(entry) + " >/dev/null 2>&1"), 0) << name;
    // The launch can return before the program has written. The shell creates the log empty before
    // printf fills it, so the wait is for content, not for the file: at most 250 * 20 ms = 5 s.
    for (int i = 0; i < 250 && ReadFile(log).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(log), program) << name << "\n" << ReadFile(entry);
    unlink(program.c_str());
  }
}

TEST_F(ConfigHome, RefusesWhatCannotBeAnEntry) {
  std::string reason;
  const char* ids[] = {"", ".hidden", "a/b", "../x", "a b", "a\nb"};
  for (const char* id : ids) {
    // The program is a plain absolute path, which leaves the id as the reason for refusal.
    EXPECT_FALSE(platform::LoginItem::SetEnabled(id, "/bin/true", true, &reason)) << id;
    EXPECT_EQ(platform::LoginItem::EntryPath(id), "") << id;
  }
  EXPECT_FALSE(platform::LoginItem::SetEnabled("org.example.item", "relative/prog", true, &reason));
  EXPECT_FALSE(platform::LoginItem::SetEnabled("org.example.item", "/bin/line\nbreak", true, &reason));
  // In an entry's Exec line "%" begins a field code, and "%c" stands for the entry's name.
  EXPECT_FALSE(platform::LoginItem::SetEnabled("org.example.item", "/bin/per%cent", true, &reason));
  EXPECT_FALSE(platform::LoginItem::SetEnabled("org.example.item", m_dir / "missing", true, &reason));
  EXPECT_NE(reason.find("missing"), std::string::npos) << reason;
  // None of the refused calls may leave an entry behind.
  EXPECT_FALSE(platform::LoginItem::IsEnabled("org.example.item"));
  // Turning off what is not on is no failure.
  EXPECT_TRUE(platform::LoginItem::SetEnabled("org.example.item", "", false, &reason)) << reason;
}

TEST_F(ConfigHome, AtLoginTheLauncherStartsTheClientUntilTheItemIsTurnedOff) {
  InstallTree tree;
  ASSERT_TRUE(tree.ok());
  // The tool registers the launcher's bundle, as the settings window will.
  ASSERT_EQ(Shell("env XDG_CONFIG_HOME=" + Quote(configHome()) + " " + LOGINITEM_PATH +
                  " enable --bundle-id com.corvalink.Wakerly --launcher " + Quote(tree.launcher()) + " >/dev/null"),
            0);
  // Spelled out rather than asked of EntryPath, so that the test itself fixes the place where a
  // session looks.
  const std::string entry = configHome() + "/autostart/com.corvalink.Wakerly.desktop";
  EXPECT_EQ(Shell("desktop-file-validate " + Quote(entry)), 0) << ReadFile(entry);
  EXPECT_NE(ReadFile(entry).find("Wakerly.app/Contents/MacOS/Wakerly"), std::string::npos) << ReadFile(entry);
  EXPECT_NE(testsupport::ShellOutput("env XDG_CONFIG_HOME=" + Quote(configHome()) + " " + LOGINITEM_PATH +
                                     " status --bundle-id com.corvalink.Wakerly")
                .find("enabled"),
            std::string::npos);

  ASSERT_EQ(RunDex(configHome(), tree.clientLog()), 0);
  ASSERT_TRUE(WaitForClients(tree.clientLog(), 1, 10000));
  // The client logs its own /proc/self/exe, so this shows that the launcher went on to start the
  // client, not just that the launcher ran.
  EXPECT_EQ(ReadClientLog(tree.clientLog())[0].executable, tree.clientProgram());
  EndClients(tree.clientLog());

  ASSERT_EQ(Shell("env XDG_CONFIG_HOME=" + Quote(configHome()) + " " + LOGINITEM_PATH +
                  " disable --bundle-id com.corvalink.Wakerly >/dev/null"),
            0);
  EXPECT_NE(access(entry.c_str(), F_OK), 0);
  ASSERT_EQ(RunDex(configHome(), tree.clientLog()), 0);
  // That nothing starts cannot be waited for, so a wrongly started client gets half a second to
  // log itself. The first run's line is still in the log, hence one entry and not none.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ReadClientLog(tree.clientLog()).size(), 1u) << "nothing more started";
}

}  // namespace
}  // namespace launchertest
