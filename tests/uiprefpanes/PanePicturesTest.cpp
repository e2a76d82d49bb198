// Pictures of the meeting pane at the login and home steps, the general pane and the
// interpretation-language sheet, laid out by Pango: their colours and controls read from
// the headless PNG, and each window live on an Xvfb of the test's own, read back with
// xwd against that PNG.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/TranslateEngine.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiFakes.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/app/login/LanguagePanel.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/settings/LanguageViewController.h"
#include "ui/settings/PreferenceGeneralViewController.h"
#include "ui/settings/PreferenceMeetingViewController.h"

namespace prefpanes_pictures {
namespace {

// Written as 0xRRGGBB and compared for equality in Count, so a pixel blended at an edge counts as
// none of them.
constexpr uint32_t kBorder = 0xEDF0F6, kOkBlue = 0x5AA4F7, kWhite = 0xFFFFFF;

// A test shows a pane, takes its picture and then measures boxes in it. BoxOf depends on the
// height of the picture taken last, so the boxes of one window must be computed before another
// window is pictured.
class PanePictures : public ::testing::Test {
 protected:
  // The text system is switched for the whole process, so TearDown switches it back; the windows
  // are closed first, still under the metrics they were laid out with.
  void SetUp() override { TextSystem::usePango(); }
  void TearDown() override {
    for (auto& window : windows) window->close();
    TextSystem::useFixedMetrics();
  }
  // Borderless, so the picture is the content alone. The window is also kept in the fixture, which
  // closes it even when an assertion ends the test early.
  std::shared_ptr<NSWindow> Show(const std::shared_ptr<NSViewController>& pane, double width, double height) {
    auto window = NSWindow::make(NSMakeRect(0, 0, width, height), NSWindowStyleMaskBorderless);
    window->setContentView(pane->view());
    windows.push_back(window);
    return window;
  }
  // Returns null when the file can't be written or can't be read back, so callers assert on the
  // result before they measure. With sheet set, the window is drawn together with the sheet
  // attached to it.
  std::unique_ptr<testsupport::PngPicture> Picture(NSWindow& window, const std::string& name, bool sheet = false) {
    window.displayIfNeeded();
    const std::string path = dir / (name + ".png");
    if (!(sheet ? Renderer::writePNGWithSheet(window, path) : Renderer::writePNG(window, path))) return nullptr;
    auto png = std::make_unique<testsupport::PngPicture>(path);
    if (!png->ok()) return nullptr;
    pictureHeight = png->height();
    return png;
  }
  // A view's box in its window's picture (rows from the top; a title bar is above the
  // content).
  gallerycapture::Box BoxOf(const NSView& view) const {
    // View coordinates grow upwards and picture rows downwards, so the top edge is flipped: in a
    // picture 300 high, a view whose maxY is 270 starts at row 30. Fractions are cut off by the
    // int casts.
    const NSRect r = view.convertRectToView(view.bounds(), nullptr);
    return {int(r.minX()), int(pictureHeight - r.maxY()), int(r.size.width), int(r.size.height)};
  }
  static int Count(const testsupport::PngPicture& png, const gallerycapture::Box& b, uint32_t colour) {
    int n = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) n += png.at(x, y) == colour;
    return n;
  }
  // The border of a group box: its top and bottom rows, one pixel either way.
  static int BorderPixels(const testsupport::PngPicture& png, const gallerycapture::Box& b) {
    // Each band is three rows high and centred on the edge row, which absorbs a shift of one
    // pixel; 8 columns are left out at either end. A box 300 wide with one-pixel lines gives 2 ×
    // 284 = 568, above the 400 the tests ask for.
    return Count(png, {b.x + 8, b.y - 1, b.w - 16, 3}, kBorder) + Count(png, {b.x + 8, b.y + b.h - 2, b.w - 16, 3}, kBorder);
  }

  testsupport::TempDir dir;
  double pictureHeight = 0;
  // Declared before home, which is handed its address, so the list is built first and destroyed
  // last.
  std::vector<std::string> calls;
  testsupport::FakeHomeWindow home{&calls};
  std::vector<std::shared_ptr<NSWindow>> windows;
};

TEST_F(PanePictures, TheMeetingPaneAtTheLoginAndHomeSteps) {
  for (int step : {IHomeWindow::kStepLogin, IHomeWindow::kStepHome}) {
    SCOPED_TRACE(step);
    // Set before the pane is made, because the pane takes the step at load.
    home.step = step;
    auto pane = PreferenceMeetingViewController::init();
    auto window = Show(pane, PreferenceMeetingViewController::kWidth, PreferenceMeetingViewController::kHeight);
    auto png = Picture(*window, "meeting-" + std::to_string(step));
    ASSERT_TRUE(png);
    for (const auto& box : {pane->serverBox, pane->meetingBox}) EXPECT_GT(BorderPixels(*png, BoxOf(*box)), 400);
    const auto ok = BoxOf(*pane->okBtn());
    // The button's face away from its title: blue at the login step, dimmed at home.
    const int blue = Count(*png, {ok.x + 3, ok.y + 3, 10, ok.h - 6}, kOkBlue);
    // The strip is 10 columns wide, so more than 100 blue pixels means over ten full rows of the
    // face. At the home step not one pixel may have the exact blue.
    if (step == IHomeWindow::kStepLogin) EXPECT_GT(blue, 100);
    else EXPECT_EQ(blue, 0);
    EXPECT_GT(gallerycapture::CountOtherThan(*png, ok, kOkBlue), 10) << "the title shows";
    for (const auto& label : {pane->serverLabel, pane->addressLabel, pane->portLabel, pane->meetingLabel})
      EXPECT_GT(gallerycapture::CountOtherThan(*png, BoxOf(*label), kWhite), 20) << label->stringValue();
    // The controls have different classes, so the list type is spelled out to convert them to one
    // common pointer type.
    for (const std::shared_ptr<NSView>& control : std::initializer_list<std::shared_ptr<NSView>>{
             pane->setLoginServerBtn, pane->addressPopBtn, pane->portField, pane->openMicrophoneBtn, pane->openCameraBtn})
      EXPECT_GT(gallerycapture::CountOtherThan(*png, BoxOf(*control), kWhite), 20);
    // The headless picture and the live window may differ by at most 2 in a colour channel, which
    // tolerates rounding but not a missing or moved control.
    EXPECT_LE(gallerycapture::WorstOwnWindowDistance("1280x768x24", window, *png, dir.path()), 2)
        << "worst channel distance";
  }
}

TEST_F(PanePictures, TheGeneralPaneWithItsThreeRadios) {
  auto pane = PreferenceGeneralViewController::init();
  auto window = Show(pane, PreferenceGeneralViewController::kWidth, PreferenceGeneralViewController::kHeight);
  auto png = Picture(*window, "general");
  ASSERT_TRUE(png);
  EXPECT_GT(BorderPixels(*png, BoxOf(*pane->groupBox)), 400);
  ASSERT_EQ(pane->buttons().size(), 3u);
  for (const auto& radio : pane->buttons())
    EXPECT_GT(gallerycapture::CountOtherThan(*png, BoxOf(*radio), kWhite), 60) << radio->title();
  EXPECT_LE(gallerycapture::WorstOwnWindowDistance("1280x768x24", window, *png, dir.path()), 2) << "worst channel distance";
}

TEST_F(PanePictures, TheInterpretationSheetWithItsPictureAndPopUp) {
  // The adaptor's lambda returns the address of this local, so the engine is declared before the
  // content that uses it and is destroyed after it.
  TranslateEngine engine;
  engine.SetTranslateMap({{4001, {"zh", "中文"}, {"en", "English"}}}, true);
  auto content = LanguageViewController::init();
  content->translateEngine = std::make_shared<TranslateEngineAdaptor>([&engine] { return &engine; }, nullptr, nullptr);
  AppWindows::setLanguageViewMaker([content] { return content; });
  auto panel = LanguagePanel::make();
  // The maker captured the content and is registered process-wide; clearing it lets the content go
  // and keeps later panels from picking it up.
  AppWindows::setLanguageViewMaker(nullptr);
  auto parent = NSWindow::make(NSMakeRect(0, 0, 480, 320), NSWindowStyleMaskTitled);
  windows.push_back(parent);
  panel->setParent(parent);
  ASSERT_TRUE(parent->beginSheet(panel));
  // The map's one entry pairs 中文 with English, and before a choice is made the pop-up shows the
  // first of the two.
  EXPECT_EQ(content->languagePopBtn->title(), "中文");
  auto png = Picture(*panel, "sheet");
  ASSERT_TRUE(png);
  // The content fills the sheet: no band above it, the picture 30 from the sheet's top.
  EXPECT_EQ(panel->contentView()->frame(), NSMakeRect(0, 0, LanguagePanel::kWidth, LanguagePanel::kHeight));
  const auto info = BoxOf(*content->infoImage);
  EXPECT_EQ(info.y, 30);
  EXPECT_EQ(info.x, 30);
  // The 30 is the button's height: in a sheet 260 high the button would start at row 210, and 210
  // + 30 = 240 = 260 - 20.
  EXPECT_EQ(BoxOf(*content->confirmBtn).y + 30, int(LanguagePanel::kHeight) - 20) << "OK 20 from the bottom";
  // Covers rows 0 to 29, which end just where the picture begins.
  EXPECT_EQ(gallerycapture::CountOtherThan(*png, {0, 0, int(LanguagePanel::kWidth), 30}, kWhite), 0)
      << "the sheet's top is the content's white";
  EXPECT_GT(Count(*png, info, kOkBlue), 300) << "the info picture";
  EXPECT_GT(Count(*png, info, kWhite), 40) << "its letter";
  EXPECT_GT(gallerycapture::CountOtherThan(*png, BoxOf(*content->languagePopBtn), kWhite), 100);
  EXPECT_GT(Count(*png, BoxOf(*content->confirmBtn), kOkBlue), 1000);
  for (const auto& label : {content->titleLabel, content->detailLabel})
    EXPECT_GT(gallerycapture::CountOtherThan(*png, BoxOf(*label), kWhite), 40) << label->stringValue();
  // The start-up window with the sheet over it.
  auto withSheet = Picture(*parent, "startup-with-sheet", true);
  // That picture set pictureHeight to the parent's height, so the boxes of the sheet had to be
  // measured before it.
  ASSERT_TRUE(withSheet);
  // Detaches the sheet while both windows exist; TearDown then closes a parent without one.
  parent->endSheet(panel);
}

}  // namespace
}  // namespace prefpanes_pictures
