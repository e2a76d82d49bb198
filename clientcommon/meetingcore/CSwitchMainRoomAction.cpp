/*
 * Brings the room state back in one synchronous pass and leaves only the media login to finish
 * later. Excute refills the current room's table and hands the container a media notify;
 * OnAVMPLoginResult then turns the login answer into the closing result on m_notify.
 */
#include "clientcommon/meetingcore/CSwitchMainRoomAction.h"

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RoomDevices.h"

using meetingcore::CoreLog;

bool CSwitchMainRoomAction::Excute() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!m_notify || !container) return false;
  m_notify->OnState(kStateBackToMain);
  RoomConfig capability;
  container->GetRoomConfig(&capability);
  container->MergeRoomConfig(capability);
  RoomUserInfo local;
  IUserManager* mainUsers = container->GetMainRoomUserManager();
  IUserManager* users = container->GetUserManager();
  // The local record comes from the kept main room table. AddUser keeps a record already stored
  // under that id, so this fills a gap and overwrites nothing.
  if (mainUsers && users && mainUsers->GetLocalUser(&local)) {
    users->SetLocalUserID(local.dwUserID);
    users->AddUser(local);
  }
  // Must come before GetMediaNotify, which asks the new handler for the notify.
  ReplaceComponentHandler();
  WBASE_NOTIFY media;
  m_componentHandler->GetMediaNotify(&media);
  container->SwitchMainRoom(&media);
  // Without a media processor no login answer will follow, so the action has to finish here.
  if (!container->HasMediaProcessor()) m_notify->OnActionResult(0);
  return true;
}

void CSwitchMainRoomAction::OnAVMPLoginResult(uint32_t result) {
  CoreLog("Login AV Server result = %d.\n", int(result));
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (result == 0) {
    if (container) container->InitRecordComponent();
    if (m_notify) m_notify->OnActionResult(0);
    return;
  }
  // Reported as the group switch does, not as success.
  if (m_notify) {
    m_notify->OnInitModuleFailed(kModuleAVMP, result);
    m_notify->OnActionResult(kModuleFailed);
  }
}
