// Typing into a live window on an Xvfb display of the test's own, as a person would:
// xdotool types through XTEST (binding a spare key for a character the layout lacks),
// the keys go through the input method, and the program reports its field's own text. Also what
// an idle live window costs: the main thread's wake-ups while nothing happens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/XvfbServer.h"
// Xlib after gtest and the helpers: its macros (None, Bool) clash with their names.
#include <X11/Xlib.h>

namespace {

// The window program on a display of the test's own; what its field says it holds.
class TextInputLive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty());
    testsupport::ChildOptions pipes;
    pipes.pipes = true;
    program = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + xvfb.display(), LIVE_FIELD_WINDOW}, pipes);
    const std::string shown = testsupport::ReadLineWithin(program->out(), 10000);
    ASSERT_EQ(shown.rfind("window 0x", 0), 0u) << shown;
    id = shown.substr(7);
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", id}), 0);
  }
  int run(const std::vector<std::string>& tool) {
    // The tools read their arguments in a UTF-8 locale, whatever the test's environment says.
    std::vector<std::string> argv{"env", "DISPLAY=" + xvfb.display(), "LC_ALL=C.UTF-8"};
    argv.insert(argv.end(), tool.begin(), tool.end());
    testsupport::ChildProcess child(argv, ::testing::TempDir() + "/text-input-tools.log");
    return child.Wait(20000);
  }
  // The field's text once it reads `wanted`, or the last it read within 5 s.
  std::string fieldReads(const std::string& wanted) {
    while (true) {
      const std::string line = testsupport::ReadLineWithin(program->out(), 5000);
      if (line.empty()) return last;
      const size_t marked = line.rfind(" marked ");
      if (line.rfind("text ", 0) == 0 && marked != std::string::npos) last = line.substr(5, marked - 5);
      if (last == wanted) return last;
    }
  }
  // Types the text into the emptied field, as xdotool types it.
  std::string typed(const std::string& text) {
    if (run({"xdotool", "key", "ctrl+a", "BackSpace"}) != 0) return "(xdotool failed)";
    if (!last.empty() && fieldReads("") != "") return "(not emptied)";
    if (run({"xdotool", "type", "--delay", "40", text}) != 0) return "(xdotool failed)";
    return fieldReads(text);
  }
  testsupport::XvfbServer xvfb{"800x600x24"};
  std::unique_ptr<testsupport::ChildProcess> program;
  std::string id, last;
};

TEST_F(TextInputLive, AccentedAndSharpLettersArriveExactly) {
  EXPECT_EQ(typed("plain"), "plain");
  for (const std::string text : {"\xC3\xA9", "\xC3\x9F", "na\xC3\xAFve caf\xC3\xA9"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(typed(text), text);
  }
}

TEST_F(TextInputLive, AGermanLayoutsOwnKeysGiveTheirLetters) {
  ASSERT_EQ(run({"setxkbmap", "de"}), 0);
  EXPECT_EQ(typed("\xC3\xB6"), "\xC3\xB6");
  EXPECT_EQ(typed("Gr\xC3\xBC\xC3\x9F" "e"), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST_F(TextInputLive, ArrowsHomeEndDeleteAndBackspaceEditAsTyped) {
  ASSERT_EQ(typed("abc"), "abc");
  ASSERT_EQ(run({"xdotool", "key", "--delay", "30", "Left", "x", "Home", "Delete", "End", "BackSpace"}), 0);
  EXPECT_EQ(fieldReads("bx"), "bx");
  ASSERT_EQ(run({"xdotool", "key", "--delay", "30", "shift+Home", "y"}), 0);
  EXPECT_EQ(fieldReads("y"), "y");
}

// Through an input method server the test starts (xim_stub, reached by XMODIFIERS):
// its composition shows as marked text, and its commit replaces it whole.
TEST(TextInputMethodLive, AChineseCommitArrivesWholeAfterItsMarkedComposition) {
  testsupport::XvfbServer xvfb{"800x600x24"};
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::ChildOptions pipes;
  pipes.pipes = true;
  testsupport::ChildProcess method({"env", "DISPLAY=" + xvfb.display(), XIM_STUB, "stub"}, pipes);
  ASSERT_EQ(testsupport::ReadLineWithin(method.out(), 10000), "ready");
  testsupport::ChildProcess program(
      {"env", "DISPLAY=" + xvfb.display(), "XMODIFIERS=@im=stub", LIVE_FIELD_WINDOW}, pipes);
  const std::string shown = testsupport::ReadLineWithin(program.out(), 10000);
  ASSERT_EQ(shown.rfind("window 0x", 0), 0u) << shown;
  testsupport::ChildProcess focus({"env", "DISPLAY=" + xvfb.display(), "xdotool", "windowfocus", shown.substr(7)}, "");
  ASSERT_EQ(focus.Wait(10000), 0);
  ASSERT_EQ(testsupport::ReadLineWithin(method.out(), 10000), "focus");
  auto tell = [&](const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(method.in(), text.data(), text.size()), ssize_t(text.size()));
  };
  // The field reports "text T marked L" after every change.
  tell("preedit ni");
  EXPECT_EQ(testsupport::ReadLineWithin(program.out(), 5000), "text ni marked 2");
  tell("preedit \xE4\xBD\xA0");  // 你
  EXPECT_EQ(testsupport::ReadLineWithin(program.out(), 5000), "text \xE4\xBD\xA0 marked 1");
  tell("commit \xE4\xBD\xA0\xE5\xA5\xBD");  // 你好
  tell("done");
  EXPECT_EQ(testsupport::ReadLineWithin(program.out(), 5000), "text \xE4\xBD\xA0\xE5\xA5\xBD marked 0");
  // Keys still reach the field through the method.
  testsupport::ChildProcess type({"env", "DISPLAY=" + xvfb.display(), "LC_ALL=C.UTF-8", "xdotool", "type", "ab"}, "");
  ASSERT_EQ(type.Wait(10000), 0);
  EXPECT_EQ(testsupport::ReadLineWithin(program.out(), 5000), "text \xE4\xBD\xA0\xE5\xA5\xBD" "a marked 0");
}

// The input method server of the test's own and a window program on one display.
struct MethodScreen {
  testsupport::XvfbServer xvfb{"800x600x24"};
  std::unique_ptr<testsupport::ChildProcess> method, program;
  std::string id;
  // Starts both; the window's id once shown ("" when something failed).
  bool start(const std::vector<std::string>& options) {
    if (xvfb.display().empty()) return false;
    testsupport::ChildOptions pipes;
    pipes.pipes = true;
    method = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + xvfb.display(), XIM_STUB, "stub"}, pipes);
    if (testsupport::ReadLineWithin(method->out(), 10000) != "ready") return false;
    std::vector<std::string> argv{"env", "DISPLAY=" + xvfb.display(), "XMODIFIERS=@im=stub", LIVE_FIELD_WINDOW};
    argv.insert(argv.end(), options.begin(), options.end());
    program = std::make_unique<testsupport::ChildProcess>(argv, pipes);
    const std::string shown = testsupport::ReadLineWithin(program->out(), 10000);
    if (shown.rfind("window 0x", 0) != 0) return false;
    id = shown.substr(7);
    return true;
  }
  int run(const std::vector<std::string>& tool) {
    std::vector<std::string> argv{"env", "DISPLAY=" + xvfb.display(), "LC_ALL=C.UTF-8"};
    argv.insert(argv.end(), tool.begin(), tool.end());
    testsupport::ChildProcess child(argv, ::testing::TempDir() + "/text-input-tools.log");
    return child.Wait(10000);
  }
  void tell(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(method->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  std::string methodSays() { return testsupport::ReadLineWithin(method->out(), 5000); }
  std::string programSays() { return testsupport::ReadLineWithin(program->out(), 5000); }
  // A composition, then its commit, then typed keys: what the program reports of each.
  void composeChinese() {
    tell("preedit ni");
    EXPECT_EQ(programSays(), "text ni marked 2");
    tell("preedit \xE4\xBD\xA0");  // 你
    EXPECT_EQ(programSays(), "text \xE4\xBD\xA0 marked 1");
    tell("commit \xE4\xBD\xA0\xE5\xA5\xBD");  // 你好
    tell("done");
    EXPECT_EQ(programSays(), "text \xE4\xBD\xA0\xE5\xA5\xBD marked 0");
    ASSERT_EQ(run({"xdotool", "type", "ab"}), 0);
    EXPECT_EQ(programSays(), "text \xE4\xBD\xA0\xE5\xA5\xBD" "a marked 0");
  }
};

// The chat input is a multi-line view: the same composition reaches it whole.
TEST(TextInputMethodLive, AChineseCommitReachesAMultiLineViewWhole) {
  MethodScreen screen;
  ASSERT_TRUE(screen.start({"--text-view"}));
  ASSERT_EQ(screen.run({"xdotool", "windowfocus", screen.id}), 0);
  ASSERT_EQ(screen.methodSays(), "focus");
  screen.composeChinese();
}

// No window manager runs: the click into the field must itself give the window the
// keyboard, and the method its focus. The keyboard starts nowhere (focus None), as a
// window manager that has gone would leave it.
TEST(TextInputMethodLive, AClickWithoutAWindowManagerGivesTheWindowTheKeysAndTheMethod) {
  MethodScreen screen;
  ASSERT_FALSE(screen.xvfb.display().empty());
  Display* probe = XOpenDisplay(screen.xvfb.display().c_str());
  ASSERT_TRUE(probe);
  XSetInputFocus(probe, None, RevertToNone, CurrentTime);
  XSync(probe, False);
  XCloseDisplay(probe);
  ASSERT_TRUE(screen.start({"--unfocused"}));
  ASSERT_EQ(screen.run({"xdotool", "mousemove", "--window", screen.id, "150", "40", "click", "1"}), 0);
  ASSERT_EQ(screen.methodSays(), "focus");
  screen.composeChinese();
}

// A method server that has stopped answering (here: stopped by a signal, its name and
// selection still held) costs the program a short wait at its start, not its window;
// keys then go through Xlib's own method.
TEST(TextInputMethodLive, AMethodServerThatNeverAnswersDoesNotHoldTheWindowBack) {
  testsupport::XvfbServer xvfb{"800x600x24"};
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::ChildOptions pipes;
  pipes.pipes = true;
  testsupport::ChildProcess method({"env", "DISPLAY=" + xvfb.display(), XIM_STUB, "stub"}, pipes);
  ASSERT_EQ(testsupport::ReadLineWithin(method.out(), 10000), "ready");
  ASSERT_TRUE(method.Signal(SIGSTOP));
  testsupport::ChildProcess program(
      {"env", "DISPLAY=" + xvfb.display(), "XMODIFIERS=@im=stub", LIVE_FIELD_WINDOW}, pipes);
  const std::string shown = testsupport::ReadLineWithin(program.out(), 5000);
  ASSERT_EQ(shown.rfind("window 0x", 0), 0u) << shown;
  testsupport::ChildProcess focus(
      {"env", "DISPLAY=" + xvfb.display(), "xdotool", "windowfocus", "--sync", shown.substr(7)}, "");
  ASSERT_EQ(focus.Wait(10000), 0);
  testsupport::ChildProcess type(
      {"env", "DISPLAY=" + xvfb.display(), "LC_ALL=C.UTF-8", "xdotool", "type", "--delay", "40", "\xC3\xA9"}, "");
  ASSERT_EQ(type.Wait(10000), 0);
  EXPECT_EQ(testsupport::ReadLineWithin(program.out(), 5000), "text \xC3\xA9 marked 0");
  method.Signal(SIGCONT);
}

// Voluntary context switches of a process's main thread so far (each a sleep that ended).
long VoluntarySwitches(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// A program's window on the real clock, left alone for 5 s: its wake-ups.
long IdleWakeUps(const std::string& display, const std::vector<std::string>& options) {
  std::vector<std::string> argv{"env", "DISPLAY=" + display, LIVE_FIELD_WINDOW};
  argv.insert(argv.end(), options.begin(), options.end());
  testsupport::ChildOptions pipes;
  pipes.pipes = true;
  testsupport::ChildProcess program(argv, pipes);
  if (testsupport::ReadLineWithin(program.out(), 10000).rfind("window 0x", 0) != 0) return -1;
  usleep(500000);  // shown and drawn
  const long before = VoluntarySwitches(program.pid());
  usleep(5000000);
  return VoluntarySwitches(program.pid()) - before;
}

TEST(IdleLiveWindow, WakesTheProcessOnlyForItsOwnTimers) {
  testsupport::XvfbServer xvfb{"800x600x24"};
  ASSERT_FALSE(xvfb.display().empty());
  // Nothing to do at all: the loop sleeps on the display's descriptor.
  const long unfocused = IdleWakeUps(xvfb.display(), {"--unfocused"});
  ASSERT_GE(unfocused, 0);
  EXPECT_LE(unfocused, 5) << "wake-ups in 5 s";
  // A focused field: the caret's blink, two a second, and its drawing.
  const long focused = IdleWakeUps(xvfb.display(), {});
  ASSERT_GE(focused, 0);
  EXPECT_LE(focused, 25) << "wake-ups in 5 s with the caret blinking";
  EXPECT_GE(focused, 5) << "the caret blinks";
}

}  // namespace
