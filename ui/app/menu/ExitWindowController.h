#pragma once
// The dialog the meeting window shows on a close or quit request: Leave for everyone
// and, for the chair only, End, which ends the meeting for all. It knows nothing of the
// meeting: each button closes the window, then runs its callback when one is set. Its
// layout follows the local user's right (the chair: Leave 40 points from the top with
// End below it; anyone else: Leave alone, 89 points down) and is redone on every
// permission change. Closing the window otherwise runs neither callback.
// Main thread only.
#include <functional>
#include <memory>

#include "ui/foundation/widgets/KQExitImageButton.h"
#include "ui/foundation/windows/KQWindowController.h"

class ExitWindowController final : public KQWindowController {
 public:
  static constexpr double kWidth = 300;
  static constexpr double kHeight = 250;
  static constexpr double kChairLeaveTop = 40;
  static constexpr double kLeaveTop = 89;
  static std::shared_ptr<ExitWindowController> make() { return std::make_shared<ExitWindowController>(); }
  static const char* windowNibName() { return "ExitWindowController"; }

  std::function<void()> leaveActionCallBack;
  std::function<void()> closeActionCallBack;
  // Made when the window loads.
  const std::shared_ptr<KQExitImageButton>& leaveBtn() const { return m_leaveBtn; }
  const std::shared_ptr<KQExitImageButton>& closeBtn() const { return m_closeBtn; }

  void languageChanged() override;
  void setupUI();
  void updateUI();
  void leaveBtnAction();
  void closeBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  std::shared_ptr<KQExitImageButton> m_leaveBtn;
  std::shared_ptr<KQExitImageButton> m_closeBtn;
};
