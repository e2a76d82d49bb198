// The objects' defaults, copies, equality, rectangles, colour encoding and picture
// lookup; the board records' defaults.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <fstream>

#include "multiwhiteboard/WBGraphicsObj.h"
#include "platform/appkit/CGContext.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/whiteboard/objects/WBColorCoding.h"
#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/objects/WBPictureStore.h"
#include "ui/whiteboard/objects/WBRecords.h"

namespace {

// The comparison is exact, without a tolerance. The tables use whole numbers, which doubles hold
// exactly, as they do their sums and differences.
bool SameRect(NSRect a, NSRect b) {
  return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
         a.size.height == b.size.height;
}

// The codes run from 0 to 13 without a gap, one for each class. The copy is made through the base
// pointer and must carry the same code.
TEST(WBGraphicsDefaults, EveryClassHasItsTypeCode) {
  struct Row {
    std::shared_ptr<WBGraphicsObj> object;
    int64_t type;
  } rows[] = {{std::make_shared<WBGraphicsObj>(), 0},      {std::make_shared<WBBeeLineGraphics>(), 1},
              {std::make_shared<WBArrowGraphics>(), 2},    {std::make_shared<WBPencilGraphics>(), 3},
              {std::make_shared<WBMaskPencilGraphics>(), 4}, {std::make_shared<WBRectGraphics>(), 5},
              {std::make_shared<WBRoundRectGraphics>(), 6}, {std::make_shared<WBEllipseGraphics>(), 7},
              {std::make_shared<WBTextGraphics>(), 8},     {std::make_shared<WBHandGraphics>(), 9},
              {std::make_shared<WBPictureGraphics>(), 10}, {std::make_shared<WBPointGraphics>(), 11},
              {std::make_shared<WBLineGraphics>(), 12},    {std::make_shared<WBPlaneGraphics>(), 13}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.object->m_obj_type, row.type);
    EXPECT_EQ(row.object->m_id, 0u);
    EXPECT_EQ(row.object->m_zIndex, 1);
    EXPECT_FALSE(row.object->selected);
    EXPECT_EQ(row.object->copy()->m_obj_type, row.type);
  }
}

TEST(WBGraphicsDefaults, NewObjectTakesTheCoresDefaults) {
  WBTextGraphics text;
  EXPECT_EQ(text.m_point_width, 8);
  EXPECT_EQ(text.m_point_width, multiwhiteboard::GetDefaultLineWidth());
  // The variables start at 1 so that a getter which wrote nothing could not pass for one that
  // returned black.
  uint32_t line = 1, brush = 1, textColor = 1;
  multiwhiteboard::GetDefaultLineColor(&line);
  multiwhiteboard::GetDefaultBrushColor(&brush);
  multiwhiteboard::GetDefaultTextColor(&textColor);
  // The objects hold colours as floating-point components and the core holds packed integers, so
  // the two sides are compared in packed form. The line colour is also pinned to opaque green
  // further down, which would reveal a change made to both sides at once.
  EXPECT_EQ(WBColorToCore(*text.m_point_color), line);
  EXPECT_EQ(WBColorToCore(*text.m_brush_color), brush);
  EXPECT_EQ(WBColorToCore(*text.m_text_color), textColor);
  EXPECT_TRUE(text.m_point_color->isEqual(NSColor::colorWithRGBA(0, 1, 0, 1).get()));
  EXPECT_EQ(text.m_line_style, 0);
  EXPECT_EQ(text.m_fill_mode, 0);
  EXPECT_EQ(text.m_brush_style, 0);
  EXPECT_FALSE(text.m_text);
  EXPECT_EQ(text.m_fontSize, 0);
  // A new text object has a font at the system size although m_fontSize is 0; the two are separate
  // fields and need not agree.
  EXPECT_EQ(text.m_text_font->fontName(), "Times");
  EXPECT_EQ(text.m_text_font->pointSize(), NSFont::systemFontSize());
  EXPECT_TRUE(text.m_point.empty());
  WBPictureGraphics picture;
  // The two strings of a new picture differ: the GUID is null, while the name is an empty string
  // that can be dereferenced.
  EXPECT_FALSE(picture.m_file_guid);
  EXPECT_TRUE(picture.m_file_name && picture.m_file_name->length() == 0);
  EXPECT_EQ(picture.m_file_stream_pos, 0u);
  EXPECT_EQ(picture.m_file_stream_length, 0u);
}

TEST(WBGraphicsDefaults, TextFacesResolveToInstalledFonts) {
  EXPECT_EQ(NSFont::fontWithName("Times", 12)->familyName(), "Liberation Serif");
  EXPECT_EQ(NSFont::fontWithName("华文楷体", 12)->familyName(), "AR PL UKai CN");
  // Text layout itself finds the faces by the program's names: the configuration is
  // fontconfig's current one once text has asked for a family.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  for (const auto& [name, family] : {std::pair<const char*, const char*>{"华文楷体", "AR PL UKai CN"}, {"Times", "Liberation Serif"}}) {
    PangoFontDescription* asked = pango_font_description_new();
    pango_font_description_set_family(asked, name);
    // Pango takes sizes in units of 1/PANGO_SCALE, hence the factor.
    pango_font_description_set_absolute_size(asked, 12 * PANGO_SCALE);
    PangoFont* font = pango_font_map_load_font(map, context, asked);
    ASSERT_TRUE(font) << name;
    // Loading picks the closest font available, so success alone proves little. The description of
    // the loaded font gives the family that was really chosen, and that is what gets compared.
    PangoFontDescription* found = pango_font_describe(font);
    EXPECT_STREQ(pango_font_description_get_family(found), family) << name;
    pango_font_description_free(found);
    g_object_unref(font);
    pango_font_description_free(asked);
  }
  g_object_unref(context);
}

// The lowest byte is red, so 0x0000FF is pure red. The top byte plays no part: 0xAB332211 reads as
// red 0x11, green 0x22 and blue 0x33 with alpha 1, and goes back as 0x332211.
TEST(WBColorCoding, CoreValuesAndColoursBothWays) {
  struct Row {
    uint32_t value;
    double r, g, b;
  } rows[] = {{0x00FF00, 0, 1, 0},  {0x0000FF, 1, 0, 0},           {0xFF0000, 0, 0, 1},
              {0, 0, 0, 0},        {0xFFFFFF, 1, 1, 1},           {0xAB332211, 0x11 / 255.0, 0x22 / 255.0, 0x33 / 255.0}};
  for (const Row& row : rows) {
    const NSColorRef color = WBColorFromCore(row.value);
    EXPECT_DOUBLE_EQ(color->red, row.r);
    EXPECT_DOUBLE_EQ(color->green, row.g);
    EXPECT_DOUBLE_EQ(color->blue, row.b);
    EXPECT_EQ(color->alpha, 1.0);
    EXPECT_EQ(WBColorToCore(*color), row.value & 0xFFFFFF);
  }
  // Half of 255 is 127.5 and the fraction is cut, giving 127. The alpha of 0.2 in the next check
  // leaves no trace in the packed value.
  EXPECT_EQ(WBColorToCore(*NSColor::colorWithRGBA(0.5, 0, 0, 1)), 127u);
  EXPECT_EQ(WBColorToCore(*NSColor::colorWithRGBA(0, 0.5, 1, 0.2)), 127u << 8 | 255u << 16);
  // Out of range components stay in their own byte.
  EXPECT_EQ(WBColorToCore(*NSColor::colorWithRGBA(1.5, -1, 0, 1)), 255u);
}

// Each field is set away from its default, so a copy that forgot one would show the default
// instead. Selection and layer are the exceptions: the copy starts unselected at layer 1 whatever
// the source has. The id is kept, and since isEqual goes by id, the copy counts as equal to its
// source.
TEST(WBGraphicsCopy, SelectedRectangleCopiesUnselectedAtLayerOneWithItsOwnValues) {
  WBRectGraphics rect;
  rect.m_id = 42;
  rect.selected = true;
  rect.m_zIndex = 0;
  rect.m_point = {{1, 2}, {3, 4}};
  rect.m_point_width = 3;
  rect.m_line_style = 2;
  rect.m_fill_mode = 1;
  rect.m_brush_style = 4;
  rect.m_brush_color = NSColor::colorWithRGBA(1, 0, 0, 1);
  auto copy = std::dynamic_pointer_cast<WBRectGraphics>(rect.copy());
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->selected);
  EXPECT_EQ(copy->m_zIndex, 1);
  EXPECT_EQ(copy->m_id, 42u);
  EXPECT_EQ(copy->m_point.size(), 2u);
  EXPECT_EQ(copy->m_point_width, 3);
  EXPECT_EQ(copy->m_line_style, 2);
  EXPECT_EQ(copy->m_fill_mode, 1);
  EXPECT_EQ(copy->m_brush_style, 4);
  // The colour must be a separate object with the same value; comparing the pointers and then the
  // contents checks both halves.
  EXPECT_NE(copy->m_brush_color, rect.m_brush_color);
  EXPECT_TRUE(copy->m_brush_color->isEqual(rect.m_brush_color.get()));
  // Changing the source after the copy was made proves that the points are not shared.
  rect.m_point[0] = {9, 9};
  EXPECT_EQ(copy->m_point[0].x, 1);
  // The base class alone carries the selection into its copy.
  WBGraphicsObj base;
  base.selected = true;
  EXPECT_TRUE(base.copy()->selected);
}

TEST(WBGraphicsCopy, TextAndPictureCopyTheirOwnFields) {
  WBTextGraphics text;
  text.m_text = NSString::from("hi");
  // The size field and the font's own size are given different numbers, 14 and 20, so that neither
  // can stand in for the other.
  text.m_fontSize = 14;
  text.m_text_font = NSFont::fontWithName("Helvetica", 20);
  auto textCopy = std::dynamic_pointer_cast<WBTextGraphics>(text.copy());
  EXPECT_TRUE(textCopy->m_text->isEqualToString("hi"));
  // The string is duplicated, not shared: equal text in a different object.
  EXPECT_NE(textCopy->m_text, text.m_text);
  EXPECT_EQ(textCopy->m_fontSize, 14);
  EXPECT_EQ(textCopy->m_text_font->fontName(), "Helvetica");
  WBPictureGraphics picture;
  picture.m_file_guid = NSString::from("g");
  picture.m_file_name = NSString::from("n.png");
  picture.m_file_stream_pos = 7;
  picture.m_file_stream_length = 9;
  auto pictureCopy = std::dynamic_pointer_cast<WBPictureGraphics>(picture.copy());
  EXPECT_TRUE(pictureCopy->m_file_guid->isEqualToString("g"));
  EXPECT_TRUE(pictureCopy->m_file_name->isEqualToString("n.png"));
  EXPECT_EQ(pictureCopy->m_file_stream_pos, 7u);
  EXPECT_EQ(pictureCopy->m_file_stream_length, 9u);
}

// Neither class nor content counts among graphics objects: a rectangle and a pencil stroke with
// different points are equal as long as both ids are 5. Code that looks objects up with isEqual
// therefore depends on distinct ids.
TEST(WBGraphicsEquality, EqualIdsAreEqualWhateverTheClass) {
  WBRectGraphics rect;
  WBPencilGraphics pencil;
  rect.m_id = pencil.m_id = 5;
  pencil.m_point = {{1, 1}};
  EXPECT_TRUE(rect.isEqual(&pencil));
  pencil.m_id = 6;
  EXPECT_FALSE(rect.isEqual(&pencil));
  // Something that is not a graphics object compares unequal.
  EXPECT_FALSE(rect.isEqual(NSColor::blackColor().get()));
}

// With id 0, types 5 to 8 take the rectangle between two corners given in any order, and one
// without width or height collapses to the empty rectangle. With another id, or with types 3 and
// 10, the result is the bounding box of the points, and a flat box keeps its extent: (10, 20) and
// (10, 60) give width 0 and height 40. No points give an empty rectangle.
TEST(WBGraphicsRect, BothRulesAsATable) {
  struct Row {
    uint32_t id;
    int64_t type;
    std::vector<NSPoint> points;
    NSRect rect;
  } rows[] = {
      {0, 5, {{50, 80}, {10, 20}}, {{10, 20}, {40, 60}}},
      {0, 5, {{10, 20}, {50, 80}}, {{10, 20}, {40, 60}}},
      {0, 7, {{10, 80}, {50, 20}}, {{10, 20}, {40, 60}}},
      {0, 8, {{50, 20}, {10, 80}}, {{10, 20}, {40, 60}}},
      {0, 6, {{10, 20}, {10, 60}}, {}},
      {0, 5, {{10, 20}, {40, 20}}, {}},
      {9, 5, {{50, 80}, {10, 20}}, {{10, 20}, {40, 60}}},
      {9, 5, {{10, 20}, {10, 60}}, {{10, 20}, {0, 40}}},
      {0, 10, {{50, 80}, {30, 5}, {10, 20}}, {{10, 5}, {40, 75}}},
      // Wholly at negative coordinates: the real box, not one reaching (0, 0).
      {9, 5, {{-50, -80}, {-10, -20}}, {{-50, -80}, {40, 60}}},
      {0, 3, {{-5, -5}, {-1, -2}, {-3, -9}}, {{-5, -9}, {4, 7}}},
      {9, 5, {}, {}},
  };
  for (const Row& row : rows) {
    // One class serves for all the rows, because the rule is chosen from m_id and m_obj_type and
    // not from the C++ class. The points are passed in, so the object's own list stays empty.
    WBRectGraphics object;
    object.m_id = row.id;
    object.m_obj_type = row.type;
    const NSRect got = object.rectWithPointsArr(row.points);
    EXPECT_TRUE(SameRect(got, row.rect)) << "id " << row.id << " type " << row.type << " got (" << got.origin.x << ", "
                                         << got.origin.y << ", " << got.size.width << ", " << got.size.height << ")";
  }
}

// The tests that draw go through the one shared picture store, which outlives each of them. It is
// emptied after every test, since some of them check its exact count and byte total and would
// otherwise see pictures of an earlier one.
class WBPictureLookup : public ::testing::Test {
 protected:
  void TearDown() override { WBPictureStore::shared().clear(); }
  testsupport::TempHome m_home;
};

// The GUID is parsed into numbers and printed afresh, so upper case and missing zeros still lead
// to the same folder: field "1" becomes "0001" and "b" becomes "0b". Text that does not parse as
// eleven hex fields gives an empty path. Of the name only the part after the last slash is used,
// and an empty part, "." or ".." gives an empty path too.
TEST_F(WBPictureLookup, PathFromTheParsedGuidAndAPlainLastName) {
  const std::string folder = m_home.path() + "/Documents/whiteboard/{1234abcd-0001-0002-0304-05060708090b}";
  const std::string good = "1234abcd,0001,0002,03,04,05,06,07,08,09,0b";
  struct Row {
    const char* guid;
    const char* name;
    std::string path;
  } rows[] = {
      {good.c_str(), "pages/p1.png", folder + "/p1.png"},
      {good.c_str(), "p1.png", folder + "/p1.png"},
      {"1234ABCD,1,2,3,4,5,6,7,8,9,b", "p1.png", folder + "/p1.png"},
      {"1234abcd,0001,0002,03,04,05,06,07,08,09", "p1.png", ""},
      {"1234abcd,0001,0002,03,04,05,06,07,08,09,zz", "p1.png", ""},
      {"..,..,..,..,..,..,..,..,..,..,..", "p1.png", ""},
      {good.c_str(), "a/..", ""},
      {good.c_str(), "..", ""},
      {good.c_str(), "a/.", ""},
      {good.c_str(), "pages/", ""},
      {good.c_str(), "", ""},
      {nullptr, "p1.png", ""},
  };
  for (const Row& row : rows) {
    WBPictureGraphics picture;
    picture.m_file_guid = row.guid ? NSString::from(row.guid) : nullptr;
    picture.m_file_name = NSString::from(row.name);
    // The null GUID is replaced by a word in the message, because a null char pointer must not be
    // streamed.
    EXPECT_EQ(picture.picturePath(), row.path) << (row.guid ? row.guid : "nil") << " " << row.name;
  }
}

// Unlike picturePath, this function only regroups the eleven fields as text, in groups of 1, 1, 1,
// 2 and 6. Nothing is parsed, padded or changed in case, so even "g" and "k", which are not hex
// digits, go through. Ten fields or a null string give null.
TEST(WBPictureFormat, GuidStringKeepsTheFieldsAsTheyStand) {
  EXPECT_TRUE(WBPictureGraphics::formatGuidString(NSString::from("1234abcd,0001,0002,03,04,05,06,07,08,09,0b").get())
                  ->isEqualToString("{1234abcd-0001-0002-0304-05060708090b}"));
  EXPECT_TRUE(WBPictureGraphics::formatGuidString(NSString::from("A,b,c,d,e,f,g,h,i,j,k").get())
                  ->isEqualToString("{A-b-c-de-fghijk}"));
  EXPECT_FALSE(WBPictureGraphics::formatGuidString(NSString::from("1,2,3,4,5,6,7,8,9,10").get()));
  EXPECT_FALSE(WBPictureGraphics::formatGuidString(nullptr));
}

TEST_F(WBPictureLookup, FoundPictureFillsItsRectangleAndAMissingOneDrawsHandlesOnly) {
  const std::string folder = m_home.path() + "/Documents/whiteboard/{1234abcd-0001-0002-0304-05060708090b}";
  WBPictureGraphics picture;
  picture.m_file_guid = NSString::from("1234abcd,0001,0002,03,04,05,06,07,08,09,0b");
  picture.m_file_name = NSString::from("pages/p1.png");
  picture.m_point = {{10, 10}, {50, 30}};
  picture.selected = true;
  // The first drawing happens before the file exists and records just one handle for each of the
  // two points. The later drawing of the same path must find the picture, so a miss may not be
  // remembered for good.
  CGRecordingContext missing;
  picture.onDraw(&missing);
  EXPECT_EQ(missing.calls().size(), 2u);
  // rfind with position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(missing.calls()[0].rfind("drawImage img-video-item-username", 0), 0u);

  std::filesystem::create_directories(folder);
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    ASSERT_EQ(cairo_surface_write_to_png(surface, (folder + "/p1.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  CGRecordingContext found;
  picture.onDraw(&found);
  // Four calls are expected: the alpha, the picture and the two handles. The picture of 4 by 2
  // pixels is stretched over the rectangle from (10, 10) to (50, 30), which is 40 by 20.
  ASSERT_EQ(found.calls().size(), 4u);
  EXPECT_EQ(found.calls()[0], "setAlpha 1");
  EXPECT_EQ(found.calls()[1], "drawImage size 4, 2 (10, 10, 40, 20) alpha 1");
  // Drawing again must reuse the stored picture; the count stays at 1.
  picture.onDraw(&found);
  EXPECT_EQ(WBPictureStore::shared().count(), 1u);

  // A file that does not decode draws the handles only.
  std::ofstream(folder + "/bad.png") << "not a picture";
  picture.m_file_name = NSString::from("bad.png");
  CGRecordingContext bad;
  picture.onDraw(&bad);
  EXPECT_EQ(bad.calls().size(), 2u);
}

// A participant's picture whose header gives a side past the bound is not decoded (a PNG
// of a few hundred kilobytes can hold gigabytes of pixels): its handles alone are drawn.
TEST_F(WBPictureLookup, APictureWiderOrTallerThanTheBoundIsNotDecoded) {
  const std::string folder = m_home.path() + "/Documents/whiteboard/{1234abcd-0001-0002-0304-05060708090b}";
  std::filesystem::create_directories(folder);
  // The bound is inclusive: a side of exactly kMaxSide is drawn and one pixel more is refused, for
  // width and height alike. The other side is kept at 2 so that the files and surfaces stay small.
  const int kSide = int(WBPictureStore::kMaxSide);
  struct Row {
    int width, height;
    bool drawn;
  } rows[] = {{kSide, 2, true}, {2, kSide, true}, {kSide + 1, 2, false}, {2, kSide + 1, false}};
  uint64_t bytes = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    // Every size gets a file name of its own, since the store finds pictures by path and would
    // answer a repeated one from memory.
    const std::string name = std::to_string(row.width) + "x" + std::to_string(row.height) + ".png";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, row.width, row.height);
    ASSERT_EQ(cairo_surface_write_to_png(surface, (folder + "/" + name).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    WBPictureGraphics picture;
    picture.m_file_guid = NSString::from("1234abcd,0001,0002,03,04,05,06,07,08,09,0b");
    picture.m_file_name = NSString::from(name);
    picture.m_point = {{10, 10}, {50, 30}};
    picture.selected = true;
    CGRecordingContext context;
    picture.onDraw(&context);
    EXPECT_EQ(context.calls().size(), row.drawn ? 4u : 2u);
    // Pictures are counted at 4 bytes a pixel, and the refused ones must leave the total as it
    // was. The sides are widened to 64 bits before they are multiplied.
    if (row.drawn) bytes += uint64_t(row.width) * uint64_t(row.height) * 4;
    EXPECT_EQ(WBPictureStore::shared().bytes(), bytes);
  }
  EXPECT_EQ(WBPictureStore::shared().count(), 2u);
}

// Converted document pages come as JPEG, and a shared picture may be any kind the image
// reader takes: each is drawn when its header's sides are within the bound, never past it.
TEST_F(WBPictureLookup, JpegGifAndBmpPicturesAreDrawnWithinTheBound) {
  const std::string folder = m_home.path() + "/Documents/whiteboard/{1234abcd-0001-0002-0304-05060708090b}";
  std::filesystem::create_directories(folder);
  const std::string wide = std::to_string(WBPictureStore::kMaxSide + 1) + "x2";
  // The header differs by format, so each one needs its own row on the far side of the bound. The
  // JPEG with a comment checks that segments ahead of the frame header are stepped over, and the
  // progressive one that its different frame type is recognised.
  struct Row {
    const char* name;
    std::string size;
    const char* extra;  // ImageMagick options before the output
    bool drawn;
  } rows[] = {
      {"page.jpg", "4x2", "", true},
      // A comment segment before the frame.
      {"comment.jpg", "4x2", "-set comment 'a long comment segment before the frame header'", true},
      {"progressive.jpg", "4x2", "-interlace JPEG", true},
      {"picture.gif", "4x2", "", true},
      {"picture.bmp", "4x2", "", true},
      {"wide.jpg", wide, "", false},
      {"wide.gif", wide, "", false},
      {"wide.bmp", wide, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder + "/" + row.name;
    // The pictures are produced by ImageMagick's convert, so the test needs that program on the
    // machine; a non-zero exit stops the test here.
    ASSERT_EQ(testsupport::Shell("convert -size " + row.size + " xc:red " + row.extra + " '" + path + "'"), 0);
    WBPictureGraphics picture;
    picture.m_file_guid = NSString::from("1234abcd,0001,0002,03,04,05,06,07,08,09,0b");
    picture.m_file_name = NSString::from(row.name);
    picture.m_point = {{10, 10}, {50, 30}};
    picture.selected = true;
    CGRecordingContext context;
    picture.onDraw(&context);
    ASSERT_EQ(context.calls().size(), row.drawn ? 4u : 2u);
    if (row.drawn) {
      EXPECT_EQ(context.calls()[1], "drawImage size 4, 2 (10, 10, 40, 20) alpha 1");
    }
  }
  // A JPEG cut inside its segments, before any frame, is not decoded.
  const std::string cut = folder + "/cut.jpg";
  // The source is the comment.jpg written by the loop above, so this step has to come after it.
  ASSERT_EQ(testsupport::Shell("head -c 30 '" + folder + "/comment.jpg' > '" + cut + "'"), 0);
  EXPECT_EQ(WBPictureStore::shared().imageAtPath(cut), nullptr);
}

// Each picture takes 10 x 10 x 4 = 400 bytes, so a budget of 1000 holds two, and a third would
// make 1200. The store is local to the test, because the shared one has its own budget.
TEST_F(WBPictureLookup, PicturesPastTheBudgetLetTheLeastRecentlyDrawnGo) {
  const std::string folder = m_home.path();
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);  // 400 bytes
    ASSERT_EQ(cairo_surface_write_to_png(surface, (folder + "/" + name).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  WBPictureStore store(1000);
  const auto a = store.imageAtPath(folder + "/a.png");
  ASSERT_TRUE(a && store.imageAtPath(folder + "/b.png"));
  EXPECT_EQ(store.imageAtPath(folder + "/a.png"), a);  // a drawn again: b is now the oldest
  // Loading c pushes out b and not a, since a was asked for again after b.
  ASSERT_TRUE(store.imageAtPath(folder + "/c.png"));
  EXPECT_EQ(store.count(), 2u);
  EXPECT_EQ(store.bytes(), 800u);
  EXPECT_EQ(store.imageAtPath(folder + "/a.png"), a);  // still kept: not decoded again
  // b has to be decoded again, and now c is the one to go: a was used more recently. The count and
  // the total therefore stay at two pictures and 800 bytes.
  EXPECT_NE(store.imageAtPath(folder + "/b.png"), nullptr);
  EXPECT_EQ(store.count(), 2u);
  EXPECT_EQ(store.bytes(), 800u);
}

TEST(WBRecords, DefaultsAsATable) {
  WBData data;
  // The parts are asserted first because both are dereferenced below.
  ASSERT_TRUE(data.m_status && data.m_document);
  const WBStatusData& s = *data.m_status;
  // The status counts its page from 1, while the index of a new page further down starts at 0.
  EXPECT_EQ(s.m_page, 1);
  EXPECT_EQ(s.m_zoom, -1);
  EXPECT_EQ(s.m_userId, 0);
  EXPECT_EQ(s.m_rightsIndex, 0);
  EXPECT_EQ(s.m_rotationangle, 0);
  EXPECT_EQ(s.m_bkcolor_index, 0);
  EXPECT_EQ(s.m_bkcolor, 0);
  EXPECT_EQ(s.m_indicator_point.x, 0);
  EXPECT_EQ(s.m_lefttop_position.y, 0);
  EXPECT_TRUE(s.m_name.empty());
  const WBDocData& d = *data.m_document;
  EXPECT_EQ(d.m_page_count, 0);
  EXPECT_EQ(d.m_doc_type, 1);
  EXPECT_EQ(d.m_page_size.width, 800);
  EXPECT_EQ(d.m_page_size.height, 1024);
  EXPECT_FALSE(d.m_is_save_stream_in_page);
  EXPECT_TRUE(d.m_file_guid.empty() && d.m_file_path.empty() && d.m_file_name.empty() && d.m_filext_name.empty());
  EXPECT_TRUE(d.m_page_vector.empty());
  WBPageData page;
  // The page size repeats the document's default of 800 by 1024, and a new page already has an
  // empty background picture, so its fields can be read without a null check.
  EXPECT_EQ(page.m_page_index, 0);
  EXPECT_EQ(page.m_page_size.width, 800);
  EXPECT_EQ(page.m_page_size.height, 1024);
  EXPECT_FALSE(page.m_is_save_bgstream);
  EXPECT_TRUE(page.m_graphicsobj_list.empty());
  ASSERT_TRUE(page.m_bg);
  EXPECT_EQ(page.m_bg->m_obj_type, 10);
  EXPECT_EQ(page.m_bg->m_file_name->length(), 0u);
  EXPECT_EQ(page.m_bg->m_file_stream_pos, 0u);
  EXPECT_EQ(page.m_bg->m_file_stream_length, 0u);
  EXPECT_FALSE(page.m_bg->m_file_guid);
  // Each record owns its own parts.
  EXPECT_NE(WBData().m_status, data.m_status);
  EXPECT_NE(WBPageData().m_bg, page.m_bg);
}

}  // namespace
