/*
 * Rebuilds the permission helpers around a fresh adaptor and pairs the server's replies with the
 * queued operate-rights requests. Both post methods rebuild before they notify, so controls that
 * ask again meet the new state. requestOperateRights queues and sends; OnOperateRightsWithResult
 * takes the matching requests out and only then runs their completions, which may enter the queue
 * again. sharedWithLayoutRights chains up to three such requests through their completions.
 */
#include "ui/bridges/permissions/RolePermissionManager.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/adaptors/LocalRoomUser.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// Granted: success, and for an apply the reply names the requester as the holder (a
// grant to somebody else is no grant to this request).
bool Granted(int64_t result, const OperateRightsDataObj& request, const OperateRightsDataObj& reply) {
  // With result 0, an apply for user 7 is granted if the reply names 7 and refused if it names 9;
  // other operations are granted whoever is named.
  if (result != 0) return false;
  return request.operate != RolePermissionManager::kApply || reply.user == request.user;
}

// Leaves the queue alone, so callers take the request out before they call this. A request without
// a callback is dropped silently.
void AnswerNo(const std::shared_ptr<OperateRightsDataObj>& request) {
  if (request->callback) request->callback(false, nullptr);
}

}  // namespace

// The observer captures this, which holds because shared() never destroys the manager.
RolePermissionManager::RolePermissionManager() {
  // A request left waiting when the room goes would never be answered.
  m_exitObserver = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationExitRoom, nullptr, nullptr, [this](const NSNotification&) { clearOperateRights(); });
}

RolePermissionManager& RolePermissionManager::shared() {
  // Lives for the process: the names service points at its adaptor.
  static RolePermissionManager* manager = new RolePermissionManager;
  return *manager;
}

bool RolePermissionManager::reset() {
  // Cleared whatever the rebuild returns, so the flag does not survive a reset that finds the
  // engine not ready.
  isCanAutoLayout = false;
  return resetAdaptor();
}

bool RolePermissionManager::resetAdaptor() {
  auto adaptor = std::make_shared<RolePermissionEngineAdaptor>();
  // The new adaptor answers the names before the old one goes.
  UiServices::setPermissionNames(adaptor.get());
  // Replaced even when the engine is not ready. After a false return the adaptor is therefore new
  // while the lists and helpers still come from an earlier rebuild, or are null.
  m_adaptor = adaptor;
  if (!adaptor->isRolePermissionEngineCompleted()) {
    UiLogLine("RolePermissionEngine 未完成初始化");
    return false;
  }
  m_roleInfoList = adaptor->getRoleInfoList();
  m_permissionInfoMap = adaptor->getRolePermissionInfoMap();
  // All nine helpers are built on the same adaptor and replaced together; a further kind of helper
  // needs its line here too, or it would stay null.
  m_audio = initWithAdaptor<AudioPermissionHelper>(adaptor);
  m_video = initWithAdaptor<VideoPermissionHelper>(adaptor);
  m_presenter = initWithAdaptor<PresenterPermissionHelper>(adaptor);
  m_share = initWithAdaptor<SharePermissionHelper>(adaptor);
  m_layout = initWithAdaptor<LayoutPermissionHelper>(adaptor);
  m_chat = initWithAdaptor<ChatPermissionHelper>(adaptor);
  m_participant = initWithAdaptor<ParticipantPermissionHelper>(adaptor);
  m_local = initWithAdaptor<LocalPermissionHelper>(adaptor);
  m_invitation = initWithAdaptor<InvitationPermissionHelper>(adaptor);
  return true;
}

void RolePermissionManager::postNotifyWithPermission(const std::string& name) {
  // The result is ignored: the notification goes out even if the engine is not ready, and
  // observers then find the earlier helpers.
  resetAdaptor();
  // The name "Audio" posts "KQAudioNotify".
  NSNotificationCenter::defaultCenter().postNotification("KQ" + name + "Notify");
}

void RolePermissionManager::postPermissionChangeNotify() {
  resetAdaptor();
  NSNotificationCenter::defaultCenter().postNotification(kNotificationPermissionChange);
}

void RolePermissionManager::requestOperateRights(int32_t operate, int32_t rights, int32_t userId, int32_t rightsIndex,
                                                 OperateRightsDataObj::Callback callback) {
  auto request = std::make_shared<OperateRightsDataObj>();
  request->operate = operate;
  request->rights = rights;
  request->user = userId;
  request->rights_index = rightsIndex;
  request->callback = std::move(callback);
  if (m_operateRights.size() >= kMaxPendingOperateRights) {
    // The oldest request gives way; its answer is taken out first, as it may queue again.
    auto oldest = m_operateRights.front();
    m_operateRights.erase(m_operateRights.begin());
    AnswerNo(oldest);
  }
  // Queued before it is sent, so that even a reply arriving during the send finds it.
  m_operateRights.push_back(request);
  IMeetingWindow* window = IMeetingWindow::instance();
  // Without a window or adaptor the request simply waits, until a matching reply, a full queue or
  // clearOperateRights answers it.
  if (auto room = window ? window->meetingRoomActionAdaptor() : nullptr) room->WriteQueryOperateRights(request.get());
}

void RolePermissionManager::sharedWithLayoutRights(int32_t operate, int32_t rights, int32_t userId, int32_t rightsIndex,
                                                   OperateRightsDataObj::Callback callback) {
  // The callback is shared because the lambdas below are copied into several requests; all copies
  // then call the same object.
  auto done = std::make_shared<OperateRightsDataObj::Callback>(std::move(callback));
  auto finish = [done](bool granted, const std::shared_ptr<OperateRightsDataObj>& shareReply) {
    if (*done) (*done)(granted, shareReply);
  };
  requestOperateRights(
      operate, rights, userId, rightsIndex,
      [this, userId, finish](bool granted, const std::shared_ptr<OperateRightsDataObj>& shareReply) {
        // Refused share rights end the chain, and the layout rights are never asked for.
        if (!granted) return finish(false, shareReply);
        // A query answered with user 0 leads to the apply. One that names user 9 finishes with
        // true, as the share itself succeeded; a query dropped without a reply finishes with
        // false.
        requestOperateRights(
            kQuery, kLayoutRights, userId, 0,
            [this, userId, finish, shareReply](bool queried, const std::shared_ptr<OperateRightsDataObj>& query) {
              // Somebody (the local user too) holds the layout, or nobody knows: no apply.
              if (!query || query->user != 0) return finish(queried, shareReply);
              // The outcome of the apply becomes the final answer, so a refused layout reports
              // false although the share was granted.
              requestOperateRights(kApply, kLayoutRights, userId, 0,
                                   [finish, shareReply](bool applied, const std::shared_ptr<OperateRightsDataObj>&) {
                                     finish(applied, shareReply);
                                   });
            });
      });
}

void RolePermissionManager::isCanBoardcastVideo(const OperateRightsDataObj& reply) {
  // The operation is not looked at, so a successful query updates the flag too. A reply naming
  // anyone but the local user clears it.
  if (reply.rights == kLayoutRights) isCanAutoLayout = uint32_t(reply.user) == LocalRoomUserID();
}

void RolePermissionManager::OnOperateRightsWithResult(int64_t result,
                                                      const std::shared_ptr<OperateRightsDataObj>& reply) {
  if (!reply) return;
  // Done before the completions run, so they already see the current flag.
  if (result == 0) isCanBoardcastVideo(*reply);
  if (isGiveHost && reply->operate == kRelease && reply->rights == kLayoutRights) {
    NSNotificationCenter::defaultCenter().postNotification(kNotificationGiveUpHost);
    // Cleared after the post: observers still read true, and the next layout release does not post
    // again.
    isGiveHost = false;
  }
  // Taken out first: a completion may queue a new request, which waits for its own reply.
  std::vector<std::shared_ptr<OperateRightsDataObj>> matching;
  // Walks from the back to collect the newest first. erase returns the position after the removed
  // element, and the next step back reaches the older neighbour. With A, B, C waiting and A and C
  // matching, matching holds C, A and the queue keeps B.
  for (auto it = m_operateRights.end(); it != m_operateRights.begin();) {
    --it;
    // The user is not compared, so one reply settles the requests of several users; Granted then
    // decides each one separately.
    if ((*it)->rights != reply->rights || (*it)->operate != reply->operate) continue;
    matching.push_back(*it);
    it = m_operateRights.erase(it);
  }
  for (const auto& request : matching)
    if (request->callback) request->callback(Granted(result, *request, *reply), reply);
}

void RolePermissionManager::clearOperateRights() {
  // Moved out first, so a request queued by a completion lands in the emptied queue and is not
  // answered by this loop. The order here is oldest first.
  auto waiting = std::move(m_operateRights);
  m_operateRights.clear();
  for (const auto& request : waiting) AnswerNo(request);
}
