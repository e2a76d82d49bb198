// The page exported as PNG through the save panel: its size and colours at any zoom, a
// cancelled panel, an unwritable path and a page too large to hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/Renderer.h"
#include "platform/paths.h"
#include "tests/uiwbpage/PageFixture.h"

namespace testsupport {
namespace {

// Drives the page's export from request to result and checks the picture, the file chosen and the
// log line left on failure. The tests start from an 800 by 1024 page with a filled rectangle and a
// thick stroke on a coloured ground, though the last one opens pages of other sizes. Export asks
// the container, draws the window and hands back the panel, which a test then answers with a path
// or a cancel. SaveLog reads what was logged under the documents folder. Some tests skip the panel
// and take the picture straight from the page.
class PageExport : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    Open({800, 1024});
    auto rect = MakeObject<WBRectGraphics>(1, WBPageItemView::pointsArrWithRect(NSMakeRect(100, 100, 200, 100)));
    rect->m_fill_mode = 2;
    rect->m_brush_color = NSColor::colorWithRGBA(0, 0, 1, 1);
    auto line = MakeObject<WBPencilGraphics>(2, {{400, 600}, {700, 600}});
    line->m_point_width = 10;
    line->m_point_color = NSColor::colorWithRGBA(1, 0, 0, 1);
    Place({rect, line});
    container->setBackgroundColor(NSColor::colorWithRGBA(1, 1, 0, 1));
    // Place has already emptied the queue before the colour is set, so this second run lets
    // whatever the colour change queued land before a test exports.
    NSRunLoop::runUntilIdle();
  }

  // Asks for the export and draws the window: the panel is up afterwards.
  std::shared_ptr<NSSavePanel> Export() {
    container->saveWhiteBoard();
    cairo_surface_destroy(Renderer::renderWindow(*window));
    NSRunLoop::runUntilIdle();
    return NSSavePanel::shownPanel();
  }

  std::string SaveLog() {
    // A log that was never written does not open, and nothing is then copied, so no file and an
    // empty file both give "".
    std::ifstream in(platform::DocumentsDir() + "SaveWB.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(PageExport, ThePageAtAnyZoomIsItsSizeWithTheObjectsAtTheirPagePoints) {
  for (double zoom : {1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    container->setScale(zoom);
    NSRunLoop::runUntilIdle();
    auto panel = Export();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nameFieldStringValue(), "WhiteBoard");
    EXPECT_EQ(panel->allowedFileTypes(), std::vector<std::string>{"png"});
    // The zoom's whole part names the file, giving board-1.png and board-2.png, so the second pass
    // cannot pass on the first one's file.
    const std::string path = home.path() + "/board-" + std::to_string(int(zoom)) + ".png";
    ASSERT_TRUE(panel->chooseFile(path));
    ASSERT_TRUE(std::filesystem::exists(path));
    // pngcheck has to be on the PATH: a missing tool gives a non-zero status too and fails here.
    EXPECT_EQ(std::system(("pngcheck -q " + path + " >/dev/null").c_str()), 0);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 800);
    EXPECT_EQ(cairo_image_surface_get_height(png), 1024);
    auto pixel = [&](int x, int y) {
      // Rows are found by cairo's stride, which may be wider than 800 * 4 bytes. The mask drops
      // the top byte, so a pixel compares as plain red, green and blue whether or not the file
      // carries alpha.
      const unsigned char* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
      return *reinterpret_cast<const uint32_t*>(row + x * 4) & 0xffffff;
    };
    // The rectangle spans x 100 to 300 and y 100 to 200, so this is its centre. In an upside-down
    // picture it would lie at y 824 to 924 and the pixel here would be yellow.
    EXPECT_EQ(pixel(200, 150), 0x0000ffu);  // the rectangle's fill
    EXPECT_EQ(pixel(550, 600), 0xff0000u);  // the stroke
    EXPECT_EQ(pixel(700, 900), 0xffff00u);  // the page colour
    EXPECT_EQ(pixel(5, 5), 0xffff00u);
    cairo_surface_destroy(png);
  }
}

TEST_F(PageExport, ThePageUnderAStrokeBeingDrawnLooksAsWhenDrawnWhole) {
  auto marker = MakeObject<WBMaskPencilGraphics>(3, {{50, 50}, {300, 400}, {500, 120}});
  marker->m_point_width = 20;
  marker->m_point_color = NSColor::colorWithRGBA(0, 0.8, 0, 1);
  // setPageData takes the whole list, so the two objects from SetUp are passed again to stay under
  // the marker.
  Place({page->pageObjs[0], page->pageObjs[1], marker});
  tool.type = 3;
  Mouse(NSEventType::kLeftMouseDown, {100, 500});
  for (int i = 1; i <= 20; ++i) Mouse(NSEventType::kLeftMouseDragged, {100.0 + i * 10, 500.0 + (i % 3) * 7});
  const auto whilePicture = page->getImage()->representationPNG();
  Mouse(NSEventType::kLeftMouseDragged, {330, 520});
  const auto whileDragged = page->getImage()->representationPNG();  // the kept picture reused
  // The release repeats the last dragged point, so the stroke has the same points in both pictures
  // and only the way they are drawn may differ.
  Mouse(NSEventType::kLeftMouseUp, {330, 520});
  const auto whole = page->getImage()->representationPNG();
  EXPECT_FALSE(whole.empty());
  EXPECT_TRUE(whileDragged == whole);
  EXPECT_FALSE(whilePicture == whole);  // one point fewer
}

TEST_F(PageExport, ACancelledPanelWritesNothing) {
  auto panel = Export();
  ASSERT_TRUE(panel);
  panel->cancel();
  EXPECT_EQ(SaveLog(), "");
  // The whole temporary home is walked, since a file saved under some default name could land in
  // any folder of it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

TEST_F(PageExport, AnUnwritablePathLeavesALineInSaveWBLog) {
  auto panel = Export();
  ASSERT_TRUE(panel);
  // Choosing the path succeeds even though its folder does not exist; the failure shows only in
  // the log.
  ASSERT_TRUE(panel->chooseFile(home.path() + "/no/such/folder/board.png"));
  const std::string lines = SaveLog();
  EXPECT_NE(lines.find("save local photo failed! "), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
}

TEST_F(PageExport, APageTooLargeToHoldIsRefused) {
  Open({20000, 20000});
  EXPECT_FALSE(page->getImage());
  // The refusal comes before any panel is offered, so the log is the one place that tells why.
  EXPECT_FALSE(Export());
  EXPECT_NE(SaveLog().find("too large"), std::string::npos);
  Open({16384, 64});  // a side at the limit
  EXPECT_TRUE(page->getImage());
}

}  // namespace
}  // namespace testsupport
