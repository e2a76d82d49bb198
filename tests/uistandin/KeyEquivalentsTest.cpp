// Buttons pressed from the keyboard: an alert's first button by Return and its "Cancel"
// by Escape, a translated Cancel only when given Escape itself, and a button's own key
// with the modifiers of its mask; a disabled or hidden button, another key or other
// modifiers press nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"

namespace {

// Also the starting value of each answer, so it must differ from whatever a button returns;
// finding it afterwards means the handler did not run.
constexpr long kNoAnswer = 0;

// Sends the key down through the application rather than straight to a button. The callers check
// the result right after, so the press must be handled before this returns.
void PressKey(const std::shared_ptr<NSWindow>& window, const std::string& key, uint64_t flags = 0) {
  NSApplication::shared()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, flags, key, key, window));
}

TEST(KeyEquivalents, AnAlertsButtonsAnswerReturnAndEscape) {
  struct Case {
    const char* what;
    const char* second;                            // the second button's title
    // Runs once both buttons are added, so index 1 is the second button, and before the sheet
    // begins.
    std::function<void(NSAlert&)> change;          // before the key
    std::string key;
    uint64_t flags;
    long answer;
  } cases[] = {
      {"Return: the first button", "Cancel", nullptr, "\r", 0, NSAlert::kAlertFirstButtonReturn},
      {"Escape: Cancel", "Cancel", nullptr, "\x1b", 0, NSAlert::kAlertFirstButtonReturn + 1},
      {"Escape with Command", "Cancel", nullptr, "\x1b", NSEventModifierFlagCommand, kNoAnswer},
      {"another key", "Cancel", nullptr, "x", 0, kNoAnswer},
      {"a disabled Cancel", "Cancel", [](NSAlert& a) { a.buttons()[1]->setEnabled(false); }, "\x1b", 0, kNoAnswer},
      {"a hidden Cancel", "Cancel", [](NSAlert& a) { a.buttons()[1]->setHidden(true); }, "\x1b", 0, kNoAnswer},
      {"a translated Cancel", "取消", nullptr, "\x1b", 0, kNoAnswer},
      {"a translated Cancel given Escape", "取消", [](NSAlert& a) { a.buttons()[1]->setKeyEquivalent("\x1b"); },
       "\x1b", 0, NSAlert::kAlertFirstButtonReturn + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto parent = NSWindow::make(NSRect{{0, 0}, {500, 300}}, NSWindowStyleMaskTitled);
    auto alert = NSAlert::make();
    alert->addButtonWithTitle("OK");
    alert->addButtonWithTitle(c.second);
    // Most rows leave this empty, and calling an empty std::function throws.
    if (c.change) c.change(*alert);
    long answer = kNoAnswer;
    // The handler writes to a local of this iteration, so the sheet must not outlive it. Answers
    // count up from the first button's code, which makes the second button that code plus 1.
    alert->platformBeginSheetModalForWindow(parent, [&answer](long response) { answer = response; });
    PressKey(alert->window(), c.key, c.flags);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(alert->isSheetRunning(), c.answer == kNoAnswer);
    // Ends the sheets that no key has closed. It comes after the checks because the response given
    // here could otherwise be taken for an answer.
    alert->endSheet(NSAlert::kModalResponseStop);
  }
}

TEST(KeyEquivalents, AButtonsKeyWantsItsModifiers) {
  auto window = NSWindow::make(NSRect{{0, 0}, {300, 200}}, NSWindowStyleMaskTitled);
  auto button = NSButton::make(NSRect{{10, 10}, {80, 24}});
  window->contentView()->addSubview(button);
  button->setKeyEquivalent("d");
  button->setKeyEquivalentModifierMask(NSEventModifierFlagCommand);
  int clicks = 0;
  // A target that counts one action by name and reports every action as handled.
  struct Counter final : NSResponder {
    int* clicks;
    explicit Counter(int* c) : clicks(c) {}
    bool performAction(const std::string& action, const Id&) override {
      if (action == "press:") ++*clicks;
      return true;
    }
  };
  auto counter = std::make_shared<Counter>(&clicks);
  button->setTarget(counter);
  button->setAction("press:");
  // The modifiers must match the mask exactly: none is too few, and Command with Shift is too many
  // although it contains Command. One check afterwards covers both presses.
  PressKey(window, "d");
  PressKey(window, "d", NSEventModifierFlagCommand | NSEventModifierFlagShift);
  EXPECT_EQ(clicks, 0);
  // The same key with just the mask's modifier presses the button, so the zero above was not due
  // to a missing target or action.
  PressKey(window, "d", NSEventModifierFlagCommand);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
