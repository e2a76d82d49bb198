#include "ui/bridges/permissions/RolePermissionManager.h"

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/foundation/support/KQNotificationNames.h"

RolePermissionManager& RolePermissionManager::shared() {
  // Lives for the process: the names service points at its adaptor.
  static RolePermissionManager* manager = new RolePermissionManager;
  return *manager;
}

void RolePermissionManager::resetAdaptor() {
  auto adaptor = std::make_shared<RolePermissionEngineAdaptor>();
  // The new adaptor answers the names before the old one goes.
  UiServices::setPermissionNames(adaptor.get());
  m_adaptor = adaptor;
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  RolePermissionEngine* engine = container ? container->GetRolePermissionEngine() : nullptr;
  if (!engine || !engine->IsInitCompleted()) return;
  m_audio = initWithAdaptor<AudioPermissionHelper>(adaptor);
  m_video = initWithAdaptor<VideoPermissionHelper>(adaptor);
  m_presenter = initWithAdaptor<PresenterPermissionHelper>(adaptor);
  m_layout = initWithAdaptor<LayoutPermissionHelper>(adaptor);
  m_participant = initWithAdaptor<ParticipantPermissionHelper>(adaptor);
  m_local = initWithAdaptor<LocalPermissionHelper>(adaptor);
  m_chat = initWithAdaptor<ChatPermissionHelper>(adaptor);
}

void RolePermissionManager::postNotifyWithPermission(const std::string& name) {
  resetAdaptor();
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
  if (auto room = m_meetingRoom.lock()) room->WriteQueryOperateRights(request.get());
  if (m_operateRights.size() >= kMaxPendingOperateRights) m_operateRights.erase(m_operateRights.begin());
  m_operateRights.push_back(request);
}

void RolePermissionManager::OnOperateRightsWithResult(int64_t result,
                                                      const std::shared_ptr<OperateRightsDataObj>& answer) {
  if (!answer) return;
  // Taken out first: a block may queue a new request.
  std::vector<std::shared_ptr<OperateRightsDataObj>> matching;
  for (auto it = m_operateRights.end(); it != m_operateRights.begin();) {
    --it;
    if ((*it)->rights != answer->rights || (*it)->operate != answer->operate) continue;
    matching.push_back(*it);
    it = m_operateRights.erase(it);
  }
  for (const auto& request : matching)
    if (request->callback) request->callback(result == 0, answer);
}
