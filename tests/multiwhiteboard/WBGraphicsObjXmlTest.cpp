// The `Obj` element: golden text per type, what the reader keeps and refuses, and that
// everything written is well-formed XML to a standard parser.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBXml.h"
#include "tests/support/TempDir.h"

namespace wbobjxml_test {

using namespace multiwhiteboard;

std::string Print(const TiXmlElement& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

std::unique_ptr<WBGraphicsObj> ReadText(const std::string& xml) {
  TiXmlDocument doc;
  doc.Parse(xml.c_str());
  return ReadWBGraphicsObjXml(doc.RootElement());
}

const GUID kGuid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10}};
const char kGuidText[] = "{01020304-0506-0708-090a-0b0c0d0e0f10}";

std::unique_ptr<WBGraphicsObj> Sample(uint32_t type) {
  std::unique_ptr<WBGraphicsObj> obj(CreateWBGraphicsObj(type));
  obj->m_id = 0x80000001u;  // printed as a negative number
  auto* p = static_cast<WBPointGraphics*>(obj.get());
  if (auto* plane = dynamic_cast<WBPlaneGraphics*>(obj.get())) {
    plane->SetRect(100, 50, 20, 10);
  } else if (type == WB_OBJ_HAND) {
    p->m_point = {{1, 2}};
  } else {
    p->m_point = {{1, 2}, {3, 4}};
  }
  if (auto* t = dynamic_cast<WBTextGraphics*>(obj.get())) t->m_text = "a<b";
  if (auto* pic = dynamic_cast<WBPictureGraphics*>(obj.get())) {
    pic->m_file_guid = kGuid;
    pic->m_file_name = "p.png";
    pic->m_file_stream_pos = 3;
    pic->m_file_stream_length = 4000;
  }
  return obj;
}

TEST(WBObjXmlWriter, GoldenTextOfOneObjectPerType) {
  const std::string font = "<Font Name=\"\xE5\xAE\x8B\xE4\xBD\x93\" Width=\"0\" Height=\"-24\" Weight=\"400\" Underline=\"0\" StrikeOut=\"0\" CharSet=\"0\" />";
  const std::string corners = "<Pt Id=\"1\" X=\"20\" Y=\"10\" /><Pt Id=\"2\" X=\"100\" Y=\"50\" />";
  const std::string line = "<Pt Id=\"1\" X=\"1\" Y=\"2\" /><Pt Id=\"2\" X=\"3\" Y=\"4\" />";
  const struct {
    uint32_t type;
    std::string text;
  } cases[] = {
      {1, "<Obj ID=\"-2147483647\" Type=\"1\" LS=\"0\" LW=\"8\" LC=\"65280\">" + line + "</Obj>"},
      {2, "<Obj ID=\"-2147483647\" Type=\"2\" LS=\"0\" LW=\"8\" LC=\"65280\">" + line + "</Obj>"},
      {3, "<Obj ID=\"-2147483647\" Type=\"3\" LS=\"0\" LW=\"8\" LC=\"65280\">" + line + "</Obj>"},
      {4, "<Obj ID=\"-2147483647\" Type=\"4\" LS=\"0\" LW=\"8\" LC=\"65280\">" + line + "</Obj>"},
      {5, "<Obj ID=\"-2147483647\" Type=\"5\" LS=\"0\" LW=\"8\" LC=\"65280\" BC=\"65280\" BS=\"0\" FM=\"0\">" + corners + "</Obj>"},
      {6, "<Obj ID=\"-2147483647\" Type=\"6\" LS=\"0\" LW=\"8\" LC=\"65280\" BC=\"65280\" BS=\"0\" FM=\"0\">" + corners + "</Obj>"},
      {7, "<Obj ID=\"-2147483647\" Type=\"7\" LS=\"0\" LW=\"8\" LC=\"65280\" BC=\"65280\" BS=\"0\" FM=\"0\">" + corners + "</Obj>"},
      {8, "<Obj ID=\"-2147483647\" Type=\"8\" TC=\"0\">" + font + "<Text>a&lt;b</Text>" + corners + "</Obj>"},
      {9, "<Obj ID=\"-2147483647\" Type=\"9\" X=\"1\" Y=\"2\" LW=\"8\" LC=\"65280\"><Pt Id=\"1\" X=\"1\" Y=\"2\" /></Obj>"},
      {10, "<Obj ID=\"-2147483647\" Type=\"10\"><Stream Guid=\"" + std::string(kGuidText) + "\" Name=\"p.png\" Pos=\"3\" Len=\"4000\" />" + corners + "</Obj>"},
  };
  for (const auto& c : cases) {
    auto e = WriteWBGraphicsObjXml(Sample(c.type).get());
    ASSERT_NE(e, nullptr) << c.type;
    EXPECT_EQ(Print(*e), c.text) << c.type;
  }
}

TEST(WBObjXmlWriter, EveryObjectWrittenPassesXmllint) {
  testsupport::TempDir dir;
  std::string all = "<Page Id=\"1\">";
  for (uint32_t type = 1; type <= 10; ++type) {
    auto obj = Sample(type);
    if (auto* t = dynamic_cast<WBTextGraphics*>(obj.get())) t->m_text = "x & y \"quoted\" <tag> \xE4\xBD\x93";
    if (auto* pic = dynamic_cast<WBPictureGraphics*>(obj.get())) pic->m_file_name = "a&b\"<>.png";
    auto e = WriteWBGraphicsObjXml(obj.get());
    ASSERT_NE(e, nullptr);
    all += Print(*e);
  }
  all += "</Page>";
  testsupport::WriteFile(dir / "page.xml", all);
  EXPECT_EQ(testsupport::Shell("xmllint --noout " + (dir / "page.xml")), 0) << all;
}

TEST(WBObjXmlWriter, RefusesObjectsWithoutTheirPoints) {
  const struct {
    uint32_t type;
    size_t points;
    bool written;
  } cases[] = {{1, 1, false}, {1, 2, true}, {3, 0, false}, {9, 0, false}, {5, 7, false}, {8, 2, false}, {10, 8, true}};
  for (const auto& c : cases) {
    std::unique_ptr<WBGraphicsObj> obj(CreateWBGraphicsObj(c.type));
    static_cast<WBPointGraphics*>(obj.get())->m_point.resize(c.points);
    EXPECT_EQ(WriteWBGraphicsObjXml(obj.get()) != nullptr, c.written) << c.type << " with " << c.points;
  }
  WBPointGraphics point;  // written with whatever points it has
  EXPECT_NE(WriteWBGraphicsObjXml(&point), nullptr);
  WBGraphicsObj* none = nullptr;
  EXPECT_EQ(WriteWBGraphicsObjXml(none), nullptr);
}

TEST(WBObjXmlRoundTrip, EveryTypeReadsBackEqual) {
  for (uint32_t type = 1; type <= 10; ++type) {
    auto obj = Sample(type);
    auto e = WriteWBGraphicsObjXml(obj.get());
    ASSERT_NE(e, nullptr);
    auto back = ReadText(Print(*e));
    ASSERT_NE(back, nullptr) << type << ": " << Print(*e);
    EXPECT_EQ(back->m_id, 0x80000001u);
    EXPECT_EQ(back->m_obj_type, type);
    auto again = WriteWBGraphicsObjXml(back.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Print(*again), Print(*e)) << type;
    EXPECT_EQ(static_cast<WBPointGraphics*>(back.get())->m_point, static_cast<WBPointGraphics*>(obj.get())->m_point);
  }
}

// A board that applies a peer's text object and one that loads it from a saved file must
// read the same text: what is read, written and read again is written the same.
TEST(WBObjXmlRoundTrip, APeersTextReadsTheSameOnceWrittenBack) {
  const auto text = [](const std::string& body) {
    return "<Obj ID=\"7\" Type=\"8\" TC=\"0\"><Text>" + body +
           "</Text><Pt Id=\"1\" X=\"2\" Y=\"1\"/><Pt Id=\"2\" X=\"0\" Y=\"0\"/></Obj>";
  };
  const struct {
    const char* name;
    std::string xml;
    const char* written;  // a part of the text written
  } cases[] = {
      {"a bare ampersand", text("a & b"), "<Text>a &amp; b</Text>"},
      {"a broken UTF-8 sequence before blanks", text("\xF0  -"), "<Text>\xEF\xBF\xBD -</Text>"},
  };
  const auto readWrite = [](const std::string& xml) {
    TiXmlDocument doc;
    if (!ParseWBXml(xml.data(), xml.size(), &doc)) return std::string("(refused)");
    auto obj = ReadWBGraphicsObjXml(doc.RootElement());
    if (obj == nullptr) return std::string("(not read)");
    auto e = WriteWBGraphicsObjXml(obj.get());
    return e == nullptr ? std::string("(not written)") : Print(*e);
  };
  for (const auto& c : cases) {
    const std::string once = readWrite(c.xml);
    EXPECT_NE(once.find(c.written), std::string::npos) << c.name << ": " << once;
    EXPECT_EQ(readWrite(once), once) << c.name;
  }
}

struct ReadCase {
  const char* name;
  std::string xml;
  bool valid;
  std::function<void(const WBGraphicsObj&)> check;
};

template <class T>
const T& As(const WBGraphicsObj& o) {
  return dynamic_cast<const T&>(o);
}

TEST(WBObjXmlReader, Table) {
  const std::string longName = std::string(296, 'n') + ".png";
  const std::string hugeName = std::string(5000, 'n') + ".jpg";
  const std::string longFace = std::string(29, 'f') + "\xE5\xAE\x8B";  // the character would end at byte 32
  const std::string pic = "<Obj ID=\"5\" Type=\"10\"><Stream Guid=\"" + std::string(kGuidText) + "\" Name=\"";
  const std::string rect = "<Pt Id=\"1\" X=\"100\" Y=\"50\"/><Pt Id=\"2\" X=\"20\" Y=\"10\"/></Obj>";
  const ReadCase cases[] = {
      {"line LW 264 stored as 8", R"(<Obj ID="1" Type="1" LS="0" LW="264" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)", true,
       [](const WBGraphicsObj& o) { EXPECT_EQ(As<WBLineGraphics>(o).m_point_width, 8); }},
      {"negative id reads back to the same 32 bits", R"(<Obj ID="-1" Type="3" LS="0" LW="1" LC="-16777216"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)", true,
       [](const WBGraphicsObj& o) {
         EXPECT_EQ(o.m_id, 0xFFFFFFFFu);
         EXPECT_EQ(As<WBLineGraphics>(o).m_point_color, 0xFF000000u);
       }},
      {"line without LS", R"(<Obj ID="1" Type="1" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)", false, nullptr},
      {"line with one point", R"(<Obj ID="1" Type="2" LS="0" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/></Obj>)", false, nullptr},
      {"points stop at the first Pt without Y", R"(<Obj ID="1" Type="3" LS="0" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/><Pt Id="3" X="1"/><Pt Id="4" X="1" Y="1"/></Obj>)", true,
       [](const WBGraphicsObj& o) { EXPECT_EQ(As<WBLineGraphics>(o).m_point.size(), 2u); }},
      {"number with trailing text", R"(<Obj ID="1" Type="1" LS="0" LW="8x" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)", false, nullptr},
      {"number past 32 bits", R"(<Obj ID="4294967296" Type="1" LS="0" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)", false, nullptr},
      {"rectangle corners give 8 handles", R"(<Obj ID="1" Type="5" LS="0" LW="8" LC="5" BC="6" BS="1" FM="2">)" + rect, true,
       [](const WBGraphicsObj& o) {
         const std::vector<WBPoint> want = {{20, 10}, {60, 10}, {100, 10}, {100, 30}, {100, 50}, {60, 50}, {20, 50}, {20, 30}};
         EXPECT_EQ(As<WBRectGraphics>(o).m_point, want);
         EXPECT_EQ(As<WBRectGraphics>(o).m_fill_mode, 2);
       }},
      {"ellipse with odd size", R"(<Obj ID="1" Type="7" LS="0" LW="8" LC="5" BC="6" BS="1" FM="2"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="5" Y="3"/></Obj>)", true,
       [](const WBGraphicsObj& o) {
         EXPECT_EQ(As<WBEllipseGraphics>(o).m_point[1], (WBPoint{2, 0}));
         EXPECT_EQ(As<WBEllipseGraphics>(o).m_point[3], (WBPoint{5, 1}));
       }},
      {"rectangle with one corner", R"(<Obj ID="1" Type="6" LS="0" LW="8" LC="5" BC="6" BS="1" FM="2"><Pt Id="1" X="0" Y="0"/></Obj>)", false, nullptr},
      {"rectangle without FM", R"(<Obj ID="1" Type="6" LS="0" LW="8" LC="5" BC="6" BS="1">)" + rect, false, nullptr},
      {"empty Text discarded", R"(<Obj ID="1" Type="8" TC="0"><Text></Text>)" + rect, false, nullptr},
      {"Text missing", R"(<Obj ID="1" Type="8" TC="0">)" + rect, false, nullptr},
      {"text without TC", R"(<Obj ID="1" Type="8"><Text>hi</Text>)" + rect, false, nullptr},
      {"text without Font keeps the default", R"(<Obj ID="1" Type="8" TC="7"><Text>hi</Text>)" + rect, true,
       [](const WBGraphicsObj& o) {
         EXPECT_EQ(As<WBTextGraphics>(o).m_text, "hi");
         EXPECT_STREQ(As<WBTextGraphics>(o).m_text_font.lfFaceName, "\xE5\xAE\x8B\xE4\xBD\x93");
       }},
      {"face name stays UTF-8", "<Obj ID=\"1\" Type=\"8\" TC=\"7\"><Font Name=\"\xE9\xBB\x91\xE4\xBD\x93\" Height=\"-12\" Weight=\"700\" Underline=\"1\"/><Text>hi</Text>" + rect, true,
       [](const WBGraphicsObj& o) {
         const WBLogFont& f = As<WBTextGraphics>(o).m_text_font;
         EXPECT_STREQ(f.lfFaceName, "\xE9\xBB\x91\xE4\xBD\x93");
         EXPECT_EQ(f.lfHeight, -12);
         EXPECT_EQ(f.lfWeight, 700);
         EXPECT_EQ(f.lfUnderline, 1);
         EXPECT_EQ(f.lfPitchAndFamily, 48);
       }},
      {"long face name cut to 31 bytes at a character boundary", "<Obj ID=\"1\" Type=\"8\" TC=\"7\"><Font Name=\"" + longFace + "\"/><Text>hi</Text>" + rect, true,
       [longFace](const WBGraphicsObj& o) { EXPECT_EQ(std::string(As<WBTextGraphics>(o).m_text_font.lfFaceName), longFace.substr(0, 29)); }},
      {"300-byte picture name becomes the GUID text and .png", pic + longName + "\" Pos=\"0\" Len=\"9\"/>" + rect, true,
       [](const WBGraphicsObj& o) {
         EXPECT_EQ(As<WBPictureGraphics>(o).m_file_name, std::string(kGuidText) + ".png");
         EXPECT_EQ(As<WBPictureGraphics>(o).m_file_guid, kGuid);
       }},
      {"5000-byte picture name", pic + hugeName + "\" Pos=\"0\" Len=\"9\"/>" + rect, true,
       [](const WBGraphicsObj& o) { EXPECT_EQ(As<WBPictureGraphics>(o).m_file_name, std::string(kGuidText) + ".jpg"); }},
      {"255-byte picture name kept", pic + std::string(251, 'k') + ".png\" Pos=\"0\" Len=\"9\"/>" + rect, true,
       [](const WBGraphicsObj& o) { EXPECT_EQ(As<WBPictureGraphics>(o).m_file_name.size(), 255u); }},
      {"picture GUID not a GUID text keeps its own", "<Obj ID=\"5\" Type=\"10\"><Stream Guid=\"\" Name=\"a.png\" Pos=\"0\" Len=\"9\"/>" + rect, true,
       [](const WBGraphicsObj& o) { EXPECT_NE(As<WBPictureGraphics>(o).m_file_guid, GUID{}); }},
      {"picture without Len", pic + "a.png\" Pos=\"0\"/>" + rect, false, nullptr},
      {"picture without Stream", "<Obj ID=\"5\" Type=\"10\">" + rect, false, nullptr},
      {"hand in the point layout", R"(<Obj ID="1" Type="9" LW="3" LC="5"><Pt Id="1" X="7" Y="8"/></Obj>)", true,
       [](const WBGraphicsObj& o) { EXPECT_EQ(As<WBHandGraphics>(o).m_point, (std::vector<WBPoint>{{7, 8}})); }},
      {"hand with only X and Y", R"(<Obj ID="1" Type="9" X="7" Y="8"/>)", true,
       [](const WBGraphicsObj& o) { EXPECT_EQ(As<WBHandGraphics>(o).m_point, (std::vector<WBPoint>{{7, 8}})); }},
      {"hand without a position", R"(<Obj ID="1" Type="9"/>)", false, nullptr},
      {"type 11 not created", R"(<Obj ID="1" Type="11" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/></Obj>)", false, nullptr},
      {"type 0", R"(<Obj ID="1" Type="0"/>)", false, nullptr},
      {"no Type", R"(<Obj ID="1"/>)", false, nullptr},
      {"no ID", R"(<Obj Type="1" LS="0" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)", false, nullptr},
  };
  for (const auto& c : cases) {
    auto obj = ReadText(c.xml);
    EXPECT_EQ(obj != nullptr, c.valid) << c.name;
    if (obj != nullptr && c.check) {
      SCOPED_TRACE(c.name);
      c.check(*obj);
    }
  }
}

TEST(WBGuidTextParse, OnlyTheThirtyEightCharacterForm) {
  GUID g{};
  EXPECT_TRUE(ParseWBGuidText(kGuidText, &g));
  EXPECT_EQ(g, kGuid);
  EXPECT_EQ(WBGuidText(kGuid), kGuidText);
  for (const char* bad : {"", "{01020304-0506-0708-090a-0b0c0d0e0f1}", "{01020304-0506-0708-090a-0b0c0d0e0f1g}",
                          "(01020304-0506-0708-090a-0b0c0d0e0f10)", "{01020304-0506-0708-090a-0b0c0d0e0f100}"}) {
    EXPECT_FALSE(ParseWBGuidText(bad, &g)) << bad;
  }
}

}  // namespace wbobjxml_test
