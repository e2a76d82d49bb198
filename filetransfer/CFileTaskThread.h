#pragma once
// A worker thread that runs a transfer's file tasks one at a time, highest priority
// first and, within one priority, in arrival order, and reports each result into the
// owning transfer's queue as a FILEMP_MSG (the message id given to Start; wParam 0 done,
// 1 failed; lParam the sub-file index).
//
// Threads: the owner (the transfer's thread) adds tasks, changes priorities, starts and
// stops; the worker runs ExcuteTask. m_lock guards the task list; the stop flag is
// atomic and read by the subclasses between blocks. A stop ends the running task
// within one block and nothing is reported for it.
#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "base/FileMpMsg.h"
#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"

struct FileTask {
  int index = 0;
  int priority = -1;  // -1 for ordinary tasks, up to 100 for requested sub files
  std::string input;
  std::string output;
  uint64_t serial = 0;  // which addition this is
};

class CFileTaskThread : public WBASELIB::WThread {
 public:
  CFileTaskThread() = default;
  ~CFileTaskThread() override;

  // Where results go, set before Start; userValue becomes each record's user value.
  void SetOwnerQueue(WBASELIB::WElementAllocator<FILEMP_MSG>* pool, WBASELIB::WMsgQueue<FILEMP_MSG>* queue,
                     uint64_t userValue);
  bool Start(uint32_t msgId);
  void Stop();
  // Replaces any task of that index. Always true.
  bool AddTask(int index, const std::string& input, const std::string& output, int priority);
  // True when a task of that index is listed.
  bool SetTaskPriority(int index, int priority);
  // Listed tasks, the running one included.
  int GetTaskCount();
  // The priority of the listed task of that index, -2 when none is listed.
  int GetTaskPriority(int index);

  int ThreadProcEx() override;

 protected:
  virtual bool ExcuteTask(const FileTask& task) = 0;
  bool IsStopping() const { return m_stop.load(); }
  // The flag the subclasses' file operations read between blocks.
  const std::atomic<bool>& StopFlag() const { return m_stop; }

 private:
  void InsertLocked(FileTask task);
  void Report(uint32_t result, int index);

  WBASELIB::WLock m_lock;
  std::list<FileTask> m_tasks;  // guarded by m_lock
  uint64_t m_nextSerial = 1;    // guarded by m_lock
  std::atomic<bool> m_stop{false};
  uint32_t m_msgId = 203;
  WBASELIB::WElementAllocator<FILEMP_MSG>* m_pool = nullptr;
  WBASELIB::WMsgQueue<FILEMP_MSG>* m_queue = nullptr;
  uint64_t m_userValue = 0;
};
