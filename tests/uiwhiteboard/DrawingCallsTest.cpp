// Each object's drawing as the exact calls it makes on the recording context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/CGContext.h"
#include "ui/whiteboard/objects/WBGraphics.h"

namespace {

using Calls = std::vector<std::string>;

// Builds an object from just its points and width. Colour, dash style and fill mode stay at the
// class defaults, and the default width explains the "setLineWidth 8" in many expected lists.
template <class T>
std::shared_ptr<T> Make(std::vector<NSPoint> points, uint8_t width = 8) {
  auto object = std::make_shared<T>();
  object->m_point = std::move(points);
  object->m_point_width = width;
  return object;
}

// Each call gets a new context, so alpha or dash set by one draw cannot reach the next through the
// context. What does carry over between two calls must be kept in the object itself.
Calls Draw(WBGraphicsObj& object) {
  CGRecordingContext context;
  object.onDraw(&context);
  return context.calls();
}

// The stroke colour of an object whose colour was never set.
const std::string kGreen = "setRGBStrokeColor 0, 1, 0, 1";

TEST(WBLineDrawing, StraightLineDashesFollowTheStyleAndAnUnknownStyleOnAFreshObjectIsSolid) {
  struct Row {
    int64_t style;
    std::string dash;
  } rows[] = {{0, "setLineDash 0 []"},           {1, "setLineDash 0 [12, 4]"},
              {2, "setLineDash 0 [4, 4]"},       {3, "setLineDash 0 [12, 4, 4, 4]"},
              {4, "setLineDash 0 [12, 4, 4, 4, 4, 4]"}, {9, "setLineDash 0 []"}};
  for (const Row& row : rows) {
    auto line = Make<WBBeeLineGraphics>({{10, 10}, {110, 10}}, 4);
    line->m_line_style = row.style;
    // The dash is set after the path is built but before strokePath, since Quartz applies the dash
    // in force when the path is stroked. Lengths alternate between drawn and skipped: style 3
    // draws 12, skips 4, draws 4, skips 4. Style 9 has no pattern, and a fresh object has none to
    // reuse, so the list is empty.
    EXPECT_EQ(Draw(*line), (Calls{kGreen, "setLineWidth 4", "setAlpha 1", "moveToPoint 10, 10",
                                  "addLineToPoint 110, 10", row.dash, "strokePath"}))
        << "style " << row.style;
  }
}

TEST(WBLineDrawing, AnUnknownStyleKeepsThePatternOfThePreviousDraw) {
  auto line = Make<WBBeeLineGraphics>({{10, 10}, {110, 10}}, 4);
  line->m_line_style = 1;
  Draw(*line);
  // The second draw uses a new context, so the 12 and 4 of style 1 can only come from the object.
  // An object that changes to an unknown style therefore draws differently from a fresh one with
  // that style.
  line->m_line_style = 7;
  EXPECT_EQ(Draw(*line)[5], "setLineDash 0 [12, 4]");
}

TEST(WBLineDrawing, StraightLineTakesTheFirstAndLastOfManyPoints) {
  // Index 3 is the move and index 4 the line; the middle point 50, 60 must appear in neither.
  auto line = Make<WBBeeLineGraphics>({{1, 2}, {50, 60}, {7, 8}}, 2);
  const Calls calls = Draw(*line);
  EXPECT_EQ(calls[3], "moveToPoint 1, 2");
  EXPECT_EQ(calls[4], "addLineToPoint 7, 8");
}

// Each barb is 8 long and 22.5 degrees off the shaft: 8 * cos is 7.39 back from the tip and 8 *
// sin is 3.06 to the side. For a tip at 100, 0 that gives x = 100 - 7.39 = 92.61 and y = 3.06 or
// -3.06. The four directions also pin which barb comes first, so a sign error in one quadrant
// shows up.
TEST(WBArrowDrawing, HeadBarbsPointBackAlongTheShaft) {
  struct Row {
    NSPoint from, to;
    std::string head;
  } rows[] = {
      {{0, 0}, {100, 0}, "addLines (92.61, 3.06) (92.61, -3.06) (100, 0)"},
      {{100, 0}, {0, 0}, "addLines (7.39, 3.06) (7.39, -3.06) (0, 0)"},
      {{0, 0}, {0, 100}, "addLines (-3.06, 92.61) (3.06, 92.61) (0, 100)"},
      {{0, 100}, {0, 0}, "addLines (3.06, 7.39) (-3.06, 7.39) (0, 0)"},
  };
  for (const Row& row : rows) {
    auto arrow = Make<WBArrowGraphics>({row.from, row.to});
    const std::string shaftEnd = "addLineToPoint " + CGFormatNumber(row.to.x) + ", " + CGFormatNumber(row.to.y);
    EXPECT_EQ(Draw(*arrow),
              (Calls{kGreen, "setLineWidth 8", "setAlpha 1",
                     "moveToPoint " + CGFormatNumber(row.from.x) + ", " + CGFormatNumber(row.from.y), shaftEnd,
                     "setLineDash 0 []", "strokePath", row.head, "closePath", "setLineDash 0 []",
                     "drawPath fillStroke"}))
        << row.head;
  }
}

TEST(WBArrowDrawing, CoincidentEndsDrawTheShaftAndNoHead) {
  // The first and last points are equal while the middle one differs, so the shaft has zero length
  // and no direction. Computing a head from it could give nan coordinates, which is why the head
  // is left out.
  auto arrow = Make<WBArrowGraphics>({{40, 40}, {60, 70}, {40, 40}});
  arrow->selected = true;
  const Calls calls = Draw(*arrow);
  EXPECT_EQ(calls[6], "strokePath");
  for (const std::string& call : calls) {
    EXPECT_EQ(call.find("addLines"), std::string::npos);
    EXPECT_EQ(call.find("drawPath"), std::string::npos);
    EXPECT_EQ(call.find("nan"), std::string::npos);
  }
  EXPECT_EQ(calls.size(), 7u + 3u);  // the shaft, then one handle per point
}

TEST(WBLineDrawing, LineBaseWithTwoEqualPointsDrawsNothingNotEvenHandles) {
  auto line = Make<WBLineGraphics>({{5, 5}, {5, 5}});
  line->selected = true;
  EXPECT_TRUE(Draw(*line).empty());
  // A third, distinct point does not bring the line back. Handles are skipped as well, so a
  // selected object of this kind leaves no trace on the context.
  auto three = Make<WBLineGraphics>({{5, 5}, {5, 5}, {9, 9}});
  three->selected = true;
  EXPECT_TRUE(Draw(*three).empty());
}

TEST(WBLineDrawing, LineBaseStrokesTwoPointsWithoutSettingADash) {
  auto line = Make<WBLineGraphics>({{5, 5}, {25, 5}}, 3);
  // There is no setLineDash here, unlike the straight line above, so the stroke takes whatever
  // dash the context already has. Three points draw nothing even when they are distinct.
  EXPECT_EQ(Draw(*line),
            (Calls{kGreen, "setLineWidth 3", "setAlpha 1", "moveToPoint 5, 5", "addLineToPoint 25, 5", "strokePath"}));
  EXPECT_TRUE(Draw(*Make<WBLineGraphics>({{5, 5}, {25, 5}, {30, 30}})).empty());
}

TEST(WBPencilDrawing, PencilPassesThroughEveryPointAndHighlighterAtHalfAlpha) {
  auto pencil = Make<WBPencilGraphics>({{1, 1}, {2, 3}, {4, 4}}, 2);
  // The first point is used for the move and again for a line of zero length, so a pencil stroke
  // of a single point still has a segment in its path.
  EXPECT_EQ(Draw(*pencil), (Calls{kGreen, "setLineWidth 2", "setAlpha 1", "moveToPoint 1, 1", "addLineToPoint 1, 1",
                                   "addLineToPoint 2, 3", "addLineToPoint 4, 4", "setLineDash 0 []", "strokePath"}));
  auto marker = Make<WBMaskPencilGraphics>({{1, 1}}, 2);
  EXPECT_EQ(Draw(*marker)[2], "setAlpha 0.5");
}

TEST(WBPlaneDrawing, FillModesOrderOutlineAndFill) {
  struct Row {
    int64_t mode;
    Calls calls;
  } rows[] = {
      {0, {"setAlpha 1", kGreen, "setLineWidth 8", "setAlpha 1", "addRect (10, 20, 40, 60)", "setLineDash 0 []",
           "strokePath"}},
      {1, {"setAlpha 1", kGreen, "setLineWidth 8", "setAlpha 1", "addRect (10, 20, 40, 60)", "setLineDash 0 []",
           "strokePath", "setRGBFillColor 0, 1, 0, 1", "addRect (10, 20, 40, 60)", "fillPath"}},
      {2, {"setAlpha 1", "setRGBFillColor 0, 1, 0, 1", "addRect (10, 20, 40, 60)", "fillPath"}},
  };
  for (const Row& row : rows) {
    // The corners are given far one first. The rectangle is normalised to origin 10, 20 and size
    // 50 - 10 = 40 by 80 - 20 = 60. In mode 1 it is added twice because stroking empties the
    // current path, and a fill without the second addRect would have nothing to paint.
    auto rect = Make<WBRectGraphics>({{50, 80}, {10, 20}});
    rect->m_fill_mode = row.mode;
    EXPECT_EQ(Draw(*rect), row.calls) << "mode " << row.mode;
  }
}

TEST(WBPlaneDrawing, EllipseIsInscribedInTheRectangle) {
  auto ellipse = Make<WBEllipseGraphics>({{0, 0}, {30, 10}});
  EXPECT_EQ(Draw(*ellipse)[4], "addEllipseInRect (0, 0, 30, 10)");
}

TEST(WBPlaneDrawing, RoundedRectangleOutlinesAtRadiusThreeAndFillsAtFiveWithFourArcs) {
  auto round = Make<WBRoundRectGraphics>({{10, 20}, {50, 80}});
  round->m_fill_mode = 1;
  const Calls calls = Draw(*round);
  // The path starts on the left edge one radius before the corner: 80 - 3 = 77 for the outline, 80
  // - 5 = 75 for the fill. Each arc aims at a corner and then at the middle of the next edge, such
  // as 30 between 10 and 50. The last arc ends where the path began, so the outline closes without
  // closePath.
  const Calls expected{"setAlpha 1",
                       kGreen,
                       "setLineWidth 8",
                       "setAlpha 1",
                       "moveToPoint 10, 77",
                       "addArcToPoint 10, 20, 30, 20, 3",
                       "addArcToPoint 50, 20, 50, 50, 3",
                       "addArcToPoint 50, 80, 30, 80, 3",
                       "addArcToPoint 10, 80, 10, 50, 3",
                       "setLineDash 0 []",
                       "strokePath",
                       "setRGBFillColor 0, 1, 0, 1",
                       "moveToPoint 10, 75",
                       "addArcToPoint 10, 20, 30, 20, 5",
                       "addArcToPoint 50, 20, 50, 50, 5",
                       "addArcToPoint 50, 80, 30, 80, 5",
                       "addArcToPoint 10, 80, 10, 50, 5",
                       "fillPath"};
  EXPECT_EQ(calls, expected);
}

TEST(WBPlaneDrawing, BaseClassesDrawNothing) {
  // All four objects share one context, so a single call from one of them is enough to fail the
  // test. Being selected must not bring out handles either.
  CGRecordingContext context;
  std::shared_ptr<WBGraphicsObj> objects[] = {std::make_shared<WBGraphicsObj>(), Make<WBPointGraphics>({{1, 1}, {5, 5}}),
                                              Make<WBHandGraphics>({{1, 1}, {5, 5}}),
                                              Make<WBPlaneGraphics>({{1, 1}, {5, 5}})};
  for (auto& object : objects) {
    object->selected = true;
    object->onDraw(&context);
  }
  EXPECT_TRUE(context.calls().empty());
  // A null context is refused by every drawing class.
  Make<WBRectGraphics>({{1, 1}, {5, 5}})->onDraw(nullptr);
}

TEST(WBSelectionHandles, HighlighterLeavesHalfAlphaForAMissingPicturesHandles) {
  CGRecordingContext context;
  auto marker = Make<WBMaskPencilGraphics>({{1, 1}, {9, 9}});
  marker->onDraw(&context);
  auto picture = Make<WBPictureGraphics>({{20, 20}, {60, 40}});
  picture->m_file_guid = NSString::from("1234abcd,0001,0002,03,04,05,06,07,08,09,0b");
  picture->m_file_name = NSString::from("missing.png");
  picture->selected = true;
  // Clearing drops the recorded calls but not the graphics state: the half alpha left by the
  // highlighter is still in force and appears in the expected lines. Handles are 10 by 10 squares
  // centred on the points, so 20, 20 gives 15, 15 and 60, 40 gives 55, 35.
  context.clear();
  picture->onDraw(&context);
  EXPECT_EQ(context.calls(), (Calls{"drawImage img-video-item-username (15, 15, 10, 10) alpha 0.5",
                                    "drawImage img-video-item-username (55, 35, 10, 10) alpha 0.5"}));
}

TEST(WBTextDrawing, MaximumLineHeightIsSizePlusEightAndNoFontFallsBack) {
  auto text = Make<WBTextGraphics>({{0, 0}, {100, 40}});
  text->m_fontSize = 16;
  text->m_text = NSString::from("hello");
  // With the font removed, the fallback face is used at the object's own size of 16, and the
  // maximum line height is 16 + 8 = 24.
  text->m_text_font = nullptr;
  CGRecordingContext context;
  text->onDraw(&context);
  EXPECT_EQ(context.calls(), (Calls{"setAlpha 1", "drawAttributedString \"hello\" (0, 0, 100, 40)"}));
  ASSERT_EQ(context.strings().size(), 1u);
  const NSTextAttributes attributes = context.strings()[0].attributesAtIndex(0);
  ASSERT_TRUE(attributes.paragraphStyle.has_value());
  EXPECT_EQ(attributes.paragraphStyle->maximumLineHeight, 24);
  EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 0);
  ASSERT_TRUE(attributes.font);
  EXPECT_EQ(attributes.font->fontName(), "华文楷体");
  EXPECT_EQ(attributes.font->pointSize(), 16);
  EXPECT_TRUE(attributes.foregroundColor->isEqual(NSColor::blackColor().get()));
}

TEST(WBTextDrawing, TimesByDefaultAndNoTextDrawsNothingNotEvenHandles) {
  auto text = Make<WBTextGraphics>({{0, 0}, {100, 40}});
  text->m_fontSize = 12;
  // The attributed string is asked for directly, because an object without text never gets as far
  // as drawing one.
  EXPECT_EQ(text->changeLineSpaceForLabel(*NSString::from("x"), 2).attributesAtIndex(0).font->fontName(), "Times");
  text->selected = true;
  EXPECT_TRUE(Draw(*text).empty());
  text->m_text = NSString::from("");
  EXPECT_TRUE(Draw(*text).empty());
}

}  // namespace
