// The vote editor with two questions and its voter window mapped on an Xvfb screen of
// the suite's own and read back with xwd: the editor's boxes show their D8DDE5 borders
// around drawn text, the voter list its E6E7E8 frames, each window at its size. The
// pictures stay in CORVA_PICTURE_DIR when it is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/appkit/TextSystem.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "tests/uivotes/VoteWindowTest.h"
#include "ui/dataarea/votes/EditVoteCellView.h"
#include "ui/dataarea/votes/EditVoteItemListView.h"
#include "ui/dataarea/votes/EditVoteItemView.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQVoteUserListVC.h"

namespace votetest {
namespace {

using Png = testsupport::PngPicture;

int CountColour(const Png& png, uint32_t colour) {
  int n = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) n += png.at(x, y) == colour;
  return n;
}

// Dark pixels: text.
int Ink(const Png& png) {
  int n = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) n += testsupport::ChannelDistance(png.at(x, y), 0xFFFFFF) > 160;
  return n;
}

class VoteLive : public VoteWindowTest {
 protected:
  static void SetUpTestSuite() {
    VoteWindowTest::SetUpTestSuite();
    xvfb = new testsupport::XvfbServer("1280x800x24");
  }
  static void TearDownTestSuite() {
    delete xvfb;
    xvfb = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    VoteWindowTest::SetUp();
    TextSystem::usePango();  // letters as they are drawn
    display = X11Display::open(xvfb->display());
    ASSERT_TRUE(display);
  }
  void TearDown() override {
    VoteWindowTest::TearDown();
    display.reset();
  }

  std::unique_ptr<Png> Live(const std::shared_ptr<NSWindow>& shown, const std::string& name,
                            const std::function<bool(const Png&)>& shows) {
    const NSSize size = shown->frame().size, content = shown->contentView()->frame().size;
    auto sized = [&](const Png& png) {
      return std::abs(png.width() - size.width) < 1 &&
             (std::abs(png.height() - size.height) < 1 || std::abs(png.height() - content.height) < 1);
    };
    return gallerycapture::ReadLiveWindow(*display, xvfb->display(), shown, folder + "/live-" + name + ".png", dir.path(),
                                          sized, shows);
  }

  static testsupport::XvfbServer* xvfb;
  std::shared_ptr<X11Display> display;
  testsupport::TempDir dir;
  const std::string folder = std::getenv("CORVA_PICTURE_DIR") ? std::getenv("CORVA_PICTURE_DIR") : dir.path();
};

testsupport::XvfbServer* VoteLive::xvfb = nullptr;

TEST_F(VoteLive, TheEditorOfTwoQuestionsAndTheVoterWindowOnTheScreen) {
  Enter();
  window->createNewVote();
  platform::ProcessMainLoop().RunUntilIdle();
  auto editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(votes().voteItems.at(0));
  ASSERT_TRUE(editor);
  editor->view();
  auto type = [](NSTextField& field, NSTextFieldDelegate& delegate, const std::string& text) {
    field.setStringValue(text);
    delegate.controlTextDidChange(NSNotification("NSControlTextDidChangeNotification", field.shared_from_this(), nullptr));
  };
  type(*editor->themeTextField, *editor, "Lunch");
  type(*editor->descriptionTextField, *editor, "Where and when");
  auto row = [&](long n) { return std::dynamic_pointer_cast<EditVoteCellView>(editor->tableView->viewAtColumn(0, n, true)); };
  row(0)->addCellButton->performClick();
  ASSERT_EQ(editor->tableView->numberOfRows(), 2);
  const char* texts[2][3] = {{"Place", "Harbour", "Hill"}, {"Time", "Noon", "One"}};
  for (long n = 0; n < 2; ++n) {
    type(*row(n)->titleTextField, *row(n), texts[n][0]);
    for (size_t k = 0; k < 2; ++k) {
      auto option = row(n)->itemListView->itemList.at(k);
      type(*option->itemTextField, *option, texts[n][k + 1]);
    }
  }
  row(1)->mutilSelectionButton->performClick();
  EXPECT_EQ(row(1)->itemListView->itemList.at(1)->numberLabel->stringValue(), "B");

  auto meeting = window->window();
  meeting->setFrameOrigin(NSPoint{0, 0});
  // Two boxes, two question boxes, four option boxes: each border at least a few hundred
  // pixels of D8DDE5.
  auto editorShot = Live(meeting, "vote-editor", [](const Png& png) { return CountColour(png, 0xD8DDE5) > 8 * 300 && Ink(png) > 500; });
  ASSERT_TRUE(editorShot) << "not read from the screen\n" << testsupport::ReadFile(dir.path() + "/capture.log");
  EXPECT_GT(CountColour(*editorShot, 0xD8DDE5), 8 * 300) << "the boxes' borders";
  EXPECT_GT(Ink(*editorShot), 500) << "the texts";

  // On the virtual clock the voter window's run returns once the queue is idle; the
  // window stays up with its list.
  editor->startVoteButton->performClick();
  ASSERT_TRUE(editor->userListVC && editor->selectUserWnd->isVisible());
  auto voters = Live(editor->selectUserWnd, "vote-voters", [](const Png& png) { return CountColour(png, 0xE6E7E8) > 1000 && Ink(png) > 200; });
  ASSERT_TRUE(voters) << "not read from the screen\n" << testsupport::ReadFile(dir.path() + "/capture.log");
  EXPECT_GT(CountColour(*voters, 0xE6E7E8), 1000) << "the list's frames";
  EXPECT_GT(Ink(*voters), 200) << "the names and labels";
  editor->userListVC->cancelButton->performClick();
}

}  // namespace
}  // namespace votetest
