#include "ui/home/web/KQScheduleMeetingDetailViewController.h"

#include <cmath>
#include <limits>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/web/KQH5AnswerModels.h"

void KQScheduleMeetingDetailViewController::addPageHandlers() {
  KQWebViewController::addPageHandlers();
  addPageHandler("initPage", [this](const KQH5ToAppModel& message) { initPage(message); });
  addPageHandler("startMeeting", [this](const KQH5ToAppModel& message) { startMeeting(message); });
}

void KQScheduleMeetingDetailViewController::initPage(const KQH5ToAppModel& message) {
  KQMeetingDetailModel model;
  model.answering(message);
  auto& data = model.detailData();
  auto& users = KQDataManager::shared();
  data.room = roomId;
  data.userId = users.myUserInfo()->userId;
  data.openAudio = users.isOpenMicrophone() ? 1 : 0;
  data.openCamera = users.isOpenCamera() ? 1 : 0;
  data.token = KQH5Text(MeetingFrontManager::instance()->getAccountAuthentication());
  sendMessageToWeb(model);
}

std::optional<int64_t> KQScheduleMeetingDetailViewController::roomOfMessage(const KQH5ToAppModel& message) {
  auto data = message.dataDictionary();
  if (!data) return std::nullopt;
  Id room = data->objectForKey("room");
  int64_t value = 0;
  if (auto number = ns_cast<NSNumber>(room)) {
    const double asDouble = number->doubleValue();
    if (!std::isfinite(asDouble) || asDouble != std::floor(asDouble) || asDouble < 1 ||
        asDouble > static_cast<double>(std::numeric_limits<int64_t>::max() / 2)) {
      return std::nullopt;
    }
    value = number->integerValue();
  } else if (auto text = ns_cast<NSString>(room)) {
    const std::string digits = text->utf8();
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    value = std::stoll(digits);
  } else {
    return std::nullopt;
  }
  if (value <= 0) return std::nullopt;
  return value;
}

void KQScheduleMeetingDetailViewController::startMeeting(const KQH5ToAppModel& message) {
  startMeetingOfPage(*this, message);
}

void KQScheduleMeetingDetailViewController::startMeetingOfPage(KQWebViewController& page,
                                                               const KQH5ToAppModel& message) {
  KQAppToH5Model answer;
  answer.answering(message);
  const auto room = roomOfMessage(message);
  if (!room) {
    UiLogLine("%s: startMeeting without a room id", page.pageIdentifier().c_str());
    answer.data->result = kResultNoRoom;
    page.sendMessageToWeb(answer);
    return;
  }
  // The entry leaves a running meeting or its start-up alone; the page is told so.
  if (KQTools::isMeetingOpen()) {
    UiLogLine("%s: startMeeting refused while a meeting is open", page.pageIdentifier().c_str());
    answer.data->result = kResultMeetingOpen;
    page.sendMessageToWeb(answer);
    return;
  }
  KQTools::startMeetingWithRoomID(*room, 0);
  answer.data->result = kResultStarted;
  page.sendMessageToWeb(answer);
  page.webView()->reload();
}

void KQScheduleMeetingDetailViewController::viewWillDisappear() {
  KQWebViewController::viewWillDisappear();
  if (KQDataManager::shared().isLogin()) {
    NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshScheduleMeeting);
  }
}
