#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/image/ImageLoader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// The ARGB pixel at (x, y), y down.
uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

// A PNG of one colour drawn by ImageMagick.
std::string MakePng(const testsupport::TempDir& dir, int w, int h, const std::string& colour) {
  const std::string path = dir.path() + "/" + std::to_string(w) + "x" + std::to_string(h) + ".png";
  testsupport::ChildProcess convert({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:" + colour,
                                     "PNG32:" + path},
                                    dir.path() + "/convert.log");
  EXPECT_EQ(convert.Wait(30000), 0) << testsupport::ReadFile(dir.path() + "/convert.log");
  return path;
}

TEST(ImageTest, ReadsPngFilesAndRefusesWhatIsNone) {
  testsupport::TempDir dir;
  auto image = NSImage::imageWithContentsOfFile(MakePng(dir, 6, 4, "#FF0000"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), (NSSize{6, 4}));
  EXPECT_EQ(Pixel(image->surface(), 5, 3), 0xFFFF0000u);
  testsupport::WriteFile(dir.path() + "/text.png", "not a picture");
  EXPECT_FALSE(NSImage::imageWithContentsOfFile(dir.path() + "/text.png"));
  EXPECT_FALSE(NSImage::imageWithContentsOfFile(dir.path() + "/missing.png"));
}

// Pictures of the other formats a user inserts into a board come through the still
// picture loader at their own size.
TEST(ImageTest, ReadsJpegBmpGifAndIcoFiles) {
  testsupport::TempDir dir;
  struct Case {
    const char* format;
    int w, h;
  } cases[] = {{"JPEG", 16, 8}, {"BMP3", 7, 5}, {"GIF", 9, 4}, {"ICO", 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string path = dir.path() + "/picture." + c.format;
    testsupport::ChildProcess convert({"convert", "-size", std::to_string(c.w) + "x" + std::to_string(c.h), "xc:#2050E0",
                                       std::string(c.format) + ":" + path},
                                      dir.path() + "/convert.log");
    ASSERT_EQ(convert.Wait(30000), 0) << testsupport::ReadFile(dir.path() + "/convert.log");
    auto image = NSImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (NSSize{double(c.w), double(c.h)}));
    const uint32_t p = Pixel(image->surface(), c.w / 2, c.h / 2);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(double((p >> 16) & 0xFF), 0x20, 6);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 0x50, 6);
    EXPECT_NEAR(double(p & 0xFF), 0xE0, 6);
  }
}

// A list of other files named like a picture is no picture: the loader reads picture
// formats only, so it never opens what such a list names.
TEST(ImageTest, AConcatListNamedLikeAPictureIsRefused) {
  testsupport::TempDir dir;
  const std::string real = MakePng(dir, 6, 4, "#00FF00");
  const std::string sibling = real.substr(real.rfind('/') + 1);
  testsupport::WriteFile(dir.path() + "/list.png", "ffconcat version 1.0\nfile '" + sibling + "'\n");
  EXPECT_FALSE(NSImage::imageWithContentsOfFile(dir.path() + "/list.png"));
  EXPECT_TRUE(NSImage::imageWithContentsOfFile(real));
}

// A grey JPEG drawn by ffmpeg: a large one stays under a megabyte.
std::string MakeJpeg(const testsupport::TempDir& dir, int w, int h) {
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const std::string path = dir.path() + "/" + size + ".jpg";
  testsupport::ChildProcess ffmpeg({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=gray:s=" + size, "-frames:v", "1",
                                    "-pix_fmt", "gray", "-q:v", "31", "-y", path},
                                   dir.path() + "/ffmpeg.log");
  EXPECT_EQ(ffmpeg.Wait(60000), 0) << testsupport::ReadFile(dir.path() + "/ffmpeg.log");
  return path;
}

// The decoder itself is bounded: a picture past 8192 x 8192 pixels is refused even when
// only a small copy is asked for, before its frame is allocated.
TEST(ImageTest, ThePictureDecoderIsBoundedByTheLargestPicture) {
  testsupport::TempDir dir;
  struct Case {
    int w, h;
    bool taken;
  };
  for (const Case& c : {Case{9000, 9000, false}, Case{8192, 64, true}, Case{64, 8192, true}}) {
    const std::string path = MakeJpeg(dir, c.w, c.h);
    std::vector<uint8_t> bgra;
    std::string error;
    EXPECT_EQ(platform::LoadImageBgra(path, 16, 16, &bgra, &error), c.taken) << c.w << "x" << c.h << " " << error;
    std::filesystem::remove(path);
  }
}

TEST(ImageTest, BlankImagesTakeOnlySizesTheyCanHave) {
  struct Case {
    NSSize size;
    bool made;
  } cases[] = {
      {{5, 5}, true}, {{2.5, 3}, true}, {{NSImage::kMaxSide, 1}, true}, {{0, 5}, false}, {{-1, 5}, false},
      {{5, NAN}, false}, {{INFINITY, 5}, false}, {{NSImage::kMaxSide + 1, 1}, false},
  };
  for (const auto& c : cases) {
    auto image = NSImage::imageWithSize(c.size);
    EXPECT_EQ(bool(image), c.made) << c.size.width << " x " << c.size.height;
    if (image) {
      EXPECT_EQ(image->size(), c.size);
    }
  }
}

TEST(ImageViewTest, CentresItsImageAndScalesOnlyDown) {
  testsupport::TempDir dir;
  struct Case {
    int w, h;
    NSRect drawn;  // in the view, unflipped
  } cases[] = {
      {10, 4, NSMakeRect(15, 13, 10, 4)},  // smaller: its own size
      {80, 20, NSMakeRect(0, 10, 40, 10)}, // wider: half size
      {20, 60, NSMakeRect(15, 0, 10, 30)}, // taller
  };
  for (const auto& c : cases) {
    auto window = NSWindow::make(NSMakeRect(0, 0, 40, 30));
    window->setBackgroundColor(NSColor::whiteColor());
    auto view = NSImageView::make(NSMakeRect(0, 0, 40, 30));
    window->contentView()->addSubview(view);
    view->setImage(NSImage::imageWithContentsOfFile(MakePng(dir, c.w, c.h, "#0000FF")));
    EXPECT_EQ(view->imageRect(), c.drawn) << c.w << "x" << c.h;
    cairo_surface_t* s = Renderer::renderWindow(*window);
    // Inside corners blue, just outside white (Cairo's y runs down from the top).
    const int x0 = int(c.drawn.minX()), x1 = int(c.drawn.maxX()) - 1;
    const int y0 = 30 - int(c.drawn.maxY()), y1 = 30 - int(c.drawn.minY()) - 1;
    EXPECT_EQ(Pixel(s, x0, y0), 0xFF0000FFu) << c.w << "x" << c.h;
    EXPECT_EQ(Pixel(s, x1, y1), 0xFF0000FFu) << c.w << "x" << c.h;
    if (x0 > 0) {
      EXPECT_EQ(Pixel(s, x0 - 1, y0), 0xFFFFFFFFu) << c.w << "x" << c.h;
    }
    if (y0 > 0) {
      EXPECT_EQ(Pixel(s, x0, y0 - 1), 0xFFFFFFFFu) << c.w << "x" << c.h;
    }
    cairo_surface_destroy(s);
  }
}

}  // namespace
