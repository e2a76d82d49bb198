#include "filetransfer/CFileTaskThread.h"

#include "filetransfer/FileMPLog.h"

using filetransfer::FileMPLog;

namespace {
constexpr uint32_t kIdleWaitMs = 20;
}  // namespace

CFileTaskThread::~CFileTaskThread() { Stop(); }

void CFileTaskThread::SetOwnerQueue(WBASELIB::WElementAllocator<FILEMP_MSG>* pool,
                                    WBASELIB::WMsgQueue<FILEMP_MSG>* queue, uint64_t userValue) {
  m_pool = pool;
  m_queue = queue;
  m_userValue = userValue;
}

bool CFileTaskThread::Start(uint32_t msgId) {
  m_msgId = msgId;
  m_stop = false;
  return StartThread() != 0;
}

void CFileTaskThread::Stop() {
  m_stop = true;
  StopThread();
  WBASELIB::WAutoLock hold(&m_lock);
  m_tasks.clear();
}

void CFileTaskThread::InsertLocked(FileTask task) {
  auto at = m_tasks.begin();
  while (at != m_tasks.end() && at->priority >= task.priority) ++at;
  m_tasks.insert(at, std::move(task));
}

bool CFileTaskThread::AddTask(int index, const std::string& input, const std::string& output, int priority) {
  FileMPLog("CFileTaskThread::AddTask:input:%s, output:%s.\n", input.c_str(), output.c_str());
  WBASELIB::WAutoLock hold(&m_lock);
  m_tasks.remove_if([index](const FileTask& t) { return t.index == index; });
  InsertLocked(FileTask{index, priority, input, output, m_nextSerial++});
  return true;
}

bool CFileTaskThread::SetTaskPriority(int index, int priority) {
  WBASELIB::WAutoLock hold(&m_lock);
  for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
    if (it->index != index) continue;
    if (it->priority != priority) {
      FileTask task = std::move(*it);
      m_tasks.erase(it);
      task.priority = priority;
      InsertLocked(std::move(task));
    }
    return true;
  }
  return false;
}

int CFileTaskThread::GetTaskCount() {
  WBASELIB::WAutoLock hold(&m_lock);
  return int(m_tasks.size());
}

int CFileTaskThread::GetTaskPriority(int index) {
  WBASELIB::WAutoLock hold(&m_lock);
  for (const FileTask& task : m_tasks)
    if (task.index == index) return task.priority;
  return -2;
}

int CFileTaskThread::ThreadProcEx() {
  FileMPLog("CFileTaskThread::ThreadProcEx begin.\n");
  while (!m_stop.load() && !IsStopSignalled()) {
    FileTask task;
    {
      WBASELIB::WAutoLock hold(&m_lock);
      if (!m_tasks.empty()) task = m_tasks.front();
    }
    if (task.serial == 0) {
      if (WaitForStop(kIdleWaitMs) == 0) break;
      continue;
    }
    FileMPLog("CFileTaskThread::ThreadProcEx ExcuteTask[%d],%s,%s.\n", task.index, task.input.c_str(),
              task.output.c_str());
    const bool done = ExcuteTask(task);
    FileMPLog("CFileTaskThread::ThreadProcEx ExcuteTask[%d],%d.\n", int(done), task.index);
    if (m_stop.load() || IsStopSignalled()) break;
    {
      // A task added again for the same index while this one ran is a new task: it
      // stays listed and runs next.
      WBASELIB::WAutoLock hold(&m_lock);
      m_tasks.remove_if([&task](const FileTask& t) { return t.serial == task.serial; });
    }
    Report(done ? 0 : 1, task.index);
  }
  FileMPLog("CFileTaskThread::ThreadProcEx end.\n");
  return 0;
}

void CFileTaskThread::Report(uint32_t result, int index) {
  FileMPLog("CFileTaskThread::Notify nEvent %d,dwFileIndex %d.\n", int(result), index);
  if (!m_pool || !m_queue) return;
  FILEMP_MSG* msg = m_pool->Alloc();
  if (!msg) return;
  *msg = FILEMP_MSG{};
  msg->dwMsgType = m_msgId;
  msg->wParam = result;
  msg->lParam = uint64_t(uint32_t(index));
  msg->dwUserData = m_userValue;
  if (!m_queue->PushMsg(msg, nullptr)) m_pool->Free(msg);
}
