// The file picker: its type rules, headless answers, and the live picker through zenity,
// both a stub on PATH (what it is given and what its answer becomes) and the real one on
// an Xvfb display of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/appkit/NSOpenPanel.h"
#include "platform/main_loop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

// Pumps the main loop until the condition holds, for at most ten seconds of real time.
bool PumpUntilTrue(const std::function<bool()>& done) {
  // A thousand rounds with a 10 ms sleep each. The condition is tested after pumping, so work
  // already posted can satisfy it without any sleep.
  for (int i = 0; i < 1000; ++i) {
    platform::ProcessMainLoop().RunUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Puts a stub zenity first on PATH for as long as the object lives, then restores the saved PATH.
// PATH belongs to the whole process, so the object must outlive any panel start that should find
// the stub.
class ZenityOnPath {
 public:
  // A stub zenity: records each argument on a line of its own, prints the answer, exits.
  ZenityOnPath(const std::string& answer, int exitCode) : m_saved(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::filesystem::path bin = std::filesystem::path(m_dir.path()) / "bin";
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be run. Single quotes keep the shell from expanding the answer, which therefore must
    // not contain a single quote itself.
    std::ofstream(bin / "zenity") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args()
                                  << "'\nprintf '%s\\n' '" << answer << "'\nexit " << exitCode << "\n";
    chmod((bin / "zenity").c_str(), 0755);
    setenv("PATH", (bin.string() + ":" + m_saved).c_str(), 1);
  }
  ~ZenityOnPath() { setenv("PATH", m_saved.c_str(), 1); }
  std::string args() const { return m_dir / "args.txt"; }
  // Reads back one argument per line, so an argument holding a newline would come out as two. If
  // the stub never ran, the list is empty.
  std::vector<std::string> Arguments() const {
    std::ifstream in(args());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  testsupport::TempDir m_dir;
  std::string m_saved;
};

// Switches panels to zenity for one scope. The destructor switches back even when an ASSERT leaves
// the test early, which the headless tests rely on.
class LivePanels {
 public:
  LivePanels() { NSOpenPanel::useZenity(true); }
  ~LivePanels() { NSOpenPanel::useZenity(false); }
};

TEST(OpenPanel, AllowedTypesDecideWhatMayBeChosen) {
  // The rows cover an upper-case extension, which matches; a dot in a directory name, which does
  // not count as an extension; a name without one, which is refused; and the flag for other types,
  // which lets a pdf through.
  struct Row {
    const char* path;
    bool others;
    bool allowed;
  } const rows[] = {
      {"/pictures/a.png", false, true},   {"/pictures/A.JPG", false, true},  {"/pictures/a.pdf", false, false},
      {"/pictures.png/readme", false, false}, {"/pictures/noextension", false, false}, {"/pictures/a.pdf", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto panel = NSOpenPanel::openPanel();
    panel->setAllowedFileTypes({"png", "jpg"});
    panel->setAllowsOtherFileTypes(row.others);
    EXPECT_EQ(panel->allows(row.path), row.allowed);
    std::vector<long> answers;
    ASSERT_TRUE(panel->beginWithCompletionHandler([&answers](long response) { answers.push_back(response); }));
    EXPECT_EQ(NSOpenPanel::shownPanel(), panel);
    // The headless panel answers inside this call, so the checks below need no pumping of the main
    // loop.
    EXPECT_EQ(panel->chooseFile(row.path), row.allowed);
    if (!row.allowed) {
      EXPECT_TRUE(panel->isVisible()) << "a refused file leaves the panel up";
      panel->cancelChoice();
    }
    EXPECT_EQ(answers, std::vector<long>{row.allowed ? NSOpenPanel::kOK : NSOpenPanel::kCancel});
    EXPECT_EQ(panel->URL(), row.allowed ? row.path : "");
    EXPECT_FALSE(NSOpenPanel::shownPanel());
  }
}

TEST(OpenPanel, APanelUpIsNotBegunTwiceAndAnswersOnce) {
  auto panel = NSOpenPanel::openPanel();
  int answers = 0;
  ASSERT_TRUE(panel->beginWithCompletionHandler([&answers](long) { ++answers; }));
  // The 100 tells the handlers apart: a total of 1 means that only the first ran, and only once.
  EXPECT_FALSE(panel->beginWithCompletionHandler([&answers](long) { answers += 100; }));
  panel->cancel();
  panel->cancel();
  EXPECT_FALSE(panel->chooseFile("/a.png"));
  EXPECT_EQ(answers, 1);
}

TEST(OpenPanel, ZenityIsGivenTheTypesAsOneFilterAndItsAnswerIsTheFile) {
  struct Row {
    const char* name;
    bool others;
    int exitCode;
    long response;
  } const rows[] = {{"images only", false, 0, NSOpenPanel::kOK},
                    {"others too", true, 0, NSOpenPanel::kOK},
                    {"cancelled", false, 1, NSOpenPanel::kCancel}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Spaces, `$(`, `)` and `;` in the name would show if a shell split or expanded the answer on
    // its way to URL().
    const std::string chosen = "/home/user/My $(pictures); one.png";
    // The stub prints the path even in the cancelled row, so the exit code alone must decide
    // between kOK and kCancel.
    ZenityOnPath zenity(chosen, row.exitCode);
    LivePanels live;
    auto panel = NSOpenPanel::openPanel();
    panel->setAllowedFileTypes({"png", "Jpg"});
    panel->setAllowsOtherFileTypes(row.others);
    std::vector<long> answers;
    ASSERT_TRUE(panel->beginWithCompletionHandler([&answers](long response) { answers.push_back(response); }));
    EXPECT_FALSE(NSOpenPanel::shownPanel()) << "a live panel is zenity's";
    // The answer comes from another process and is delivered through the main loop, so it has to
    // be pumped for.
    ASSERT_TRUE(PumpUntilTrue([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<long>{row.response});
    EXPECT_EQ(panel->URL(), row.response == NSOpenPanel::kOK ? chosen : "");
    // The whole filter is one argument despite its spaces. Each type is listed in lower and upper
    // case, so "Jpg" becomes `*.jpg *.JPG`.
    std::vector<std::string> expected = {"--file-selection", "--file-filter=Files | *.png *.PNG *.jpg *.JPG"};
    if (row.others) expected.push_back("--file-filter=All files | *");
    EXPECT_EQ(zenity.Arguments(), expected);
  }
}

TEST(OpenPanel, WithoutZenityTheLivePanelDoesNotBegin) {
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  testsupport::TempDir empty;
  // An empty directory as the entire PATH hides any installed zenity.
  setenv("PATH", empty.path().c_str(), 1);
  LivePanels live;
  auto panel = NSOpenPanel::openPanel();
  bool answered = false;
  EXPECT_FALSE(panel->beginWithCompletionHandler([&answered](long) { answered = true; }));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(answered);
}

// The real zenity on a display: its dialog comes up, and cancelling the panel takes it down.
TEST(OpenPanelLive, ZenitysDialogComesUpAndACancelEndsIt) {
  if (system("command -v zenity >/dev/null 2>&1") != 0 || system("command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "zenity or xdotool missing (scripts/install-deps.sh)";
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  const char* before = std::getenv("DISPLAY");
  const std::string saved = before ? before : "";
  // Must be set before the panel begins, because zenity and the xdotool searches inherit their
  // display from this process.
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  LivePanels live;
  auto panel = NSOpenPanel::openPanel();
  panel->setAllowedFileTypes({"png"});
  std::vector<long> answers;
  ASSERT_TRUE(panel->beginWithCompletionHandler([&answers](long response) { answers.push_back(response); }));
  const std::string search = "xdotool search --onlyvisible --class zenity >/dev/null 2>&1";
  bool shown = false;
  // Up to 600 tries with 50 ms between them allow a slow start about 30 seconds, plus the time the
  // searches take.
  for (int i = 0; i < 600 && !shown; ++i) {
    shown = system(search.c_str()) == 0;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(shown) << "zenity's dialog did not come up";
  panel->cancel();
  // The cancel answers at once, without the main loop; the dialog's own disappearance takes longer
  // and is polled for below.
  EXPECT_EQ(answers, std::vector<long>{NSOpenPanel::kCancel});
  bool gone = false;
  for (int i = 0; i < 600 && !gone; ++i) {
    gone = system(search.c_str()) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone) << "zenity still shows after the cancel";
  // Drains what the ended zenity may still have posted, so that a second answer would have arrived
  // before the count is checked.
  PumpUntilTrue([] { return platform::ProcessMainLoop().PendingCount() == 0; });
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(answers.size(), 1u) << "zenity's late answer is dropped";
  // `before` is only tested for null, to tell an unset DISPLAY from an empty one; the value comes
  // from the copy, since setenv may invalidate the pointer from getenv.
  if (before) setenv("DISPLAY", saved.c_str(), 1);
  else unsetenv("DISPLAY");
}

}  // namespace
