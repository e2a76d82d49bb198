#pragma once
// The login window's first pane: join a meeting by number, sign in with an account, or
// sign up through the registration page. Each choice presents its pane over this one in
// the login window and shows the window's back button; a registered account goes on to
// the account pane, filled in and signing in. The sign-up button shows until the first
// login type change, then only on an edition 1 client at the public cloud; without a
// registration page maker it stays hidden. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "ui/app/login/KQXViewController.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQLoginViewController final : public KQXViewController, public ILoginEntryView {
 public:
  static constexpr double kWidth = 380;
  static constexpr double kHeight = 340;
  static constexpr const char* kBackgroundColor = "fbfbfb";
  static constexpr const char* kRegisterColor = "1989E8";
  // A successful sign-up's account, handed on by the registration page.
  using SignUpHandler = std::function<void(const std::string& userName, const std::string& passWord)>;
  // Makes the registration page, which calls the handler once an account is registered;
  // without a maker there is nothing to sign up with.
  using RegisterPageMaker = std::function<std::shared_ptr<NSViewController>(SignUpHandler)>;
  static void setRegisterPageMaker(RegisterPageMaker maker);

  static std::shared_ptr<KQLoginViewController> make() { return std::make_shared<KQLoginViewController>(); }
  ~KQLoginViewController() override;

  // ILoginEntryView.
  std::shared_ptr<NSView> view() override { return NSViewController::view(); }
  void setRegisterButtonHidden(bool hidden) override;

  void loginTypeChange();
  void joinMeetingBtnAction();
  void accountLoginBtnAction();
  void registerBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<KQXImageButton> joinMeetingBtn;
  std::shared_ptr<KQXImageButton> accountLoginBtn;
  std::shared_ptr<BLButton> registerBtn;
  // The pane presented last (join, account or sign-up), or null.
  const std::shared_ptr<NSViewController>& presentedPane() const { return m_presented; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupUI();
  void present(std::shared_ptr<NSViewController> pane);
  // The account pane, filled with the new account and signing in.
  void signedUp(const std::string& userName, const std::string& passWord);

  Id m_observer = std::make_shared<NSObject>();
  std::shared_ptr<NSViewController> m_presented;
};
