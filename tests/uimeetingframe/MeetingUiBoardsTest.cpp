// meetingui's whiteboards end to end: a confserver room whose login names a wbtool
// doc-server and the room's file servers, meetingui as alice, corecli as bob and a wbtool
// client with bob's id as his board. Boards alice shares become her tabs; bob's board, its
// objects page by page, its zoom, colour and pointer, its close and its clearing of all
// boards reach her window; what she draws reaches his document.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/PngPicture.h"
#include "tests/uimeetingframe/MeetingUiBoardsFixture.h"

namespace meetingui_boards {
namespace {

TEST_F(MeetingUiBoards, BoardsTravelBetweenTheWindowAndThePeer) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  // Two shares, two numbered tabs, each selected when it comes.
  // The window's board logs in to the document server meanwhile.
  sleep(5);
  Send("share whiteboard");
  ASSERT_FALSE(Ask("board list", "board access").empty()) << Printed();
  for (int n : {1, 2}) {
    if (n == 2) Send("share whiteboard");
    const std::string title = "alice-Whiteboard" + std::to_string(n);
    const std::string listed = ListedWith(title);
    ASSERT_NE(listed.find("title=" + title + " "), std::string::npos) << listed << "DOC:" << testsupport::ReadFile(dir / "doc.out");
  }
  const std::string secondId = BoardId("alice-Whiteboard2");
  // The second share's tab was selected when it came.
  const std::string added = Line("tab added (\\d+) 1 " + secondId + " 5001");
  ASSERT_FALSE(added.empty()) << Printed();
  const std::string tabId = added.substr(10, added.find(' ', 10) - 10);

  // Bob's board with three objects, then his zoom, colour and pointer.
  const std::string first = Peer(
      "blank Plan\npencil 1 10 10 60 60\npencil 1 20 20 80 90\nrect 1 100 100 200 160\nzoom 150\ncolor 2\n"
      "pointer 120 140\n",
      "peer1");
  ASSERT_NE(first.find("\ndone\n"), std::string::npos) << first;
  const std::string listed = ListedWith("title=bob-Plan");
  ASSERT_NE(listed.find("title=bob-Plan "), std::string::npos) << listed << Printed();
  // The strip prints a selection with its next change: alice's second tab was selected.
  EXPECT_NE(Printed().find("tab selected " + tabId + "\n", Printed().find(added)), std::string::npos) << Printed();
  const std::string planId = BoardId("bob-Plan");
  // His objects in his order, each under the id his document gives it.
  const std::string objects = Ask("board objects " + planId + " 1", "board objects");
  std::vector<std::string> kinds;
  const std::regex entry(R"((\d+):(\d+))");
  for (std::sregex_iterator it(objects.begin(), objects.end(), entry), end; it != end; ++it)
    kinds.push_back((*it)[2]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"3", "3", "5"})) << objects;
  const std::string shown = AskAll("board list", "board access");
  const std::string planLine = shown.substr(shown.find("board " + planId + " "));
  EXPECT_NE(planLine.substr(0, planLine.find('\n')).find("scale=1.5 color=2 pointer=120,140"), std::string::npos)
      << shown;

  // Bob's board shown: its picture holds his strokes, the tab titles and the name label.
  const std::string planTab = Line("tab added (\\d+) 1 " + planId + " 5002");
  ASSERT_FALSE(planTab.empty()) << Printed();
  Send("tab " + planTab.substr(10, planTab.find(' ', 10) - 10));
  ASSERT_FALSE(Ask("png boards", "png ").empty()) << Printed();
  testsupport::PngPicture picture(dir / "boards.png");
  ASSERT_TRUE(picture.ok()) << Printed();
  // The page in bob's background (index 2), his strokes in the core's green.
  EXPECT_EQ(picture.at(600, 500), 0xFAFAEBu);
  int green = 0;
  for (int y = 60; y < 400; y += 2)
    for (int x = 0; x < 700; x += 2) green += picture.at(x, y) == 0x00FF00u;
  EXPECT_GT(green, 200);

  // Alice draws on bob's board; his document holds it under the id her window printed.
  const std::string drew = Ask("board draw " + planId + " 1 rect 300 300 400 380", "board drew");
  ASSERT_FALSE(drew.empty()) << Printed();
  const std::string objId = drew.substr(drew.rfind(' ') + 1);
  // Bob opens and closes another board: its tab comes and goes.
  const std::string secondRun = Peer("blank Two\nclose\n", "peer2");
  ASSERT_NE(secondRun.find("\ndone\n"), std::string::npos) << secondRun;
  const std::string afterClose = ListedWithout("title=bob-Two");
  EXPECT_EQ(afterClose.find("title=bob-Two"), std::string::npos) << afterClose;
  EXPECT_NE(afterClose.find("title=bob-Plan"), std::string::npos) << afterClose;
  EXPECT_EQ(XPath(dir / "peer2.xml", "count(//WBItem[@Name=\"Plan\"]//Obj[@Type=\"5\"])"), "2")
      << testsupport::ReadFile(dir / "peer2.xml");
  EXPECT_EQ(XPath(dir / "peer2.xml", "count(//WBItem[@Name=\"Plan\"]//Obj[@ID=\"" + std::to_string(int32_t(std::stoul(objId))) + "\"])"), "1")
      << testsupport::ReadFile(dir / "peer2.xml");

  // Bob clears all boards: every tab goes.
  const std::string cleared = Peer("clear\n", "peer3");
  ASSERT_NE(cleared.find("\ndone\n"), std::string::npos) << cleared;
  const std::string after = ListedWithout("title=");
  EXPECT_EQ(after.find("title="), std::string::npos) << after;

  // Alice opens a picture as a board: bob is told of it, and it is copied into her board
  // folder under the board's GUID and drawn on page 1.
  const std::string photo = dir / "photo.png";
  // Each board's file is fetched as it went up, apart from the others.
  transfer->ServeUploadsByGuid();
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 48);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, photo.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  // The split-screen layout with the video area full, as the user chose them.
  ASSERT_FALSE(Ask("mode split 4", "state ").empty()) << Printed();
  const std::string before = Ask("full video", "state ");
  ASSERT_EQ(before.substr(0, 20), "state mode 3 split 4") << before;
  ASSERT_NE(before.find(" full {2} "), std::string::npos) << before;
  ASSERT_FALSE(Ask("board picture " + photo, "board picture").empty()) << Printed();
  const std::string withPicture = ListedWith("title=alice-photo");
  ASSERT_NE(withPicture.find("title=alice-photo"), std::string::npos) << withPicture << Printed();
  const std::string copied =
      testsupport::ShellOutput("ls '" + (dir / "Documents/whiteboard") + "'/*/photo.png 2>/dev/null | head -1");
  ASSERT_FALSE(copied.empty()) << testsupport::ShellOutput("find '" + dir.path() + "' -name photo.png");
  EXPECT_EQ(testsupport::Shell("cmp '" + photo + "' '" + copied.substr(0, copied.size() - 1) + "'"), 0);
  const std::string pictureBoard = Line(R"(board (\d+) title=alice-photo)");
  const std::string pictureId = pictureBoard.substr(6, pictureBoard.find(' ', 6) - 6);
  EXPECT_NE(Ask("board objects " + pictureId + " 1", "board objects").find(":10"), std::string::npos) << Printed();
  // The window turned to the data layout for it: the split layout of one, the full area
  // the video area's.
  const std::string layout = Ask("state", "state ");
  EXPECT_EQ(layout.substr(0, 36), "state mode 1 split 0 full {1} style ") << before << "\n" << layout;
  // Bob is told of the board and fetches its file, the same bytes as alice's.
  const std::string told = Peer("", "peer4");
  EXPECT_NE(told.find("notify OnInitWB " + pictureId + " photo"), std::string::npos) << told;
  const size_t got = told.find("\npicture 0 ");
  ASSERT_NE(got, std::string::npos) << told;
  const std::string received = told.substr(got + 11, told.find('\n', got + 1) - got - 11);
  EXPECT_EQ(testsupport::Shell("cmp '" + photo + "' '" + received + "'"), 0) << received << "\n" << told;
}

TEST_F(MeetingUiBoards, APeersRoomPdfComesPageByPageWithItsObjectsAndDownloadTexts) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  // The window's board logs in to the document server meanwhile.
  sleep(5);
  // A three-page room PDF, paged by the list's server for the transfer server.
  const std::string pdf = dir / "deck.pdf";
  ASSERT_EQ(testsupport::Shell("convert -size 320x240 xc:red xc:green xc:blue 'pdfa:" + pdf + "'"), 0);
  const std::string guid = "{5ec0ffee-0001-0002-0304-05060708090a}";
  ASSERT_EQ(list->AddPagedPdf(guid, "deck", pdf, dir / "pages", transfer.get()), 3u);

  // Bob opens it and draws on pages 2 and 3, then turns to page 3.
  const std::string run = Peer(
      "pencil 2 10 10 60 60\nrect 2 100 100 200 160\npencil 3 20 20 80 90\npencil 3 30 30 90 100\n"
      "rect 3 120 120 220 180\npage 3\n",
      "deck", "--open-remote '" + guid + "'");
  ASSERT_NE(run.find("\ndone\n"), std::string::npos) << run;
  const std::string listed = ListedWith("title=bob-deck ");
  ASSERT_NE(listed.find("title=bob-deck "), std::string::npos) << listed << Printed();
  const std::string deckId = BoardId("bob-deck");
  EXPECT_NE(BoardLine(listed, deckId).find(" pages=3 "), std::string::npos) << listed;
  // His objects land on their pages in his order; page 1 has none of his.
  std::vector<std::string> second, third;
  for (int waited = 0; waited < kWaitMs && (second.size() < 3 || third.size() < 4); waited += 200) {
    second = Kinds(deckId, 2);
    third = Kinds(deckId, 3);
    usleep(200 * 1000);
  }
  // Each page's picture (10) lies under them.
  EXPECT_EQ(second, (std::vector<std::string>{"10", "3", "5"}));
  EXPECT_EQ(third, (std::vector<std::string>{"10", "3", "3", "5"}));
  for (const std::string& kind : Kinds(deckId, 1)) EXPECT_EQ(kind, "10");
  // The pages came: the download texts say so, at 100, and the loading stopped.
  std::string done;
  for (int waited = 0; waited < kWaitMs; waited += 200) {
    done = BoardLine(AskAll("board list", "board access"), deckId);
    if (done.find("tips=Document downloaded|") != std::string::npos) break;
    usleep(200 * 1000);
  }
  EXPECT_NE(done.find("tips=Document downloaded|Progress (%)|100 loading=0"), std::string::npos) << done << Printed();
  EXPECT_NE(done.find(" page=3 "), std::string::npos) << done;
}

// A board client joining while a room PDF is open, whose first act is to clear every
// board: the download it had begun stops with the board, it ends, and alice's tab goes
// with the access mode sent again.
TEST_F(MeetingUiBoards, ABoardJoiningBesideARoomPdfClearsItAndEnds) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  sleep(5);
  const std::string pdf = dir / "deck.pdf";
  ASSERT_EQ(testsupport::Shell("convert -size 320x240 xc:red xc:green xc:blue 'pdfa:" + pdf + "'"), 0);
  const std::string guid = "{5ec0ffee-0001-0002-0304-05060708090a}";
  ASSERT_EQ(list->AddPagedPdf(guid, "deck", pdf, dir / "pages", transfer.get()), 3u);
  const std::string run = Peer("pencil 2 10 10 60 60\n", "deck", "--open-remote '" + guid + "'");
  ASSERT_NE(run.find("\ndone\n"), std::string::npos) << run;
  ASSERT_NE(ListedWith("title=bob-deck ").find("title=bob-deck "), std::string::npos) << Printed();
  auto sent = [&] {
    const std::string line = Ask("board list", "board modes sent ");
    return line.empty() ? -1 : std::stoi(line.substr(17));
  };
  const int before = sent();
  ASSERT_GE(before, 1) << Printed();

  const std::string second = Peer("clear\n", "second");
  EXPECT_NE(second.find("notify OnWillRecvFile "), std::string::npos) << second;
  EXPECT_NE(second.find("\ndone\n"), std::string::npos) << second;
  const std::string after = ListedWithout("title=bob-deck");
  EXPECT_EQ(after.find("title=bob-deck"), std::string::npos) << after;
  EXPECT_GT(sent(), before) << Printed();
}

// The room clears every board (the document server's clear): each of alice's tabs goes,
// hers and bob's, and her list empties.
TEST_F(MeetingUiBoards, TheRoomsClearTakesEveryTab) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  sleep(5);
  Send("share whiteboard");
  ASSERT_NE(ListedWith("title=alice-Whiteboard1 ").find("title=alice-Whiteboard1 "), std::string::npos) << Printed();
  const std::string run = Peer("blank Plan\npencil 1 10 10 60 60\n", "plan");
  ASSERT_NE(run.find("\ndone\n"), std::string::npos) << run;
  ASSERT_NE(ListedWith("title=bob-Plan ").find("title=bob-Plan "), std::string::npos) << Printed();
  std::vector<std::string> tabs;
  const std::string printed = Printed();
  const std::regex added(R"(tab added (\d+) 1 )");
  for (std::sregex_iterator it(printed.begin(), printed.end(), added), end; it != end; ++it) tabs.push_back((*it)[1]);
  ASSERT_EQ(tabs.size(), 2u) << printed;
  const size_t from = Printed().size();

  ASSERT_TRUE(docServer->Signal(SIGUSR1));
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "doc.out", "cleared", kWaitMs)) << testsupport::ReadFile(dir / "doc.out");
  const std::string after = ListedWithout("title=");
  EXPECT_EQ(after.find("title="), std::string::npos) << after;
  const std::string later = Printed().substr(from);
  for (const std::string& tab : tabs) EXPECT_NE(later.find("tab removed " + tab + "\n"), std::string::npos) << later;
}

TEST_F(MeetingUiBoards, ARoomPdfTheTransferServerRefusesShowsTheDownloadError) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  sleep(5);
  const std::string pdf = dir / "deck.pdf";
  ASSERT_EQ(testsupport::Shell("convert -size 320x240 xc:red xc:green 'pdfa:" + pdf + "'"), 0);
  const std::string guid = "{5ec0ffee-0001-0002-0304-05060708090b}";
  ASSERT_EQ(list->AddPagedPdf(guid, "deck", pdf, dir / "pages", transfer.get()), 2u);
  // Every download's log-in is refused.
  testsupport::TransferScript refusing;
  refusing.recvLoginResult = 1;
  transfer->SetScript(refusing);
  const std::string run = Peer("", "refused", "--open-remote '" + guid + "'");
  ASSERT_NE(run.find("\ndone\n"), std::string::npos) << run;
  const std::string listed = ListedWith("title=bob-deck ");
  const std::string deckId = BoardId("bob-deck");
  ASSERT_FALSE(deckId.empty()) << listed << Printed();
  std::string failed;
  for (int waited = 0; waited < kWaitMs; waited += 200) {
    failed = BoardLine(AskAll("board list", "board access"), deckId);
    if (failed.find("tips=The document could not be downloaded|") != std::string::npos) break;
    usleep(200 * 1000);
  }
  EXPECT_NE(failed.find("tips=The document could not be downloaded|Progress (%)|"), std::string::npos)
      << failed << Printed();
}

TEST_F(MeetingUiBoards, RolePermissionsChangedInTheRoomMoveTheAccessMode) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  sleep(5);
  ASSERT_FALSE(Ask("board list", "board access 7").empty()) << Printed();
  // Bob changes the chair's role in the room; alice's window sends the mode each gives.
  const struct {
    const char* change;
    const char* mode;
  } rows[] = {
      {"role chair SaveWhiteboard 0", "3"},   // share and mark
      {"role chair CreateWhiteboard 0", "1"}, // mark
      {"role chair MarkWhiteboard 0", "0"},   // none
      {"role chair SaveWhiteboard 1", "4"},   // save
      {"role chair CreateWhiteboard 1", "6"}, // share and save
      {"role chair MarkWhiteboard 1", "7"},   // share, mark and save
  };
  for (const auto& row : rows) {
    peers->Request(kBob, row.change);
    std::string access;
    for (int waited = 0; waited < kWaitMs; waited += 200) {
      access = Ask("board list", "board access");
      if (access == std::string("board access ") + row.mode) break;
      usleep(200 * 1000);
    }
    EXPECT_EQ(access, std::string("board access ") + row.mode) << row.change << "\n" << peers->Printed(kBob);
  }
  // Her share takes the layout right with the board: every right, whatever her role.
  Send("share whiteboard");
  ASSERT_NE(ListedWith("title=alice-Whiteboard1 ").find("title=alice-Whiteboard1 "), std::string::npos) << Printed();
  EXPECT_NE(ListedWith("board access 65535").find("board access 65535"), std::string::npos) << Printed();
  peers->Request(kBob, "role chair MarkWhiteboard 0");
  sleep(1);
  EXPECT_EQ(Ask("board list", "board access"), "board access 65535") << Printed();
}

TEST_F(MeetingUiBoardsLive, APeersStrokesShowInTheLiveWindowAtTheirPlaces) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  sleep(5);
  // The strip's changes print from here on.
  ASSERT_FALSE(Ask("clock", "clock ").empty()) << Printed();
  // A long stroke and a rectangle in the core's green, as bob draws them.
  const std::string run = Peer("blank Plan\npencil 1 40 40 400 40\nrect 1 100 100 300 200\n", "live");
  ASSERT_NE(run.find("\ndone\n"), std::string::npos) << run;
  ASSERT_NE(ListedWith("title=bob-Plan ").find("title=bob-Plan "), std::string::npos) << Printed();
  const std::string planId = BoardId("bob-Plan");
  std::string tab;
  for (int waited = 0; waited < kWaitMs && tab.empty(); waited += 200) {
    Ask("board list", "board access");
    tab = Line("tab added (\\d+) 1 " + planId + " 5002");
    usleep(200 * 1000);
  }
  ASSERT_FALSE(tab.empty()) << Printed();
  Send("tab " + tab.substr(10, tab.find(' ', 10) - 10));
  sleep(1);
  ASSERT_FALSE(Ask("png live", "png ").empty()) << Printed();
  // What the display shows, as a person sees it.
  ASSERT_EQ(testsupport::Shell("DISPLAY=" + xvfb->display() + " import -window root '" + (dir / "screen.png") +
                               "' 2>/dev/null"),
            0);
  for (const std::string& file : {std::string("live.png"), std::string("screen.png")}) {
    testsupport::PngPicture picture(dir / file);
    ASSERT_TRUE(picture.ok()) << file;
    int green = 0, left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.at(x, y) == 0x00FF00u) {
          ++green;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(green, 200) << file;
    // Page (40,40)-(400,200) spans the green: 360 by 160 points at the page's one scale,
    // and the rectangle's left side lies at x 100, halfway down it at y 150.
    EXPECT_NEAR(double(right - left) / double(bottom - top), 360.0 / 160.0, 0.15) << file;
    const double scale = double(right - left) / 360.0;
    const int sideX = left + int((100 - 40) * scale + 0.5), sideY = top + int((150 - 40) * scale + 0.5);
    bool side = false;
    for (int dx = -4; dx <= 4; ++dx) side = side || picture.at(sideX + dx, sideY) == 0x00FF00u;
    EXPECT_TRUE(side) << file << " " << sideX << "," << sideY;
    // Between the stroke and the rectangle the page is the white background.
    EXPECT_EQ(picture.at(left + int(250 * scale), top + int(30 * scale)), 0xFFFFFFu) << file;
  }
  if (const char* keep = std::getenv("CORVA_KEEP_BOARDS_PNG"))
    testsupport::Shell("cp '" + (dir / "live.png") + "' '" + (dir / "screen.png") + "' '" + keep + "'");
}

}  // namespace
}  // namespace meetingui_boards
