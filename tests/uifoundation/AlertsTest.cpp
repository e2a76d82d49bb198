// The application's alerts: one sheet per message (a second request joins it), the
// responses of the buttons, ending a sheet from code, the picture sheet, the window a
// sheet picks when none is given, and the modal alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLDataSingleton.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

namespace {

using namespace NSAlertBLAdd;

// Every test starts with no window on screen, none key and no alert open.
class AlertsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearScreen(); }
  void TearDown() override { ClearScreen(); }
  // Closing an alert takes it out of allAlert, so the loop walks a copy of the list. Windows go
  // next, then the key window, so nothing left by one test can be picked as a sheet parent in the
  // next.
  static void ClearScreen() {
    // Alerts still up would keep themselves alive.
    for (const auto& alert : std::vector<NSAlertRef>(BLDataSingleton::shared().allAlert())) closeSheetModal(alert);
    for (const auto& window : NSApplication::shared()->windows()) window->orderOut();
    NSApplication::shared()->windowBecameKey(nullptr);
    BLDataSingleton::shared().allAlert().clear();
  }
  // Makes a visible key window, the one that alerts shown without an explicit parent attach to.
  // Each call makes a new one, which takes over as key.
  std::shared_ptr<NSWindow> KeyWindow() {
    auto window = NSWindow::make(NSMakeRect(50, 50, 600, 400), NSWindowStyleMaskTitled);
    window->makeKeyAndOrderFront();
    return window;
  }
  // Buttons count from 0 in the order they were added: 0 answers 1000 and 1 answers 1001. at()
  // throws on an index that is out of range.
  static void Press(const NSAlertRef& alert, size_t button) { alert->buttons().at(button)->performClick(); }
};

// One handler call: which handler it was and what it received. The defaulted == lets whole vectors
// be compared, so order and count are checked along with the values.
struct Answer {
  std::string who;
  long response;
  bool operator==(const Answer&) const = default;
};

TEST_F(AlertsTest, SheetsPerMessageAndTheResponsesTheirHandlersGet) {
  struct Case {
    const char* name;
    std::vector<std::string> messages;  // each shown with showAlertOKCancleWithMessage
    size_t pressAlert;                  // index into the alerts returned
    size_t pressButton;
    size_t distinctAlerts;
    std::vector<Answer> answers;
  };
  // In the second row both requests use "m", so the second returns the first one's alert. Pressing
  // button 1 on alerts[1] therefore gives {"0", 1001} and then {"1", 1001}, in the order the
  // handlers were added.
  const Case cases[] = {
      {"same text twice joins the first sheet", {"m", "m"}, 0, 0, 1, {{"0", 1000}, {"1", 1000}}},
      {"same text twice, Cancel answers both", {"m", "m"}, 1, 1, 1, {{"0", 1001}, {"1", 1001}}},
      {"two texts, two alerts, only one answered", {"a", "b"}, 1, 0, 2, {{"1", 1000}}},
      {"OK answers 1000", {"x"}, 0, 0, 1, {{"0", 1000}}},
      {"Cancel answers 1001", {"x"}, 0, 1, 1, {{"0", 1001}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = KeyWindow();
    std::vector<Answer> answers;
    std::vector<NSAlertRef> alerts;
    // i is captured by value to label each handler with its own request. answers is captured by
    // reference, so no handler may run after this pass ends.
    for (size_t i = 0; i < c.messages.size(); ++i)
      alerts.push_back(showAlertOKCancleWithMessage(
          c.messages[i], [&answers, i](long response) { answers.push_back({std::to_string(i), response}); }));
    std::vector<NSAlert*> distinct;
    for (const auto& a : alerts)
      if (std::find(distinct.begin(), distinct.end(), a.get()) == distinct.end()) distinct.push_back(a.get());
    EXPECT_EQ(distinct.size(), c.distinctAlerts);
    EXPECT_EQ(BLDataSingleton::shared().allAlert().size(), c.distinctAlerts);
    // Holds in the two-text row as well: the second alert does not displace the first as the
    // parent's attached sheet.
    EXPECT_EQ(parent->attachedSheet(), alerts[0]->window());
    ASSERT_EQ(alerts[0]->buttons().size(), 2u);
    EXPECT_EQ(alerts[0]->buttons()[0]->title(), KQCommonString::getCommonStringByKey("Common_String_Ok")->utf8());
    EXPECT_EQ(alerts[0]->buttons()[1]->title(), KQCommonString::getCommonStringByKey("Common_String_Cancel")->utf8());
    EXPECT_EQ(alerts[0]->alertStyle(), NSAlertStyle::kWarning);
    Press(alerts[c.pressAlert], c.pressButton);
    EXPECT_EQ(answers, c.answers);
    EXPECT_FALSE(alerts[c.pressAlert]->window()->isVisible());
    // Only the answered alert leaves the list: 2 becomes 1 in the two-text row, 1 becomes 0 in the
    // others.
    EXPECT_EQ(BLDataSingleton::shared().allAlert().size(), c.distinctAlerts - 1);
    // In the two-text row the first alert is still up, and closing it calls its handler, which
    // writes to this pass's vector.
    ClearScreen();  // while the handlers' answers are still here
  }
}

TEST_F(AlertsTest, ASheetBegunAgainOnAVisibleAlertSharesItsResponse) {
  auto parent = KeyWindow();
  auto alert = NSAlert::make();
  alert->addButtonWithTitle("One");
  alert->addButtonWithTitle("Two");
  std::vector<Answer> answers;
  alert->beginSheetModalForWindow(parent, [&](long r) { answers.push_back({"first", r}); });
  // The alert is already up, so the null window does not matter: the sheet stays on parent and
  // only the handler is added.
  alert->beginSheetModalForWindow(nullptr, [&](long r) { answers.push_back({"again", r}); });
  EXPECT_EQ(parent->attachedSheet(), alert->window());
  Press(alert, 1);
  EXPECT_EQ(answers, (std::vector<Answer>{{"first", 1001}, {"again", 1001}}));
  // Once down it begins afresh, with only the new handler.
  alert->beginSheetModalForWindow(parent, [&](long r) { answers.push_back({"later", r}); });
  Press(alert, 0);
  EXPECT_EQ(answers.back(), (Answer{"later", 1000}));
  // Two answers from the first showing plus one from the second; a leftover old handler would make
  // it more.
  EXPECT_EQ(answers.size(), 3u);
}

TEST_F(AlertsTest, ClosingFromCodeCallsTheHandlerOnceNegativeAndForgetsTheAlert) {
  auto parent = KeyWindow();
  std::vector<long> responses;
  auto alert = showAlertWithMessage("closing", [&](long r) { responses.push_back(r); });
  ASSERT_EQ(BLDataSingleton::shared().allAlert().size(), 1u);
  closeSheetModal(alert);
  // A single entry, so the handler ran once. Button responses start at 1000, so a negative value
  // tells a close from code apart from a press.
  EXPECT_EQ(responses, std::vector<long>{NSAlert::kModalResponseStop});
  EXPECT_LT(responses[0], 0);
  EXPECT_TRUE(BLDataSingleton::shared().allAlert().empty());
  EXPECT_EQ(parent->attachedSheet(), nullptr);
  EXPECT_FALSE(alert->window()->isVisible());
  // Closing an alert that is already down must be harmless and must not call the handler again.
  closeSheetModal(alert);
  EXPECT_EQ(responses.size(), 1u);
  // The same text now opens a new alert.
  auto again = showAlertWithMessage("closing");
  // alert is still held here, so its address cannot be reused and the two pointers differ only if
  // a new alert was made.
  EXPECT_NE(again, alert);
}

TEST_F(AlertsTest, ClosingTheParentWindowAnswersTheSheetsHandlersOnce) {
  auto parent = KeyWindow();
  std::vector<Answer> answers;
  auto alert = showAlertWithMessage("parent goes", [&](long r) { answers.push_back({"first", r}); });
  // The returned alert is dropped because it is the first one again; only the added handler
  // matters.
  showAlertWithMessage("parent goes", [&](long r) { answers.push_back({"joined", r}); });
  parent->close();
  EXPECT_EQ(answers, (std::vector<Answer>{{"first", NSAlert::kModalResponseStop}, {"joined", NSAlert::kModalResponseStop}}));
  EXPECT_TRUE(BLDataSingleton::shared().allAlert().empty());
  EXPECT_FALSE(alert->isSheetRunning());
  // The parent's close has already used up both handlers, so this adds no third answer.
  closeSheetModal(alert);
  EXPECT_EQ(answers.size(), 2u);
}

// Nobody has to hold an alert whose sheet is up: the picture sheet is in no list, and a
// caller that drops it still gets the answer of its buttons, and of its parent closing.
TEST_F(AlertsTest, ASheetNobodyHoldsStillAnswersItsHandler) {
  struct Case {
    const char* name;
    bool closeParent;
    std::vector<long> picture;  // what the picture sheet's handler gets
    std::vector<long> plain;    // what a plain alert's handler gets
  };
  // Closing the parent gives the plain alert's handler the stop response, while the picture
  // sheet's handler gets nothing, since negative responses are kept from it.
  const Case cases[] = {
      {"first button pressed", false, {1000}, {1000}},
      {"parent window closed", true, {}, {NSAlert::kModalResponseStop}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<long> picture, plain;
    // Weak pointers let the test watch the alerts' lifetime without prolonging it.
    std::weak_ptr<NSAlert> pictureAlert, plainAlert;
    // Made before plainParent so that it is still the key window when the picture sheet looks for
    // its parent.
    auto pictureParent = KeyWindow();
    pictureAlert = showAlertWithMessage("held by nobody", {"A", "B"}, NSImage::imageWithSize(NSSize{8, 8}),
                                        [&](long r) { picture.push_back(r); });
    auto plainParent = KeyWindow();
    {
      auto alert = NSAlert::make();
      alert->addButtonWithTitle("A");
      alert->beginSheetModalForWindow(plainParent, [&](long r) { plain.push_back(r); });
      // After this block the test holds no strong reference to the plain alert; whatever keeps it
      // alive comes from the running sheet.
      plainAlert = alert;
    }
    EXPECT_FALSE(pictureAlert.expired());
    EXPECT_FALSE(plainAlert.expired());
    for (const auto& parent : {pictureParent, plainParent}) {
      auto sheet = parent->attachedSheet();
      ASSERT_TRUE(sheet);
      if (c.closeParent) {
        parent->close();
        continue;
      }
      // With no alert pointer at hand, the button is found among the sheet window's views. Only
      // the first one is pressed, which gives 1000.
      for (const auto& view : sheet->contentView()->subviews())
        if (auto button = std::dynamic_pointer_cast<NSButton>(view)) {
          button->performClick();
          break;
        }
    }
    EXPECT_EQ(picture, c.picture);
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(pictureParent->attachedSheet(), nullptr);
    EXPECT_EQ(plainParent->attachedSheet(), nullptr);
    // Once answered nothing keeps them.
    EXPECT_TRUE(pictureAlert.expired());
    EXPECT_TRUE(plainAlert.expired());
  }
}

TEST_F(AlertsTest, PictureSheetKeepsNegativeResponsesFromItsHandler) {
  auto parent = KeyWindow();
  auto picture = NSImage::imageWithSize(NSSize{10, 10});
  struct Case {
    const char* name;
    bool fromCode;
    std::vector<long> responses;
  };
  const Case cases[] = {{"closed from code", true, {}}, {"second button", false, {1001}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<long> responses;
    auto alert = showAlertWithMessage("pic", {"A", "B"}, picture, [&](long r) { responses.push_back(r); });
    // The picture sheet is not listed, so ClearScreen would not close it; each case has to end its
    // own sheet.
    EXPECT_TRUE(BLDataSingleton::shared().allAlert().empty());
    EXPECT_EQ(parent->attachedSheet(), alert->window());
    // The standard icon is hidden; the picture takes its place.
    EXPECT_TRUE(alert->iconView()->isHidden());
    // The loop keeps the last image view it meets, so the picture's view must come after any other
    // image view in the window.
    std::shared_ptr<NSImageView> shown;
    for (const auto& view : alert->window()->contentView()->subviews())
      if (auto image = std::dynamic_pointer_cast<NSImageView>(view)) shown = image;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->image(), picture);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_EQ(shown->frame(), alert->iconView()->frame());
    if (c.fromCode)
      closeSheetModal(alert);
    else
      Press(alert, 1);
    EXPECT_EQ(responses, c.responses);
  }
}

TEST_F(AlertsTest, WithoutAKeyWindowTheSheetGoesToTheVisibleWindow) {
  // Made first but never put on screen, so it must be passed over even though it exists.
  auto hidden = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled);
  auto visible = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskTitled);
  visible->makeKeyAndOrderFront();
  // Takes key status away while the window stays visible, which forces the choice by visibility.
  NSApplication::shared()->windowBecameKey(nullptr);
  auto alert = showAlertWithMessage("where");
  EXPECT_EQ(alert->sheetParent(), visible);
  EXPECT_EQ(visible->attachedSheet(), alert->window());
  EXPECT_EQ(hidden->attachedSheet(), nullptr);
  Press(alert, 0);
  // With no window at all it comes up on its own.
  visible->orderOut();
  NSApplication::shared()->windowBecameKey(nullptr);
  auto alone = showAlertWithMessage("nowhere");
  EXPECT_EQ(alone->sheetParent(), nullptr);
  EXPECT_TRUE(alone->window()->isVisible());
  // An alert without a parent still has to go away when its button is pressed.
  Press(alone, 0);
  EXPECT_FALSE(alone->window()->isVisible());
}

TEST_F(AlertsTest, ModalAlertReturnsAfterItsButtonWithTheProductNameAsTitle) {
  bool pressed = false;
  // Posted before the alert is shown, because showModalAlertWithTitle returns the alert only after
  // it has been answered. The block finds the window by asking which one runs a modal session.
  NSRunLoop::post([&] {
    for (const auto& window : NSApplication::shared()->windows())
      if (NSApplication::shared()->runsModalSession(*window)) {
        EXPECT_EQ(window->title(), KQCommonString::getCommonStringByKey("ProductName")->utf8());
        // Relies on the alert's button being the last view in its content view; the cast fails if
        // another kind of view comes last.
        auto ok = std::dynamic_pointer_cast<NSButton>(window->contentView()->subviews().back());
        ASSERT_TRUE(ok);
        ok->performClick();
        pressed = true;
      }
  });
  auto alert = showModalAlertWithTitle("Title", "Body", "Common_String_Ok", nullptr);
  // Proves the posted block found a modal window; without it, the checks inside the loop could be
  // skipped unnoticed.
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(alert->isRunningModal());
  EXPECT_FALSE(alert->window()->isVisible());
  EXPECT_EQ(alert->messageText(), "Title");
  EXPECT_EQ(alert->informativeText(), "Body");
  // The title was compared with the looked-up string above; comparing it with the literal too
  // catches a key that resolves to the wrong text.
  EXPECT_EQ(alert->window()->title(), "Corvalink");
  ASSERT_EQ(alert->buttons().size(), 1u);
  EXPECT_EQ(alert->buttons()[0]->title(), KQCommonString::getCommonStringByKey("Common_String_Ok")->utf8());
}

}  // namespace
