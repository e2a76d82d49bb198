#pragma once
// CMeetingFrontManager: the client's entry to the front server. Here its start-up, the
// forgetting of the account, the error record and cancellation of a task, and the
// login (AccessUser); the other REST operations build their tasks the same way.
//
// Threads: called on the main thread; the callbacks run there too, from the main loop.
#include <cstdint>
#include <functional>
#include <string>

#include "clientcommon/MeetingManager/IRequestTask.h"
#include "clientcommon/MeetingManager/MeetingMgrParam.h"
#include "clientcommon/WebRequest/IWebRequest.h"

namespace meetingmanager {

class CMeetingFrontManager {
 public:
  CMeetingFrontManager() = default;
  virtual ~CMeetingFrontManager() = default;

  bool Init(webrequest::IWebRequest* web, const std::string& configPath, int32_t languageId);
  // Empties the account, sets the token state to none and cancels every token-bound
  // task; the others go on.
  void ClearAccount();
  // The task's error record while it is registered (inside its own callback), else null.
  virtual const RespondErrorInfo* GetErrorInfo(uint32_t taskId);
  // Called on the main thread, where delivery runs, so a cancelled task's callback never
  // runs after it returns.
  virtual IRequestTask* CancelTask(uint32_t taskId);

  // The login: the form of MakeAccessTokenParam, Basic authorisation; the callback gets
  // whether a token was stored. The task id, 0 when no task was made.
  uint32_t AccessUser(const RequestParam& param, const std::function<void(uint32_t, bool)>& callback);
};

}  // namespace meetingmanager
