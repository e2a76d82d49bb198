/*
 * Opens, switches and closes the preferences window by command, and changes the video pane through
 * its own controls. Each command finds the window again through the main menu controller, so none
 * relies on a pointer from an earlier one. Pop-ups and sliders are set in a way that also runs
 * their actions, and the pane is then printed from what the controls hold.
 */
#include "tools/meetingui/PrefsCommands.h"

#include <cstdlib>
#include <sstream>

#include "platform/appkit/NSMenu.h"
#include "tools/common/PrintLine.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/settings/PreferenceVideoViewController.h"
#include "ui/settings/PreferencesWindowController.h"

namespace meetingui {

namespace {

using tools::PrintLine;

// A window that the menu still holds but that is not visible counts as absent, so callers see
// either a usable window or null.
std::shared_ptr<PreferencesWindowController> ShownPreferences() {
  auto menu = KQMainMenuController::instance();
  auto shown = menu ? std::dynamic_pointer_cast<PreferencesWindowController>(menu->preferencesWindowController) : nullptr;
  return shown && shown->isVisible() ? shown : nullptr;
}

// Gives -1 when nothing is selected.
long PrefsSelectedTag(const NSPopUpButton& popUp) {
  auto item = popUp.selectedItem();
  return item ? item->tag() : -1;
}

void PrintVideoPane(PreferenceVideoViewController& pane) {
  PrintLine("prefs video camera %ld resolution %ld fps %d bitrate %d lock %d mirror %d preview %lld",
            PrefsSelectedTag(*pane.cameraPopBtn), PrefsSelectedTag(*pane.resolutionPopBtn), pane.frameSlider->intValue(),
            pane.bitRateSlider->intValue(), pane.encoderModeBtn->state() == NSControlStateValueOn ? 1 : 0,
            pane.videoMirroringCheckBtn->state() == NSControlStateValueOn ? 1 : 0,
            static_cast<long long>(pane.videoView->mediaID));
}

// Chooses by the item's tag, not its position. The whole text must be a number: "7x" is refused at
// the x, and empty text needs its own test because parsing stops at its terminator too.
bool PrefsChoose(NSPopUpButton& popUp, const std::string& value) {
  char* end = nullptr;
  const long tag = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0') return false;
  const long index = popUp.menu()->indexOfItemWithTag(tag);
  return index >= 0 && popUp.menu()->performActionForItemAtIndex(index);
}

// Values outside the slider's range are refused rather than clamped. Setting the value does not
// notify the target by itself, so the action is sent explicitly.
bool PrefsSlide(NSSlider& slider, const std::string& value) {
  char* end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || number < slider.minValue() || number > slider.maxValue()) return false;
  slider.setIntegerValue(number);
  return slider.sendAction();
}

}  // namespace

// Reuses a visible window, and opens one only when open is true. An empty tab leaves the window on
// whatever tab it is showing.
std::shared_ptr<PreferencesWindowController> PreferencesWindow(const std::string& tab, bool open) {
  auto shown = ShownPreferences();
  if (!shown && !open) return nullptr;
  if (!shown) {
    // As the meeting window's preferences command does.
    KQWndMainFrameCtrl::instance()->showPreferences();
    shown = ShownPreferences();
    if (!shown) return nullptr;
    if (tab.empty()) return shown;
  }
  if (tab == "meeting") shown->meetingBtnAction();
  else if (tab == "audio") shown->audioBtnAction();
  else if (tab == "video") shown->videoBtnAction();
  else if (tab == "general") shown->generalBtnAction();
  return shown;
}

bool PrefsCommand(const std::string& verb, const std::string& rest) {
  if (verb != "prefs") return false;
  std::istringstream words(rest);
  std::string tab, what, value;
  words >> tab >> what >> value;
  // Handled before the window lookup that may open one, so closing never brings preferences up.
  // The line is printed even when none was visible.
  if (tab == "close") {
    if (auto shown = ShownPreferences()) shown->window()->performAction("performClose:", nullptr);
    PrintLine("prefs closed");
    return true;
  }
  // Rejected here, before the window is touched, because PreferencesWindow ignores a name it does
  // not know.
  if (!tab.empty() && tab != "meeting" && tab != "audio" && tab != "video" && tab != "general")
    return PrintLine("FAIL prefs %s: unknown tab", tab.c_str()), true;
  auto shown = PreferencesWindow(tab.empty() ? "meeting" : tab);
  if (!shown) return PrintLine("FAIL prefs: no preferences window"), true;
  auto height = [](const std::shared_ptr<KQXImageButton>& button) { return int(button->frame().size.height); };
  if (what.empty()) {
    PrintLine("prefs buttons %d %d %d %d", height(shown->meetingBtn), height(shown->audioBtn), height(shown->videoBtn),
              height(shown->generalBtn));
    if (tab == "video") PrintVideoPane(*shown->videoVC);
    else PrintLine("prefs %s shown", tab.empty() ? "meeting" : tab.c_str());
    return true;
  }
  // Only the video tab has settings to change; the window has already switched to the named tab by
  // now.
  if (tab != "video") return PrintLine("FAIL prefs %s %s: unknown", tab.c_str(), what.c_str()), true;
  auto& pane = *shown->videoVC;
  bool done = false;
  if (what == "camera") done = PrefsChoose(*pane.cameraPopBtn, value);
  else if (what == "resolution") done = PrefsChoose(*pane.resolutionPopBtn, value);
  else if (what == "fps") done = PrefsSlide(*pane.frameSlider, value);
  else if (what == "bitrate") done = PrefsSlide(*pane.bitRateSlider, value);
  else return PrintLine("FAIL prefs video %s: unknown", what.c_str()), true;
  // Covers text that is not a number, a tag missing from the pop-up, a slider value out of range,
  // and an action that was not delivered.
  if (!done) return PrintLine("FAIL prefs video %s %s: no such choice", what.c_str(), value.c_str()), true;
  PrintVideoPane(pane);
  return true;
}

}  // namespace meetingui
