// The conversions between the whiteboard core's records and the interface's objects:
// colours, types and styles, points, text heights and face names, pages and the
// conversion report, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "multiwhiteboard/WBGraphicsObj.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "platform/appkit/ApplicationFonts.h"
#include "tests/support/AllocationCounter.h"
#include "ui/whiteboard/bridge/WBFaceName.h"
#include "ui/whiteboard/bridge/WBGraphicsConversion.h"
#include "ui/whiteboard/bridge/WBRecordClasses.h"

namespace wbconversion {

const char kSong[] = "\xE5\xAE\x8B\xE4\xBD\x93";  // 宋体 in UTF-8
const char kSongGb[] = "\xCB\xCE\xCC\xE5";          // the same in GB18030

// A packed colour keeps red in its lowest byte, green in the next and blue in the third, and has
// no place for alpha. Each component is held to 0..1, multiplied by 255 and truncated: 0.5 gives
// 127.5, then 127 or 0x7F, so (1, .5, 0) becomes 0x00007FFF. Without the clamp 1.2 would give 306,
// whose low byte is 50.
TEST(WBConversion, ColoursTakeTheTablesValues) {
  const NSColorRef green = ColorRefToNSColor(0x0000FF00);
  EXPECT_EQ(green->red, 0.0);
  EXPECT_EQ(green->green, 1.0);
  EXPECT_EQ(green->blue, 0.0);
  EXPECT_EQ(green->alpha, 1.0);
  struct Case {
    const char* name;
    NSColorRef colour;
    uint32_t expected;
  } cases[] = {
      {"(1, .5, 0)", NSColor::colorWithRGBA(1, 0.5, 0, 1), 0x00007FFF},
      {"(1.2, 0, 0) clamped, not wrapped to 50", NSColor::colorWithRGBA(1.2, 0, 0, 1), 0x000000FF},
      {"(-0.5, 0, 1)", NSColor::colorWithRGBA(-0.5, 0, 1, 1), 0x00FF0000},
      {"grey .5 through RGB", NSColor::colorWithCalibratedWhite(0.5, 1), 0x007F7F7F},
      {"device grey 1", NSColor::colorWithDeviceWhite(1, 1), 0x00FFFFFF},
      {"a pattern has no components", NSColor::colorWithPatternImageNamed("stripes"), 0},
      {"nil", nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NSColorToColorRef(c.colour.get()), c.expected) << c.name;
}

// Inward, a code past the last known one turns into 0. Outward, the function writes through a
// reference and leaves the target alone when it refuses a code, so the record's former value
// survives.
TEST(WBConversion, CodesOutsideTheirRangesBecomeZeroInwardAndKeepTheRecordsOutward) {
  EXPECT_EQ(ObjTypeToUI(13), 13);
  EXPECT_EQ(ObjTypeToUI(14), 0);
  EXPECT_EQ(FillModeToUI(2), 2);
  EXPECT_EQ(FillModeToUI(3), 0);
  EXPECT_EQ(BrushStyleToUI(6), 6);
  EXPECT_EQ(BrushStyleToUI(7), 0);
  EXPECT_EQ(LineStyleToUI(4), 4);
  EXPECT_EQ(LineStyleToUI(7), 0);
  // The records start from values other than 0, so that a refused code which is skipped can be
  // told from one written as 0.
  uint32_t type = 5;
  ObjTypeToCore(-1, type);
  EXPECT_EQ(type, 5u);
  int32_t brush = 3;
  BrushStyleToCore(-1, brush);
  EXPECT_EQ(brush, 3);

  // UI line style 7 leaves the record's own; engine style 7 arrives as 0.
  WBLineGraphics object;
  object.m_obj_type = 3;
  object.m_line_style = 7;
  multiwhiteboard::WBPencilGraphics record;
  record.m_line_style = 2;
  LineGraphicsToCore(object, record);
  EXPECT_EQ(record.m_line_style, 2);
  object.m_line_style = -1;  // far past 4 when read unsigned
  LineGraphicsToCore(object, record);
  EXPECT_EQ(record.m_line_style, 2);
  // The same code 7 goes the other way here: the object held -1 before the call, so the 0 found
  // afterwards was written by the conversion and is not left over.
  record.m_line_style = 7;
  LineGraphicsToUI(record, object);
  EXPECT_EQ(object.m_line_style, 0);
}

// A peer's document may carry any width; the record keeps its low 8 bits and so does
// the interface object.
TEST(WBConversion, AWidthOf300FromAPeerArrivesAs44) {
  multiwhiteboard::WBPencilGraphics stroke;
  stroke.m_point = {{1, 2}, {3, 4}};
  std::unique_ptr<TiXmlElement> element = multiwhiteboard::WriteWBGraphicsObjXml(&stroke);
  ASSERT_TRUE(element);
  // 300 is 256 + 44, so its low 8 bits are 44. The number is put on the finished element so that
  // it has to pass through the XML reader as a peer's would.
  element->SetAttribute("LW", 300);
  std::unique_ptr<multiwhiteboard::WBGraphicsObj> record = multiwhiteboard::ReadWBGraphicsObjXml(element.get());
  ASSERT_TRUE(record);
  auto object = WBObjectFromRecord(*record);
  // The cast is checked before the width is read: the record must arrive as a pencil object, or
  // the pointer is null and the test stops here.
  auto* pencil = dynamic_cast<WBPencilGraphics*>(object.get());
  ASSERT_NE(pencil, nullptr);
  EXPECT_EQ(pencil->m_point_width, 44);
}

// Outward, fractions are cut towards zero, so -3.7 becomes -3 and -0.5 becomes 0, where rounding
// down would give -4 and -1. Values beyond 32 bits stop at the nearest limit; a bare cast of 1e12
// to int32_t would be undefined behaviour.
TEST(WBConversion, PointsAreTruncatedOutwardAndExactInward) {
  struct Case {
    NSPoint in;
    multiwhiteboard::WBPoint out;
  } cases[] = {{{10.9, -3.7}, {10, -3}}, {{-0.5, 0.99}, {0, 0}}, {{1e12, -1e12}, {INT32_MAX, INT32_MIN}}};
  for (const Case& c : cases) EXPECT_EQ(NSValueToPoint(c.in), c.out) << c.in.x << "," << c.in.y;
  EXPECT_EQ(PointToNSValue({-7, 9}), (NSPoint{-7, 9}));

  // Both targets start with a point of their own, because the two directions differ:
  // PointListToNSArray replaces what the array holds, so (99, 99) is gone, while
  // NSArrayToPointList appends, so (5, 5) stays in front.
  std::vector<NSPoint> array{{99, 99}};
  ASSERT_TRUE(PointListToNSArray({{1, 2}, {-3, 4}}, &array));
  EXPECT_EQ(array, (std::vector<NSPoint>{{1, 2}, {-3, 4}}));
  std::vector<multiwhiteboard::WBPoint> points{{5, 5}};
  ASSERT_TRUE(NSArrayToPointList(&array, points));
  EXPECT_EQ(points, (std::vector<multiwhiteboard::WBPoint>{{5, 5}, {1, 2}, {-3, 4}}));
  // A null array on either side is reported by false and not dereferenced.
  EXPECT_FALSE(PointListToNSArray({}, nullptr));
  EXPECT_FALSE(NSArrayToPointList(nullptr, points));
}

// Outward, the height is the negated point size times 96/72: 18 pt gives -24 and 9 pt gives -12. A
// font on the object decides the size, and m_fontSize counts when there is none.
TEST(WBConversion, TextHeightsFollowNinetySixDotsToSeventyTwoPoints) {
  struct Out {
    const char* name;
    NSFontRef font;
    double fontSize;
    int32_t height;
  } outward[] = {
      {"18 pt font", NSFont::fontWithName("Times", 18), 0, -24},
      {"24 pt, no font", nullptr, 24, -32},
      {"18 pt, no font", nullptr, 18, -24},
      {"the font wins over m_fontSize", NSFont::fontWithName("Times", 9), 30, -12},
  };
  for (const Out& c : outward) {
    WBTextGraphics object;
    object.m_obj_type = 8;
    // A new text object already has a font, so the rows without one must store the null explicitly
    // to reach the m_fontSize branch.
    object.m_text_font = c.font;
    object.m_fontSize = c.fontSize;
    multiwhiteboard::WBTextGraphics record;
    TextGraphicsToCore(object, record);
    EXPECT_EQ(record.m_text_font.lfHeight, c.height) << c.name;
    EXPECT_EQ(record.m_text_font.lfCharSet, 134) << c.name;
    EXPECT_EQ(record.m_text_font.lfWeight, 400) << c.name;
  }
  // Inward, the sign is dropped and the size is the height times 72/96, truncated and capped at
  // 4096: 21 gives 15.75, then 15, and 5461 gives 4095.75, then 4095. INT32_MIN is in the table
  // because its magnitude does not fit in an int32_t.
  struct In {
    int32_t height;
    double points;
  } inward[] = {{-24, 18}, {-21, 15}, {24, 18}, {0, 0}, {-5461, 4095}, {INT32_MIN, 4096}, {INT32_MAX, 4096}};
  for (const In& c : inward) {
    multiwhiteboard::WBTextGraphics record;
    record.m_text_font.lfHeight = c.height;
    WBTextGraphics object;
    TextGraphicsToUI(record, object);
    EXPECT_EQ(object.m_fontSize, c.points) << c.height;
  }
}

// The field's size is passed along with its address because a fixed byte array need not contain a
// NUL. The result is a string of its own, independent of the record.
std::string FaceOf(const multiwhiteboard::WBTextGraphics& record) {
  return std::string(WBFieldBytes(record.m_text_font.lfFaceName, sizeof record.m_text_font.lfFaceName));
}

TEST(WBConversion, FaceNamesTravelAsUtf8AndGb18030BytesAreDecoded) {
  // Out and back: the core's Song face is found through the program's alias and keeps
  // its own name.
  WBTextGraphics object;
  object.m_obj_type = 8;
  object.m_text_font = NSFont::fontWithName(kSong, 18);
  multiwhiteboard::WBTextGraphics record;
  // The size makes the round trip as well: 18 pt leaves as height -24 and comes back as 18.
  TextGraphicsToCore(object, record);
  EXPECT_EQ(FaceOf(record), kSong);
  WBTextGraphics back;
  TextGraphicsToUI(record, back);
  ASSERT_NE(back.m_text_font, nullptr);
  EXPECT_EQ(back.m_text_font->fontName(), kSong);
  EXPECT_EQ(back.m_text_font->pointSize(), 18);

  // The GB18030 bytes of the first row are not valid UTF-8, which is what lets them be told apart
  // and decoded. Family names must match exactly, letter case included. A name that leads to no
  // font leaves the object's font as it was.
  struct In {
    const char* name;
    std::string face;
    const char* font;  // nullptr: the object's font stays
  } inward[] = {
      {"GB18030 bytes", kSongGb, kSong},
      {"an installed family", "Liberation Serif", "Liberation Serif"},
      {"an alias of the program", "Times", "Times"},
      {"no such family", "No Such Face", nullptr},
      {"a near name is no name", "liberation serif", nullptr},
      {"neither UTF-8 nor GB18030", "\xFF\xFF", nullptr},
  };
  for (const In& c : inward) {
    multiwhiteboard::WBTextGraphics r;
    // The copy below brings no NUL of its own, so the field is zeroed first and the name ends at
    // the first zero byte left after it.
    std::memset(r.m_text_font.lfFaceName, 0, sizeof r.m_text_font.lfFaceName);
    std::memcpy(r.m_text_font.lfFaceName, c.face.data(), c.face.size());
    WBTextGraphics o;
    // The font is remembered by pointer, so the rows without a match prove that the very same font
    // object stays, not merely an equal one.
    const NSFontRef before = o.m_text_font;
    TextGraphicsToUI(r, o);
    if (c.font) {
      ASSERT_NE(o.m_text_font, nullptr) << c.name;
      EXPECT_EQ(o.m_text_font->fontName(), c.font) << c.name;
    } else {
      EXPECT_EQ(o.m_text_font, before) << c.name;
    }
  }
}

// Every text object of a peer may name a face of its own: the names the font look-up keeps
// stay bounded however many a peer sends.
TEST(WBConversion, APeersManyFaceNamesGrowNoFontCache) {
  // The 3000 names are all different and well above the limit of 1024, so a look-up that kept each
  // name it was asked for would fail the check below.
  for (int i = 0; i < 3000; ++i) {
    multiwhiteboard::WBTextGraphics r;
    const std::string face = "Face " + std::to_string(i);
    std::memset(r.m_text_font.lfFaceName, 0, sizeof r.m_text_font.lfFaceName);
    std::memcpy(r.m_text_font.lfFaceName, face.data(), face.size());
    WBTextGraphics o;
    TextGraphicsToUI(r, o);
  }
  EXPECT_LE(appkit::ApplicationFontNamesKept(), 1024u);
}

TEST(WBConversion, ALongFaceNameIsCutAtACharacterBoundaryAndNoFontKeepsTheDefaultFace) {
  // 40 bytes: "AB", twelve three-byte characters, "CD"; 31 bytes would split the tenth.
  std::string name = "AB";
  for (int i = 0; i < 12; ++i) name += "\xE4\xB8\xAD";
  name += "CD";
  ASSERT_EQ(name.size(), 40u);
  WBTextGraphics object;
  object.m_obj_type = 8;
  object.m_text_font = NSFont::fontWithName(name, 12);
  multiwhiteboard::WBTextGraphics record;
  TextGraphicsToCore(object, record);
  // The field has 32 bytes, the last of them for the NUL. "AB" and nine characters take 2 + 27 =
  // 29 bytes; a tenth would need 32, one more than the 31 available, so it is dropped whole and
  // two bytes stay unused.
  EXPECT_EQ(FaceOf(record), name.substr(0, 29));
  EXPECT_EQ(record.m_text_font.lfFaceName[31], '\0');
  // The shortened name must still decode as text, which half a character at its end could prevent.
  EXPECT_NE(WBTextFromCore(FaceOf(record)), nullptr);

  // With neither a font nor a name to send, the record ends up with the Song face, while the size
  // comes from m_fontSize.
  WBTextGraphics plain;
  plain.m_obj_type = 8;
  plain.m_text_font = nullptr;
  plain.m_fontSize = 12;
  multiwhiteboard::WBTextGraphics defaults;
  TextGraphicsToCore(plain, defaults);
  EXPECT_EQ(FaceOf(defaults), kSong);
}

// Five records go in and two come out: the base record of type 0, the line with type 14 and the
// line labelled as text are all dropped. The last shows that a type within range is not enough;
// the record's class has to fit it.
TEST(WBConversion, ListsSkipUnknownTypesAndGiveAHandItsClass) {
  std::vector<std::unique_ptr<multiwhiteboard::WBGraphicsObj>> list;
  list.push_back(std::make_unique<multiwhiteboard::WBGraphicsObj>());  // type 0
  list.push_back(std::make_unique<multiwhiteboard::WBRectGraphics>());
  auto odd = std::make_unique<multiwhiteboard::WBLineGraphics>();
  odd->m_obj_type = 14;
  list.push_back(std::move(odd));
  list.push_back(std::make_unique<multiwhiteboard::WBHandGraphics>());
  auto mislabelled = std::make_unique<multiwhiteboard::WBLineGraphics>();
  mislabelled->m_obj_type = multiwhiteboard::WB_OBJ_TEXT;  // a text type on a line record
  list.push_back(std::move(mislabelled));
  std::vector<std::shared_ptr<WBGraphicsObj>> array;
  // The array already has one element, and GraphicsListToUI appends after it. That is why three
  // are expected and the converted objects start at index 1.
  array.push_back(std::make_shared<WBGraphicsObj>());
  GraphicsListToUI(list, array);
  ASSERT_EQ(array.size(), 3u);
  EXPECT_NE(dynamic_cast<WBRectGraphics*>(array[1].get()), nullptr);
  EXPECT_EQ(array[1]->m_id, list[1]->m_id);
  EXPECT_NE(dynamic_cast<WBHandGraphics*>(array[2].get()), nullptr);
  // Alone, a hand arrives as a plain point-list object.
  auto single = WBObjectFromRecord(*list[3]);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(dynamic_cast<WBHandGraphics*>(single.get()), nullptr);
  EXPECT_NE(dynamic_cast<WBPointGraphics*>(single.get()), nullptr);
  EXPECT_EQ(single->m_obj_type, 9);
}

TEST(WBConversion, APageWithoutBackgroundKeepsItsOwnAndObjectsComeAlong) {
  multiwhiteboard::WB_PAGE page;
  page.m_page_index = 4;
  page.m_page_size = {640, 480};
  page.m_is_save_bgstream = 1;
  page.m_graphicsobj_list.push_back(std::make_unique<multiwhiteboard::WBEllipseGraphics>());
  WBPageData data;
  // This keeps a second reference to the page's own background, so that the check after the
  // conversion can compare identity. The length 77 marks its content, which would be lost if the
  // background were reset in place.
  const auto ownBackground = data.m_bg;
  ownBackground->m_file_stream_length = 77;
  PageToUI(page, data);
  EXPECT_EQ(data.m_bg, ownBackground);
  EXPECT_EQ(data.m_bg->m_file_stream_length, 77u);
  EXPECT_EQ(data.m_page_index, 4);
  EXPECT_EQ(data.m_page_size, (NSSize{640, 480}));
  EXPECT_TRUE(data.m_is_save_bgstream);
  ASSERT_EQ(data.m_graphicsobj_list.size(), 1u);

  // The same page is converted again, now with a background, and its file name and length must
  // reach the interface's picture.
  page.m_bg = std::make_unique<multiwhiteboard::WBPictureGraphics>();
  page.m_bg->m_file_name = "p1.jpg";
  page.m_bg->m_file_stream_length = 5;
  PageToUI(page, data);
  EXPECT_EQ(data.m_bg->m_file_name->utf8(), "p1.jpg");
  EXPECT_EQ(data.m_bg->m_file_stream_length, 5u);

  auto text = NSMutableString::make();
  SizeToNSString({800, 1024}, text.get());
  EXPECT_EQ(text->utf8(), "{800, 1024}");
}

TEST(WBConversion, TheConversionRecordsByteFieldsEndAtTheirNulOrTheirEnd) {
  FileConvertInfo info;
  // The GUID comes out as eleven comma-separated lower-case hex fields: the 32-bit part, the two
  // 16-bit parts and then each of the eight bytes.
  info.guid = {0x36fc4d85, 0x5ee6, 0x4b86, {0x8e, 0x44, 0x31, 0xa8, 0x96, 0xfd, 0x4c, 0xde}};
  info.dwConvertStatus = 2;
  info.dwSubFileCount = 9;
  // memcpy with exactly 16 bytes fills the field and adds no NUL. A reader that looked for one
  // would run on into the memory behind the field, so the expected text stops at 16 characters,
  // and the URL at 512.
  std::memcpy(info.szFileExName, "pptxpptxpptxpptx", 16);  // no NUL in 16 bytes
  std::memset(info.szFileUrl, 'u', sizeof info.szFileUrl);  // no NUL in 512 bytes
  std::strcpy(info.szServerAddrLink, "TCP:10.0.0.9:80;");
  auto object = std::make_shared<FileConvertInfoObj>();
  ASSERT_TRUE(ConvertInfoToUI(info, object.get()));
  EXPECT_EQ(object->guid->utf8(), "36fc4d85,5ee6,4b86,8e,44,31,a8,96,fd,4c,de");
  EXPECT_EQ(object->state, 2);
  EXPECT_EQ(object->subFileCount, 9u);
  EXPECT_EQ(object->fileExtension->utf8(), "pptxpptxpptxpptx");
  EXPECT_EQ(object->fileUrl->utf8(), std::string(512, 'u'));
  EXPECT_EQ(object->serverAddr->utf8(), "TCP:10.0.0.9:80;");
  EXPECT_FALSE(ConvertInfoToUI(info, nullptr));
}

// The objects of the kinds not sent give a null record: the hand and the three plain point, line
// and plane classes.
TEST(WBConversion, EveryKindSentGoesOutInItsOwnRecordWithItsFields) {
  struct Case {
    std::shared_ptr<WBGraphicsObj> object;
    bool sent;
  } cases[] = {
      {std::make_shared<WBBeeLineGraphics>(), true},  {std::make_shared<WBArrowGraphics>(), true},
      {std::make_shared<WBPencilGraphics>(), true},   {std::make_shared<WBMaskPencilGraphics>(), true},
      {std::make_shared<WBRectGraphics>(), true},     {std::make_shared<WBRoundRectGraphics>(), true},
      {std::make_shared<WBEllipseGraphics>(), true},  {std::make_shared<WBTextGraphics>(), true},
      {std::make_shared<WBHandGraphics>(), false},    {std::make_shared<WBPictureGraphics>(), true},
      {std::make_shared<WBPointGraphics>(), false},   {std::make_shared<WBLineGraphics>(), false},
      {std::make_shared<WBPlaneGraphics>(), false},
  };
  for (const Case& c : cases) {
    auto record = WBRecordFromObject(*c.object);
    ASSERT_EQ(record != nullptr, c.sent) << c.object->m_obj_type;
    if (!record) continue;
    EXPECT_EQ(record->m_obj_type, uint32_t(c.object->m_obj_type));
    // Back again it is the same class.
    auto back = WBObjectFromRecord(*record);
    ASSERT_NE(back, nullptr);
    // typeid compares the exact dynamic class. A dynamic_cast would also accept a class derived
    // from the expected one and so miss a wrong subclass.
    EXPECT_EQ(typeid(*back), typeid(*c.object)) << c.object->m_obj_type;
  }
}

}  // namespace wbconversion

namespace wbconversion {

TEST(WBConversion, AStrokeOfTenThousandPointsCrossesWithoutAnAllocationPerPoint) {
  multiwhiteboard::WBPencilGraphics record;
  for (int i = 0; i < 10000; ++i) record.m_point.push_back({i, -i});
  WBPencilGraphics object;
  multiwhiteboard::WBPencilGraphics back;
  // Counting starts only after the record has been filled and both targets exist, so it covers the
  // two conversions alone. An array that grew step by step by doubling would need more than the 8
  // allowed allocations for 10000 points; room has to be made once, up front.
  const testsupport::AllocationCount count;
  LineGraphicsToUI(record, object);
  LineGraphicsToCore(object, back);
  // The two arrays and the colour objects, whatever the length.
  EXPECT_LE(count.Made(), 8u);
  EXPECT_EQ(back.m_point, record.m_point);
}

}  // namespace wbconversion
