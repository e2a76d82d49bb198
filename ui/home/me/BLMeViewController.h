#pragma once
// The own user information window: the account name, and the nickname, sex, telephone,
// mobile number and e-mail address to edit, in a 360 x 450 window of its own that the
// caller runs modally. OK checks the entries in order (nickname, telephone, mobile,
// e-mail; only the first failure is shown, and nothing is sent then) and sends them all;
// the request closes the window on success and shows its error otherwise. The nickname
// holds at most 32 composed characters; OK is enabled while it is not empty.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTextField.h"
#include "ui/foundation/widgets/BLKeyValueView.h"
#include "ui/foundation/windows/BLViewController.h"

class EditUserInfoObj;

class BLMeViewController : public BLViewController, public NSTextFieldDelegate {
 public:
  static constexpr int kNickNameRow = 1, kSexRow = 2, kTelephoneRow = 3, kMobileRow = 4, kEmailRow = 5;
  static constexpr unsigned long kMaxNickNameCharacters = 32;

  static std::shared_ptr<BLMeViewController> initMeWindow();

  std::shared_ptr<BLKeyValueView> keyValueView();
  // The texts of "man" and "woman", in that order.
  const std::vector<std::string>& sexs();
  // "woman" for "0", else "man".
  std::string sextWithNum(const std::string& number);
  // 0 for the text of "woman", else 1.
  int32_t numWithSex(const std::string& sex);

  void setupUI() override;
  void okBtnAction(const Id& sender) override;
  // The record the form holds now, every text made safe.
  std::shared_ptr<EditUserInfoObj> editedRecord();
  // Checks the form and sends it; false (an alert shown) when a check fails.
  bool editUserInfoData();
  void controlTextDidChange(const NSNotification& note) override;

 private:
  std::string RowText(int row);
  std::shared_ptr<BLKeyValueView> m_keyValueView;
  std::vector<std::string> m_sexs;
};
