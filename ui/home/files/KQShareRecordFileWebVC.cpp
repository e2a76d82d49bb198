/*
 * Answers the share page's two messages and passes the users chosen there to the front manager.
 * addPageHandlers ties the message names to initPage, which describes the recording to the page,
 * and shareFinished, which checks the page's result, filters its viewers and sends the request.
 * The finish notification is posted from the request's reply, not when the page reports. fileName
 * and rescID are read as the messages arrive, so they must be set before the page starts talking.
 */
#include "ui/home/files/KQShareRecordFileWebVC.h"

#include <cmath>
#include <limits>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/models/TagRespondInfoObj.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/home/web/KQH5AnswerModels.h"

namespace {

// The server's reply counts 1 as success, while the page's "result" counts 0 as success; the two
// must not be mixed up.
constexpr int64_t kReplySuccess = 1;
// shareRecordFile takes the own user id as an int32_t, and the viewers are held to the same bound.
constexpr int64_t kMaxUserId = std::numeric_limits<int32_t>::max();

// A user id of the page: a whole positive number, or a text of digits, within range.
int64_t UserIdOf(const Id& value) {
  // Zero stands for "no user id" in all the returns below, and viewersOfMessage relies on that
  // when it tests the result.
  if (auto number = ns_cast<NSNumber>(value)) {
    if (number->kind() == NSNumber::Kind::kBool) return 0;  // true is no user 1
    const double asDouble = number->doubleValue();
    // The checks run on the double, before the conversion to an integer: NaN, infinities, 2.5 and
    // 3000000000 all give 0 instead of a cut or wrapped id.
    if (!std::isfinite(asDouble) || asDouble != std::floor(asDouble) || asDouble < 1 || asDouble > kMaxUserId) return 0;
    return number->integerValue();
  }
  auto text = ns_cast<NSString>(value);
  if (!text) return 0;
  const std::string digits = text->utf8();
  // Ten digits are the length of the largest id, 2147483647, and keep stoll from overflowing.
  // "2147483648" passes here and fails the range test below; eleven characters are refused even
  // when they are leading zeros.
  if (digits.empty() || digits.size() > 10) return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  const int64_t id = std::stoll(digits);
  return id >= 1 && id <= kMaxUserId ? id : 0;
}

}  // namespace

void KQShareRecordFileWebVC::addPageHandlers() {
  KQWebViewController::addPageHandlers();
  addPageHandler("initPage", [this](const KQH5ToAppModel& message) { initPage(message); });
  addPageHandler("shareFinished", [this](const KQH5ToAppModel& message) { shareFinished(message); });
}

void KQShareRecordFileWebVC::initPage(const KQH5ToAppModel& message) {
  KQShareRecordFileModel model;
  auto data = std::make_shared<KQShareRecordFileData>();
  data->token = KQH5Text(MeetingFrontManager::instance()->getAccountAuthentication());
  data->type = KQH5Text(kShareType);
  data->manual = 1;
  data->returnViewer = 0;
  auto recording = std::make_shared<KQShareRecordFileResource>();
  recording->fileName = KQH5Text(fileName);
  recording->rescId = rescID;
  // The page takes a list of recordings, so the single one is wrapped in an array.
  data->resource = NSMutableArray::make();
  data->resource->addObject(recording);
  model.data = data;
  model.answering(message);
  sendMessageToWeb(model);
}

// Keeps the page's order and any duplicates. The list ["12", 2.5, 7] gives 12 and 7, with entry 1
// logged; missing data or a "viewer" that is no array gives an empty result.
std::vector<int64_t> KQShareRecordFileWebVC::viewersOfMessage(const KQH5ToAppModel& message) {
  std::vector<int64_t> viewers;
  auto data = message.dataDictionary();
  auto list = data ? ns_cast<NSArray>(data->objectForKey("viewer")) : nullptr;
  if (!list) return viewers;
  for (size_t i = 0; i < list->count(); ++i) {
    if (const int64_t id = UserIdOf(list->objectAtIndex(i))) {
      viewers.push_back(id);
      continue;
    }
    UiLogLine("KQShareRecordFileWebVC: viewer entry %zu skipped: not a user id", i);
  }
  return viewers;
}

void KQShareRecordFileWebVC::shareFinished(const KQH5ToAppModel& message) {
  auto data = message.dataDictionary();
  if (!data) {
    UiLogLine("KQShareRecordFileWebVC: 分享返回数据异常");
    showShareFailure();
    return;
  }
  auto result = ns_cast<NSNumber>(data->objectForKey("result"));
  const auto type = message.dataText("type");
  // A "result" that is absent or no number counts as a failure, like a non-zero one.
  if (!result || result->integerValue() != 0 || type != kShareType) {
    UiLogLine("KQShareRecordFileWebVC: the page reported no share");
    showShareFailure();
    return;
  }
  const auto viewers = viewersOfMessage(message);
  // An empty choice is not treated as a failure: no alert is shown, no request is sent and nothing
  // is posted, so this leaves the share window as it is.
  if (viewers.empty()) {
    UiLogLine("KQShareRecordFileWebVC: the page chose no user to share with");
    return;
  }
  const int64_t me = KQDataManager::shared().myUserInfo()->userId;
  // The user id is checked here because it is narrowed to int32_t in the call below; the
  // recording's id must fit an unsigned 32-bit number.
  if (me < 1 || me > kMaxUserId || rescID < 1 || rescID > std::numeric_limits<uint32_t>::max()) {
    UiLogLine("KQShareRecordFileWebVC: no share without the own user and the recording");
    return;
  }
  auto files = NSMutableArray::make();
  files->addObject(NSNumber::numberWithInteger(rescID));
  auto users = NSMutableArray::make();
  for (int64_t id : viewers) users->addObject(NSNumber::numberWithInteger(id));
  // A reply that comes after its window was closed must not end a later share's window.
  std::weak_ptr<void> page = shared_from_this();
  // The block holds a weak pointer and copies of nothing else, so a slow reply does not keep a
  // closed page alive. The outcome is logged even then; just the notification is held back.
  MeetingFrontManager::instance()->shareRecordFile(
      int32_t(me), files.get(), users.get(), [page](NSInteger, const std::shared_ptr<TagRespondInfoObj>& reply) {
        if (!reply || reply->nCode != kReplySuccess) {
          UiLogLine("KQShareRecordFileWebVC: 失败");
          return;
        }
        UiLogLine("KQShareRecordFileWebVC: 成功");
        if (page.expired()) return;
        NSNotificationCenter::defaultCenter().postNotification(kNotificationFileShareFinish);
      });
}

void KQShareRecordFileWebVC::showShareFailure() {
  std::weak_ptr<void> page = shared_from_this();
  // Not inside the page's message: the alert runs a modal session of its own.
  NSRunLoop::post([page] {
    // The window may have closed between the posting and this turn of the run loop.
    if (page.expired()) return;
    KQAlertWindowController::modalAlertWindowWithMessage("分享失败", "Common_String_Cancel", "Common_String_Ok", nullptr,
                                                         nullptr);
  });
}
