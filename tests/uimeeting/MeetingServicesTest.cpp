/*
 * Checks that MeetingServices hands out what is installed and nothing otherwise, and that the exit
 * dialog closes before it runs a button's block. A FakeMeetingServices object installs the
 * services for as long as it lives, so its scope decides when they answer.
 */
#include <gtest/gtest.h>

#include "platform/appkit/NSWindow.h"
#include "tests/support/FakeMeetingServices.h"
#include "ui/meeting/services/MeetingServices.h"

namespace {

TEST(MeetingServices, NothingAnswersUntilInstalledAndAfterRemoval) {
  auto none = [] {
    return !MeetingServices::mainMenu() && !MeetingServices::makeDataArea() && !MeetingServices::makeExitWindow() &&
           !MeetingServices::makeRemoteSystemSetWindow();
  };
  EXPECT_TRUE(none());
  {
    // The inner block ends the fakes' life before the last check, which needs them gone.
    testsupport::FakeMeetingServices fakes;
    EXPECT_EQ(MeetingServices::mainMenu(), &fakes.mainMenu);
    auto area = MeetingServices::makeDataArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area.get(), fakes.dataArea.get());
    area->voteManager()->OnStopVote(7, 3);
    EXPECT_EQ(fakes.log, testsupport::ServiceLog{"Vote.OnStopVote(7,3)"});
  }
  EXPECT_TRUE(none());
}

// Each button closes the dialog before its block runs; the end button is a chair's.
TEST(MeetingServices, ExitDialogClosesThenRunsTheButtonsBlock) {
  struct Case {
    int64_t userRight;
    bool end;
    bool endShown;
    const char* ran;
  } cases[] = {{3, true, true, "close"}, {3, false, true, "leave"}, {1, false, false, "leave"}};
  // New fakes for each case give every dialog its own blocks and button state.
  for (const Case& c : cases) {
    testsupport::FakeMeetingServices fakes;
    auto dialog = MeetingServices::makeExitWindow();
    std::string ran;
    // Starts true so that a block which never ran fails the check below.
    bool visibleInBlock = true;
    dialog->setLeaveActionCallBack([&] { ran = "leave", visibleInBlock = dialog->window()->isVisible(); });
    dialog->setCloseActionCallBack([&] { ran = "close", visibleInBlock = dialog->window()->isVisible(); });
    dialog->showWithUserRight(c.userRight);
    EXPECT_EQ(fakes.exitWindow->endShown(), c.endShown) << c.userRight;
    c.end ? fakes.exitWindow->pressEnd() : fakes.exitWindow->pressLeave();
    EXPECT_EQ(ran, c.ran);
    EXPECT_FALSE(visibleInBlock);
  }
}

}  // namespace
