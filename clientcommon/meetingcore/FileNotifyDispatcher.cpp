#include "clientcommon/meetingcore/FileNotifyDispatcher.h"

#include <algorithm>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"
#include "clientcommon/meetingcore/MsgMgr.h"

namespace {
constexpr uint32_t kFileServerLoginResult = 208;
}  // namespace

void FileNotifyDispatcher::AddNotify(IConfMainNotify* notify) {
  meetingcore::CoreLog("FileNotifyDispatcher::AddNotify %p.\n", static_cast<void*>(notify));
  if (!notify || std::find(m_notifies.begin(), m_notifies.end(), notify) != m_notifies.end()) return;
  m_notifies.push_back(notify);
}

void FileNotifyDispatcher::RmvNotify(IConfMainNotify* notify) {
  meetingcore::CoreLog("FileNotifyDispatcher::RmvNotify %p.\n", static_cast<void*>(notify));
  std::erase(m_notifies, notify);
}

void FileNotifyDispatcher::OnAddFile(const RoomFileInfo* file) {
  if (file) m_container->AddRoomFile(*file);
  for (IConfMainNotify* notify : m_notifies) notify->OnAddFile(file);
}

void FileNotifyDispatcher::OnDelFile(const GUID& guid) {
  m_container->DelRoomFile(guid);
  for (IConfMainNotify* notify : m_notifies) notify->OnDelFile(&guid);
}

void FileNotifyDispatcher::OnAddDir(const RoomFileInfo* dir) {
  if (dir) m_container->AddRoomFile(*dir);
  for (IConfMainNotify* notify : m_notifies) notify->OnAddDir(dir);
}

void FileNotifyDispatcher::OnDelDir(const GUID& guid) {
  m_container->DelRoomFile(guid);
  for (IConfMainNotify* notify : m_notifies) notify->OnDelDir(&guid);
}

void FileNotifyDispatcher::OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) {
  if (result == 0) m_container->RenameRoomFile(guid, name);
  const RoomFileRenameRep reply{guid, name, result};
  for (IConfMainNotify* notify : m_notifies) notify->OnRenameRep(&reply);
}

void FileNotifyDispatcher::OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) {
  if (result == 0) m_container->MoveFile(guid, parentGuid);
  const RoomFileMoveRep reply{guid, parentGuid, result};
  for (IConfMainNotify* notify : m_notifies) notify->OnMoveFileRep(&reply);
}

void FileNotifyDispatcher::OnLoginResult(const void* /*loginData*/, uint32_t result) {
  meetingcore::CoreLog("FileNotifyDispatcher::OnLoginResult.\n");
  MsgMgr::GetInstance()->PostMsg(kFileServerLoginResult, result, 0, nullptr);
}
