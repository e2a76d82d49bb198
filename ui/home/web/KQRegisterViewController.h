#pragma once
// The account sign-up page ("register"), presented over the login window's entry view.
// "initPage" is answered with the client's version, the channel code of the meeting
// manager's configuration and the client source "mac"; "registSuccess" closes the page
// and hands the registered account to registerCallBack. The login window's back button
// posts kNotificationLoginPop and closes it. Main thread only.
#include <functional>
#include <memory>

#include "ui/home/web/KQRegistSuccessModel.h"
#include "ui/home/web/KQWebViewController.h"

class KQRegisterViewController final : public KQWebViewController {
 public:
  static constexpr const char* kClientSource = "mac";
  using RegisterCallBack = std::function<void(const std::shared_ptr<KQRegistSuccessModel>& result)>;

  // Makes this page the login entry view's sign-up choice.
  static void installAsSignUpPage();

  ~KQRegisterViewController() override;
  std::string pageIdentifier() const override { return "register"; }
  void initPage(const KQH5ToAppModel& message);
  void registSuccess(const KQH5ToAppModel& message);
  void onBackBtnClicked();

  RegisterCallBack registerCallBack;

 protected:
  void viewDidLoad() override;
  void addPageHandlers() override;

 private:
  Id m_observer = std::make_shared<NSObject>();
};
