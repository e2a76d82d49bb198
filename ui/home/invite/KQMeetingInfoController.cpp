#include "ui/home/invite/KQMeetingInfoController.h"

#include "ui/app/front/MeetingFrontManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/web/KQH5AnswerModels.h"

void KQMeetingInfoController::addPageHandlers() {
  KQWebViewController::addPageHandlers();
  addPageHandler("initPage", [this](const KQH5ToAppModel& message) { initPage(message); });
  addPageHandler("startMeeting", [this](const KQH5ToAppModel& message) { startMeeting(message); });
}

void KQMeetingInfoController::initPage(const KQH5ToAppModel& message) {
  KQMeetingInfoModel model;
  model.answering(message);
  auto& data = model.infoData();
  data.token = KQH5Text(MeetingFrontManager::instance()->getAccountAuthentication());
  IMeetingWindow* window = IMeetingWindow::instance();
  auto room = window ? window->currentRoomInfo() : nullptr;
  data.room = room ? static_cast<int64_t>(room->dwRealRoomID) : 0;
  sendMessageToWeb(model);
}

void KQMeetingInfoController::startMeeting(const KQH5ToAppModel& message) {
  KQScheduleMeetingDetailViewController::startMeetingOfPage(*this, message);
}
