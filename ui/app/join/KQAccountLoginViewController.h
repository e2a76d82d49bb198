#pragma once
// The login window's account pane. Two tabs: account and password (with the remembered
// accounts, newest first, and the remember box), and phone number and texted code
// (with the code request and its 60-second countdown "kPhoneLoginTimeDownIdentifier",
// which outlives the pane: a pane opened again attaches to it). The pane only checks
// that fields are filled; the login window signs in. Main thread only; the front
// manager's answers, the countdown's ticks and the result line's hiding arrive on it,
// holding the pane weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTabView.h"
#include "ui/app/login/KQXViewController.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/widgets/KQXTextField.h"

class AccountInfoObj;

class KQAccountLoginViewController final : public KQXViewController {
 public:
  static constexpr const char* kPaneColor = "FBFBFB";
  static constexpr const char* kCountdownKey = "kPhoneLoginTimeDownIdentifier";
  static constexpr int64_t kCountdownSeconds = 60;
  static constexpr uint32_t kTipsShownMs = 3000;
  static constexpr unsigned long kUserNameMax = 32;
  static constexpr unsigned long kCodeMax = 6;

  static std::shared_ptr<KQAccountLoginViewController> make() {
    return std::make_shared<KQAccountLoginViewController>();
  }
  ~KQAccountLoginViewController() override;

  void viewWillAppear() override;
  void viewWillDisappear() override;
  void languageChanged() override;
  bool performAction(const std::string& action, const Id& sender) override;

  void loginTypeChange();
  void onBackBtnClicked();
  void accountBtnAction(const Id& sender);
  void phoneBtnAction(const Id& sender);
  void accountLoginBtnAction();
  void phoneLoginBtnAction();
  void getCodeBtnAction();
  void autoLoginWithUsername(const std::string& userName, const std::string& password);
  void updateLoginBtnState();
  void setWindowDefaultButton();
  // A nil text hides the line.
  void updateCodeTips(const std::shared_ptr<NSString>& text, bool success);

  void initAccountInfo();
  std::vector<std::string> accountDataSource() const;
  std::shared_ptr<AccountInfoObj> getAccountInfoWithUserName(const std::string& userName) const;
  void setLastLoginParam();

  std::shared_ptr<KQXImageButton> accountBtn, phoneBtn;
  std::shared_ptr<NSTabView> tabView;
  std::shared_ptr<KQXTextField> accountTextField, passwordTextField, phoneTextField, codeTextField;
  std::shared_ptr<NSButton> savePasswordBtn;
  std::shared_ptr<KQXImageButton> accountLoginBtn, phoneLoginBtn;
  std::shared_ptr<BLButton> getCodeBtn;
  std::shared_ptr<BLLabel> codeTipsLab;
  std::vector<std::shared_ptr<AccountInfoObj>> accountInfoObjList;
  // The get-code button's title as it stands (the button keeps its title on a label).
  std::string getCodeTitle() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // What each tab's view starts from: an empty view over the tab view's bounds, the
  // buttons' target, the column of fields (its left edge and the top of what is left)
  // and a text handler that updates the login button.
  struct TabStart {
    std::shared_ptr<NSView> tab;
    std::shared_ptr<NSResponder> target;
    double left = 0;
    double top = 0;
    std::weak_ptr<KQAccountLoginViewController> weak;
    std::function<void(const std::string&)> changed;
  };

  void setupUI();
  TabStart startTab();
  std::shared_ptr<NSView> makeAccountLoginView();
  std::shared_ptr<NSView> makePhoneLoginView();
  void onAccountTextChanged(const std::string& text);
  void onTick(int64_t remaining);
  bool phoneTabDisabled() const;
  void selectTab(bool account);
  std::shared_ptr<KQAccountLoginViewController> self();

  Id m_observer = std::make_shared<NSObject>();
};
