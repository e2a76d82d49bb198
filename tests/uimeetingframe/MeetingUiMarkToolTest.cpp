// The mark-tool palette in meetingui as alice uses it, in the room with bob's corecli
// and his wbtool board: the tool, colour, width and fill she presses reach bob's copy of
// her rectangle, and a picture she inserts reaches him as a picture object with its file.
#include "tests/uimeetingframe/MeetingUiBoardsFixture.h"

namespace meetingui_boards {
namespace {

// The value of `key=` in a printed line.
std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

TEST_F(MeetingUiBoards, ThePalettesChoicesAndPictureReachThePeer) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  // The window's board logs in to the document server meanwhile.
  sleep(5);
  Send("share whiteboard");
  const std::string listed = ListedWith("title=alice-Whiteboard1");
  ASSERT_NE(listed.find("title=alice-Whiteboard1 "), std::string::npos) << listed << Printed();
  const std::string board = Line(R"(board (\d+) title=alice-Whiteboard1 )");
  const std::string id = board.substr(6, board.find(' ', 6) - 6);
  // The dump writes ids as signed 32-bit numbers.
  const std::string dumpId = std::to_string(int32_t(std::stoul(id)));

  // A rectangle, a red stroke, width 4 and fill mode 1, pressed on the palette.
  struct Step {
    const char* command;
    const char* key;
    const char* value;
  } steps[] = {{"marktool press 1006 5", "type", "5"},
               {"marktool color FF0000", "stroke", "FF0000"},
               {"marktool press 1009 width 4", "width", "4"},
               {"marktool press 1009 fill 1", "fill", "1"}};
  for (const Step& step : steps) {
    const std::string state = Ask(step.command, "marktool ");
    EXPECT_EQ(Field(state, step.key), step.value) << step.command << "\n" << state << Printed();
  }
  const std::string state = Ask("marktool state", "marktool ");
  EXPECT_EQ(Field(state, "type"), "5") << state;
  EXPECT_EQ(Field(state, "shown"), "YES") << "the palette opened over her own board\n" << state;
  const std::string drew = Ask("board draw " + id + " 1 tool 300 300 400 380", "board drew");
  ASSERT_FALSE(drew.empty()) << Printed();
  const std::string objId = std::to_string(int32_t(std::stoul(drew.substr(drew.rfind(' ') + 1))));

  // Bob's document holds her rectangle with those values (colours 0x00BBGGRR).
  const std::string seen = Peer("", "peer1");
  ASSERT_NE(seen.find("\ndone\n"), std::string::npos) << seen;
  const std::string obj = "//WBItem[@ID=\"" + dumpId + "\"]//Obj[@ID=\"" + objId + "\"]";
  const std::string dump = dir / "peer1.xml";
  EXPECT_EQ(XPath(dump, "string(" + obj + "/@Type)"), "5") << testsupport::ReadFile(dump);
  EXPECT_EQ(XPath(dump, "string(" + obj + "/@LC)"), "255") << testsupport::ReadFile(dump);
  EXPECT_EQ(XPath(dump, "string(" + obj + "/@LW)"), "4");
  EXPECT_EQ(XPath(dump, "string(" + obj + "/@FM)"), "1");
  EXPECT_EQ(XPath(dump, "string(" + obj + "/@BC)"), "65280") << "the green fill of before";

  // The window's full screen keeps the palette over the board area, and Escape brings
  // it back to its normal place. (Headless, the full-screen frame is the window's own;
  // the move itself is checked in the window's process, PalettePlace.)
  const std::string normal = Field(Ask("marktool state", "marktool "), "at");
  ASSERT_NE(Ask("fullscreen", "state ").find("fullscreen YES"), std::string::npos) << Printed();
  const std::string full = Ask("marktool state", "marktool ");
  EXPECT_EQ(Field(full, "shown"), "YES") << Printed();
  EXPECT_EQ(Field(full, "at"), normal) << "no full-screen areas: the normal place\n" << Printed();
  ASSERT_NE(Ask("escape", "state ").find("fullscreen NO"), std::string::npos) << Printed();
  EXPECT_EQ(Field(Ask("marktool state", "marktool "), "at"), normal) << Printed();

  // A picture from the palette: copied into her board folder, drawn on her page, and
  // fetched by bob as a picture object with the same bytes.
  transfer->ServeUploadsByGuid();
  const std::string photo = dir / "photo.png";
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.8, 0.5, 0.1);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, photo.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  // Her page view takes the palette's picture callback when it draws, as on screen.
  ASSERT_FALSE(Ask("png boards", "png ").empty()) << Printed();
  ASSERT_EQ(Ask("marktool picture " + photo, "marktool picture"), "marktool picture photo.png") << Printed();
  const std::string copied =
      testsupport::ShellOutput("ls '" + (dir / "Documents/whiteboard") + "'/\\{*\\}/photo.png 2>/dev/null | head -1");
  ASSERT_FALSE(copied.empty()) << testsupport::ShellOutput("find '" + dir.path() + "' -name photo.png");
  EXPECT_EQ(testsupport::Shell("cmp '" + photo + "' '" + copied.substr(0, copied.size() - 1) + "'"), 0);
  std::vector<std::string> kinds;
  for (int waited = 0; waited < kWaitMs; waited += 200) {
    kinds = Kinds(id, 1);
    if (std::find(kinds.begin(), kinds.end(), "10") != kinds.end()) break;
    usleep(200 * 1000);
  }
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "10"), kinds.end()) << Printed();
  // Bob's board receives the file into the folder of its GUID, the same name as hers; made
  // beforehand, it stays after his run (the core removes only folders it made itself).
  const std::string copy = copied.substr(0, copied.size() - 1);
  const std::string folder = copy.substr(0, copy.rfind('/'));
  const std::string guidFolder = folder.substr(folder.rfind('/') + 1);
  ASSERT_EQ(testsupport::Shell("mkdir -p '" + (dir / "peer/wb") + "/" + guidFolder + "'"), 0);
  const std::string told = Peer("", "peer2");
  EXPECT_NE(told.find("notify OnRecvFileComplete " + id), std::string::npos) << told;
  EXPECT_EQ(XPath(dir / "peer2.xml", "count(//WBItem[@ID=\"" + dumpId + "\"]//Obj[@Type=\"10\"])"), "1")
      << testsupport::ReadFile(dir / "peer2.xml");
  EXPECT_EQ(XPath(dir / "peer2.xml", "string(//WBItem[@ID=\"" + dumpId + "\"]//Obj[@Type=\"10\"]/Stream/@Guid)"), guidFolder);
  EXPECT_EQ(testsupport::Shell("cmp '" + photo + "' '" + (dir / "peer/wb") + "/" + guidFolder + "/photo.png'"), 0) << told;
}

}  // namespace
}  // namespace meetingui_boards
