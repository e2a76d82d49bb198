// Boards and the receiving half: local operations and what they send, received edits and
// what they report, and two clients that end with the same boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <zlib.h>

#include "platform/clock.h"
#include "multiwhiteboard/WBDocFrames.h"
#include "multiwhiteboard/WBDocPath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "tests/multiwhiteboard/WBRandomEdits.h"
#include "tests/multiwhiteboard/WBTestClient.h"
#include "tests/support/FakeWBDocKeeper.h"

namespace wbboard_test {

using namespace multiwhiteboard;
using wbtest::Deliver;
using wbtest::WBTestClient;

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::string Id(uint32_t id) { return std::to_string(id); }

// Equal texts, or where they first differ (the texts are long).
::testing::AssertionResult SameBoards(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 200 ? at - 200 : 0;
  return ::testing::AssertionFailure() << "boards differ at byte " << at << ":\n" << a.substr(from, 300) << "\n"
                                       << b.substr(from, 300);
}

TEST(WBBoardLocal, RotationsWrapAndUnchangedScrollSendsNothing) {
  WBTestClient a;
  WBContainer* board = a.OpenBoard("r");
  a.sessions.frames.clear();
  board->MutableData().m_rotationangle = 270;
  board->Rotate(0);
  EXPECT_EQ(board->Data().m_rotationangle, 0);
  for (int32_t want : {-90, -180, -270, 0}) {
    board->Rotate(1);
    EXPECT_EQ(board->Data().m_rotationangle, want);
  }
  EXPECT_EQ(a.sessions.frames.size(), 5u);
  a.sessions.frames.clear();
  board->SetScroll(board->Data().m_lefttop_position);
  EXPECT_TRUE(a.sessions.frames.empty());
  board->SetScroll({3, 4});
  EXPECT_EQ(a.sessions.frames.size(), 1u);
}

TEST(WBBoardLocal, OpenModeOneKeepsPageAndZoomAndSendsNothing) {
  WBTestClient a;
  WBContainer board(0);
  board.SetOpenMode(WB_OPENMODE_LOCAL);
  // With a processor present, so that the open mode alone keeps the page and zoom.
  ASSERT_TRUE(board.Init(&a.processor, &a.files, 0xFFFF, &a.notify));
  board.OnLocalOpenWithName("local");
  board.SetCurPage(2);
  board.SetCurZoom(50);
  EXPECT_EQ(board.Data().m_page, 1);
  EXPECT_EQ(board.Data().m_zoom, -1);
  EXPECT_TRUE(a.sessions.frames.empty());
  EXPECT_EQ(board.Data().m_page_vector.size(), 1u);
  EXPECT_EQ(board.Data().m_page_size, (WBSize{800, 1024}));
  EXPECT_EQ(board.Data().m_file_guid, GUID{});
}

TEST(WBBoardLocal, PictureNamedTxtIsRefusedAndDeletesNameTheGivenPage) {
  WBTestClient a;
  WBContainer* board = a.OpenBoard("p");
  board->MutableData().AppendPages(0);
  board->MutableData().m_page_vector.push_back(std::make_unique<WB_PAGE>());
  board->MutableData().m_page_vector.back()->m_page_index = 2;
  auto pic = std::make_unique<WBPictureGraphics>();
  pic->SetRect(0, 0, 5, 5);
  pic->m_file_name = "/tmp/notes.txt";
  EXPECT_FALSE(board->OnLocalAddObject(1, std::move(pic)));
  EXPECT_TRUE(board->Data().Page(1)->m_graphicsobj_list.empty());
  // Deleting on page 2 while page 1 is current names page 2.
  auto rect = std::make_unique<WBRectGraphics>();
  rect->SetRect(0, 0, 5, 5);
  const uint32_t id = rect->m_id;
  ASSERT_TRUE(board->OnLocalAddObject(2, std::move(rect)));
  a.sessions.frames.clear();
  ASSERT_TRUE(board->OnLocalDelObject(2, id));
  ASSERT_EQ(a.sessions.frames.size(), 1u);
  WBDocFrame f;
  ASSERT_TRUE(ParseWBDocFrame(reinterpret_cast<const uint8_t*>(a.sessions.frames[0].data()), a.sessions.frames[0].size(), &f));
  EXPECT_EQ(f.path, WBObjPath(board->Id(), 2, id));
}

// Objects no frame can carry (they are not strokes, which are split): the board refuses
// them, logged, before it changes, so no other board misses what this one holds.
TEST(WBBoardLocal, EditsThatCannotFitAFrameAreRefusedBeforeTheBoardChanges) {
  const std::string huge(70000, 'x');
  struct Case {
    const char* what;
    std::function<std::unique_ptr<WBGraphicsObj>()> make;
    std::function<void(WBGraphicsObj*)> grow;
  } cases[] = {
      {"text",
       [] {
         auto t = std::make_unique<WBTextGraphics>();
         t->SetRect(0, 0, 50, 20);
         t->m_text = "short";
         return std::unique_ptr<WBGraphicsObj>(std::move(t));
       },
       [&](WBGraphicsObj* o) { static_cast<WBTextGraphics*>(o)->m_text = huge; }},
      {"text just over the limit",
       [] {
         auto t = std::make_unique<WBTextGraphics>();
         t->SetRect(0, 0, 50, 20);
         t->m_text = "short";
         return std::unique_ptr<WBGraphicsObj>(std::move(t));
       },
       [&](WBGraphicsObj* o) { static_cast<WBTextGraphics*>(o)->m_text = huge.substr(0, 64990); }},
  };
  for (const auto& c : cases) {
    WBTestClient a;
    WBContainer* board = a.OpenBoard("limits");
    // Adding it whole.
    auto big = c.make();
    c.grow(big.get());
    a.sessions.frames.clear();
    EXPECT_FALSE(board->OnLocalAddObject(1, std::move(big))) << c.what;
    EXPECT_TRUE(board->Data().Page(1)->m_graphicsobj_list.empty()) << c.what;
    EXPECT_TRUE(a.sessions.frames.empty()) << c.what;
    // Growing one already on the board.
    auto small = c.make();
    const uint32_t id = small->m_id;
    ASSERT_TRUE(board->OnLocalAddObject(1, std::move(small))) << c.what;
    const std::string before = a.Text();
    std::unique_ptr<WBGraphicsObj> changed(CreateWBGraphicsObj(WB_OBJ_TEXT));
    CopyWBGraphicsObj(changed.get(), board->Data().Page(1)->Find(id));
    c.grow(changed.get());
    a.sessions.frames.clear();
    EXPECT_FALSE(board->OnLocalModifyObject(1, changed.get())) << c.what;
    EXPECT_TRUE(a.Text() == before) << c.what << ": the board changed";
    EXPECT_TRUE(a.sessions.frames.empty()) << c.what;
  }
}

// A picture's name goes out as its file name without the sender's folders, cut by the
// name rule when long, and the sender's board keeps the same name as every other board.
TEST(WBBoardLocal, PictureNamesAreKeptAsTheyAreSent) {
  const std::string longName(300, 'n');
  const struct {
    std::string given;
    bool guidName;
    std::string kept;
  } cases[] = {
      {"/home/someone/Pictures/a.png", false, "a.png"},
      {"b.JPG", false, "b.JPG"},
      {"/tmp/" + longName + ".png", true, ".png"},
  };
  for (const auto& c : cases) {
    WBTestClient a, b;
    WBContainer* board = a.OpenBoard("pictures");
    Deliver(a, b);
    auto pic = std::make_unique<WBPictureGraphics>();
    pic->SetRect(0, 0, 5, 5);
    pic->m_file_name = c.given;
    const uint32_t id = pic->m_id;
    const std::string guid = WBGuidText(pic->m_file_guid);
    ASSERT_TRUE(board->OnLocalAddObject(1, std::move(pic))) << c.given;
    const auto* kept = static_cast<const WBPictureGraphics*>(board->Data().Page(1)->Find(id));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_file_name, (c.guidName ? guid : std::string()) + c.kept) << c.given;
    Deliver(a, b);
    EXPECT_TRUE(a.Text() == b.Text()) << c.given << "\n" << a.Text() << "\n" << b.Text();
    // A change that renames it keeps the same rule.
    auto renamed = std::make_unique<WBPictureGraphics>();
    CopyWBGraphicsObj(renamed.get(), kept);
    renamed->m_file_name = c.given;
    ASSERT_TRUE(board->OnLocalModifyObject(1, renamed.get()));
    EXPECT_EQ(kept->m_file_name, (c.guidName ? guid : std::string()) + c.kept) << c.given;
    Deliver(a, b);
    EXPECT_TRUE(a.Text() == b.Text()) << c.given;
  }
}

class WBParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = a.OpenBoard("shared");
    Deliver(a, b);
    shared = b.GetWBContainer(board->Id());
    ASSERT_NE(shared, nullptr);
    b.notify.calls.clear();
  }
  WBTestClient a, b;
  WBContainer* board = nullptr;
  WBContainer* shared = nullptr;
};

TEST_F(WBParserTest, Table) {
  const std::string n = Id(board->Id());
  const struct {
    const char* name;
    std::function<void()> edit;
    std::vector<std::string> reported;
  } cases[] = {
      {"unknown child is a no-op", [&] { b.handler.Parser().ModifyNode("WBItem ID=" + n + "/Unknown", "<Unknown a=\"1\"/>"); }, {}},
      {"unknown board delete is a no-op", [&] { b.handler.Parser().DeleteNode("WBItem ID=12"); }, {}},
      {"WBSel 7 without board 7", [&] { b.handler.Parser().InsertWBFileNode(2, 1, "", "", "<WBSel Sel=\"7\"/>"); }, {}},
      {"WBSel of the board", [&] { b.handler.Parser().InsertWBFileNode(2, 1, "", "", "<WBSel Sel=\"" + n + "\"/>"); }, {"OnActiveWB " + n}},
      {"BkColor index 7 keeps the colour", [&] { b.handler.Parser().ModifyNode("WBItem ID=" + n + "/BkColor", "<BkColor color=\"7\"/>"); },
       {"OnSetWBBkColor " + n + " 7 16777215"}},
      {"Tool with the current page reports only the zoom", [&] { b.handler.Parser().ModifyNode("WBItem ID=" + n + "/Tool", "<Tool Sel=\"1\" Zoom=\"150\"/>"); },
       {"OnSetCurZoom " + n + " 150"}},
      {"Tool without Zoom", [&] { b.handler.Parser().ModifyNode("WBItem ID=" + n + "/Tool", "<Tool Sel=\"3\"/>"); }, {}},
      {"Indicator needs X and Y", [&] { b.handler.Parser().ModifyNode("WBItem ID=" + n + "/Indicator", "<Indicator X=\"3\"/>"); }, {}},
      {"empty Action reports nothing", [&] { b.handler.Parser().ModifyNode("WBItem ID=" + n + "/Action", "<Action/>"); }, {}},
      {"object for a missing page is discarded",
       [&] { b.handler.Parser().InsertWBFileNode(2, 0, "WBItem ID=" + n + "/Doc/Page Id=9", "", R"(<Obj ID="1" Type="1" LS="0" LW="8" LC="5"><Pt Id="1" X="0" Y="0"/><Pt Id="2" X="1" Y="1"/></Obj>)"); }, {}},
      {"WBItem without Tool creates no board",
       [&] { b.handler.Parser().InsertWBFileNode(2, 0, "", "", R"(<WBItem ID="55" Name="x"><FileList/><Doc Count="1" Width="1" Height="1"/></WBItem>)"); }, {}},
  };
  for (const auto& c : cases) {
    b.notify.calls.clear();
    c.edit();
    EXPECT_EQ(b.notify.calls, c.reported) << c.name;
  }
  EXPECT_EQ(b.GetWBContainer(55), nullptr);
  EXPECT_EQ(shared->Data().m_bkcolor_index, 7);
}

TEST_F(WBParserTest, EmptyDocumentStillAnswersAndInsertsTheSelection) {
  WBTestClient c;
  c.handler.Parser().LoadDocument("", 0);
  EXPECT_TRUE(Has(c.notify.calls, "OnGetDocRep"));
  ASSERT_EQ(c.sessions.frames.size(), 1u);
  WBDocFrame f;
  ASSERT_TRUE(ParseWBDocFrame(reinterpret_cast<const uint8_t*>(c.sessions.frames[0].data()), c.sessions.frames[0].size(), &f));
  EXPECT_EQ(f.xml, "<WBSel Sel=\"0\" />");
}

// The board's element as the document holds it; empty when the client has no such board.
std::string ItemText(WBTestClient& client, uint32_t id) {
  WBContainer* found = client.GetWBContainer(id);
  if (found == nullptr) return "";
  std::ostringstream os;
  os << *BuildWBItemXml(id, found->Data(), true);
  return os.str();
}

// n elements each inside the last, around a child.
std::string Nested(int n, const std::string& inner = "") {
  std::string out;
  for (int i = 0; i < n; ++i) out += "<n>";
  out += inner;
  for (int i = 0; i < n; ++i) out += "</n>";
  return out;
}

TEST_F(WBParserTest, ADocumentIsReadElementByElementAndWhatCannotBeReadIsSkipped) {
  // Two honest boards with a stroke each, as a late joiner's document would hold them.
  WBContainer* second = a.OpenBoard("second", 2);
  for (WBContainer* target : {board, second}) {
    auto rect = std::make_unique<WBRectGraphics>();
    rect->SetRect(1, 2, 30, 40);
    target->OnLocalAddObject(1, std::move(rect));
  }
  Deliver(a, b);
  const std::string first = ItemText(a, board->Id());
  const std::string other = ItemText(a, second->Id());
  // A peer's over-nested element inside the second board's page, one at the root, a
  // broken element and a tag of no element between them.
  std::string inside = other;
  const size_t page = inside.find("<Page Id=\"1\"");
  ASSERT_NE(page, std::string::npos);
  inside.insert(inside.find('>', page) + 1, Nested(40, "<Obj/>"));
  const struct {
    const char* name;
    std::string document;
    bool cut;
  } cases[] = {
      {"whole", "<WBDoc>" + first + other + "</WBDoc>", false},
      {"nested at the root and in a page", "<WBDoc>" + Nested(40) + first + inside + "</WBDoc>", false},
      {"broken element and stray end tag", "<WBDoc><WBItem ID=\"5\"><Tool Sel=1/></WBItem></x>" + first + other +
                                               "</WBDoc>", false},
      {"cut in the middle of a third board", "<WBDoc>" + first + other + other.substr(0, other.size() / 2), true},
  };
  for (const auto& c : cases) {
    WBTestClient late;
    late.handler.Parser().LoadDocument(c.document.c_str(), c.document.size(), c.cut);
    EXPECT_EQ(ItemText(late, board->Id()), first) << c.name;
    EXPECT_EQ(ItemText(late, second->Id()), other) << c.name;
    EXPECT_EQ(Has(late.notify.calls, "OnDocumentIncomplete"), c.cut) << c.name;
    EXPECT_TRUE(Has(late.notify.calls, "OnGetDocRep")) << c.name;
  }
}

TEST_F(WBParserTest, PagesAreMadeWhenFirstUsedAndAPageHoldsABoundedNumberOfObjects) {
  // A peer's board of 9,999 announced pages costs a pointer a page until one is used.
  std::string pages;
  for (int p = 1; p <= kWBMaxPages; ++p) pages += "<Page Id=\"" + std::to_string(p) + "\"/>";
  const std::string item = "<WBItem ID=\"4242\" UserID=\"9\" RightsIndex=\"0\" Name=\"many\"><FileList/>"
                           "<Tool Sel=\"1\" Zoom=\"-1\"/><Doc Count=\"9999\" Width=\"800\" Height=\"1024\" Type=\"1\">" +
                           pages + "</Doc></WBItem>";
  b.handler.Parser().InsertWBFileNode(2, 0, "", "", item);
  WBContainer* many = b.GetWBContainer(4242);
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(many->Data().m_page_vector.size(), size_t(kWBMaxPages));
  size_t made = 0;
  for (const auto& page : many->Data().m_page_vector) made += page != nullptr;
  EXPECT_EQ(made, 0u);
  // Written back, every page is there as it was announced.
  std::ostringstream written;
  written << *BuildWBItemXml(4242, many->Data(), true);
  EXPECT_NE(written.str().find("<Page Id=\"9999\" />"), std::string::npos);

  // Objects past the page's bound are refused, live and from a document alike.
  const std::string path = "WBItem ID=4242/Doc/Page Id=7";
  std::string batch;
  for (size_t i = 0; i < kWBMaxPageObjects + 25; ++i) {
    batch += "<Obj ID=\"" + std::to_string(1000 + i) +
             "\" Type=\"1\" LS=\"0\" LW=\"8\" LC=\"5\"><Pt Id=\"1\" X=\"0\" Y=\"0\"/><Pt Id=\"2\" X=\"1\" Y=\"1\"/></Obj>";
    if (batch.size() > 60000 || i + 1 == kWBMaxPageObjects + 25) {
      b.handler.Parser().InsertWBFileNode(2, 0, path, "", batch);
      batch.clear();
    }
  }
  ASSERT_NE(many->Data().FindPage(7), nullptr);
  EXPECT_EQ(many->Data().FindPage(7)->m_graphicsobj_list.size(), kWBMaxPageObjects);
  made = 0;
  for (const auto& page : many->Data().m_page_vector) made += page != nullptr;
  EXPECT_EQ(made, 1u);
  std::ostringstream full;
  full << "<WBDoc>" << *BuildWBItemXml(4242, many->Data(), true) << "</WBDoc>";
  const std::string document = full.str();
  WBTestClient late;
  late.handler.Parser().LoadDocument(document.c_str(), document.size());
  ASSERT_NE(late.GetWBContainer(4242), nullptr);
  ASSERT_NE(late.GetWBContainer(4242)->Data().FindPage(7), nullptr);
  EXPECT_EQ(late.GetWBContainer(4242)->Data().FindPage(7)->m_graphicsobj_list.size(), kWBMaxPageObjects);
}

TEST_F(WBParserTest, AFrameThatFailsItsChecksChangesNoBoard) {
  auto rect = std::make_unique<WBRectGraphics>();
  rect->SetRect(0, 0, 5, 5);
  board->OnLocalAddObject(1, std::move(rect));
  auto bodies = a.TakeBodies();
  ASSERT_EQ(bodies.size(), 1u);
  auto cut = bodies[0];
  cut.pop_back();
  const std::string before = b.Text();
  EXPECT_FALSE(b.handler.OnData(cut.data(), static_cast<uint32_t>(cut.size())));
  EXPECT_EQ(b.Text(), before);
  EXPECT_TRUE(b.handler.OnData(bodies[0].data(), static_cast<uint32_t>(bodies[0].size())));
  EXPECT_NE(b.Text(), before);
}

// A document frame whose body inflates to exactly 64 KiB is read: the server may send one
// (a chunk of 65,526 bytes). One byte more does not inflate into the buffer and is dropped.
TEST(WBDocHandler, ABodyInflatingToExactly65536BytesIsRead) {
  for (const size_t frameLength : {size_t{65536}, size_t{65537}}) {
    const std::string head = "<Document>";
    const std::string tail = "</Document>";
    const size_t docLength = frameLength - 10;
    const std::string doc = head + std::string(docLength - head.size() - tail.size(), ' ') + tail;
    const auto frame = BuildWBDocChunkFrame(static_cast<uint32_t>(doc.size()), false, doc);
    ASSERT_EQ(frame.size(), frameLength);
    uLongf packed = compressBound(static_cast<uLong>(frame.size()));
    std::vector<uint8_t> body(1 + packed, 1);
    ASSERT_EQ(compress(body.data() + 1, &packed, frame.data(), static_cast<uLong>(frame.size())), Z_OK);
    body.resize(1 + packed);
    WBTestClient c;
    c.sessions.frames.clear();
    const bool read = c.handler.OnData(body.data(), static_cast<uint32_t>(body.size()));
    EXPECT_EQ(read, frameLength == 65536) << frameLength;
    EXPECT_EQ(Has(c.notify.calls, "OnGetDocRep"), frameLength == 65536) << frameLength;
  }
}

// A document whose chunks stop coming: after the stall time-out what came is read, the
// user is told, and the next document is taken.
TEST_F(WBParserTest, AStalledDocumentTransferEndsWithANoticeAfterItsTimeOut) {
  const std::string first = ItemText(a, board->Id());
  const std::string doc = "<WBDoc>" + first + "<WBItem ID=\"77\" Name=\"cut";
  const uint32_t total = uint32_t(doc.size()) + 5000;  // the rest never comes
  const auto frame = BuildWBDocChunkFrame(total, false, doc);
  XmlMsgPacker packer;
  packer.Init(&a.sessions, 0);
  const uint8_t* body = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(packer.Pack(reinterpret_cast<const char*>(frame.data()), uint32_t(frame.size()), &body, &length));
  WBTestClient late;
  late.handler.SetStallTimeoutMs(5000);
  ASSERT_TRUE(late.handler.OnData(body, length));
  late.handler.CheckStall();
  EXPECT_FALSE(Has(late.notify.calls, "OnGetDocRep"));
  platform::AdvanceClockForTest(4000 * 1000);
  late.handler.CheckStall();
  EXPECT_FALSE(Has(late.notify.calls, "OnGetDocRep"));
  platform::AdvanceClockForTest(1500 * 1000);
  late.handler.CheckStall();
  EXPECT_TRUE(Has(late.notify.calls, "OnDocumentIncomplete"));
  EXPECT_TRUE(Has(late.notify.calls, "OnGetDocRep"));
  EXPECT_EQ(ItemText(late, board->Id()), first);
  EXPECT_EQ(late.GetWBContainer(77), nullptr);
  // The next document starts afresh.
  const std::string next = "<WBDoc></WBDoc>";
  const auto again = BuildWBDocChunkFrame(uint32_t(next.size()), false, next);
  ASSERT_TRUE(packer.Pack(reinterpret_cast<const char*>(again.data()), uint32_t(again.size()), &body, &length));
  late.notify.calls.clear();
  EXPECT_TRUE(late.handler.OnData(body, length));
  EXPECT_TRUE(Has(late.notify.calls, "OnGetDocRep"));
}

// Hands what `from` sent to the document keeper and each edit it applied on to `to`.
int Route(WBTestClient& from, testsupport::FakeWBDocKeeper& keeper, WBTestClient& to) {
  int refused = 0;
  XmlMsgPacker packer;
  packer.Init(&from.sessions, 1);
  for (const auto& f : from.sessions.frames) {
    const std::vector<uint8_t> frame(f.begin(), f.end());
    const auto outcome = keeper.Apply(frame);
    if (outcome == testsupport::FakeWBDocKeeper::Outcome::Refused) ++refused;
    if (outcome != testsupport::FakeWBDocKeeper::Outcome::Applied) continue;
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    packer.Pack(f.data(), static_cast<uint32_t>(f.size()), &body, &length);
    to.handler.OnData(body, length);
  }
  from.sessions.frames.clear();
  return refused;
}

// Both clients draw, turn, scroll and close at random, each edit applied by the document
// keeper and forwarded at once; afterwards their boards are equal, and a client that
// loads the keeper's document in 1,000-byte chunks equals them too.
TEST(WBConvergence, RandomEditsFromBothSidesLeaveEqualBoards) {
  WBTestClient a, b;
  testsupport::FakeWBDocKeeper keeper;
  int refused = 0;
  std::mt19937 rng(20261216);
  WBTestClient* clients[] = {&a, &b};
  for (int op = 0; op < 2000; ++op) {
    WBTestClient& me = *clients[rng() % 2];
    wbtest::RandomWBEdit(me, rng, op);
    refused += Route(me, keeper, &me == &a ? b : a);
  }
  ASSERT_FALSE(a.boards.empty());
  EXPECT_EQ(refused, 0);
  EXPECT_TRUE(SameBoards(a.Text(), b.Text()));

  // The late joiner loads the keeper's document in 1,000-byte chunks.
  WBTestClient late;
  XmlMsgPacker packer;
  packer.Init(&late.sessions, 1);
  for (const auto& frame : keeper.Chunks(1000)) {
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(packer.Pack(reinterpret_cast<const char*>(frame.data()), static_cast<uint32_t>(frame.size()), &body, &length));
    ASSERT_TRUE(late.handler.OnData(body, length));
  }
  EXPECT_TRUE(Has(late.notify.calls, "OnGetDocRep"));
  EXPECT_TRUE(SameBoards(late.Text(), a.Text()));
}

// A board of 5,000 pages does not fit one insert: its pages go in as many frames as they
// need, and what is drawn on its first and last page reaches a participant and a late
// joiner alike.
TEST(WBManyPages, ABoardOf5000PagesReachesTheOthersWithItsFirstAndLastPage) {
  WBTestClient a, b;
  testsupport::FakeWBDocKeeper keeper;
  WBContainer* big = a.OpenBoard("deck", 5000);
  EXPECT_EQ(Route(a, keeper, b), 0);
  ASSERT_NE(b.GetWBContainer(big->Id()), nullptr);
  for (const int32_t page : {1, 5000}) {
    auto rect = std::make_unique<WBRectGraphics>();
    rect->SetRect(page, 2, 30, 40);
    big->OnLocalAddObject(page, std::move(rect));
  }
  EXPECT_EQ(Route(a, keeper, b), 0);
  WBTestClient late;
  XmlMsgPacker packer;
  packer.Init(&late.sessions, 1);
  for (const auto& frame : keeper.Chunks(60000)) {
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(packer.Pack(reinterpret_cast<const char*>(frame.data()), static_cast<uint32_t>(frame.size()), &body, &length));
    ASSERT_TRUE(late.handler.OnData(body, length));
  }
  const std::string expected = ItemText(a, big->Id());
  EXPECT_EQ(ItemText(b, big->Id()), expected);
  EXPECT_EQ(ItemText(late, big->Id()), expected);
  for (WBTestClient* other : {&b, &late}) {
    for (const int32_t page : {1, 5000}) {
      const WB_PAGE* got = other->GetWBContainer(big->Id())->Data().FindPage(page);
      ASSERT_NE(got, nullptr) << page;
      ASSERT_EQ(got->m_graphicsobj_list.size(), 1u) << page;
      EXPECT_EQ(got->m_graphicsobj_list[0]->m_id, a.GetWBContainer(big->Id())->Data().FindPage(page)->m_graphicsobj_list[0]->m_id);
    }
  }
}

}  // namespace wbboard_test
