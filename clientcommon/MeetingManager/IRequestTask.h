#pragma once
// IRequestTask: one call of the front server's REST API from the moment it is queued
// until its completion callback has run. The caller knows a task only by its id; the
// registry holds it; exactly one thread removes it and then destroys it (Destroy).
//
// Threads: the state is written by the main thread (cancel), the request thread (take,
// re-queue) and the web request thread (reply); it is atomic, and a reply moves it
// from in progress to ready only by compare-and-exchange, so a cancel is never lost.
#include <atomic>
#include <cstdint>
#include <string>

#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace meetingmanager {

enum RequestTaskState : int32_t {
  Ready = 0,       // queued, or its reply is parsed and waits for delivery
  InProgress = 1,  // taken by the request thread; sent or being sent
  Cancelled = 2,   // final: never delivered, destroyed at its next step
};

class IRequestTask {
 public:
  explicit IRequestTask(bool needToken);
  virtual ~IRequestTask();
  IRequestTask(const IRequestTask&) = delete;
  IRequestTask& operator=(const IRequestTask&) = delete;

  // The request id of the web request component; 0 when nothing was sent.
  virtual uint32_t Send() = 0;
  virtual void OnRespondHeader(const std::string& header) = 0;
  virtual void OnRespond(int32_t resultCode, const std::string& body) = 0;
  virtual bool IsForbidden() = 0;
  virtual bool IsFailed() = 0;
  virtual void Complete() = 0;
  // Valid while the task exists.
  virtual RespondErrorInfo* GetErrorInfo() = 0;

  uint32_t GetTaskId() const { return m_nTaskId; }
  bool IsNeedToken() const { return m_bNeedToken; }
  void SetState(int32_t state) { m_nState.store(state); }
  int32_t GetState() const { return m_nState.load(); }
  // Ready from in progress only; false (state unchanged) otherwise.
  bool MarkReplied();
  // In progress from ready only (a cancelled task stays cancelled).
  bool MarkTaken() {
    int32_t expected = Ready;
    return m_nState.compare_exchange_strong(expected, InProgress);
  }
  // Cancelled from any state.
  void Cancel() { m_nState.store(Cancelled); }
  void SetRetryStatus(int32_t status) { m_nRetryStatus = status; }
  int32_t GetRetryStatus() const { return m_nRetryStatus; }

  // The login generation in which the request went out (set by the request thread).
  void SetSentGeneration(uint64_t generation) { m_sentGeneration.store(generation); }
  uint64_t GetSentGeneration() const { return m_sentGeneration.load(); }

  // Which stored token the request went out with (set by the request thread).
  void SetSentTokenSerial(uint64_t serial) { m_sentTokenSerial.store(serial); }
  uint64_t GetSentTokenSerial() const { return m_sentTokenSerial.load(); }

  static void Destroy(IRequestTask* task);

  // Called with the id of every task destroyed (tests count destructions).
  static void SetDestroyHookForTest(void (*hook)(uint32_t taskId));

 private:
  const bool m_bNeedToken;
  const uint32_t m_nTaskId;
  std::atomic<int32_t> m_nState{Ready};
  int32_t m_nRetryStatus = 0;  // reply handler only
  std::atomic<uint64_t> m_sentGeneration{0};
  std::atomic<uint64_t> m_sentTokenSerial{0};
};

// Delivers finished tasks on the main thread: PostTask posts message 101 with the task
// id through the process's main loop (FIFO, so one message at a time in each poster's
// order); OnMessage runs there, calls the completion callback of a ready task, then
// removes and destroys it.
class CMainThreadWndProcess {
 public:
  static constexpr uint32_t kTaskMessage = 101;

  static CMainThreadWndProcess& GetInstance();
  bool Init() { return true; }
  // Any thread; returns at once. The task stays registered.
  void PostTask(IRequestTask* task);
  // Main thread. lParam is not read.
  bool OnMessage(uint32_t message, uint64_t wParam, uint64_t lParam);

 private:
  CMainThreadWndProcess() = default;
};

// Runs target->OnMessage(message, param, 0) on the main thread; never blocks.
void PostToUiThread(uint32_t message, uint32_t param, void* target);

}  // namespace meetingmanager
