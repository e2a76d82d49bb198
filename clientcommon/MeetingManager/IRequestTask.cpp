#include "clientcommon/MeetingManager/IRequestTask.h"

#include <cstdint>

#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/CRequestTaskImp.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "platform/main_loop.h"

namespace meetingmanager {

namespace {

std::atomic<uint32_t> g_nextTaskId{1};
std::atomic<void (*)(uint32_t)> g_destroyHook{nullptr};

uint32_t NextTaskId() {
  uint32_t id = g_nextTaskId.fetch_add(1);
  while (id == 0) id = g_nextTaskId.fetch_add(1);  // 0 never names a task
  return id;
}

void RunPostedMessage(void* target, void* packed) {
  const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(packed));
  static_cast<CMainThreadWndProcess*>(target)->OnMessage(uint32_t(value >> 32), value & 0xFFFFFFFFu, 0);
}

}  // namespace

IRequestTask::IRequestTask(bool needToken) : m_bNeedToken(needToken), m_nTaskId(NextTaskId()) {}

IRequestTask::~IRequestTask() {
  if (auto hook = g_destroyHook.load()) hook(m_nTaskId);
}

bool IRequestTask::MarkReplied() {
  int32_t expected = InProgress;
  return m_nState.compare_exchange_strong(expected, Ready);
}

void IRequestTask::Destroy(IRequestTask* task) { delete task; }

void IRequestTask::SetDestroyHookForTest(void (*hook)(uint32_t)) { g_destroyHook.store(hook); }

CMainThreadWndProcess& CMainThreadWndProcess::GetInstance() {
  static CMainThreadWndProcess* instance = new CMainThreadWndProcess;  // kept to exit
  return *instance;
}

void CMainThreadWndProcess::PostTask(IRequestTask* task) {
  PostToUiThread(kTaskMessage, task->GetTaskId(), this);
}

bool CMainThreadWndProcess::OnMessage(uint32_t message, uint64_t wParam, uint64_t /*lParam*/) {
  if (message != kTaskMessage || wParam == 0) return false;
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  IRequestTask* task = registry.FindByTaskId(uint32_t(wParam));
  if (!task) {
    MgrTrace("CMainThreadWndProcess::OnMessage Not Found Task .\n");
    return false;
  }
  // Only this thread ends a task that was posted, so it stays valid without the lock.
  bool delivered = false;
  if (task->GetState() == Ready) {
    task->Complete();
    delivered = true;
  } else {
    MgrTrace("CMainThreadWndProcess::OnMessage Not Found Task .\n");
  }
  registry.Remove(task);
  IRequestTask::Destroy(task);
  return delivered;
}

void PostToUiThread(uint32_t message, uint32_t param, void* target) {
  // Message and parameter travel packed in one pointer-sized value.
  const uint64_t packed = (uint64_t(message) << 32) | param;
  platform::ProcessMainLoop().Post(&RunPostedMessage, target, reinterpret_cast<void*>(uintptr_t(packed)));
}

// Every reply type of the family, so that each compiles with the template.
template class CRequestTaskImp<RespondTokenInfo>;
template class CRequestTaskImp<RespondInfo>;
template class CRequestTaskImp<ProductInfo>;
template class CRequestTaskImp<MobileAvailable>;
template class CRequestTaskImp<bool>;
template class CRequestTaskImp<BindInfo>;
template class CRequestTaskImp<UserLevel>;
template class CRequestTaskImp<UserFunction>;
template class CRequestTaskImp<RemindMessage>;
template class CRequestTaskImp<UserInfo>;
template class CRequestTaskImp<ScheduleList>;
template class CRequestTaskImp<RoomList>;
template class CRequestTaskImp<RoomDetailInfo>;
template class CRequestTaskImp<RoomSampleInfo>;
template class CRequestTaskImp<JoinMeetingInfo>;
template class CRequestTaskImp<PaasAuthInfo>;
template class CRequestTaskImp<InstantRoomDetailInfo>;
template class CRequestTaskImp<InstantRoomList>;
template class CRequestTaskImp<OnlineUserList>;
template class CRequestTaskImp<GroupList>;
template class CRequestTaskImp<DeptList>;
template class CRequestTaskImp<PageUserList>;
template class CRequestTaskImp<LiveRoomInfo>;
template class CRequestTaskImp<LiveStatus>;
template class CRequestTaskImp<LiveConfig>;
template class CRequestTaskImp<LivePushUrl>;
template class CRequestTaskImp<LiveProductInfo>;
template class CRequestTaskImp<PageRecordFileList>;

}  // namespace meetingmanager
