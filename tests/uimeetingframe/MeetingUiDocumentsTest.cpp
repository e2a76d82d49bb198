// meetingui's room documents end to end, beside bob (corecli): alice shares a local PDF,
// her tab shows the upload and the server's conversion, the saved room file joins her
// documents and is opened with the conversion's rights; she deletes another room file
// from her tree; a picture she shares opens as a board with no conversion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ZenityStub.h"
#include "tests/uimeetingframe/MeetingUiBoardsFixture.h"

namespace meetingui_boards {
namespace {

// "{5ec0ffee-0001-0002-0304-05060708090a}" as the documents list writes it.
std::string ListGuid(const std::string& braced) {
  const std::string hex = braced.substr(1, 8) + braced.substr(10, 4) + braced.substr(15, 4) + braced.substr(20, 4) +
                          braced.substr(25, 12);
  std::string text = hex.substr(0, 8) + "," + hex.substr(8, 4) + "," + hex.substr(12, 4);
  for (size_t i = 16; i < 32; i += 2) text += "," + hex.substr(i, 2);
  return text;
}

constexpr const char* kDocumentsFolder = "{5ec0ffee-0000-0000-0000-0000000000d0}";

class MeetingUiDocuments : public MeetingUiBoards {
 protected:
  std::string DocumentsFolder() const override { return kDocumentsFolder; }
};

TEST_F(MeetingUiDocuments, ASharedPdfIsUploadedConvertedListedAndOpenedWithItsRights) {
  ASSERT_TRUE(peers->Join(kBob)) << peers->Printed(kBob) << Room();
  sleep(5);
  const std::string pdf = dir / "deck.pdf";
  ASSERT_EQ(testsupport::Shell("convert -size 320x240 xc:red xc:green 'pdfa:" + pdf + "'"), 0);
  // The server holds the first chunk a while: the tab shows the upload before the end.
  testsupport::TransferScript slow;
  slow.stallAtChunk = 1;
  slow.stallMs = 2500;
  transfer->SetScript(slow);
  ASSERT_NE(Ask("share file " + pdf, "share file").find("share file"), std::string::npos) << Printed();

  // What the tab showed, in order, without repeats.
  std::vector<std::string> shown;
  auto watch = [&](const std::string& until, const std::string& orUntil = "") {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      const std::string listed = AskAll("board list", "board access");
      const size_t at = listed.find("deck.pdf");
      if (at != std::string::npos) {
        const size_t tips = listed.find("tips=", at);
        const std::string tip = listed.substr(tips + 5, listed.find(" loading=", tips) - tips - 5);
        if (shown.empty() || shown.back() != tip) shown.push_back(tip);
        if (tip.find(until) != std::string::npos) return true;
        if (!orUntil.empty() && tip.find(orUntil) != std::string::npos) return true;
      }
      usleep(100 * 1000);
    }
    return false;
  };
  ASSERT_TRUE(watch("Uploading|Progress (%)|")) << Printed();
  ASSERT_TRUE(list->WaitForRequests(8702, 1, kWaitMs));
  const std::string guid = list->RequestsWithId(8702)[0].values.at("Guid");
  for (int waited = 0; waited < kWaitMs && transfer->Uploaded().empty(); waited += 100) usleep(100 * 1000);
  ASSERT_EQ(transfer->Uploaded().size(), 1u);
  ASSERT_EQ(list->ConvertUpload(guid, dir / ("server/" + transfer->Uploaded()[0]), "jpg", dir / "pages", transfer.get()), 2u);
  // The server's states come within a few milliseconds, and the saved document's board
  // then opens in the tab, so on a slow machine the poll may see only the board's own
  // download end (the tab's texts for each state are checked in process, uiwbctrl_tests).
  EXPECT_TRUE(watch("Conversion completed|", "Document downloaded|")) << ::testing::PrintToString(shown) << Printed();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Uploading|Progress (%)|0") << ::testing::PrintToString(shown);
  const std::string last = shown.back().substr(0, shown.back().find('|'));
  EXPECT_TRUE(last == "Conversion completed" || last == "Document downloaded") << ::testing::PrintToString(shown);
  EXPECT_NE(shown.back().find("|100"), std::string::npos) << ::testing::PrintToString(shown);

  // The saved room file joins alice's documents and its board opens in the same tab.
  const std::string saved = ListGuid(guid);
  std::string documents;
  for (int waited = 0; waited < kWaitMs && documents.find(saved) == std::string::npos; waited += 200) {
    documents = AskAll("documents", "documents ");
    usleep(200 * 1000);
  }
  EXPECT_NE(documents.find(saved), std::string::npos) << documents << Printed();
  // Alice reaches the same tree from her member panel's documents item.
  const std::string switched = Ask("docswitch", "docswitch");
  EXPECT_EQ(switched.rfind("docswitch Documents shown rows ", 0), 0u) << switched << Printed();
  EXPECT_NE(switched.substr(switched.rfind(' ') + 1), "0") << switched;
  // The open request for the saved file goes out with the conversion's rights; the
  // tab keeps its conversion id until the core announces the board.
  EXPECT_TRUE(Logs("open document " + saved)) << Logged();
  // The core opens it: the saved entry is a paged document.
  std::smatch match;
  const std::string logged = Logged();
  const std::string opened =
      std::regex_search(logged, match, std::regex("open document " + saved + ": board \\d+")) ? match.str(0) : "";
  ASSERT_FALSE(opened.empty()) << Printed();
  const std::string board = opened.substr(opened.rfind(' ') + 1);
  EXPECT_NE(board, "0") << Printed();
  // The announced board adopts the conversion's tab: one tab, now the board's.
  const std::string adopted = ListedWith("board " + board + " ");
  EXPECT_NE(BoardLine(adopted, board).find(" pages=2 "), std::string::npos) << adopted << Printed();
  const std::regex tab(R"((^|\n)board \d+ title=)");
  EXPECT_EQ(std::distance(std::sregex_iterator(adopted.begin(), adopted.end(), tab), std::sregex_iterator()), 1)
      << adopted;
  // Bob's board is told of the document board.
  const std::string told = Peer("", "docpeer");
  EXPECT_NE(told.find("notify OnInitWB " + board + " "), std::string::npos) << told;

  // Another room file, deleted from alice's tree, leaves it.
  const std::string other = "{5ec0ffee-0001-0002-0304-05060708090b}";
  ASSERT_EQ(list->AddPagedPdf(other, "other", pdf, dir / "otherpages", transfer.get()), 2u);
  for (int waited = 0; waited < kWaitMs && documents.find(ListGuid(other)) == std::string::npos; waited += 200) {
    documents = AskAll("documents", "documents ");
    usleep(200 * 1000);
  }
  ASSERT_NE(documents.find(ListGuid(other)), std::string::npos) << documents;
  EXPECT_EQ(Ask("docdelete " + ListGuid(other) + " ok", "docdelete"), "docdelete " + ListGuid(other) + " sent");
  ASSERT_TRUE(list->WaitForRequests(8705, 1, kWaitMs)) << Printed();
  for (int waited = 0; waited < kWaitMs && documents.find(ListGuid(other)) != std::string::npos; waited += 200) {
    documents = AskAll("documents", "documents ");
    usleep(200 * 1000);
  }
  EXPECT_EQ(documents.find(ListGuid(other)), std::string::npos) << documents;

  // A picture opens as a board of its own, without the conversion's texts.
  const std::string png = dir / "shot.png";
  ASSERT_EQ(testsupport::Shell("convert -size 200x100 xc:blue '" + png + "'"), 0);
  ASSERT_NE(Ask("share file " + png, "share file").find("share file"), std::string::npos);
  std::string picture;
  for (int waited = 0; waited < kWaitMs && picture.empty(); waited += 200) {
    const std::string listed = AskAll("board list", "board access");
    const size_t at = listed.find("title=alice-shot ");
    if (at != std::string::npos) picture = listed.substr(at, listed.find('\n', at) - at);
    usleep(200 * 1000);
  }
  EXPECT_NE(picture.find("tips=|| "), std::string::npos) << picture << Printed();
}

// The terminal speaks to the person at it: the interface's debug lines, from the start-up
// language to the boards' teardown at the leave, go to the log file.
TEST_F(MeetingUiDocuments, DebugLinesGoToTheLogFileNotTheTerminal) {
  const std::string png = dir / "shot.png";
  ASSERT_EQ(testsupport::Shell("convert -size 200x100 xc:blue '" + png + "'"), 0);
  ASSERT_EQ(Ask("share file " + png, "share file"), "share file hosting=0") << Printed();
  ASSERT_FALSE(ListedWith("title=alice-shot ").empty()) << Printed();
  Send("leave");
  ASSERT_EQ(tool->Wait(kWaitMs), 0) << Printed();
  tool.reset();
  const std::string said = Printed();
  EXPECT_NE(said.find("left the meeting"), std::string::npos) << said;
  const std::string logged = Logged();
  for (const char* line : {"onLanguage:en", "dealloc MultiWBCtrl", "WBPageItemView delloc", "doc  rect:",
                           "RemoteSystemSetCtrl release"}) {
    EXPECT_EQ(said.find(line), std::string::npos) << line << " on the terminal:\n" << said;
    EXPECT_NE(logged.find(line), std::string::npos) << line << " not in the log:\n" << logged;
  }
}

// The window on a display, its picker the zenity a person answers (a stub here).
class MeetingUiDocumentsLive : public MeetingUiBoardsLive {
 protected:
  std::string DocumentsFolder() const override { return kDocumentsFolder; }
  testsupport::ZenityStub zenity;  // on PATH before the program starts
};

// Live, share file opens the chooser and waits for the person; the PDF picked there is
// uploaded for conversion, as one named on the command line is headless.
TEST_F(MeetingUiDocumentsLive, APdfPickedInTheChooserIsUploaded) {
  const std::string pdf = dir / "deck.pdf";
  ASSERT_EQ(testsupport::Shell("convert -size 320x240 xc:red 'pdfa:" + pdf + "'"), 0);
  const std::string told = Ask("share file", "share file");
  EXPECT_EQ(told.find("FAIL"), std::string::npos) << told;
  for (int waited = 0; waited < kWaitMs && !zenity.Waiting(); waited += 100) usleep(100 * 1000);
  ASSERT_TRUE(zenity.Waiting()) << Printed();
  EXPECT_NE(zenity.Calls().find("arg=--file-selection\n"), std::string::npos) << zenity.Calls();
  EXPECT_EQ(list->RequestsWithId(8702).size(), 0u) << "nothing is uploaded before a file is picked";
  zenity.Choose(pdf);
  ASSERT_TRUE(list->WaitForRequests(8702, 1, kWaitMs)) << Printed();
  EXPECT_TRUE(Shows("share file " + pdf)) << Printed();
}

}  // namespace
}  // namespace meetingui_boards
