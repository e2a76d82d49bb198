#pragma once
// What the two join panes share: the title, the room field with the recent rooms (its
// dashes removed as it is typed or pasted), the room password, the nick name (login
// pane only), the join button and the camera and microphone boxes, laid out from the
// top of the pane; the keyboard order of the fields; and the history reload that puts
// the newest room into the room field. The pane owns the form and is the target of
// its actions ("loginBtnAction", "openMicrophoneBtnAction", "openCameraBtnAction").
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/widgets/KQXTextField.h"

class JoinPaneForm final {
 public:
  static constexpr double kFieldWidth = 262;
  static constexpr double kFieldHeight = 44;
  static constexpr double kButtonHeight = 42;

  // `changed` runs after every edit of a field.
  JoinPaneForm(NSView& root, bool withNickName, const std::shared_ptr<NSResponder>& target,
               std::function<void()> changed);

  // Every "-" out of a room text.
  static std::string withoutDashes(const std::string& text);

  // Places the parts from the top of the pane, centred in its width.
  void layout(NSRect bounds);
  void languageChanged();
  // Loads the recent rooms into the room field; a non-empty list puts its newest into
  // the field. `done` runs after, unless `alive` has expired meanwhile.
  void reloadHistory(const std::weak_ptr<void>& alive, std::function<void()> done);
  void setJoinEnabled(bool enabled);
  void storeCameraOption();
  void storeMicrophoneOption();

  std::shared_ptr<BLLabel> titleLab;
  std::shared_ptr<KQXTextField> roomIDTextEdit;
  std::shared_ptr<KQXTextField> roomPwTextEdit;
  std::shared_ptr<KQXTextField> nickNameTextEdit;  // nil in the home pane
  std::shared_ptr<KQXImageButton> loginBtn;
  std::shared_ptr<NSButton> openMicrophoneBtn;
  std::shared_ptr<NSButton> openCameraBtn;
};

// The text of a key in the current language; a text that is no key, unchanged.
std::string JoinText(const std::string& key);

// The frame of a pane inside the login window, under its navigation bar.
NSRect LoginPaneFrame();

// The input view inside a text field of this kind, which takes the keyboard focus.
std::shared_ptr<NSView> InputOf(const KQXTextField& field);
