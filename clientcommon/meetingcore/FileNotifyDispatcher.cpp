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

// A notify may add or remove notifies while it is called: the walk goes over the list
// as it was, and skips one removed on the way (it may be gone already).
void FileNotifyDispatcher::ForEachNotify(const std::function<void(IConfMainNotify*)>& call) {
  const std::vector<IConfMainNotify*> snapshot = m_notifies;
  for (IConfMainNotify* notify : snapshot) {
    if (std::find(m_notifies.begin(), m_notifies.end(), notify) != m_notifies.end()) call(notify);
  }
}

void FileNotifyDispatcher::OnAddFile(const WFILELISTITEM* file) {
  if (file) m_container->AddRoomFile(*file);
  ForEachNotify([&](IConfMainNotify* notify) { notify->OnAddFile(file); });
}

void FileNotifyDispatcher::OnDelFile(const GUID& guid) {
  m_container->DelRoomFile(guid);
  ForEachNotify([&](IConfMainNotify* notify) { notify->OnDelFile(&guid); });
}

void FileNotifyDispatcher::OnAddDir(const WFILELISTITEM* dir) {
  if (dir) m_container->AddRoomFile(*dir);
  ForEachNotify([&](IConfMainNotify* notify) { notify->OnAddDir(dir); });
}

void FileNotifyDispatcher::OnDelDir(const GUID& guid) {
  m_container->DelRoomFile(guid);
  ForEachNotify([&](IConfMainNotify* notify) { notify->OnDelDir(&guid); });
}

void FileNotifyDispatcher::OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) {
  if (result == 0) m_container->RenameRoomFile(guid, name);
  const RoomFileRenameRep reply{guid, name, result};
  ForEachNotify([&](IConfMainNotify* notify) { notify->OnRenameRep(&reply); });
}

void FileNotifyDispatcher::OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) {
  if (result == 0) m_container->MoveFile(guid, parentGuid);
  const RoomFileMoveRep reply{guid, parentGuid, result};
  ForEachNotify([&](IConfMainNotify* notify) { notify->OnMoveFileRep(&reply); });
}

void FileNotifyDispatcher::OnLoginResult(uint32_t /*userId*/, uint8_t /*right*/, uint8_t /*saveInServer*/,
                                         uint32_t error) {
  meetingcore::CoreLog("FileNotifyDispatcher::OnLoginResult.\n");
  MsgMgr::GetInstance()->PostMsg(kFileServerLoginResult, error, 0, nullptr);
}
