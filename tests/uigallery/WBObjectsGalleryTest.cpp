// A scene of every kind of whiteboard object drawn by the gallery through the objects
// over cairo, set beside the same scene written as SVG and rendered by rsvg-convert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"

namespace {

int RunChild(const std::vector<std::string>& argv, const std::string& log) {
  testsupport::ChildProcess child(argv, log);
  return child.Wait(60000);
}

// ImageMagick's count of pixels differing by more than 10 %; -1 when it did not run.
long DifferingPixels(const std::string& a, const std::string& b, const std::string& log) {
  RunChild({"compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"}, log);
  const std::string text = testsupport::ReadFile(log);
  return text.empty() ? -1 : std::atol(text.c_str());
}

TEST(WBObjectsGallery, EveryTypeDrawnThroughCairoMatchesItsSvgRenderedByRsvg) {
  testsupport::TempDir dir;
  const std::string scene = std::string(CORVA_WB_SCENES_DIR) + "/every-type.json";
  struct Row {
    const char* scale;
    int width, height;
  } rows[] = {{"1", 640, 480}, {"2", 1280, 960}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scale);
    const std::string png = dir.path() + "/scene.png", svg = dir.path() + "/scene.svg", peer = dir.path() + "/peer.png";
    ASSERT_EQ(RunChild({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "wbobjects", "--scene", scene, "--scale",
                   row.scale, "--svg", svg, "--png", png},
                  dir.path() + "/gallery.log"),
              0)
        << testsupport::ReadFile(dir.path() + "/gallery.log");
    EXPECT_EQ(RunChild({"pngcheck", png}, dir.path() + "/pngcheck.log"), 0) << testsupport::ReadFile(dir.path() + "/pngcheck.log");
    ASSERT_EQ(RunChild({"rsvg-convert", svg, "-o", peer}, dir.path() + "/rsvg.log"), 0)
        << testsupport::ReadFile(dir.path() + "/rsvg.log");
    testsupport::PngPicture ours(png), theirs(peer);
    ASSERT_TRUE(ours.ok() && theirs.ok());
    ASSERT_EQ(ours.width(), row.width);
    ASSERT_EQ(theirs.width(), row.width);
    ASSERT_EQ(ours.height(), row.height);
    // Strokes, dashes, fills, arcs and handles agree; the two text renderers place glyphs a
    // pixel or two apart, which is most of what differs.
    const long differing = DifferingPixels(png, peer, dir.path() + "/compare" + row.scale + ".log");
    ASSERT_GE(differing, 0) << testsupport::ReadFile(dir.path() + "/compare" + row.scale + ".log");
    EXPECT_LT(differing, row.width * row.height / 100);
    const int s = std::atoi(row.scale);
    // Above the texts the two agree nearly pixel for pixel, the pencil's sharp joins
    // mitred alike included.
    const std::string shapes = "[" + std::to_string(row.width) + "x" + std::to_string(340 * s) + "+0+0]";
    const long shapesDiffering = DifferingPixels(png + shapes, peer + shapes, dir.path() + "/shapes" + row.scale + ".log");
    ASSERT_GE(shapesDiffering, 0) << testsupport::ReadFile(dir.path() + "/shapes" + row.scale + ".log");
    EXPECT_LT(shapesDiffering, 50 * s * s);
    // The fill over the outline's inner half, the rounded rectangle's and ellipse's fills,
    // the highlighter at half alpha over white and the white page.
    EXPECT_EQ(ours.at(250 * s, 280 * s), 0xFFFF00u);
    EXPECT_EQ(ours.at(197 * s, 280 * s), 0x0000FFu);
    EXPECT_EQ(ours.at(380 * s, 280 * s), 0x00FFFFu);
    EXPECT_EQ(ours.at(530 * s, 280 * s), 0x008080u);
    const uint32_t highlight = ours.at(110 * s, 200 * s);
    EXPECT_EQ(highlight >> 8, 0xFFFFu);
    EXPECT_NEAR(static_cast<int>(highlight & 0xFF), 127, 2);
    EXPECT_EQ(ours.at(630 * s, 470 * s), 0xFFFFFFu);
  }
}

TEST(WBObjectsGallery, AMissingSceneIsRefused) {
  testsupport::TempDir dir;
  EXPECT_NE(RunChild({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "wbobjects", "--scene",
                 dir.path() + "/none.json", "--png", dir.path() + "/x.png"},
                dir.path() + "/gallery.log"),
            0);
  EXPECT_NE(RunChild({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "wbobjects", "--png", dir.path() + "/x.png"},
                dir.path() + "/gallery.log"),
            0);
}

}  // namespace

#include "tests/uigallery/GalleryCapture.h"

namespace {

// The choosers' page as a person first sees it: both colour swatches in the core's green,
// the zoom menu's current row (100 %) marked.
TEST(WBChoosersGallery, ThePageShowsGreenSwatchesAndTheCurrentZoomRowMarked) {
  testsupport::TempDir dir;
  const std::string png = dir.path() + "/choosers.png", log = dir.path() + "/gallery.log";
  ASSERT_EQ(RunChild({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "wbchoosers", "--png", png}, log), 0)
      << testsupport::ReadFile(log);
  EXPECT_EQ(RunChild({"pngcheck", png}, dir.path() + "/pngcheck.log"), 0) << testsupport::ReadFile(dir.path() + "/pngcheck.log");
  const std::string out = testsupport::ReadFile(log);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok());
  const gallerycapture::Box colour = gallerycapture::NamedView(out, "colour");
  ASSERT_GT(colour.w, 0) << out;
  // The swatches: 44 x 20, 10 from the pop-over's right edge, beside each button.
  EXPECT_EQ(picture.at(colour.x + colour.w - 32, colour.y + colour.h - 22), 0x00FF00u) << "fill swatch";
  EXPECT_EQ(picture.at(colour.x + colour.w - 32, colour.y + 22), 0x00FF00u) << "stroke swatch";
  const gallerycapture::Box scale = gallerycapture::NamedView(out, "scale");
  ASSERT_GT(scale.w, 0) << out;
  // Rows of 28.5: the fourth is marked, the third is not.
  EXPECT_EQ(picture.at(scale.x + 8, scale.y + int(3.5 * 28.5)), 0xECF4FCu);
  EXPECT_EQ(picture.at(scale.x + 8, scale.y + int(2.5 * 28.5)), 0xFFFFFFu);
}

}  // namespace
