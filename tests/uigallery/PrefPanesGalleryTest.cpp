// The gallery's meeting and general panes (uigallery --page preferences --tab meeting
// [--step N] | general) and the interpretation-language sheet (--page language-sheet) in
// the three languages: where the layout puts each control, and that each is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/uigallery/GalleryCapture.h"

namespace prefpanes_gallery {
namespace {

using gallerycapture::Box;

// What one gallery run left behind: the printed text, which names the boxes, and the PNG. The
// picture is held by pointer because it can only be loaded once the process has written the file.
struct Shown {
  std::string out;
  std::unique_ptr<testsupport::PngPicture> picture;
};

// Runs the gallery with the directory as its CORVALINK_HOME and waits for it to end. The file
// names in the directory are fixed, so a second run in the same one would overwrite the first
// one's picture and output; each caller makes its own directory per run.
Shown Show(const testsupport::TempDir& dir, std::vector<std::string> args) {
  const std::string png = dir.path() + "/page.png";
  std::vector<std::string> argv = {"env", "ASAN_OPTIONS=detect_leaks=0", "CORVALINK_HOME=" + dir.path(), UIGALLERY};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--png", png});
  testsupport::ChildProcess child(argv, dir.path() + "/out");
  Shown shown;
  const int status = child.Wait(60000);
  shown.out = testsupport::ReadFile(dir.path() + "/out");
  // Not fatal, as the function returns a value: the pointer is set even after a failed run, and
  // callers assert ok() on the picture before using it.
  EXPECT_EQ(status, 0) << shown.out;
  shown.picture = std::make_unique<testsupport::PngPicture>(png);
  return shown;
}

// The first row below the box, not its last row. A box at y 30 that is 16 high gives 46, so a
// neighbour at Bottom + 9 starts at 55 with 9 free rows between them.
int Bottom(const Box& b) { return b.y + b.h; }

// The parameter is the language handed to --lang.
class PrefPanesGallery : public ::testing::TestWithParam<const char*> {};

TEST_P(PrefPanesGallery, TheMeetingPaneLaysOutItsTwoGroups) {
  // Both steps must give the same layout, each from a fresh directory.
  for (const char* step : {"1", "2"}) {
    SCOPED_TRACE(step);
    testsupport::TempDir dir;
    Shown page = Show(dir, {"--page", "preferences", "--tab", "meeting", "--step", step, "--lang", GetParam()});
    ASSERT_TRUE(page.picture->ok());
    const std::vector<Box> labels = gallerycapture::Boxes(page.out, "text");
    // Fatal, because the labels are indexed up to 3 below. In printed order they are the server
    // group's heading, the address label, the port label and the meeting group's heading.
    ASSERT_EQ(labels.size(), 4u) << page.out;
    auto view = [&](const char* name) { return gallerycapture::NamedView(page.out, name); };
    const Box serverBox = view("serverbox"), meetingBox = view("meetingbox"), server = view("server"),
              address = view("address"), port = view("port"), ok = view("ok"), mic = view("microphone"),
              camera = view("camera");
    EXPECT_EQ(labels[0].x, 30);
    EXPECT_EQ(labels[0].y, 30);
    EXPECT_EQ(serverBox.x, 30);
    // Most positions are measured from a neighbour's box rather than from the window, so they hold
    // whatever size a label's text takes in each language.
    EXPECT_EQ(serverBox.y, Bottom(labels[0]) + 9);
    EXPECT_EQ(serverBox.w, 450);
    EXPECT_EQ(serverBox.h, 160);
    EXPECT_EQ(server.x, serverBox.x + 20);
    EXPECT_EQ(server.y, serverBox.y + 15);
    EXPECT_EQ(labels[1].y, server.y + 23);
    EXPECT_EQ(labels[2].y, Bottom(labels[1]) + 20);
    // The two fields share a left edge, but no number is given for it.
    EXPECT_EQ(address.x, port.x);
    EXPECT_EQ(address.w, 160);
    // Dividing by 2.0 keeps half pixels: a label at y 70, 17 high, has its centre at 78.5 and a
    // field at y 67, 22 high, at 78. The 0.5 between them is within the allowed 1; integer
    // division would hide it.
    EXPECT_NEAR(address.y + address.h / 2.0, labels[1].y + labels[1].h / 2.0, 1);
    EXPECT_NEAR(port.y + port.h / 2.0, labels[2].y + labels[2].h / 2.0, 1);
    EXPECT_EQ(ok.x, labels[2].x);
    EXPECT_EQ(ok.y, Bottom(labels[2]) + 22);
    EXPECT_EQ(ok.w, 80);
    EXPECT_EQ(ok.h, 22);
    // The server box is 160 high, so this heading starts 180 below that box's top, whatever the
    // controls inside measure.
    EXPECT_EQ(labels[3].y, Bottom(serverBox) + 20);
    EXPECT_EQ(meetingBox.y, Bottom(labels[3]) + 9);
    EXPECT_EQ(meetingBox.h, 90);
    EXPECT_EQ(mic.y, meetingBox.y + 17);
    EXPECT_EQ(camera.y, Bottom(mic) + 23);
    // Right positions alone do not show that a control was painted, so each box must also hold
    // more than 20 pixels that are not white.
    for (const Box& drawn : {labels[0], labels[1], labels[2], labels[3], server, address, port, ok, mic, camera})
      EXPECT_GT(gallerycapture::CountOtherThan(*page.picture, drawn, 0xFFFFFF), 20);
  }
}

TEST_P(PrefPanesGallery, TheGeneralPaneShowsThreeRadiosTwentyApart) {
  testsupport::TempDir dir;
  Shown page = Show(dir, {"--page", "preferences", "--tab", "general", "--lang", GetParam()});
  ASSERT_TRUE(page.picture->ok());
  const Box box = gallerycapture::NamedView(page.out, "box");
  // Listed from top to bottom: the loop below measures each radio from the one before it.
  const Box radios[] = {gallerycapture::NamedView(page.out, "radio926"), gallerycapture::NamedView(page.out, "radio950"),
                        gallerycapture::NamedView(page.out, "radio1252")};
  EXPECT_EQ(box.w, 450);
  EXPECT_EQ(box.h, 120);
  EXPECT_EQ(radios[0].x, box.x + 20);
  EXPECT_EQ(radios[0].y, box.y + 16);
  // The 20 is the free space between radios, not the distance of their tops: radios 18 high would
  // start 38 apart.
  for (int i = 1; i < 3; ++i) EXPECT_EQ(radios[i].y, Bottom(radios[i - 1]) + 20);
  for (const Box& radio : radios) EXPECT_GT(gallerycapture::CountOtherThan(*page.picture, radio, 0xFFFFFF), 40);
}

TEST_P(PrefPanesGallery, TheSheetPlacesItsPicturePopUpAndOk) {
  testsupport::TempDir dir;
  Shown page = Show(dir, {"--page", "language-sheet", "--lang", GetParam()});
  ASSERT_TRUE(page.picture->ok());
  const Box info = gallerycapture::NamedView(page.out, "info"), popup = gallerycapture::NamedView(page.out, "popup"),
            ok = gallerycapture::NamedView(page.out, "ok");
  EXPECT_EQ(info.x, 30);
  EXPECT_EQ(info.y, 30);
  EXPECT_EQ(info.w, 36);
  // With the picture at x 30 and 36 wide, the pop-up starts at 78.
  EXPECT_EQ(popup.x, info.x + info.w + 12);
  EXPECT_EQ(popup.w, 160);
  EXPECT_EQ(popup.h, 30);
  // OK is held by its right and bottom edges, 20 inside a sheet of 360 by 200, so they must fall
  // on 340 and 180 however wide the button is.
  EXPECT_EQ(ok.x + ok.w, 360 - 20);
  EXPECT_EQ(ok.y + ok.h, 200 - 20);
  EXPECT_EQ(gallerycapture::Boxes(page.out, "sheettext").size(), 4u) << page.out;
}

INSTANTIATE_TEST_SUITE_P(Languages, PrefPanesGallery, ::testing::Values("en", "zh-Hans", "zh-Hant"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           // Test names may hold only letters, digits and underscores, so the dash
                           // is replaced: "zh-Hans" becomes "zh_Hans".
                           std::string name = p.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace prefpanes_gallery
