// The sending half: what each board change puts on the session, and that nothing goes
// out before the login or past the frame limit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBDocPath.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBXml.h"
#include "multiwhiteboard/XMLDocMsgProcessor.h"
#include "tests/multiwhiteboard/WBRecordingSessions.h"

namespace wbproc_test {

using namespace multiwhiteboard;

// One frame as the tests compare it, used for both expected and recorded frames. The path and xml
// stay empty when ParseWBDocFrame does not accept the frame; the id is filled in either way.
struct Sent {
  uint16_t id;
  std::string path;
  std::string xml;
};

// Operations run from the processor through the writer into `sessions`, where the tests read the
// raw bytes. SetUp sets the login flag without sending a login, so a test starts with no frames
// recorded.
class XMLDocMsgProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writer.Init(&sessions, 9));
    writer.SetLoggedIn(true);
  }
  // Frames sent so far, parsed as the receiver parses them (the client's own ids too).
  std::vector<Sent> Frames() {
    std::vector<Sent> out;
    for (const auto& f : sessions.frames) {
      WBDocFrame frame;
      const auto* bytes = reinterpret_cast<const uint8_t*>(f.data());
      // The id is read from the first two bytes, low byte first: 0x02 0x01 would be 0x0102. It is
      // taken before parsing so that frames the parser turns down still show up with their id.
      Sent s{static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)), "", ""};
      if (ParseWBDocFrame(bytes, f.size(), &frame)) {
        s.path = frame.path;
        s.xml = frame.xml;
      }
      out.push_back(s);
    }
    return out;
  }

  // The writer keeps a pointer to the sessions and the processor one to the writer, hence this
  // order.
  wbtest::WBRecordingSessions sessions;
  XMLDocMsgWriter writer;
  XMLDocMsgProcessor processor{&writer};
};

TEST_F(XMLDocMsgProcessorTest, EachOperationSendsItsPathAndElement) {
  WBRectGraphics rect;
  rect.m_id = 77;
  rect.SetRect(0, 0, 4, 4);
  WBPictureGraphics pic;
  pic.m_id = 78;
  pic.SetRect(0, 0, 4, 4);
  // Data1 is written as eight lower-case hex digits, so 0xAB becomes "000000ab" in the expected
  // path.
  pic.m_file_guid.Data1 = 0xAB;
  const std::string picGuid = "{000000ab-0000-0000-0000-000000000000}";
  GUID fileGuid{};
  fileGuid.Data1 = 1;
  const struct {
    const char* name;
    std::function<bool()> op;
    // Frames in the order they must go out. The selection 0x80000000 is expected as -2147483648,
    // because the attribute is written as a signed 32-bit number. A null action name becomes an
    // empty one, and the 9 given to SetScroll appears nowhere in its frame.
    std::vector<Sent> want;
  } cases[] = {
      {"InsertWBSel", [&] { return processor.InsertWBSel(0); }, {{WBDOC_INSERT, "", "<WBSel Sel=\"0\" />"}}},
      {"ModifyWBSel", [&] { return processor.ModifyWBSel(0x80000000u); }, {{WBDOC_MODIFY, "WBSel", "<WBSel Sel=\"-2147483648\" />"}}},
      {"DeleteWB", [&] { return processor.DeleteWB(3); }, {{WBDOC_DELETE, "WBItem ID=3", ""}}},
      {"AddFile", [&] { return processor.AddFile(3, fileGuid, 5, 6, "TCP:a;"); },
       {{WBDOC_INSERT, "WBItem ID=3/FileList", "<File Guid=\"{00000001-0000-0000-0000-000000000000}\" Link=\"TCP:a;\" AppID=\"6\" CheckCode=\"5\" />"}}},
      {"AddObject", [&] { return processor.AddObject(3, 2, &rect); },
       {{WBDOC_INSERT, "WBItem ID=3/Doc/Page Id=2", "<Obj ID=\"77\" Type=\"5\" LS=\"0\" LW=\"8\" LC=\"65280\" BC=\"65280\" BS=\"0\" FM=\"0\"><Pt Id=\"1\" X=\"0\" Y=\"0\" /><Pt Id=\"2\" X=\"4\" Y=\"4\" /></Obj>"}}},
      {"ModifyObject", [&] { return processor.ModifyObject(3, 2, &rect); },
       {{WBDOC_MODIFY, "WBItem ID=3/Doc/Page Id=2/Obj ID=77", "<Obj ID=\"77\" Type=\"5\" LS=\"0\" LW=\"8\" LC=\"65280\" BC=\"65280\" BS=\"0\" FM=\"0\"><Pt Id=\"1\" X=\"0\" Y=\"0\" /><Pt Id=\"2\" X=\"4\" Y=\"4\" /></Obj>"}}},
      {"DelObject of a picture also deletes its file", [&] { return processor.DelObject(3, 2, &pic); },
       {{WBDOC_DELETE, "WBItem ID=3/Doc/Page Id=2/Obj ID=78", ""}, {WBDOC_DELETE, "WBItem ID=3/FileList/File Guid=" + picGuid, ""}}},
      {"SetTool", [&] { return processor.SetTool(3, -1, 4); }, {{WBDOC_MODIFY, "WBItem ID=3/Tool", "<Tool Sel=\"4\" Zoom=\"-1\" />"}}},
      {"SetIndicator", [&] { return processor.SetIndicator(3, 5, -6); }, {{WBDOC_MODIFY, "WBItem ID=3/Indicator", "<Indicator X=\"5\" Y=\"-6\" />"}}},
      {"SetScroll", [&] { return processor.SetScroll(3, 9, WBPoint{7, 8}); }, {{WBDOC_MODIFY, "WBItem ID=3/Scroll", "<Scroll ptX=\"7\" ptY=\"8\" />"}}},
      {"SetAction", [&] { return processor.SetAction(3, nullptr); }, {{WBDOC_MODIFY, "WBItem ID=3/Action", "<Action Name=\"\" />"}}},
      {"SetRotate", [&] { return processor.SetRotate(3, -90); }, {{WBDOC_MODIFY, "WBItem ID=3/Rotate", "<Rotate Angle=\"-90\" />"}}},
      {"SetBkColor", [&] { return processor.SetBkColor(3, 7); }, {{WBDOC_MODIFY, "WBItem ID=3/BkColor", "<BkColor color=\"7\" />"}}},
  };
  for (const auto& c : cases) {
    // Each row must see only its own frames.
    sessions.frames.clear();
    EXPECT_TRUE(c.op()) << c.name;
    const auto got = Frames();
    // Has to end the test on a mismatch, because the loop below indexes `want` by the number of
    // frames received.
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    // Compared by position: for a picture, the object's delete comes first and its file's second.
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].id, c.want[i].id) << c.name;
      EXPECT_EQ(got[i].path, c.want[i].path) << c.name;
      EXPECT_EQ(got[i].xml, c.want[i].xml) << c.name;
    }
  }
  // The selection insert carries flag 1, every other insert flag 0.
  sessions.frames.clear();
  // Sent first, so it is frame 0 and the object insert is frame 1.
  processor.InsertWBSel(4);
  processor.AddObject(3, 2, &rect);
  // With the id in bytes 0 and 1, the flag is byte 3.
  EXPECT_EQ(static_cast<uint8_t>(sessions.frames[0][3]), 1);
  EXPECT_EQ(static_cast<uint8_t>(sessions.frames[1][3]), 0);
  EXPECT_EQ(static_cast<uint8_t>(sessions.frames[1][2]), 2);
}

// While logged out, the writer turns down edits, GetDoc and Logout, and returns false for each.
// Login is the exception, as the flag can only follow from its reply.
TEST_F(XMLDocMsgProcessorTest, NothingButLoginBeforeTheLoginReply) {
  writer.SetLoggedIn(false);
  WBRectGraphics rect;
  rect.SetRect(0, 0, 1, 1);
  EXPECT_FALSE(processor.AddObject(1, 1, &rect));
  EXPECT_FALSE(writer.GetDoc());
  EXPECT_FALSE(writer.Logout());
  EXPECT_TRUE(sessions.frames.empty());
  const GUID g{};
  EXPECT_TRUE(writer.Login(5, 6, &g));
  // Exactly one frame: the calls refused earlier were dropped, not held back and sent along with
  // the login.
  ASSERT_EQ(sessions.frames.size(), 1u);
  EXPECT_EQ(sessions.frames[0].size(), 28u);
}

TEST_F(XMLDocMsgProcessorTest, AFailedSendIsReportedAndObjectsWithoutPointsSendNothing) {
  WBBeeLineGraphics line;
  // A line with a single point: AddObject reports failure and no frame is made.
  line.m_point = {{0, 0}};
  EXPECT_FALSE(processor.AddObject(1, 1, &line));
  EXPECT_TRUE(sessions.frames.empty());
  // Set only after the check for no frames, so the two causes of failure stay apart: here the
  // operation is valid and the session turns it down.
  sessions.refuse = true;
  EXPECT_FALSE(processor.DeleteWB(1));
}

// Builds 3 pages of 80 strokes with 20 points each, 240 objects and 4,800 points, and checks that
// the split keeps every frame within the limit and the number of objects unchanged.
TEST_F(XMLDocMsgProcessorTest, ABoardTooLargeForOneInsertGoesPageByPageWithinTheLimit) {
  WB_DATA d;
  d.m_name = "big";
  d.m_page_count = 3;
  // Pages are numbered from 1, so Page(1) to Page(3) exist after this.
  d.AppendPages(3);
  size_t objects = 0;
  for (int p = 1; p <= 3; ++p) {
    for (int i = 0; i < 80; ++i) {
      auto line = std::make_unique<WBPencilGraphics>();
      // Gives each point its own place: stroke 79, point 19 on page 3 is at (79019, -300019). The
      // long numbers also add to the size of the XML.
      for (int k = 0; k < 20; ++k) line->m_point.push_back({i * 1000 + k, -p * 100000 - k});
      d.Page(p)->m_graphicsobj_list.push_back(std::move(line));
      ++objects;
    }
  }
  ASSERT_TRUE(processor.OnDocOpened(0x80000001u, d));
  const auto got = Frames();
  // At least the board itself and two inserts of objects.
  ASSERT_GT(got.size(), 2u);
  // Measures the raw frames, header included, not just their XML.
  for (const auto& f : sessions.frames) EXPECT_LE(f.size(), kWBDocFrameLimit);
  // The board first, with empty pages, then only objects under its pages.
  EXPECT_EQ(got[0].path, "");
  TiXmlDocument first;
  ASSERT_TRUE(ParseWBXml(got[0].xml.c_str(), got[0].xml.size(), &first));
  WB_DATA back;
  ASSERT_TRUE(ReadWBDocXml(first.RootElement()->FirstChildElement("Doc"), &back));
  // A null page counts as empty too. An object found here would arrive twice, once with the board
  // and once under its page.
  for (const auto& page : back.m_page_vector) EXPECT_TRUE(page == nullptr || page->m_graphicsobj_list.empty());
  size_t received = 0;
  for (size_t i = 1; i < got.size(); ++i) {
    const WBDocPath path = ParseWBDocPath(got[i].path);
    EXPECT_EQ(path.kind, WBPathKind::Page);
    // The id has its top bit set and must survive being written into the path as text and parsed
    // again.
    EXPECT_EQ(path.board, 0x80000001u);
    TiXmlDocument objs;
    ASSERT_TRUE(ParseWBXml(got[i].xml.c_str(), got[i].xml.size(), &objs));
    // One insert can carry several objects side by side, so all top-level elements are counted.
    for (const TiXmlElement* e = objs.FirstChildElement("Obj"); e; e = e->NextSiblingElement("Obj")) ++received;
  }
  // All 240 must arrive, summed over the frames of all three pages.
  EXPECT_EQ(received, objects);
}

// A default WB_DATA has no name; opening it must return false before anything reaches the session.
TEST_F(XMLDocMsgProcessorTest, ABoardWithoutANameIsNotSent) {
  WB_DATA d;
  EXPECT_FALSE(processor.OnDocOpened(1, d));
  EXPECT_TRUE(sessions.frames.empty());
}

}  // namespace wbproc_test
