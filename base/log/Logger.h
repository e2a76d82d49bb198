#pragma once
// One named logger: a bounded queue of finished lines and the writer thread that hands
// each line to the logger's writers. Any thread may call WriteLog; Init and Uninit come
// from the manager. m_lock guards the writers (both lists) and the parameters; writers
// run under it on the writer thread. The queue and the record pool lock themselves.
// A write through the manager holds the logger (HoldForWrite ... LetGo): Uninit waits
// for every hold, so a pooled logger never takes a line meant for its previous name.
#include <atomic>
#include <memory>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WMsgQueue.h"
#include "base/WSemaphore.h"
#include "base/WThread.h"
#include "base/log/LogDefine.h"

namespace Corvalink {

class Logger final : public ILogger, public WBASELIB::WThread {
 public:
  static constexpr uint32_t kQueueCapacity = 10000;

  // One queued line.
  struct LogMessageInfo {
    char text[kLogLineBytes];
    uint32_t length = 0;
    uint32_t level = 0;
    // Set for ERROR and FATAL lines: their statement waits on it.
    WBASELIB::WSemaphore* done = nullptr;
  };

  Logger();
  ~Logger() override;

  void Init(ILogMgr* owner, uint64_t handle, const LoggerParam* param) override;
  void Uninit() override;
  bool AddLogWriter(ILogWriter* writer) override;
  bool RemoveLogWriter(ILogWriter* writer) override;
  void WriteLog(const char* data, uint32_t length, LogLevel level) override;
  void SetHandle(uint64_t handle) override;
  void SetParam(const LoggerParam* param) override;
  uint64_t GetHandle() override;
  std::string GetName() override;

  int ThreadProcEx() override;

  // True, and the logger held, while it carries this handle; each true needs a LetGo.
  bool HoldForWrite(uint64_t handle);
  void LetGo();

 private:
  void FreeMessage(LogMessageInfo* info);
  void ProcessMessage(LogMessageInfo* info);
  void DropMessages();
  void FlushWriters();

  LoggerParam m_param;
  std::atomic<uint64_t> m_handle{0};
  ILogMgr* m_owner = nullptr;
  std::atomic<bool> m_running{false};
  std::atomic<int> m_holds{0};
  std::vector<ILogWriter*> m_writers;
  std::unique_ptr<ILogWriter> m_builtin[3];
  WBASELIB::WElementAllocator<LogMessageInfo> m_pool{100};
  WBASELIB::WMsgQueue<LogMessageInfo> m_queue{kQueueCapacity};
  WBASELIB::WLock m_lock;
};

}  // namespace Corvalink
