#pragma once
// The general tab of the preferences window: the interface language as three radio
// buttons (Simplified Chinese, Traditional Chinese, English). A choice applies at once:
// the language id goes to the core's system parameters, the code becomes the
// application's, and kAppLanguageChanged makes every window re-read its texts. A
// language the table lacks, or the current one, changes nothing; the radios then show
// the current language.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/BLViewController.h"

class PreferenceGeneralViewController : public BLViewController {
 public:
  static std::shared_ptr<PreferenceGeneralViewController> init();

  static constexpr double kWidth = 520;
  static constexpr double kHeight = 360;
  static constexpr long kZhHansId = 926;
  static constexpr long kZhHantId = 950;
  static constexpr long kEnId = 1252;

  // The radio buttons, top to bottom; each one's tag is its language id.
  std::vector<std::shared_ptr<NSButton>>& buttons() { return m_buttons; }
  std::shared_ptr<BLLabel> languageLabel;
  std::shared_ptr<NSView> groupBox;

  void setupUI() override;
  void onZh_HansBtn(const Id& sender);
  void onZh_HantBtn(const Id& sender);
  void onEnBtn(const Id& sender);
  void selectBtn(const std::shared_ptr<NSButton>& button);
  // true when the language was applied.
  bool onApply(long languageId);
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;

 private:
  // Each radio on exactly when its code is the application's.
  void showCurrentLanguage();
  std::vector<std::shared_ptr<NSButton>> m_buttons;
};
