/*
 * Builds the login window, presses its join choice and reads where the controls stand, as
 * whole-number points from the root view's top left. The entry pane is caught while the window is
 * built, and the form is taken from the pane that the press presents. User defaults, entry maker
 * and login controller are shared state, reset on every return once the window has been asked for.
 */
#include "tests/localmeeting/LoginWindowPlaces.h"

#include <memory>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempHome.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/foundation/support/AppWindows.h"

namespace localmeetingtest {

// With an unflipped root the y axis runs upward, so a view at y 100, 40 high, in a root 600 high
// has its top at 600 - 100 - 40 = 460 and its middle at 480. Fractions are cut off.
Place Middle(const NSView& view, const NSView& root) {
  const NSRect r = view.convertRectToView(view.bounds(), &root);
  const double top = root.isFlipped() ? r.origin.y : root.bounds().size.height - r.origin.y - r.size.height;
  return {int(r.origin.x + r.size.width / 2), int(top + r.size.height / 2)};
}

bool ReadLoginWindowPlaces(LoginWindowPlaces* places, std::string* error) {
  testsupport::TempHome home;
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows{&calls};
  NSUserDefaults::resetStandardUserDefaults();
  std::shared_ptr<KQLoginViewController> entry;
  // Must be set before instance() builds the window, or entry stays null. It refers to a local, so
  // done() removes it before returning.
  AppWindows::setLoginEntryMaker([&entry] {
    entry = KQLoginViewController::make();
    return entry;
  });
  const auto done = [&](bool ok) {
    KQWndLoginCtrl::resetInstance();
    AppWindows::setLoginEntryMaker(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    return ok;
  };
  auto login = KQWndLoginCtrl::instance();
  auto window = login->window();
  auto root = window ? window->rootView() : nullptr;
  if (!entry || !root) return *error = "no login window with its entry pane", done(false);
  window->makeKeyAndOrderFront();
  places->width = int(root->bounds().size.width);
  places->height = int(root->bounds().size.height);
  places->joinChoice = Middle(*entry->joinMeetingBtn, *root);
  entry->joinMeetingBtn->performClick();
  auto pane = std::dynamic_pointer_cast<KQLoginJoinMeetingViewController>(entry->presentedPane());
  if (!pane || !pane->form().nickNameTextEdit) return *error = "the join choice shows no join pane", done(false);
  const JoinPaneForm& form = pane->form();
  places->roomField = Middle(*form.roomIDTextEdit, *root);
  places->nameField = Middle(*form.nickNameTextEdit, *root);
  places->joinButton = Middle(*form.loginBtn, *root);
  // The boxes' squares sit at their left end.
  places->cameraBox = Middle(*form.openCameraBtn, *root);
  // For a box 120 wide with its middle at x 200, this takes off 60 - 8 = 52 and gives 148, 8 in
  // from the left edge at 140.
  places->cameraBox.x -= int(form.openCameraBtn->frame().size.width / 2) - 8;
  places->microphoneBox = Middle(*form.openMicrophoneBtn, *root);
  places->microphoneBox.x -= int(form.openMicrophoneBtn->frame().size.width / 2) - 8;
  places->cameraOn = form.openCameraBtn->state() == NSControlStateValueOn;
  places->microphoneOn = form.openMicrophoneBtn->state() == NSControlStateValueOn;
  return done(true);
}

}  // namespace localmeetingtest
