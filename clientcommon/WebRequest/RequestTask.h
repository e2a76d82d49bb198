#pragma once
// A request task: one thread that owns a copy of a request, runs its HTTP exchange
// (repeating it where that is safe) and reports the reply to its manager through the
// manager's notify record: header (kind 1), body (kind 2), completion (kind 3), each
// with the value RequestNotifyValue(id, kind). When it ends without being stopped it
// calls the manager's ended hook as the last thing it does, on its own thread.
//
// Threads: the manager creates the task and sets its notify record and ended hook
// before it starts the thread; afterwards only the task's thread touches the request
// copy and the operation. A stop (SignalStop) aborts the exchange in flight and ends a
// pause between attempts at once; nothing is reported after a stop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/WThread.h"
#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/IWebRequest.h"

namespace webrequest {

class CRequestTask;

// Called on the task's thread when its body ends without a stop; the task is not used
// by its body afterwards, so the hook may hand it over to be deleted at the body's end.
using TaskEndedHook = void (*)(void* owner, CRequestTask* task);
// A task's stack: room for libcurl, OpenSSL and the callers' reply parsing. A task
// started without a pool gets a thread of its own on one this size, which the C library
// keeps for the next (it keeps 40 MB of stacks).
constexpr size_t kTaskStackBytes = 1u << 20;

// One exchange of a task, with its reply buffer. The hooks run before every exchange.
class CRequestOperate {
 public:
  CRequestOperate(CRequestTask* task, uint32_t requestId) : m_pTask(task), m_requestId(requestId) {
    m_buffer.reserve(1024);
  }
  virtual ~CRequestOperate() = default;
  CRequestOperate(const CRequestOperate&) = delete;
  CRequestOperate& operator=(const CRequestOperate&) = delete;

  virtual bool IsReady() = 0;
  virtual void PrepareSession() = 0;
  virtual void PrepareSerializer() = 0;
  virtual void PrepareSecurity() = 0;
  virtual void PrepareHeaders() = 0;
  // One exchange; 0 answered, 9999 refused with 403 or no reply.
  virtual uint32_t DoRequest() = 0;
  virtual void Reset() = 0;

  // The body of the last answered exchange (text and terminator) and its length.
  const char* Body() const { return m_length && !m_buffer.empty() ? m_buffer.data() : nullptr; }
  uint32_t Length() const { return m_length; }
  const std::string& ErrorText() const { return m_error; }
  // The last exchange was refused with status 403.
  bool Forbidden() const { return m_forbidden; }
  // The last reply was a 401: it is delivered with its body, and the status line is
  // reported as a header so that a token-bound caller can tell.
  bool Unauthorized() const { return m_unauthorized; }
  // The last exchange failed in a way that may be tried again for this method.
  bool MayRepeat(uint32_t type) const;

 protected:
  CRequestTask* const m_pTask;
  const uint32_t m_requestId;
  uint32_t m_length = 0;
  std::vector<char> m_buffer;
  std::string m_error;
  bool m_forbidden = false;
  bool m_unauthorized = false;
  HttpFailure m_failure = HttpFailure::kNone;
};

class CRequestOperateImp final : public CRequestOperate {
 public:
  using CRequestOperate::CRequestOperate;
  bool IsReady() override { return true; }
  void PrepareSession() override {}
  void PrepareSerializer() override {}
  void PrepareSecurity() override {}
  void PrepareHeaders() override {}
  uint32_t DoRequest() override;
  void Reset() override {}
};

class CRequestTask : public WBASELIB::WThread {
 public:
  ~CRequestTask() override;

  uint32_t RequestId() const { return m_requestId; }
  uint32_t Type() const { return m_type; }
  uint32_t Protocol() const { return m_protocol; }
  const std::string& Url() const { return m_url; }
  const std::optional<std::string>& Param() const { return m_param; }
  const std::vector<std::string>& Headers() const { return m_headers; }
  uint32_t Timeout() const { return m_timeout; }
  uint32_t RetCode() const { return m_retCode.load(); }
  const char* Body() const { return m_operate ? m_operate->Body() : nullptr; }
  uint32_t BodyLength() const { return m_operate ? m_operate->Length() : 0; }

  // Set by the manager before StartThread.
  void SetNotify(const WBASE_NOTIFY& notify) { m_notify = notify; }
  void SetEndedHook(TaskEndedHook hook, void* owner) {
    m_endedHook = hook;
    m_endedOwner = owner;
  }

  int ThreadProcEx() override;
  virtual void NotifyHeader(const char* text, uint32_t length);
  virtual void NotifyData(const char* text, uint32_t length);

  bool Stopping() const { return IsStopSignalled(); }
  // Set by the manager, under its table lock, when it hands the completion to the caller.
  void SetAnswered() { m_answered.store(true); }
  bool Answered() const { return m_answered.load(); }

 protected:
  CRequestTask(const Request& request, uint32_t protocol);

 private:
  friend CRequestTask* CreateTask(const Request& request);
  void Report(uint32_t kind, const char* text, uint32_t length);

  uint32_t m_requestId = 0;
  uint32_t m_type = 0;
  uint32_t m_protocol = 0;
  uint32_t m_dataType = 1;
  std::vector<std::string> m_headers;
  uint32_t m_timeout = 10;
  std::string m_url;
  std::optional<std::string> m_param;
  std::unique_ptr<CRequestOperate> m_operate;
  std::atomic<uint32_t> m_retCode{0};
  std::atomic<bool> m_answered{false};
  WBASE_NOTIFY m_notify;
  TaskEndedHook m_endedHook = nullptr;
  void* m_endedOwner = nullptr;
};

class CUrlHttpRequestTask final : public CRequestTask {
 public:
  explicit CUrlHttpRequestTask(const Request& request) : CRequestTask(request, 1) {}
  ~CUrlHttpRequestTask() override { StopThread(); }
};

class CUrlHttpsRequestTask final : public CRequestTask {
 public:
  explicit CUrlHttpsRequestTask(const Request& request) : CRequestTask(request, 2) {}
  ~CUrlHttpsRequestTask() override { StopThread(); }
};

// Makes the task of a request under the process-wide creation lock, taking the next
// id; null (no id used) for a null URL or one that begins neither with "https" nor with
// "http".
CRequestTask* CreateTask(const Request& request);

// The id the next task gets (tests start it near the 16-bit boundary).
void SetNextRequestIdForTest(uint32_t id);
// Shortens the exchange time-out (0: the request's own) and the pause before a repeat
// (the pauses are base, 2 x base and 4 x base; 500 ms unless set).
void SetRequestTimingForTest(uint32_t exchangeTimeoutMs, uint32_t pauseBaseMs);

}  // namespace webrequest
