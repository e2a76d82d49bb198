// The menu bar on a window, the About window, the exit window for a chair and for a
// participant, and the log-upload window in its three states: each as the gallery's
// headless picture, checked where its parts are, and as a live window on an Xvfb
// display of the test's own that equals its picture within 2 per channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;
using gallerycapture::Boxes;
using gallerycapture::CountOtherThan;
using gallerycapture::NamedView;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOkBlue = 0x5AA4F7;

// One gallery page to run. The name picks the branch of checks in ThePictureShowsItsParts and
// becomes the test's suffix, so it must be unique and hold no dashes or spaces; the args select
// the page on the command line.
struct MenuPage {
  const char* name;
  std::vector<std::string> args;
};

// The names are compared as strings further down: a new entry without a branch of its own falls
// into the last one, which expects the upload window's "ok" and "icon" views.
const MenuPage kPages[] = {
    {"menu", {"--page", "menu"}},
    {"about", {"--page", "about"}},
    {"exitChair", {"--page", "exit", "--chair"}},
    {"exitParticipant", {"--page", "exit"}},
    {"uploading", {"--page", "uploadlog", "--state", "uploading"}},
    {"uploadOk", {"--page", "uploadlog", "--state", "ok"}},
    {"uploadFailed", {"--page", "uploadlog", "--state", "failed"}},
};

class MenuGallery : public ::testing::TestWithParam<MenuPage> {
 protected:
  // Builds the argv as env, its assignments, the gallery, the page's args, then the tail. For
  // exitChair with a tail of --live that is: env ASAN_OPTIONS=detect_leaks=0 UIGALLERY --page exit
  // --chair --live. Starting with env lets a caller slip in further assignments at index 1.
  std::vector<std::string> Command(const std::vector<std::string>& tail) {
    std::vector<std::string> argv = {"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    argv.insert(argv.end(), tail.begin(), tail.end());
    return argv;
  }
  std::string RunPicture(const std::string& png) {
    const std::string out = m_dir / "picture.out";
    testsupport::ChildProcess gallery(Command({"--png", png}), out);
    // A failed exit is recorded but does not stop the test, so callers still have to assert that
    // the picture loaded before they read pixels.
    EXPECT_EQ(gallery.Wait(60000), 0) << testsupport::ReadFile(out);
    return testsupport::ReadFile(out);
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

// Whether any pixel of the box has the colour.
bool Shows(const testsupport::PngPicture& picture, const Box& b, uint32_t colour) {
  // The box has w * h pixels; if fewer than that differ from the colour, at least one matches. In
  // a box of 80 by 22, 1760 pixels, a count of 1759 is true and 1760 is false. An empty box
  // compares 0 with 0 and is false.
  return CountOtherThan(picture, b, colour) < b.w * b.h;
}

TEST_P(MenuGallery, ThePictureShowsItsParts) {
  const std::string png = m_dir / "page.png";
  const std::string out = RunPicture(png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const std::string page = GetParam().name;
  // Every text the page names shows ink.
  for (const Box& t : Boxes(out, "text")) EXPECT_GT(CountOtherThan(picture, t, kWhite), 10) << t.x << "," << t.y;
  if (page == "menu") {
    const auto titles = Boxes(out, "menutitle");
    ASSERT_EQ(titles.size(), 6u) << out;
    for (const Box& t : titles) {
      EXPECT_GT(t.w, 0);
      // The titles lie on the strip's F5F5F5, not on white: counted against white, the bare
      // background would pass for ink.
      EXPECT_GT(CountOtherThan(picture, t, 0xF5F5F5), 10) << t.x;
    }
    // Below the strip, the window's own white.
    EXPECT_EQ(CountOtherThan(picture, {0, 30, picture.width(), 100}, kWhite), 0);
  } else if (page == "about") {
    EXPECT_GT(CountOtherThan(picture, NamedView(out, "logo"), kWhite), 1000);
    EXPECT_GT(CountOtherThan(picture, NamedView(out, "privacy"), kWhite), 20);
  } else if (page == "exitChair" || page == "exitParticipant") {
    const Box leave = NamedView(out, "leave"), end = NamedView(out, "end");
    ASSERT_GT(leave.w, 0) << out;
    EXPECT_GT(CountOtherThan(picture, leave, kWhite), 1000);
    if (page == "exitChair") {
      // The content starts at y 28, so Leave is expected at 68 here and at 117 when it stands
      // alone.
      EXPECT_EQ(leave.y, 28 + 40) << "Leave 40 below the content's top";
      EXPECT_GT(CountOtherThan(picture, end, kWhite), 1000) << "End shows for the chair";
    } else {
      EXPECT_EQ(leave.y, 28 + 89) << "Leave alone, 89 below the content's top";
      EXPECT_EQ(CountOtherThan(picture, end, kWhite), 0) << "no End for a participant";
    }
  } else {
    // Reached by the three upload states. The OK box must have a width in each of them, even while
    // uploading, when its area has to stay white.
    const Box ok = NamedView(out, "ok"), icon = NamedView(out, "icon");
    ASSERT_GT(ok.w, 0) << out;
    EXPECT_GT(CountOtherThan(picture, icon, kWhite), 50);
    if (page == "uploading") {
      EXPECT_EQ(CountOtherThan(picture, ok, kWhite), 0) << "no OK while uploading";
    } else {
      EXPECT_TRUE(Shows(picture, ok, kOkBlue)) << "the OK button reads 5AA4F7";
    }
  }
}

// The headless picture is taken first as the reference, then the same page is opened live and the
// two are compared. The server is declared before the gallery process, so it is destroyed after it
// and the window does not lose its display first.
TEST_P(MenuGallery, TheLiveWindowEqualsItsPicture) {
  const std::string png = m_dir / "headless.png";
  RunPicture(png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = m_dir / "live.out";
  auto argv = Command({"--live"});
  // Index 1 is right after env: the assignment must come before the gallery's path, or env would
  // hand it to the gallery as an argument.
  argv.insert(argv.begin() + 1, "DISPLAY=" + xvfb.display());
  testsupport::ChildProcess gallery(argv, out);
  // The window's id is read from this printed line, so the output cannot be parsed before the line
  // is there.
  ASSERT_TRUE(testsupport::WaitForFileText(out, "window ", 30000)) << testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(testsupport::ReadFile(out));
  ASSERT_FALSE(id.empty());
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
}

INSTANTIATE_TEST_SUITE_P(Pages, MenuGallery, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<MenuPage>& page) { return std::string(page.param.name); });

}  // namespace
