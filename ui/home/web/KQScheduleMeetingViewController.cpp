#include "ui/home/web/KQScheduleMeetingViewController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/home/web/KQH5AnswerModels.h"

void KQScheduleMeetingViewController::addPageHandlers() {
  KQWebViewController::addPageHandlers();
  addPageHandler("initPage", [this](const KQH5ToAppModel& message) { initPage(message); });
}

void KQScheduleMeetingViewController::initPage(const KQH5ToAppModel& message) {
  KQInitCreateMeetingModel model;
  model.answering(message);
  auto& data = model.createData();
  const auto& me = KQDataManager::shared().myUserInfo();
  data.nickName = KQH5Text(me->displayName ? me->displayName->utf8() : std::string());
  data.userId = me->userId;
  data.token = KQH5Text(MeetingFrontManager::instance()->getAccountAuthentication());
  sendMessageToWeb(model);
}

void KQScheduleMeetingViewController::viewWillDisappear() {
  KQWebViewController::viewWillDisappear();
  if (KQDataManager::shared().isLogin()) {
    NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshScheduleMeeting);
  }
}
