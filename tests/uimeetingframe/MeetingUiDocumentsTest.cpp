// meetingui's room documents end to end, beside bob (corecli) and his board (a wbtool
// client): alice shares a local PDF, her tab shows the upload and the server's
// conversion, the saved room file joins her documents and opens in the same tab; she
// deletes another room file from her tree; a picture she shares opens as a board with no
// conversion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// Not yet run: the room list's documents folder never reaches meetingui's container
// (no kind-4 folder, so the saved file's folder is unknown and the tree drops it).
TEST_F(MeetingUiDocuments, DISABLED_ASharedPdfIsUploadedConvertedAndOpensInItsWaitingTab) {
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
  auto watch = [&](const std::string& until) {
    for (int waited = 0; waited < kWaitMs; waited += 100) {
      const std::string listed = AskAll("board list", "board access");
      const size_t at = listed.find("deck.pdf");
      if (at != std::string::npos) {
        const size_t tips = listed.find("tips=", at);
        const std::string tip = listed.substr(tips + 5, listed.find(" loading=", tips) - tips - 5);
        if (shown.empty() || shown.back() != tip) shown.push_back(tip);
        if (tip.find(until) != std::string::npos) return true;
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
  EXPECT_TRUE(watch("Conversion completed|")) << ::testing::PrintToString(shown) << Printed();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Uploading|Progress (%)|0") << ::testing::PrintToString(shown);
  // The server's states come within a few milliseconds: the last one stays (the tab's
  // texts for each state are checked in process, uiwbctrl_tests).
  EXPECT_EQ(shown.back().substr(0, shown.back().find('|')), "Conversion completed") << ::testing::PrintToString(shown);
  EXPECT_NE(shown.back().find("|100"), std::string::npos) << ::testing::PrintToString(shown);

  // The saved room file joins alice's documents and its board opens in the same tab.
  const std::string saved = ListGuid(guid);
  std::string documents;
  for (int waited = 0; waited < kWaitMs && documents.find(saved) == std::string::npos; waited += 200) {
    documents = AskAll("documents", "documents ");
    usleep(200 * 1000);
  }
  EXPECT_NE(documents.find(saved), std::string::npos) << documents << Printed();
  std::string listed;
  for (int waited = 0; waited < kWaitMs; waited += 200) {
    listed = AskAll("board list", "board access");
    if (listed.find("pages=2") != std::string::npos) break;
    usleep(200 * 1000);
  }
  EXPECT_NE(listed.find("pages=2"), std::string::npos) << listed << Printed();
  size_t boards = 0;
  for (size_t at = listed.find("board "); at != std::string::npos; at = listed.find("\nboard ", at + 1))
    if (listed.compare(at + (listed[at] == '\n' ? 1 : 0), 12, "board access") != 0) ++boards;
  EXPECT_EQ(boards, 1u) << "one tab, adopted: " << listed;

  // Bob's board sees the document.
  const std::string run = Peer("", "bob");
  EXPECT_NE(run.find("\ndone\n"), std::string::npos) << run;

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

  // A picture opens as a board with no upload for conversion.
  const std::string png = dir / "shot.png";
  ASSERT_EQ(testsupport::Shell("convert -size 200x100 xc:blue '" + png + "'"), 0);
  const size_t uploads = list->RequestsWithId(8702).size();
  ASSERT_NE(Ask("share file " + png, "share file").find("share file"), std::string::npos);
  std::string pictures;
  for (int waited = 0; waited < kWaitMs && pictures.find("shot.png") == std::string::npos; waited += 200) {
    pictures = AskAll("board list", "board access");
    usleep(200 * 1000);
  }
  EXPECT_NE(pictures.find("shot.png"), std::string::npos) << pictures << Printed();
  EXPECT_EQ(list->RequestsWithId(8702).size(), uploads);
}

}  // namespace
}  // namespace meetingui_boards
