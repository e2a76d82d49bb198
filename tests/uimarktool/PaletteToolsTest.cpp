// The palette's tools as a member presses them: the fresh defaults, single tools and
// group tools with their variant pop-overs, the rotate and close buttons, and the
// settings pop-overs' values.
#include <functional>
#include <map>

#include "platform/appkit/NSColorPanel.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "tests/uimarktool/PaletteFixture.h"

namespace marktool_test {
namespace {

using Palette = KQMarkToolWhiteBoardCtrl;

// Alone in its process: nothing else touched the palette before.
using FreshPalette = PaletteTest;

// Nothing is pressed before these checks, so each value is one the palette was built with.
// Creation already leaves the pen as the current tool: its image is the _hot one while select has
// the plain one.
TEST_F(FreshPalette, StartsWithTheGreenPencilAndIsWantedThoughNeverShown) {
  EXPECT_EQ(palette->objectType(), 3);
  EXPECT_EQ(palette->lineWidth(), 2);
  EXPECT_EQ(palette->lineStyle(), 0);
  EXPECT_EQ(palette->fillMode(), 0);
  // Stroke and fill start as the same green, so one loop checks red 0, green 1 and blue 0 for
  // both.
  for (const NSColorRef& green : {palette->strokeColor(), palette->fillColor()}) {
    EXPECT_DOUBLE_EQ(Component(green, 0), 0);
    EXPECT_DOUBLE_EQ(Component(green, 1), 1);
    EXPECT_DOUBLE_EQ(Component(green, 2), 0);
  }
  EXPECT_EQ(palette->font()->fontName(), "Times");
  EXPECT_DOUBLE_EQ(palette->font()->pointSize(), 24);
  // The three channels are added so that one check covers black; alpha is checked apart, because a
  // fully clear black would also add up to 0.
  EXPECT_DOUBLE_EQ(Component(palette->textColor(), 0) + Component(palette->textColor(), 1) + Component(palette->textColor(), 2), 0);
  EXPECT_DOUBLE_EQ(Component(palette->textColor(), 3), 1);
  EXPECT_EQ(palette->currentTag(), Palette::kPen);
  EXPECT_EQ(palette->buttonImageName(Palette::kPen), "wb_tool_pencil_hot");
  EXPECT_EQ(palette->buttonImageName(Palette::kSelect), "wb_tool_select");
  // Being wanted and being on screen are separate states: the flag is already true while the
  // window is still hidden.
  EXPECT_TRUE(palette->bShowMarkTool());
  EXPECT_FALSE(palette->isWindowVisible());
  // The window as built: its level, background and every tag.
  auto window = palette->window();
  EXPECT_EQ(window->level(), 25);
  EXPECT_TRUE(window->isMovableByWindowBackground());
  EXPECT_TRUE(window->styleMask() & NSWindowStyleMaskFullSizeContentView);
  const NSColorRef ground = window->contentView()->layer().backgroundColor;
  // The expected channels are bytes scaled to 0..1, so 0x32 is 50 / 255, about 0.196; the
  // tolerance absorbs rounding in the stored colour.
  EXPECT_NEAR(Component(ground, 0), 0x32 / 255.0, 1e-6);
  EXPECT_NEAR(Component(ground, 1), 0x37 / 255.0, 1e-6);
  EXPECT_NEAR(Component(ground, 2), 0x4A / 255.0, 1e-6);
  // Button tags run from 1000 to 1013 without a gap and 1014 finds nothing, so adding a button at
  // the end means moving both bounds.
  for (long tag = 1000; tag <= 1013; ++tag) EXPECT_TRUE(palette->button(tag)) << tag;
  EXPECT_FALSE(palette->button(1014));
}

using PaletteTools = PaletteTest;

// The pen back as at creation, between rows.
void BackToPencil(PaletteTest& test, Palette& palette) {
  // The order matters. A pen pressed while chosen keeps the current code, so select is pressed
  // first to make the pen's press a real change of tool. The pen type is set before that press,
  // which then takes 3 and not a marker's 4 left by an earlier pick. The pop-over is closed last,
  // since the pen's own press can open it.
  test.Press(Palette::kSelect);
  palette.setPenType(3);
  test.Press(Palette::kPen);
  if (palette.penPopover) palette.penPopover->close();
}

TEST_F(PaletteTools, PressesAsATable) {
  struct Row {
    const char* what;
    // An empty before means the row starts straight from the pencil; the loop tests it, because
    // calling an empty std::function throws.
    std::function<void(PaletteTools&)> before, act;
    int64_t objectType;
    int64_t currentTag;
    // Only the images a row is about are listed; the other buttons are not checked.
    std::map<long, std::string> images;
    std::vector<std::string> calls;
  };
  // The tag is captured by value because the returned function runs long after this call has
  // ended.
  auto press = [](long tag) { return [tag](PaletteTools& t) { t.Press(tag); }; };
  auto presses = [](std::vector<long> tags) {
    return [tags](PaletteTools& t) {
      for (long tag : tags) t.Press(tag);
    };
  };
  // A group button takes its variant only when pressed from another tool. From select (15) a press
  // on line gives 1, but after rotate left has set 16 with the pen still current, a press on the
  // pen leaves 16. The line and shape rows also count on variants 1 and 5 being in force, as
  // BackToPencil restores the pen's type alone.
  const Row rows[] = {
      {"select pressed twice keeps its images and resets again", press(Palette::kSelect), press(Palette::kSelect), 15,
       Palette::kSelect, {{Palette::kSelect, "wb_tool_select_hot"}, {Palette::kPen, "wb_tool_pencil"}}, {"reset"}},
      {"hand", press(Palette::kSelect), press(Palette::kHand), 9, Palette::kHand,
       {{Palette::kHand, "wb_tool_hand_hot"}, {Palette::kSelect, "wb_tool_select"}}, {"reset"}},
      {"eraser", nullptr, press(Palette::kEraser), 14, Palette::kEraser,
       {{Palette::kEraser, "wb_tool_eraser_hot"}, {Palette::kPen, "wb_tool_pencil"}}, {"reset"}},
      {"text", nullptr, press(Palette::kText), 8, Palette::kText, {{Palette::kText, "wb_tool_text_hot"}}, {"reset"}},
      {"pen pressed while chosen after rotate left keeps 16", press(Palette::kRotateLeft), press(Palette::kPen), 16,
       Palette::kPen, {{Palette::kPen, "wb_tool_pencil_hot"}}, {}},
      {"pen pressed while chosen after rotate right keeps 17", press(Palette::kRotateRight), press(Palette::kPen), 17,
       Palette::kPen, {{Palette::kPen, "wb_tool_pencil_hot"}}, {}},
      {"line from another tool takes its variant, calling nothing", press(Palette::kSelect), press(Palette::kLine), 1,
       Palette::kLine, {{Palette::kLine, "wb_tool_line_hot"}, {Palette::kSelect, "wb_tool_select"}}, {}},
      {"shape from another tool", press(Palette::kSelect), press(Palette::kShape), 5, Palette::kShape,
       {{Palette::kShape, "wb_tool_rectangle_hot"}}, {}},
      {"the rotate buttons change only the code", press(Palette::kEraser), presses({Palette::kRotateLeft}), 16,
       Palette::kEraser, {{Palette::kEraser, "wb_tool_eraser_hot"}}, {}},
      {"rotate right", nullptr, press(Palette::kRotateRight), 17, Palette::kPen, {{Palette::kPen, "wb_tool_pencil_hot"}}, {}},
      {"close: the toggle first, then reset", nullptr, press(Palette::kClose), 3, Palette::kPen,
       {{Palette::kClose, "wb_tool_close"}}, {"toggle", "reset"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BackToPencil(*this, *palette);
    if (row.before) row.before(*this);
    // Getting to the starting tool logs resets of its own, so the list is emptied here and holds
    // only what the row's act causes.
    calls.clear();
    row.act(*this);
    EXPECT_EQ(palette->objectType(), row.objectType);
    EXPECT_EQ(palette->currentTag(), row.currentTag);
    for (const auto& [tag, image] : row.images) EXPECT_EQ(palette->buttonImageName(tag), image) << tag;
    // The whole list is compared, so order and number count: close must give toggle and then
    // reset, and an empty list means that nothing was called.
    EXPECT_EQ(calls, row.calls);
  }
}

TEST_F(PaletteTools, GroupButtonsOpenTheirPopoverOnTheRightEdgeTransientAndLight) {
  struct Row {
    long tag;
    // A pointer to member lets one loop reach five different fields, and the field is read after
    // the press, so it may be filled by that press.
    std::shared_ptr<NSPopover> Palette::*popover;
  } rows[] = {{Palette::kPen, &Palette::penPopover},
              {Palette::kLine, &Palette::linetypePopover},
              {Palette::kShape, &Palette::rectTypePopover},
              {Palette::kLineSettings, &Palette::lineStylePopover},
              {Palette::kColors, &Palette::colorPopover}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    Press(row.tag);
    // This copy of the shared pointer keeps the pop-over alive for the isShown check after it has
    // closed.
    auto popover = (*palette).*row.popover;
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->shownEdge(), NSRectEdge::kMaxX);
    EXPECT_EQ(popover->behavior(), NSPopoverBehavior::kTransient);
    EXPECT_EQ(popover->appearance(), NSAppearanceNameAqua);
    // Left of the pop-over: the button's right edge.
    auto button = palette->button(row.tag);
    // A null view converts to window coordinates, which are then turned into screen ones, the
    // space of the pop-over's own window frame. A button at screen x 100 that is 40 wide puts the
    // pop-over's left side at 140.
    const NSRect onScreen = palette->window()->convertRectToScreen(button->convertRectToView(button->bounds(), nullptr));
    EXPECT_DOUBLE_EQ(popover->window()->frame().origin.x, onScreen.origin.x + onScreen.size.width);
    // A click elsewhere (the palette's background) closes it.
    auto down = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, NSPoint{1, 1}, 0, 1, palette->window());
    // The event goes through the application, as real input does, and the mouse-down alone must
    // close the pop-over; no mouse-up follows. Each row therefore ends with its pop-over closed.
    NSApplication::shared()->sendEvent(*down);
    EXPECT_FALSE(popover->isShown());
  }
}

TEST_F(PaletteTools, VariantsPickedInThePopoversSetCodeImageAndToolTip) {
  struct Row {
    long tag;
    // Each lambda turns its controller into the base pointer that Click is given, and it runs only
    // after the group button has been pressed.
    std::function<std::shared_ptr<NSViewController>(Palette&)> content;
    std::shared_ptr<NSPopover> Palette::*popover;
    const char* action;
    int64_t code;
    const char* image;
    const char* toolTip;
  } rows[] = {
      {Palette::kPen, [](Palette& p) { return p.penPopVC; }, &Palette::penPopover, "clickMarkerBtn:", 4, "wb_tool_marker_hot",
       "whiteBoardMarkTool_Highlighter"},
      {Palette::kPen, [](Palette& p) { return p.penPopVC; }, &Palette::penPopover, "clickPencilBtn:", 3, "wb_tool_pencil_hot",
       "whiteBoardMarkTool_Stylus"},
      {Palette::kLine, [](Palette& p) { return p.linetypePopVC; }, &Palette::linetypePopover, "clickArrowBtn:", 2,
       "wb_tool_arrow_hot", "whiteBoardMarkTool_Arrow"},
      {Palette::kShape, [](Palette& p) { return p.rectTypePopVC; }, &Palette::rectTypePopover, "clickRoundRectBtn:", 6,
       "wb_tool_rounded_hot", "whiteBoardMarkTool_RoundRect"},
      {Palette::kShape, [](Palette& p) { return p.rectTypePopVC; }, &Palette::rectTypePopover, "clickEllipseBtn:", 7,
       "wb_tool_ellipse_hot", "whiteBoardMarkTool_Ellipse"},
  };
  // Row order matters to the checks after the loop: marker comes before pencil and round rectangle
  // before ellipse, so the types end as 3, 2 and 7.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    Press(row.tag);
    calls.clear();
    Click(row.content(*palette), row.action);
    EXPECT_EQ(palette->objectType(), row.code);
    EXPECT_EQ(palette->buttonImageName(row.tag), row.image);
    EXPECT_EQ(palette->button(row.tag)->toolTip(), Text(row.toolTip));
    EXPECT_FALSE(((*palette).*row.popover)->isShown());
    // Picking a variant and the closing of its pop-over together log a single reset, not one each.
    EXPECT_EQ(calls, std::vector<std::string>{"reset"});
  }
  EXPECT_EQ(palette->penType(), 3);
  EXPECT_EQ(palette->lineType(), 2);
  EXPECT_EQ(palette->rectType(), 7);
  // An ellipse shape button pressed again from another tool takes the ellipse.
  Press(Palette::kSelect);
  // Select has just set the code to 15, so a 7 here can only come from the remembered shape type;
  // pressing shape while it was still chosen would prove nothing.
  Press(Palette::kShape);
  EXPECT_EQ(palette->objectType(), 7);
}

TEST_F(PaletteTools, ImageOfATagIsEmptyOutsideTheTableAndTheVariants) {
  EXPECT_EQ(palette->imageViewTag(999), "");
  EXPECT_EQ(palette->imageViewTag(1014), "");
  EXPECT_EQ(palette->imageViewTag(Palette::kRotateLeft), "wb_tool_rotateLeft");
  // No line variant has the number 9, so the lookup yields an empty name. Setting 1 again brings
  // the image back, which shows that the name follows the current type at each call.
  palette->setLineType(9);
  EXPECT_EQ(palette->imageViewTag(Palette::kLine), "");
  palette->setLineType(1);
  EXPECT_EQ(palette->imageViewTag(Palette::kLine), "wb_tool_line");
}

TEST_F(PaletteTools, LineSettingsStoreThePressedTagAndReset) {
  struct Row {
    const char* action;
    long tag;
    // The getter is part of the row, so width, style and fill mode share one loop.
    int64_t (Palette::*read)();
  } rows[] = {
      {"clickLineWidthBtn:", 1, &Palette::lineWidth},  {"clickLineWidthBtn:", 12, &Palette::lineWidth},
      {"clickLineWidthBtn:", 4, &Palette::lineWidth},  {"clickLineStyleBtn:", 3, &Palette::lineStyle},
      {"clickLineStyleBtn:", 0, &Palette::lineStyle},  {"clickFillModeBtn:", 2, &Palette::fillMode},
      {"clickFillModeBtn:", 1, &Palette::fillMode},
  };
  // Successive rows of one setting use different tags (1, 12, 4 for the width), so a value left by
  // the row before cannot pass. Style 0 equals the default and for that reason comes after 3.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.action) + std::to_string(row.tag));
    Press(Palette::kLineSettings);
    calls.clear();
    // The pressed button's tag is itself the stored value: tag 12 makes the line width 12.
    Click(palette->lineStylePopVC, row.action, row.tag);
    EXPECT_EQ(((*palette).*row.read)(), row.tag);
    EXPECT_FALSE(palette->lineStylePopover->isShown());
    EXPECT_EQ(calls, std::vector<std::string>{"reset"});
  }
}

TEST_F(PaletteTools, ColourPopoverSetsStrokeAndFillFromThePanel) {
  Press(Palette::kColors);
  calls.clear();
  // This button only decides which colour the shared panel will drive; the stroke changes later,
  // when the panel reports a choice. That is why two separate resets are expected, one for the
  // closing and one for the colour.
  Click(palette->colorPopVC, "selectStrokeColor:");
  EXPECT_FALSE(palette->colorPopover->isShown());
  EXPECT_EQ(calls, std::vector<std::string>{"reset"}) << "closing the pop-over resets";
  calls.clear();
  NSColorPanel::sharedColorPanel()->chooseColor(NSColor::colorWithRGBA(1, 0, 0, 1));
  EXPECT_DOUBLE_EQ(Component(palette->strokeColor(), 0), 1);
  EXPECT_DOUBLE_EQ(Component(palette->strokeColor(), 1), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"reset"});
  Press(Palette::kColors);
  // The same panel now drives the fill, so blue must reach the fill while the stroke keeps its red
  // of 1.
  Click(palette->colorPopVC, "selectFillColor:");
  NSColorPanel::sharedColorPanel()->chooseColor(NSColor::colorWithRGBA(0, 0, 1, 1));
  EXPECT_DOUBLE_EQ(Component(palette->fillColor(), 2), 1);
  EXPECT_DOUBLE_EQ(Component(palette->strokeColor(), 0), 1) << "the stroke stays";
  // The panel is shared by the whole process and would otherwise stay open after this test.
  NSColorPanel::sharedColorPanel()->close();
}

TEST_F(PaletteTools, ALanguageChangeRetextsTheTitleAndEveryToolTipByVariant) {
  Press(Palette::kPen);
  // With the marker chosen, a retext that ignored the variant would give the pen the stylus text
  // and fail below.
  Click(palette->penPopVC, "clickMarkerBtn:");
  struct Row {
    const char* language;
    const char* title;
  } rows[] = {{"zh-Hans", "标注工具"}, {"en", "Mark tool"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    // The language is switched before the notice is posted, so whoever handles the notice already
    // finds the new texts; Pump then lets pending work run before the checks.
    KQCommonString::instance().onLanguage(row.language);
    NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
    Pump();
    EXPECT_EQ(palette->window()->title(), row.title);
    EXPECT_EQ(palette->button(Palette::kPen)->toolTip(), Text("whiteBoardMarkTool_Highlighter")) << "the variant's";
    EXPECT_EQ(palette->button(Palette::kEraser)->toolTip(), Text("whiteBoardMarkTool_Eraser"));
    EXPECT_EQ(palette->button(Palette::kHand)->toolTip(), "") << "none for the hand";
    // The button is held weakly, so the pop-over's controller must still be alive for lock() to
    // give it.
    EXPECT_EQ(palette->penPopVC->pencilBtn.lock()->toolTip(), Text("whiteBoardMarkTool_Stylus")) << "the pen pop-over told";
  }
  // Picks the pencil again, undoing the marker chosen at the start.
  Click(palette->penPopVC, "clickPencilBtn:");
}

}  // namespace
}  // namespace marktool_test
