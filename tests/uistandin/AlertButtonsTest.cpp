// An alert's buttons along its bottom edge, from the right in the order added: each as
// wide as its title needs, so a long title is read whole, and none over another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/TextSystem.h"

namespace {

class AlertButtons : public ::testing::Test {
 protected:
  void SetUp() override { TextSystem::useFixedMetrics(); }
  void TearDown() override { TextSystem::usePango(); }
};

TEST_F(AlertButtons, EachButtonHoldsItsWholeTitleAndNoneOverlaps) {
  struct Case {
    const char* name;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"short", {"OK"}},
      {"long", {"Leave the meeting"}},
      {"long then short", {"Save the recording now", "Cancel"}},
      {"three", {"Open the folder", "Later", "Never ask again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto alert = NSAlert::make();
    for (const std::string& title : c.titles) alert->addButtonWithTitle(title);
    const double width = alert->window()->contentView()->bounds().size.width;
    double left = width;
    for (const auto& button : alert->buttons()) {
      SCOPED_TRACE(button->title());
      const NSRect f = button->frame();
      const NSSize title = TextSystem::current().sizeOfText(*NSString::from(button->title()), *button->font());
      EXPECT_LE(title.width + 16, f.size.width) << "the title is cut";
      EXPECT_GE(f.size.width, 90) << "a short title made a narrow button";
      EXPECT_LE(f.origin.x + f.size.width + 8, left) << "it lies over the button right of it";
      EXPECT_GE(f.origin.x, 0) << "it leaves the alert";
      left = f.origin.x;
    }
  }
}

}  // namespace
