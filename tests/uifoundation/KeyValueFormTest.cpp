// The key-value form: row geometry, required stars, colons, language switches and
// rebuilding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/widgets/BLKeyValueView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTextField.h"

namespace {

// String keys, not display text. Their order matters, since the tests address rows 0 to 2 by
// position.
const std::vector<std::string> kFormTitles = {"Gallery_Labels_Join", "Gallery_Labels_Account", "Gallery_Labels_Server"};

// The form needs a parent because its bottom-edge constraint is kept there. The destructor takes
// the form out of the notification centre before it goes away.
struct Form {
  std::shared_ptr<NSView> parent = NSView::make(NSMakeRect(0, 0, 500, 300));
  std::shared_ptr<BLKeyValueView> form = BLKeyValueView::make(NSMakeRect(0, 0, 400, 200));
  Form() { parent->addSubview(form); }
  ~Form() { NSNotificationCenter::defaultCenter().removeObserver(form.get()); }
  // Frames in the form's layout space (y down from its top).
  NSRect place(const std::shared_ptr<NSView>& view) {
    // Frames are settled by layout, so it has to run before one is read.
    form->layoutSubtreeIfNeeded();
    const NSRect f = view->frame();
    // Flips y within the form: at a height of 200, a view at y 170 that is 30 high has its top at
    // 200 - 170 - 30 = 0.
    return NSMakeRect(f.origin.x, form->bounds().size.height - f.origin.y - f.size.height, f.size.width,
                      f.size.height);
  }
};

TEST(KeyValueForm, RowsStartFortyApartWithTheValueColumnPastTheWidestTitle) {
  KQCommonString::instance().onLanguage("en");
  Form f;
  // Row 0 has no entry and so gets the default, an editable text box. Types and texts are set
  // before the build, which uses them.
  f.form->valueViewTypeDic = {{1, BLKeyValueView::kPopUp}, {2, BLKeyValueView::kText}};
  f.form->valueTexts = {"first", "pick", "read"};
  f.form->createKeyValueWithTitles(kFormTitles);
  ASSERT_EQ(f.form->valueViews.size(), 3u);
  const double w = f.form->getMaxTextWidth(kFormTitles);
  ASSERT_GT(w, 0);
  const NSRect t0 = f.place(f.form->titleLabels()[0]), t1 = f.place(f.form->titleLabels()[1]),
               t2 = f.place(f.form->titleLabels()[2]);
  EXPECT_EQ(t1.origin.y - t0.origin.y, 40);
  EXPECT_EQ(t2.origin.y - t1.origin.y, 40);
  EXPECT_EQ(t0.origin.x, 0);
  const NSRect box = f.place(f.form->valueViews[0]);
  EXPECT_EQ(box.origin.x, w + 10);
  EXPECT_EQ(box.origin.x + box.size.width, 400);
  EXPECT_EQ(box.size.height, 30);
  EXPECT_EQ(box.origin.y, 0);  // the row's top: title top less (30 - title height) / 2
  auto popUp = std::dynamic_pointer_cast<NSPopUpButton>(f.form->valueViews[1]);
  ASSERT_TRUE(popUp);
  EXPECT_EQ(f.place(popUp).size.width, 120);
  EXPECT_EQ(popUp->preferredEdge(), 2u);
  EXPECT_EQ(popUp->stringValue(), "pick");
  auto text = std::dynamic_pointer_cast<BLLabel>(f.form->valueViews[2]);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->stringValue(), "read");
  // A read-only value lines up with its title's top, while the taller box in row 0 starts at the
  // top of the row.
  EXPECT_EQ(f.place(text).origin.y, t2.origin.y);
  EXPECT_EQ(std::static_pointer_cast<BLTextFieldBoxView>(f.form->valueViews[0])->stringValue(), "first");
  EXPECT_TRUE(f.form->starLabels().empty());
}

TEST(KeyValueForm, RequiredRowsShiftTitlesAndStarOnlyTheirRow) {
  KQCommonString::instance().onLanguage("en");
  Form f;
  f.form->requiredIndex = {1};
  f.form->createKeyValueWithTitles(kFormTitles);
  // A single required row moves all the titles by 10, so they stay in one column with room for the
  // star.
  for (const auto& title : f.form->titleLabels()) EXPECT_EQ(f.place(title).origin.x, 10);
  ASSERT_EQ(f.form->starLabels().size(), 1u);
  auto star = std::static_pointer_cast<BLLabel>(f.form->starLabels()[0]);
  EXPECT_EQ(star->stringValue(), "*");
  const auto& c = *star->textColor();
  // Colour components are fractions of one. Adding a half before truncating keeps 0xf7, which is
  // 247, from reading as 246 after a tiny floating-point loss.
  EXPECT_EQ(int(c.red * 255 + 0.5), 0xf7);
  EXPECT_EQ(int(c.green * 255 + 0.5), 0x73);
  EXPECT_EQ(int(c.blue * 255 + 0.5), 0x76);
  const NSRect s = f.place(star), t = f.place(f.form->titleLabels()[1]);
  EXPECT_EQ(s.origin.x, 0);
  // Here y grows downwards, so the star's centre sits two points below the title's.
  EXPECT_EQ(s.origin.y + s.size.height / 2, t.origin.y + t.size.height / 2 + 2);
}

TEST(KeyValueForm, ColonsAddToTitlesAndThreePointsToTheColumn) {
  KQCommonString::instance().onLanguage("en");
  // The two forms differ in the colon flag alone, so any difference measured below comes from it.
  Form plain, colon;
  colon.form->isColon = true;
  plain.form->createKeyValueWithTitles(kFormTitles);
  colon.form->createKeyValueWithTitles(kFormTitles);
  EXPECT_EQ(colon.form->getMaxTextWidth(kFormTitles), plain.form->getMaxTextWidth(kFormTitles) + 3);
  EXPECT_EQ(colon.place(colon.form->valueViews[0]).origin.x, plain.place(plain.form->valueViews[0]).origin.x + 3);
  EXPECT_EQ(std::static_pointer_cast<BLLabel>(colon.form->titleLabels()[0])->stringValue(), "Join a meeting:");
  // An empty list has no widest title and measures zero.
  EXPECT_EQ(plain.form->getMaxTextWidth({}), 0);
}

TEST(KeyValueForm, LanguageSwitchRetextsTitlesOnly) {
  testsupport::LanguageFlowDriver driver;
  driver.registerShellObserver();
  // Stored before initLanguage reads it. By the texts expected below, 1 is English and 2 is
  // Chinese.
  driver.store.storedLanguageId = 1;
  driver.initLanguage();
  Form f;
  f.form->valueViewTypeDic = {{2, BLKeyValueView::kText}};
  // The value repeats the English title on purpose: a switch that looked up values as well as
  // titles would change it and be noticed.
  f.form->valueTexts = {"", "", "Join a meeting"};
  f.form->requiredIndex = {0};
  f.form->createKeyValueWithTitles(kFormTitles);
  auto title = std::static_pointer_cast<BLLabel>(f.form->titleLabels()[0]);
  EXPECT_EQ(title->stringValue(), "Join a meeting");
  ASSERT_TRUE(driver.pickLanguage(2));
  EXPECT_EQ(title->stringValue(), "加入会议");
  EXPECT_EQ(std::static_pointer_cast<BLLabel>(f.form->valueViews[2])->stringValue(), "Join a meeting");
  EXPECT_EQ(std::static_pointer_cast<BLLabel>(f.form->starLabels()[0])->stringValue(), "*");
  // The language is shared by the whole process, so it goes back to English for later tests.
  driver.pickLanguage(1);
}

TEST(KeyValueForm, BuildingAgainReplacesEveryRow) {
  KQCommonString::instance().onLanguage("en");
  Form f;
  f.form->requiredIndex = {0};
  f.form->createKeyValueWithTitles(kFormTitles);
  // This copy keeps the old views alive, so a new view cannot land at an old address and the
  // pointer comparison below stays meaningful.
  const auto first = f.form->valueViews;
  f.form->requiredIndex.clear();
  f.form->createKeyValueWithTitles({"Gallery_Labels_Server"});
  ASSERT_EQ(f.form->valueViews.size(), 1u);
  EXPECT_NE(f.form->valueViews[0], first[0]);
  // A leftover star from the first build would make this three.
  EXPECT_EQ(f.form->subviews().size(), 2u);  // one title, one value
  EXPECT_EQ(f.place(f.form->titleLabels()[0]).origin.x, 0);
  f.form->createKeyValueWithTitles({});
  EXPECT_TRUE(f.form->subviews().empty());
  EXPECT_TRUE(f.form->valueViews.empty());
}

// Each build ties the form's bottom edge to its last row once: the edge tied to an
// earlier build's last row goes with that row instead of holding it in the parent.
TEST(KeyValueForm, EachBuildLeavesOneBottomEdgeInTheParent) {
  KQCommonString::instance().onLanguage("en");
  Form f;
  const size_t before = f.parent->constraints().size();
  const std::vector<std::string> builds[] = {kFormTitles, {"Gallery_Labels_Server"}, kFormTitles};
  for (const auto& titles : builds) {
    f.form->createKeyValueWithTitles(titles);
    // An edge left over from the previous build would make this before + 2 on the second round.
    ASSERT_EQ(f.parent->constraints().size(), before + 1) << titles.size() << " rows";
    const auto& edge = f.parent->constraints().back();
    EXPECT_EQ(edge->secondItem(), f.form->valueViews.back());
  }
  // A build without rows has nothing to tie the bottom edge to, so the count returns to where it
  // started.
  f.form->createKeyValueWithTitles({});
  EXPECT_EQ(f.parent->constraints().size(), before);
}

}  // namespace
