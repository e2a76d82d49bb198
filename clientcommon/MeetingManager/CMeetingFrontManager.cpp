#include "clientcommon/MeetingManager/CMeetingFrontManager.h"

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/CRequestTaskImp.h"
#include "clientcommon/MeetingManager/MeetingMgrKeys.h"

namespace meetingmanager {

bool CMeetingFrontManager::Init(webrequest::IWebRequest* web, const std::string& configPath, int32_t languageId) {
  if (!CMainThreadWndProcess::GetInstance().Init()) return false;
  CMeetingMgrRequestProcess::GetInstance().SetWebRequest(web);
  CMeetingMgrDataContainer& container = CMeetingMgrDataContainer::GetInstance();
  if (!container.LoadConfig(configPath)) return false;
  container.SetLanguage(languageId);
  return true;
}

void CMeetingFrontManager::ClearAccount() {
  // One hold for both: a token reply stored in between would leave "valid" and no account.
  CMeetingMgrDataContainer::GetInstance().ClearAccount(
      [] { CMeetingMgrTokenManager::GetInstance().SetTokenState(None); });
  RequestTaskRegistry::GetInstance().CancelTokenTasks();
  // A pass ends the cancelled tasks that wait in the queue now, not at the next login.
  CMeetingMgrRequestProcess::GetInstance().PostProcess();
}

const RespondErrorInfo* CMeetingFrontManager::GetErrorInfo(uint32_t taskId) {
  IRequestTask* task = RequestTaskRegistry::GetInstance().FindByTaskId(taskId);
  return task ? task->GetErrorInfo() : nullptr;
}

IRequestTask* CMeetingFrontManager::CancelTask(uint32_t taskId) {
  RequestTaskRegistry& registry = RequestTaskRegistry::GetInstance();
  WBASELIB::WAutoLock guard(&registry.Lock());
  IRequestTask* task = registry.FindByTaskId(taskId);
  if (task) task->Cancel();
  return task;
}

uint32_t CMeetingFrontManager::AccessUser(const RequestParam& param, const std::function<void(uint32_t, bool)>& callback) {
  CMeetingMgrRequestProcess* process = &CMeetingMgrRequestProcess::GetInstance();
  IRequestTask* task = AllocRequestTask<bool>(
      [process](uint32_t type, const std::string& key, const std::string& suffix, const std::string& body) {
        return process->SendTokenRequest(type, key, suffix, body);
      },
      webrequest::REQUEST_TYPE_POST, OAUTH_GET_TOKEN, param.strFormParam.c_str(),
      [](const std::string& body, bool* result, RespondErrorInfo* error) {
        return CMeetingMgrRespondProcess::Instance().ParseAccessUser(body, result, error);
      },
      TaskCallback<bool>(callback), false);
  if (!task) return 0;
  const uint32_t taskId = task->GetTaskId();
  RequestTaskRegistry::GetInstance().PushBack(task);
  return taskId;
}

}  // namespace meetingmanager
