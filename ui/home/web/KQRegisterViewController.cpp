#include "ui/home/web/KQRegisterViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/join/KQLoginViewController.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/web/KQH5AnswerModels.h"

void KQRegisterViewController::installAsSignUpPage() {
  KQLoginViewController::setRegisterPageMaker([](KQLoginViewController::SignUpHandler signedUp) {
    auto page = std::make_shared<KQRegisterViewController>();
    page->registerCallBack = [signedUp](const std::shared_ptr<KQRegistSuccessModel>& result) {
      const auto& data = *result->registData;
      signedUp(data.userName ? data.userName->utf8() : "", data.passWord ? data.passWord->utf8() : "");
    };
    return page;
  });
}

KQRegisterViewController::~KQRegisterViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
}

void KQRegisterViewController::viewDidLoad() {
  KQWebViewController::viewDidLoad();
  std::weak_ptr<KQRegisterViewController> weak = std::static_pointer_cast<KQRegisterViewController>(shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto self = weak.lock()) self->onBackBtnClicked();
      },
      kNotificationLoginBackBtn, nullptr);
}

void KQRegisterViewController::addPageHandlers() {
  KQWebViewController::addPageHandlers();
  addPageHandler("initPage", [this](const KQH5ToAppModel& message) { initPage(message); });
  addPageHandler("registSuccess", [this](const KQH5ToAppModel& message) { registSuccess(message); });
}

void KQRegisterViewController::initPage(const KQH5ToAppModel& message) {
  KQRegisterResponseModel model;
  model.answering(message);
  auto& data = model.registerData();
  auto bundle = NSBundle::mainBundle();
  data.clientVersion = KQH5Text(bundle ? bundle->infoValue("CFBundleShortVersionString") : "");
  data.agentCode = KQH5Text(MeetingFrontManager::instance()->getChannelCode());
  data.clientSource = KQH5Text(kClientSource);
  sendMessageToWeb(model);
}

void KQRegisterViewController::registSuccess(const KQH5ToAppModel& message) {
  auto result = KQRegistSuccessModel::fromJSON(message.json);
  // The handler outlives the page, which closing may free.
  auto callBack = registerCallBack;
  auto keep = shared_from_this();
  detachPage();
  popViewController(*this);
  if (!callBack) return;
  if (!result) {
    UiLogLine("KQRegisterViewController: registSuccess without an account");
    return;
  }
  callBack(result);
}

void KQRegisterViewController::onBackBtnClicked() {
  // Once closed the page no longer answers the login window's button.
  if (!presentingViewController()) return;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLoginPop);
  back();
}
