// The save picker headless: its answers reach the completion once, a path without an
// extension gets the first allowed type unless other types are allowed, and the live
// picker's zenity arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/appkit/NSSavePanel.h"

namespace {

TEST(SavePanel, AnswersReachTheCompletionOnceWithThePath) {
  struct Row {
    bool allowOthers;
    std::string chosen, url;
  } rows[] = {{false, "/tmp/a", "/tmp/a.png"}, {false, "/tmp/a.png", "/tmp/a.png"}, {true, "/tmp/a", "/tmp/a"},
              {false, "/tmp/dir.x/a", "/tmp/dir.x/a.png"}};
  // In the last row the dot belongs to the directory dir.x, not to the file a, so .png is still
  // added.
  for (const Row& row : rows) {
    auto panel = NSSavePanel::savePanel();
    panel->setAllowedFileTypes({"png"});
    panel->setAllowsOtherFileTypes(row.allowOthers);
    std::vector<long> answers;
    ASSERT_TRUE(panel->beginSheetModalForWindow(nullptr, [&](long response) { answers.push_back(response); }));
    EXPECT_FALSE(panel->beginSheetModalForWindow(nullptr, nullptr));  // already up
    EXPECT_EQ(NSSavePanel::shownPanel(), panel);
    ASSERT_TRUE(panel->chooseFile(row.chosen));
    // The panel has already answered, so a second choice is refused and answers keeps its single
    // entry.
    EXPECT_FALSE(panel->chooseFile(row.chosen));
    EXPECT_EQ(answers, std::vector<long>{NSSavePanel::kOK});
    EXPECT_EQ(panel->URL(), row.url);
    // Answering also takes the panel down, so the next row can show its own and find it as the
    // shown one.
    EXPECT_FALSE(NSSavePanel::shownPanel());
  }
}

TEST(SavePanel, ACancelAnswersCancelWithNoPath) {
  auto panel = NSSavePanel::savePanel();
  std::vector<long> answers;
  ASSERT_TRUE(panel->beginSheetModalForWindow(nullptr, [&](long response) { answers.push_back(response); }));
  panel->cancel();
  // The repeated cancel must add no second answer.
  panel->cancel();
  EXPECT_EQ(answers, std::vector<long>{NSSavePanel::kCancel});
  EXPECT_EQ(panel->URL(), "");
}

TEST(SavePanel, ZenityIsAskedToSaveUnderTheProposedName) {
  auto panel = NSSavePanel::savePanel();
  panel->setNameFieldStringValue("WhiteBoard");
  panel->setAllowedFileTypes({"png"});
  panel->setMessage("Choose the path to save the document");
  // The proposed name has no extension, so WhiteBoard with the allowed type png is offered as
  // WhiteBoard.png.
  const auto args = panel->zenityArguments();
  for (const char* expected : {"--file-selection", "--save", "--filename=WhiteBoard.png", "--title=Choose the path to save the document"})
    EXPECT_NE(std::find(args.begin(), args.end(), expected), args.end()) << expected;
}

}  // namespace
