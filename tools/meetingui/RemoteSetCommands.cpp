/*
 * Lists and moves the controls of the remote settings window through a table of names and views
 * that is built afresh for each command. Without a control name the command prints the target, the
 * tab and one line per control; with a name it looks that name up in the table and moves the
 * control. Printing and moving both choose their case by the view's runtime class, so the order of
 * the casts counts. Once the verb matches, the command returns true even when it prints a FAIL
 * line.
 */
#include "tools/meetingui/RemoteSetCommands.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "tools/common/PrintLine.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/settings/remote/KQRemoteSystemSetCtrl.h"

namespace meetingui {

namespace {

using tools::PrintLine;

// The shared pointer keeps the view alive while the table is in use; the name points at a string
// literal and needs no owner.
struct Control {
  const char* name;
  std::shared_ptr<NSView> view;
};

// The names serve both as what is typed and as what is printed, and the listing keeps this order.
// The lookup stops at the first match, so a new entry needs a name of its own.
std::vector<Control> Controls(KQRemoteSystemSetCtrl& w) {
  return {{"audioTab", w.audioSetBtn},       {"videoTab", w.videoSetBtn},
          {"microPopBtn", w.microPopBtn},     {"volumePopBtn", w.volumePopBtn},
          {"AudioCodePopBtn", w.AudioCodePopBtn}, {"volumeSlider", w.volumeSlider},
          {"microSlider", w.microSlider},     {"autoVolumeAdjustBtn", w.autoVolumeAdjustBtn},
          {"AECBtn", w.AECBtn},               {"AGCBtn", w.AGCBtn},
          {"ANSBtn", w.ANSBtn},               {"VADBtn", w.VADBtn},
          {"audioResetBtn", w.audioResetBtn}, {"cameraPopBtn", w.cameraPopBtn},
          {"defaultCarameBtn", w.defaultCarameBtn}, {"resolutionPopBtn", w.resolutionPopBtn},
          {"inputPopBtn", w.inputPopBtn},     {"encoderPopBtn", w.encoderPopBtn},
          {"fluencyModeBtn", w.fluencyModeBtn}, {"clearModeBtn", w.clearModeBtn},
          {"equilibriumModeBtn", w.equilibriumModeBtn}, {"customModeBtn", w.customModeBtn},
          {"frameSlider", w.frameSlider},     {"frameLab", w.frameLab},
          {"bitRateSlider", w.bitRateSlider}, {"bitRateLab", w.bitRateLab},
          {"encoderModeBtn", w.encoderModeBtn}, {"showSystemTime", w.showSystemTime},
          {"vslipBtn", w.vslipBtn},           {"denoiseBtn", w.denoiseBtn},
          {"videoResetBtn", w.videoResetBtn}, {"applyBtn", w.applyBtn},
          {"cancelBtn", w.cancelBtn},         {"confirmBtn", w.confirmBtn}};
}

// Shown when neither it nor a view above it is hidden.
bool IsShown(const NSView& view) {
  // Starts at the view itself and climbs to the one without a superview, so a button on a hidden
  // page counts as not shown although its own flag is clear. Whether the window is visible plays
  // no part.
  for (const NSView* at = &view; at; at = at->superview().get())
    if (at->isHidden()) return false;
  return true;
}

// Null when there is no meeting window controller, and also when its field is empty or holds a
// controller of another class.
std::shared_ptr<KQRemoteSystemSetCtrl> Window() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  return std::dynamic_pointer_cast<KQRemoteSystemSetCtrl>(KQWndMainFrameCtrl::instance()->wndCtrl_RemoteSystemSet);
}

void PrintControl(const Control& c) {
  const NSView& view = *c.view;
  const int shown = IsShown(view) ? 1 : 0;
  // In AppKit a pop-up is a kind of NSButton, so it must be tested before the plain button case or
  // it would print as a button.
  if (auto popUp = dynamic_cast<const NSPopUpButton*>(&view)) {
    std::string items;
    // Builds "1:First|2:Second": the bar goes before each item but the first.
    for (const auto& item : popUp->menu()->itemArray())
      items += (items.empty() ? "" : "|") + std::to_string(item->tag()) + ":" + item->title();
    auto selected = popUp->selectedItem();
    PrintLine("control %s popup value=%ld shown=%d enabled=%d items=%s", c.name, selected ? selected->tag() : -1L, shown,
              popUp->isEnabled() ? 1 : 0, items.c_str());
  } else if (auto slider = dynamic_cast<const NSSlider*>(&view)) {
    PrintLine("control %s slider value=%ld max=%ld shown=%d enabled=%d", c.name, slider->integerValue(),
              long(slider->maxValue()), shown, slider->isEnabled() ? 1 : 0);
  } else if (auto tab = dynamic_cast<const KQSystemSetButton*>(&view)) {
    PrintLine("control %s tab value=%llu shown=%d enabled=1 title=%s", c.name, static_cast<unsigned long long>(tab->type()),
              shown, tab->textField->stringValue().c_str());
  } else if (auto button = dynamic_cast<const NSButton*>(&view)) {
    const char* kind = button->buttonType() == NSButtonType::kSwitch  ? "check"
                       : button->buttonType() == NSButtonType::kRadio ? "radio"
                                                                      : "button";
    PrintLine("control %s %s value=%ld shown=%d enabled=%d title=%s", c.name, kind, button->state(), shown,
              button->isEnabled() ? 1 : 0, button->title().c_str());
  } else if (auto label = dynamic_cast<const NSTextField*>(&view)) {
    PrintLine("control %s label value=%s shown=%d enabled=1", c.name, label->stringValue().c_str(), shown);
  }
}

// False means that the control could not take the value; the caller turns that into the FAIL line.
bool Move(const Control& c, const std::string& value) {
  char* end = nullptr;
  // The value is a number only when the whole text was read: "12" passes and "12x" stops at the x.
  // Empty text has to be excluded by hand, because strtol would leave the end at the terminator
  // and look successful with 0.
  const long number = std::strtol(value.c_str(), &end, 10);
  const bool isNumber = !value.empty() && *end == '\0';
  if (auto popUp = std::dynamic_pointer_cast<NSPopUpButton>(c.view)) {
    // VALUE is the item's tag, not its position. A tag that no item has, or text that is no
    // number, ends as index -1 and so as a failure.
    const long index = isNumber ? popUp->menu()->indexOfItemWithTag(number) : -1;
    return index >= 0 && popUp->menu()->performActionForItemAtIndex(index);
  }
  if (auto slider = std::dynamic_pointer_cast<NSSlider>(c.view)) {
    if (!isNumber) return false;
    // Setting a slider's value from code does not fire its action, so the action is sent by hand;
    // without it the window would not learn of the move.
    slider->setIntegerValue(number);
    return slider->sendAction();
  }
  auto button = std::dynamic_pointer_cast<NSButton>(c.view);
  if (!button) return false;
  // A click toggles a check box, so one that already has the wanted state is left alone and counts
  // as done. Without a number it is clicked whatever its state.
  if (button->buttonType() == NSButtonType::kSwitch && isNumber && button->state() == number) return true;
  button->performClick();
  return true;
}

}  // namespace

bool RemoteSetCommand(const std::string& verb, const std::string& rest) {
  if (verb != "remoteset") return false;
  auto window = Window();
  // The comma operator prints the line and then yields true. The loaded test comes before the
  // table is built, since the table copies the window's control fields and printing dereferences
  // them.
  if (!window || !window->isWindowLoaded()) return PrintLine("FAIL remoteset: no remote settings window"), true;
  std::istringstream words(rest);
  std::string name, value;
  // Missing words leave their strings empty, and words after the second are ignored.
  words >> name >> value;
  const auto controls = Controls(*window);
  if (name.empty()) {
    PrintLine("remoteset target %llu tab %s visible=%d", static_cast<unsigned long long>(window->dwDstUserID),
              window->videoSetBtn->type() == 1 ? "video" : "audio", window->isWindowVisible() ? 1 : 0);
    for (const Control& c : controls) PrintControl(c);
    return true;
  }
  for (const Control& c : controls) {
    if (name != c.name) continue;
    if (!Move(c, value)) return PrintLine("FAIL remoteset %s %s", name.c_str(), value.c_str()), true;
    PrintLine("remoteset %s %s", name.c_str(), value.c_str());
    return true;
  }
  PrintLine("FAIL remoteset %s: no such control", name.c_str());
  return true;
}

}  // namespace meetingui
