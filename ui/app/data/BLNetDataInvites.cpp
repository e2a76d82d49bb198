// Invitations (adding people to the running meeting, starting an instant meeting) and
// the user's own profile, of BLNetDataRequest.
#include <string>

#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/data/BLNetDataSteps.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/PresenceObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"

using Steps = BLNetDataRequestSteps;

namespace {

std::shared_ptr<InviteDataObj> NewInvitation() {
  auto invite = std::make_shared<InviteDataObj>();
  invite->inviter->userID = static_cast<uint32_t>(KQTools::myUserID());
  invite->inviter->userName->setString(KQDataManager::shared().myUserInfo()->displayName->utf8());
  return invite;
}

void Invite(const std::shared_ptr<NSArray>& users, const InviteDataObj& invite) {
  UserOnlineAdaptor* presence = Steps::presence();
  if (!presence || !presence->inviteUsers(users.get(), &invite))
    UiLogLine("BLNetDataRequest: the presence service did not send the invitation %u", invite.inviteCode);
}

// The "meeting_name" text with the display name in place of its "%@".
std::string MeetingName(const std::string& displayName) {
  auto text = KQCommonString::getCommonStringByKey("meeting_name");
  std::string format = text ? text->utf8() : "%@";
  const size_t at = format.find("%@");
  if (at == std::string::npos) return format;
  return format.replace(at, 2, displayName);
}
}  // namespace

void BLNetDataRequest::inviteUsers(const std::shared_ptr<NSArray>& users, BLAttributeMaker maker,
                                   BLNetSuccessBlock success, BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "inviteUsers", success, failed);
  if (!call.isContinue()) return;
  IMeetingWindow* window = IMeetingWindow::instance();
  std::shared_ptr<RoomInfoObj> room = window ? window->currentRoomInfo() : nullptr;
  if (!room) {
    UiLogLine("BLNetDataRequest: no meeting is running; nobody is added");
    netCallBackHandle(call, nullptr, nullptr, kOutcomeCode, nullptr, failed);
    return;
  }
  Steps::front()->addInstantMeetingUser(
      static_cast<uint32_t>(room->dwRealRoomID), users.get(),
      [call, users, room, success, failed](NSInteger task, const std::shared_ptr<TagRespondInfoObj>& reply) {
        // A refused addition invites nobody and reports the refusal (its alert too).
        if (!reply) {
          netCallBackHandle(call, nullptr, nullptr, kOutcomeCode, nullptr, failed);
          return;
        }
        if (reply->nCode != Steps::kReplySuccess) {
          netCallBackHandle(call, nullptr, reply, task, success, failed);
          return;
        }
        auto invite = NewInvitation();
        IMeetingWindow* running = IMeetingWindow::instance();
        invite->inviteCode = static_cast<uint32_t>(running ? running->inviteCode() : 0);
        invite->companyID = static_cast<uint32_t>(room->dwCompanyID);
        Invite(users, *invite);
        netCallBackHandle(call, nullptr, nullptr, kOutcomeCode, success, nullptr);
      });
}

void BLNetDataRequest::inviteUsers(const std::shared_ptr<NSArray>& users, uint64_t meetingType, int64_t calloutType,
                                   BLAttributeMaker maker, BLNetSuccessBlock success, BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "inviteUsersMeetingType", success, failed);
  if (!call.isContinue()) return;
  CreateInstantRoomInfo info;
  info.name->setString(MeetingName(KQDataManager::shared().myUserInfo()->displayName->utf8()));
  info.verifyMode = 1;
  info.meetingTemplate = 3;
  info.meetingType = meetingType;
  auto invited = NSArray::with(users ? users->items() : std::vector<Id>{});
  info.userList->addObjectsFromArray(*invited);
  Steps::front()->createInstantMeeting(
      info, [call, invited, meetingType, calloutType, success, failed](
                NSInteger task, const std::shared_ptr<TagInstantRoomDetailInfoObj>& reply) {
        if (!netCallBackHandle(call, nullptr, reply ? reply->rep : nullptr, task, success, failed) || !reply) return;
        const int64_t inviteCode = std::strtoll(reply->roomInfo->inviteCode->utf8().c_str(), nullptr, 10);
        auto invite = NewInvitation();
        invite->inviteCode = static_cast<uint32_t>(inviteCode);
        invite->calloutType = calloutType;
        Invite(invited, *invite);
        if (meetingType == 1) Steps::post(kNotificationRefreshCallRecord);
        else if (meetingType == 2) Steps::post(kNotificationRefreshInstantMeeting);
        KQTools::startMeetingWithRoomID(inviteCode, 0);
      });
}

void BLNetDataRequest::getMyUserInfoSuccessBlock(BLNetSuccessBlock success, BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(nullptr, "getMyUserInfoSuccessBlock", success, failed);
  if (!call.isContinue()) return;
  Steps::front()->queryUserInfo([call, success, failed](NSInteger task, const std::shared_ptr<TagUserInfoObj>& reply) {
    if (reply && reply->rep->nCode == Steps::kReplySuccess) {
      KQDataManager::shared().setMyUserInfo(reply);
      Steps::post(kBLNetMyUserInfoChangeNotifi);
    }
    // A failed reply is reported at once rather than left to the time-out.
    netCallBackHandle(call, nullptr, reply ? reply->rep : nullptr, task, success, failed);
  });
}

void BLNetDataRequest::editMyUserInfo(const EditUserInfoObj& info, BLAttributeMaker maker, BLNetSuccessBlock success,
                                      BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "editMyUserInfo", success, failed);
  if (!call.isContinue()) return;
  auto edited = std::make_shared<EditUserInfoObj>();
  edited->nickName->setString(info.nickName->utf8());
  edited->sex = info.sex;
  edited->telephone->setString(info.telephone->utf8());
  edited->mobile->setString(info.mobile->utf8());
  edited->email->setString(info.email->utf8());
  Steps::front()->editUserInfo(info, [call, edited, success, failed](NSInteger task,
                                                                     const std::shared_ptr<TagRespondInfoObj>& reply) {
    if (!netCallBackHandle(call, nullptr, reply, task, success, failed)) return;
    const auto& mine = KQDataManager::shared().myUserInfo();
    mine->displayName->setString(edited->nickName->utf8());
    mine->sex->setString(std::to_string(edited->sex));
    mine->telephone->setString(edited->telephone->utf8());
    mine->mobile->setString(edited->mobile->utf8());
    mine->email->setString(edited->email->utf8());
    getMyUserInfoSuccessBlock(nullptr, nullptr);
  });
}
