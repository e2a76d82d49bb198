#include "clientcommon/WebRequest/RequestTaskManager.h"

#include <pthread.h>

#include <vector>

namespace webrequest {

template <class Target>
CRequestTaskManager<Target>::CRequestTaskManager() {
  m_taskNotify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  m_taskNotify.pCallback = &CRequestTaskManager::Route;
  m_taskNotify.nMessage = WEBREQUEST_NOTIFY_MSG;
  m_taskNotify.nUserData = uint64_t(reinterpret_cast<uintptr_t>(this));
}

template <class Target>
CRequestTaskManager<Target>::~CRequestTaskManager() {
  // The concrete managers shut down in their own destructors, before their members go.
  Shutdown();
}

template <class Target>
uint32_t CRequestTaskManager<Target>::Start(CRequestTask* task, Target target) {
  if (!task) return 0;
  const uint32_t id = task->RequestId();
  // Held until the thread runs, so that Shutdown never takes a task half started; the
  // task's first notification waits for it.
  WBASELIB::WAutoLock guard(&m_tableLock);
  if (m_stopping) {
    delete task;
    return 0;
  }
  m_table.emplace(id, Entry(task, std::move(target)));
  task->SetNotify(m_taskNotify);
  task->SetEndedHook(&CRequestTaskManager::TaskEnded, this);
  task->SetThreadPool(&m_workers);
  if (task->StartThread()) return id;
  m_table.erase(id);
  delete task;
  return 0;
}

template <class Target>
void CRequestTaskManager<Target>::Shutdown() {
  std::map<uint32_t, Entry> left;
  {
    WBASELIB::WAutoLock guard(&m_tableLock);
    m_stopping = true;
    left.swap(m_table);
  }
  // Signal every task first, so that their exchanges abort together.
  for (auto& item : left) item.second.first->SignalStop();
  for (auto& item : left) DropTask(item.first, item.second);
  m_workers.Shutdown();
}

template <class Target>
bool CRequestTaskManager<Target>::Stopping() {
  WBASELIB::WAutoLock guard(&m_tableLock);
  return m_stopping;
}

template <class Target>
size_t CRequestTaskManager<Target>::TaskCount() {
  WBASELIB::WAutoLock guard(&m_tableLock);
  return m_table.size();
}

template <class Target>
void CRequestTaskManager<Target>::RetireTask(Entry& entry) {
  if (!entry.first) return;
  if (pthread_equal(pthread_self(), entry.first->GetThreadHandle())) {
    // Uninit from this task's own callback: it cannot join itself, so it ends on its own.
    entry.first->SignalStop();
    entry.first->SetAutoDelete(1);
    entry.first = nullptr;
    return;
  }
  entry.first->StopThread();
  delete entry.first;
  entry.first = nullptr;
}

template <class Target>
void CRequestTaskManager<Target>::TaskEnded(void* self, CRequestTask* task) {
  auto* manager = static_cast<CRequestTaskManager*>(self);
  Entry entry;
  {
    WBASELIB::WAutoLock guard(&manager->m_tableLock);
    auto it = manager->m_table.find(task->RequestId());
    // Gone: Shutdown took it and stops and deletes it itself.
    if (it == manager->m_table.end() || it->second.first != task) return;
    entry = std::move(it->second);
    manager->m_table.erase(it);
  }
  // Its body is done: no stop to signal, it deletes itself when the body returns.
  task->SetAutoDelete(1);
  entry.first = nullptr;
  manager->RetireTaskOnDone(entry);
}

template <class Target>
int CRequestTaskManager<Target>::Route(uint32_t message, uint64_t value, uint64_t data, uint32_t length,
                                       uint64_t user, const WBASE_NOTIFY* /*notify*/) {
  if (message != WEBREQUEST_NOTIFY_MSG) return 0;
  auto* self = reinterpret_cast<CRequestTaskManager*>(uintptr_t(user));
  const uint32_t id = NotifyValueRequestId(value);
  const uint32_t kind = NotifyValueKind(value);
  Entry entry;
  {
    WBASELIB::WAutoLock guard(&self->m_tableLock);
    auto it = self->m_table.find(id);
    if (it == self->m_table.end()) return -1;
    entry = it->second;
    // Decided here, under the lock Shutdown takes the table under: a completion found
    // here is delivered, and its request is not reported dropped.
    if (kind == RESPOND_COMPLETE) entry.first->SetAnswered();
  }
  self->Deliver(entry, id, kind, reinterpret_cast<const char*>(uintptr_t(data)), length);
  return 0;
}

template class CRequestTaskManager<std::shared_ptr<SynWait>>;
template class CRequestTaskManager<WBASE_NOTIFY>;
template class CRequestTaskManager<IRespondNotify*>;

namespace {

// The completion's body: only an answered request (code 0) hands one out.
void CompletionData(const CRequestTask* task, const char** data, uint32_t* length) {
  if (task->RetCode() != kWebRequestOk || !*data) {
    *data = nullptr;
    *length = 0;
  }
}

}  // namespace

void CSynRequestManager::RetireTask(Entry& entry) {
  CRequestTaskManager::RetireTask(entry);
  // A task stopped before its completion still releases its waiter.
  const std::shared_ptr<SynWait>& wait = entry.second;
  if (!wait) return;
  std::lock_guard<std::mutex> guard(wait->mutex);
  if (wait->done) return;
  wait->done = true;
  wait->retCode = kWebRequestFailed;
  wait->finished.notify_all();
}

void CSynRequestManager::Deliver(Entry& entry, uint32_t /*id*/, uint32_t kind, const char* data, uint32_t length) {
  if (kind != RESPOND_COMPLETE || !entry.second) return;
  CompletionData(entry.first, &data, &length);
  SynWait& wait = *entry.second;
  std::lock_guard<std::mutex> guard(wait.mutex);
  wait.retCode = entry.first->RetCode();
  wait.hasBody = data != nullptr;
  if (data) wait.body.assign(data, length);
  wait.done = true;
  wait.finished.notify_all();
}

void CAsynRequestManager::Deliver(Entry& entry, uint32_t /*id*/, uint32_t kind, const char* data, uint32_t length) {
  WBASE_NOTIFY& notify = entry.second;
  if (notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !notify.pCallback) return;
  uint64_t value = kind;
  if (kind == RESPOND_COMPLETE) {
    CompletionData(entry.first, &data, &length);
    value = (uint64_t(entry.first->RetCode()) << 16) + RESPOND_COMPLETE;
  }
  notify.pCallback(notify.nMessage, value, uint64_t(reinterpret_cast<uintptr_t>(data)), length, notify.nUserData,
                   &notify);
}

void CAsynRequestExManager::DropTask(uint32_t id, Entry& entry) {
  CRequestTask* task = entry.first;
  // Read once the body has ended, or on its own thread (Uninit from its callback).
  if (task && !pthread_equal(pthread_self(), task->GetThreadHandle())) task->StopThread();
  const bool answered = task && task->Answered();
  RetireTask(entry);
  if (entry.second && !answered) entry.second->OnRequestDropped(id);
}

void CAsynRequestExManager::Deliver(Entry& entry, uint32_t id, uint32_t kind, const char* data, uint32_t length) {
  IRespondNotify* notify = entry.second;
  if (!notify) return;
  switch (kind) {
    case RESPOND_HEADER:
      notify->OnHeaderRespond(id, data, length);
      break;
    case RESPOND_DATA:
      notify->OnDataRespond(id, data, length);
      break;
    case RESPOND_COMPLETE:
      CompletionData(entry.first, &data, &length);
      notify->OnCompleteRespond(id, entry.first->RetCode(), data, length);
      break;
    default:
      break;
  }
}

}  // namespace webrequest
