/*
 * Checks how BLLabel and KQLabel turn string keys into shown text, when a cut-off text becomes a
 * tool tip, how both follow a language switch, and where a click on a BLLabel or a KQView ends up.
 * Cases that read translated text first set the language on the shared KQCommonString instance,
 * directly or through the language driver, so the expected strings do not hang on test order. Tool
 * tips are read after a real draw, and clicks go through the window's own event dispatch.
 */
#include <gtest/gtest.h>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/appkit/TextSystem.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"

namespace {

class ClickTarget : public NSView {
 public:
  using NSView::NSView;
  int clicks = 0;
  void mouseDown(const NSEvent&) override { ++clicks; }
};

// Draws for the side effects alone; renderWindow hands over a cairo surface that has to be
// destroyed here or it leaks.
void Draw(NSWindow& window) { cairo_surface_destroy(Renderer::renderWindow(window)); }

}  // namespace

TEST(LabelsTest, BLLabelShowsItsTextAsToolTipOnlyWhenMoreThanOnePointIsCut) {
  KQCommonString::instance().onLanguage("en");
  auto window = NSWindow::make(NSMakeRect(0, 0, 400, 100));
  auto label = BLLabel::make();
  window->contentView()->addSubview(label);
  label->setText(NSString::from("Gallery_Labels_Join"));
  const NSSize fitted = label->stringSize();
  // Fixed metrics: 14 characters of 6 points, an inset of 2 on each side, 15 high.
  EXPECT_EQ(fitted, (NSSize{88, 15}));
  // One point short (87 of 88) is tolerated and two (86) is not. The last case is 30 short but 16
  // high, one more than the fitted 15, and has no tip.
  struct Case {
    double widthShort;
    double height;
    bool tip;
  } cases[] = {{0, 15, false}, {1, 15, false}, {2, 15, true}, {30, 15, true}, {30, 16, false}};
  // The same label goes through all cases, so the last one also shows that a tip set by the case
  // before is taken away again.
  for (const auto& c : cases) {
    label->setFrame(NSMakeRect(10, 10, fitted.width - c.widthShort, c.height));
    Draw(*window);
    EXPECT_EQ(label->toolTip(), c.tip ? "Join a meeting" : "") << c.widthShort << " short, " << c.height << " high";
  }
}

TEST(LabelsTest, InvalidKeysKeepTheShownText) {
  KQCommonString::instance().onLanguage("en");
  auto bl = BLLabel::make();
  auto kq = KQLabel::make();
  bl->setText(NSString::from("Common_String_Ok"));
  // A key without a translation is shown as it stands, so it replaces the text, unlike the four
  // keys tried below.
  kq->setText(NSString::from("No_Translation_Key"));
  EXPECT_EQ(bl->text(), "OK");
  EXPECT_EQ(kq->stringValue(), "No_Translation_Key");  // what the look-up gives
  for (const auto& key : {std::shared_ptr<NSString>(), NSString::from(""), NSString::from("(null)"), NSString::from("<null>")}) {
    bl->setText(key);
    kq->setText(key);
    EXPECT_EQ(bl->text(), "OK");
    EXPECT_EQ(kq->stringValue(), "No_Translation_Key");
  }
  // Two characters of 6 points plus 2 on each side make 16, the same sum as for the label above.
  EXPECT_EQ(BLTools::getSizeWithText("OK", NSFont::systemFontOfSize(12)), (NSSize{16, 15}));
}

TEST(LabelsTest, LabelsLookTheirPart) {
  auto bl = BLLabel::make();
  EXPECT_FALSE(bl->isEditable());
  EXPECT_FALSE(bl->isSelectable());
  EXPECT_EQ(bl->alignment(), NSTextAlignment::kCenter);
  EXPECT_EQ(bl->font()->pointSize(), 12);
  EXPECT_TRUE(bl->textColor()->isEqual(hexStringToColor("42424A").get()));
  EXPECT_EQ(bl->lineBreakMode(), NSLineBreakMode::kByTruncatingTail);
  auto kq = KQLabel::make();
  EXPECT_EQ(kq->alignment(), NSTextAlignment::kLeft);
  EXPECT_EQ(kq->maximumNumberOfLines(), 1);
  EXPECT_FALSE(kq->isBezeled());
}

TEST(LabelsTest, EveryLabelShowsTheNewLanguageAfterASwitch) {
  testsupport::LanguageFlowDriver driver;
  driver.registerShellObserver();  // first, before any label
  driver.store.storedLanguageId = 1;
  driver.initLanguage();
  std::vector<std::shared_ptr<NSTextField>> labels;
  const char* keys[] = {"Gallery_Labels_Join", "Gallery_Labels_Account", "Gallery_Labels_Server", "Common_String_Ok"};
  for (const char* key : keys) {
    auto a = BLLabel::make();
    a->setSizeFitText(NSString::from(key));
    auto b = KQLabel::make();
    b->setText(NSString::from(key));
    labels.push_back(a);
    labels.push_back(b);
  }
  EXPECT_EQ(labels[0]->stringValue(), "Join a meeting");
  ASSERT_TRUE(driver.pickLanguage(2));
  // Two labels are pushed per key, so i / 2 finds the key: labels 6 and 7 both belong to keys[3].
  for (size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(labels[i]->stringValue(), KQCommonString::getCommonStringByKey(keys[i / 2])->utf8()) << keys[i / 2];
  EXPECT_EQ(labels[0]->stringValue(), "加入会议");
  EXPECT_EQ(labels[7]->stringValue(), "确定");
  driver.pickLanguage(1);
  EXPECT_EQ(labels[7]->stringValue(), "OK");
  // The notification centre is shared by the whole process, so the labels are taken off it before
  // they are freed.
  for (const auto& l : labels) NSNotificationCenter::defaultCenter().removeObserver(l.get());
}

TEST(LabelsTest, AClickOnABLLabelReachesTheViewBehind) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
  auto behind = std::make_shared<ClickTarget>(NSMakeRect(0, 0, 200, 100));
  auto label = BLLabel::make(NSMakeRect(20, 20, 100, 20));
  window->contentView()->addSubview(behind);
  // Added after the target, the label lies on top of it at (30, 30); the click has to pass
  // through.
  window->contentView()->addSubview(label);
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {30, 30}, 0, 1, window));
  EXPECT_EQ(behind->clicks, 1);
  auto root = KQView::make(NSMakeRect(0, 0, 200, 100));
  auto parent = std::make_shared<ClickTarget>(NSMakeRect(0, 0, 200, 100));
  parent->addSubview(root);
  // This parent now covers the earlier views, and the KQView fills it, so the click at (150, 80)
  // meets the KQView first.
  window->contentView()->addSubview(parent);
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {150, 80}, 0, 1, window));
  EXPECT_EQ(parent->clicks, 0);  // KQView keeps the click from its superview
}
