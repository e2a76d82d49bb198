// A board in the document: its records, its `WBItem` text and the reading of a `Doc`,
// and strokes split to fit a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBStrokeSplit.h"
#include "multiwhiteboard/WBXml.h"
#include "tests/support/TempDir.h"

namespace wbdocxml_test {

using namespace multiwhiteboard;

// TinyXML's stream operator prints without line breaks or indentation, which lets the tests
// compare whole texts.
std::string PrintXml(const TiXmlElement& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

// The returned element belongs to the document passed in, so that document must outlive it. A
// parse failure is only recorded here, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
const TiXmlElement* Root(TiXmlDocument* doc, const std::string& xml) {
  EXPECT_TRUE(ParseWBXml(xml.c_str(), xml.size(), doc)) << xml;
  return doc->RootElement();
}

TEST(WBBkColor, TableAndReverseLookup) {
  const uint32_t want[] = {0xFFFFFF, 0xEBFAE6, 0xEBFAFA, 0xFAF3E1, 0xFAEBFA, 0x000000};
  for (int32_t i = 0; i < 6; ++i) {
    // Starts at 1, which is not in the table, so a lookup that reports success without writing is
    // noticed; the -1 below serves the same end.
    uint32_t c = 1;
    ASSERT_TRUE(GetBkColorByIndex(i, &c));
    EXPECT_EQ(c, want[i]);
    int32_t back = -1;
    ASSERT_TRUE(GetBkColorIndex(c, &back));
    EXPECT_EQ(back, i);
  }
  uint32_t c = 42;
  EXPECT_FALSE(GetBkColorByIndex(7, &c));
  EXPECT_FALSE(GetBkColorByIndex(-1, &c));
  // The two refused indexes must leave the caller's 42 in place.
  EXPECT_EQ(c, 42u);
  // A null output is allowed for a colour that is not found.
  EXPECT_FALSE(GetBkColorIndex(0x123456, nullptr));
}

TEST(WBRotation, QuarterTurnsWrapOnceAWholeTurnIsPassed) {
  // Direction 0 adds 90, 1 subtracts 90, and 2 leaves the angle alone. The remainder by 360 keeps
  // its sign, so turning back from 0 gives -90 and not 270, and -270 - 90 = -360 becomes 0.
  EXPECT_EQ(TurnWBAngle(270, 0), 0);
  int32_t a = 0;
  const int32_t back[] = {-90, -180, -270, 0};
  for (int32_t want : back) {
    a = TurnWBAngle(a, 1);
    EXPECT_EQ(a, want);
  }
  EXPECT_EQ(TurnWBAngle(90, 2), 90);
  // The sum must be formed in 64 bits, as INT32_MAX + 90 overflows 32. The expected results are
  // 217 here and -218 for the lowest angle.
  EXPECT_EQ(TurnWBAngle(INT32_MAX, 0), static_cast<int32_t>((int64_t{INT32_MAX} + 90) % 360));
  EXPECT_EQ(TurnWBAngle(INT32_MIN, 1), static_cast<int32_t>((int64_t{INT32_MIN} - 90) % 360));
}

WB_DATA SampleBoard() {
  WB_DATA d;
  d.m_name = "Board \xE4\xBD\x93";
  // Above INT32_MAX on purpose: the XML shows it as the signed -1879048192.
  d.m_userId = 0x90000000u;
  d.m_page_count = 2;
  d.m_page_size = {640, 480};
  d.AppendPages(2);
  auto rect = std::make_unique<WBRectGraphics>();
  rect->SetRect(1, 2, 3, 4);
  d.Page(2)->m_graphicsobj_list.push_back(std::move(rect));
  auto line = std::make_unique<WBBeeLineGraphics>();
  line->m_point = {{0, 0}};  // cannot be written: left out
  d.Page(2)->m_graphicsobj_list.push_back(std::move(line));
  return d;
}

TEST(WBItemXml, WritesTheBoardInTheDocumentsOrderAndPassesXmllint) {
  const WB_DATA d = SampleBoard();
  const std::string text = PrintXml(*BuildWBItemXml(0x80000005u, d, true));
  // The rectangle's text is taken from the object writer itself, so this test fixes the board's
  // elements and their order but not the form of an object.
  const std::string rectText = PrintXml(*WriteWBGraphicsObjXml(d.Page(2)->m_graphicsobj_list[0].get()));
  EXPECT_EQ(text,
            "<WBItem ID=\"-2147483643\" UserID=\"-1879048192\" RightsIndex=\"0\" Name=\"Board \xE4\xBD\x93\"><FileList />"
            "<Tool Sel=\"1\" Zoom=\"-1\" /><Rotate Angle=\"0\" /><BkColor color=\"0\" /><Indicator X=\"0\" Y=\"0\" />"
            "<Doc Count=\"2\" Width=\"640\" Height=\"480\" Type=\"1\"><BG Guid=\"{00000000-0000-0000-0000-000000000000}\" Name=\"\" ExName=\"\" />"
            "<Page Id=\"1\" /><Page Id=\"2\">" + rectText + "</Page></Doc>"
            "<Scroll ptX=\"0\" ptY=\"0\" /><Action Name=\"\" /></WBItem>");
  // With false as the last argument the pages are still listed but their objects are left out, so
  // page 2 becomes an empty element.
  const std::string empty = PrintXml(*BuildWBItemXml(5, d, false));
  EXPECT_NE(empty.find("<Page Id=\"2\" />"), std::string::npos) << empty;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "item.xml", text);
  // Needs xmllint on the machine; it exits with 0 only if the text is well formed.
  EXPECT_EQ(testsupport::Shell("xmllint --noout " + (dir / "item.xml")), 0);
}

TEST(WBItemXml, LongNamesAreCutAtACharacterBoundary) {
  WB_DATA d;
  d.m_name = std::string(1037, 'n') + "\xE4\xBD\x93";  // the character would end at byte 1040
  TiXmlDocument doc;
  // The three-byte character has to go as a whole. Cutting by bytes alone could leave one or two
  // of its bytes, which is not valid UTF-8.
  const TiXmlElement* item = Root(&doc, PrintXml(*BuildWBItemXml(1, d, true)));
  EXPECT_EQ(std::string(item->Attribute("Name")), std::string(1037, 'n'));
}

TEST(WBDocXmlRead, Table) {
  const std::string obj = R"(<Obj ID="9" Type="1" LS="0" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)";
  // Two kinds of bad input differ. An object with a Type but no points is skipped and reading goes
  // on, while an element without Type ends its page, so the good object after it is lost. A page
  // Id above Count ends the whole reading: page 2 after page 5 stays empty. Counts from 1 to 9999
  // are accepted.
  const struct {
    const char* name;
    std::string xml;
    bool ok;
    std::vector<size_t> objects;  // per page
  } cases[] = {
      {"pages with objects", R"(<Doc Count="3" Width="10" Height="20"><Page Id="1">)" + obj + R"(</Page><Page Id="3">)" + obj + obj + "</Page></Doc>", true, {1, 0, 2}},
      {"page Id 5 of 3 stops reading there", R"(<Doc Count="3" Width="10" Height="20"><Page Id="1">)" + obj + R"(</Page><Page Id="5">)" + obj + R"(</Page><Page Id="2">)" + obj + "</Page></Doc>", true, {1, 0, 0}},
      {"an element without Type ends the page", R"(<Doc Count="1" Width="10" Height="20"><Page Id="1">)" + obj + "<Obj ID=\"1\"/>" + obj + "</Page></Doc>", true, {1}},
      {"invalid objects are left out", R"(<Doc Count="1" Width="10" Height="20"><Page Id="1"><Obj Type="1"/>)" + obj + "</Page></Doc>", true, {1}},
      {"no Count", R"(<Doc Width="10" Height="20"/>)", false, {}},
      {"Count 0", R"(<Doc Count="0" Width="10" Height="20"/>)", false, {}},
      {"no Height", R"(<Doc Count="1" Width="10"/>)", false, {}},
      {"9999 pages", R"(<Doc Count="9999" Width="10" Height="20"/>)", true, std::vector<size_t>(9999, 0)},
      {"10000 pages refused", R"(<Doc Count="10000" Width="10" Height="20"/>)", false, {}},
      {"2^31 pages refused", R"(<Doc Count="2147483647" Width="10" Height="20"/>)", false, {}},
  };
  for (const auto& c : cases) {
    TiXmlDocument doc;
    WB_DATA d;
    EXPECT_EQ(ReadWBDocXml(Root(&doc, c.xml), &d), c.ok) << c.name;
    if (!c.ok) {
      // The expression is simply an unsigned 0: a refused document must not leave pages behind.
      EXPECT_EQ(d.m_page_vector.size(), 1u - 1u) << c.name;
      continue;
    }
    // The vector has Count places even where no page was read, which is why a page's absence is
    // looked up with FindPage, whose numbers start at 1.
    ASSERT_EQ(d.m_page_vector.size(), c.objects.size()) << c.name;
    for (size_t i = 0; i < c.objects.size(); ++i) {
      // A page with nothing on it is not made.
      const WB_PAGE* page = d.FindPage(int32_t(i + 1));
      EXPECT_EQ(page != nullptr ? page->m_graphicsobj_list.size() : 0, c.objects[i]) << c.name << " page " << i + 1;
      // The size comes from Width and Height of the Doc element, and reaches both the board and
      // the pages made from it.
      EXPECT_EQ(page != nullptr ? page->m_page_size : d.m_page_size, (WBSize{10, 20}));
    }
  }
}

TEST(WBDocXmlRead, WhatIsWrittenReadsBackToTheSameText) {
  WB_DATA d = SampleBoard();
  d.m_file_guid.Data1 = 77;
  d.m_file_name = "deck.pdf";
  d.m_filext_name = "pdf";
  d.Page(1)->m_is_save_bgstream = 1;
  d.Page(1)->m_bg = std::make_unique<WBPictureGraphics>();
  d.Page(1)->m_bg->m_file_name = "bg.png";
  d.Page(1)->m_bg->m_file_stream_length = 12;
  const std::string text = PrintXml(*BuildWBDocXml(d, true));
  TiXmlDocument doc;
  WB_DATA back;
  ASSERT_TRUE(ReadWBDocXml(Root(&doc, text), &back));
  // Compares texts, not boards: the line with a single point is missing from the first text
  // already, so the board read back has fewer objects than the original and still matches.
  EXPECT_EQ(PrintXml(*BuildWBDocXml(back, true)), text);
  // Checked on its own, because two equal texts would not reveal a field that the writer leaves
  // out both times.
  EXPECT_EQ(back.m_file_guid.Data1, 77u);
}

TEST(WBFileXml, NeedsEveryKeyAndAGuidText) {
  WBFileNode f;
  f.guid.Data1 = 5;
  f.link = "TCP:127.0.0.1:9000;";
  f.appId = 7;
  f.checkCode = 0xFFFFFFFEu;
  const std::string text = PrintXml(*BuildWBFileXml(f));
  TiXmlDocument doc;
  WBFileNode back;
  ASSERT_TRUE(ReadWBFileXml(Root(&doc, text), &back));
  EXPECT_EQ(back.guid, f.guid);
  EXPECT_EQ(back.link, f.link);
  EXPECT_EQ(back.appId, 7);
  EXPECT_EQ(back.checkCode, 0xFFFFFFFEu);
  // Each element has one thing wrong: a Guid that is not GUID text, a missing Link, and an AppID
  // of 70000, above the 16-bit maximum of 65535. An empty Link is not the cause in the others, as
  // only its absence counts.
  for (const char* bad : {R"(<File Guid="x" Link="" AppID="1" CheckCode="1"/>)",
                          R"(<File Guid="{00000005-0000-0000-0000-000000000000}" AppID="1" CheckCode="1"/>)",
                          R"(<File Guid="{00000005-0000-0000-0000-000000000000}" Link="" AppID="70000" CheckCode="1"/>)"}) {
    TiXmlDocument d2;
    EXPECT_FALSE(ReadWBFileXml(Root(&d2, bad), &back)) << bad;
  }
}

TEST(WBStrokeSplitTest, LongStrokeBecomesUnbrokenSectionsThatEachFitAFrame) {
  WBPencilGraphics stroke;
  stroke.m_point_width = 3;
  stroke.m_line_style = 2;
  // Large, varied coordinates make the text long. The product is formed in 64 bits because 4999 *
  // 1000003 is about 5 billion; the remainder brings it back into the range of int32_t.
  for (int i = 0; i < 5000; ++i) stroke.m_point.push_back({static_cast<int32_t>(int64_t{i} * 1000003 % 2000000000), -i * 7919});
  const std::string path = "WBItem ID=-1/Doc/Page Id=9999";
  // The room left for an object's text once the frame's fixed part and the path are paid for. A
  // longer path therefore means shorter sections.
  const size_t budget = kWBDocFrameLimit - WBInsertFrameSize(path.size(), 0);
  ASSERT_GT(WBObjXmlSize(stroke), budget);
  const auto sections = SplitWBStroke(stroke, budget);
  ASSERT_GE(sections.size(), 2u);
  // The first section keeps the stroke's id; the others need ids of their own, which the sort and
  // adjacent_find at the end check, since adjacent_find sees only neighbours.
  EXPECT_EQ(sections[0]->m_id, stroke.m_id);
  std::vector<WBPoint> joined;
  std::vector<uint32_t> ids;
  for (const auto& p : sections) {
    const auto& line = dynamic_cast<const WBPencilGraphics&>(*p);
    EXPECT_EQ(line.m_point_width, 3);
    EXPECT_EQ(line.m_line_style, 2);
    ids.push_back(p->m_id);
    const size_t xml = WBObjXmlSize(*p);
    EXPECT_LE(xml, budget);
    std::vector<uint8_t> frame;
    // Builds a real frame with text of the section's size, so the budget is checked against the
    // writer's limit and not just against itself.
    EXPECT_TRUE(BuildWBInsertFrame(2, 0, path, std::string(xml, 'x'), &frame));
    if (!joined.empty()) {
      // Neighbouring sections share a point, otherwise a gap would show between them. One copy is
      // removed before joining, or the result would have an extra point at each boundary.
      EXPECT_EQ(line.m_point.front(), joined.back());  // unbroken
      joined.pop_back();
    }
    joined.insert(joined.end(), line.m_point.begin(), line.m_point.end());
  }
  EXPECT_EQ(joined, stroke.m_point);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(WBStrokeSplitTest, ShortStrokesStayWholeAndOtherObjectsAreNotSplit) {
  WBArrowGraphics arrow;
  arrow.m_point = {{1, 1}, {2, 2}};
  const auto one = SplitWBStroke(arrow, 10000);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->m_id, arrow.m_id);
  EXPECT_EQ(one[0]->m_obj_type, WB_OBJ_ARROW);
  // An empty result has two meanings: no section fits the budget, as here with 20 bytes, or the
  // object is not a stroke, as with the rectangle below despite its ample budget. Callers must
  // handle it before using the first section.
  EXPECT_TRUE(SplitWBStroke(arrow, 20).empty());  // not even two points fit
  WBRectGraphics rect;
  rect.SetRect(0, 0, 5, 5);
  EXPECT_TRUE(SplitWBStroke(rect, 100000).empty());
}

}  // namespace wbdocxml_test
