#include "base/WThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace WBASELIB {

// Shared by the pool and its threads: a thread left running by a Shutdown from its own
// body still finds it after the pool is gone.
struct WThreadPool::Core {
  std::mutex mutex;
  bool stopping = false;          // guarded by mutex
  std::vector<Worker*> all;       // guarded by mutex; started and not yet ended
  std::vector<Worker*> idle;      // guarded by mutex
  std::vector<Worker*> ended;     // guarded by mutex; to be joined
  size_t stackBytes = 0;
  size_t keepIdle = 0;
};

struct WThreadPool::Worker {
  std::shared_ptr<Core> core;
  pthread_t handle{};
  std::condition_variable wake;
  void (*body)(void*) = nullptr;  // guarded by core->mutex
  void* arg = nullptr;            // guarded by core->mutex
  bool detached = false;          // guarded by core->mutex
};

namespace {

template <class T>
void Erase(std::vector<T>* items, const T& item) {
  items->erase(std::remove(items->begin(), items->end(), item), items->end());
}

}  // namespace

WThreadPool::WThreadPool(size_t stackBytes, size_t keepIdle) : m_core(std::make_shared<Core>()) {
  m_core->stackBytes = stackBytes;
  m_core->keepIdle = keepIdle;
}

WThreadPool::~WThreadPool() { Shutdown(); }

void* WThreadPool::WorkerMain(void* self) {
  auto* worker = static_cast<Worker*>(self);
  const std::shared_ptr<Core> core = worker->core;
  std::unique_lock<std::mutex> lock(core->mutex);
  for (;;) {
    if (worker->body) {
      void (*body)(void*) = worker->body;
      void* arg = worker->arg;
      worker->body = nullptr;
      lock.unlock();
      body(arg);
      lock.lock();
      continue;
    }
    if (core->stopping || core->idle.size() >= core->keepIdle) break;
    core->idle.push_back(worker);
    worker->wake.wait(lock, [&] { return worker->body != nullptr || core->stopping; });
    Erase(&core->idle, worker);
  }
  if (worker->detached) {
    lock.unlock();
    delete worker;
    return nullptr;
  }
  // After a Shutdown the thread is already in its list to be joined.
  if (!core->stopping) {
    Erase(&core->all, worker);
    core->ended.push_back(worker);
  }
  return nullptr;
}

bool WThreadPool::Run(void (*body)(void*), void* arg) {
  std::vector<Worker*> ended;
  bool started = true;
  {
    std::lock_guard<std::mutex> guard(m_core->mutex);
    if (m_core->stopping) return false;
    ended.swap(m_core->ended);
    if (!m_core->idle.empty()) {
      Worker* worker = m_core->idle.back();
      m_core->idle.pop_back();
      worker->body = body;
      worker->arg = arg;
      worker->wake.notify_one();
    } else {
      auto* worker = new Worker;
      worker->core = m_core;
      worker->body = body;
      worker->arg = arg;
      pthread_attr_t attr;
      pthread_attr_t* attrs = nullptr;
      if (m_core->stackBytes && pthread_attr_init(&attr) == 0) {
        attrs = &attr;
        pthread_attr_setstacksize(&attr, m_core->stackBytes);
      }
      started = pthread_create(&worker->handle, attrs, &WThreadPool::WorkerMain, worker) == 0;
      if (attrs) pthread_attr_destroy(attrs);
      if (started)
        m_core->all.push_back(worker);
      else
        delete worker;
    }
  }
  for (Worker* worker : ended) {
    pthread_join(worker->handle, nullptr);
    delete worker;
  }
  return started;
}

void WThreadPool::Shutdown() {
  std::vector<Worker*> joining;
  {
    std::lock_guard<std::mutex> guard(m_core->mutex);
    m_core->stopping = true;
    for (Worker* worker : m_core->all) {
      if (pthread_equal(worker->handle, pthread_self())) {
        // Called from this thread's body: it cannot join itself.
        worker->detached = true;
        pthread_detach(worker->handle);
      } else {
        joining.push_back(worker);
      }
      worker->wake.notify_one();
    }
    joining.insert(joining.end(), m_core->ended.begin(), m_core->ended.end());
    m_core->all.clear();
    m_core->ended.clear();
    m_core->idle.clear();
  }
  for (Worker* worker : joining) {
    pthread_join(worker->handle, nullptr);
    delete worker;
  }
}

size_t WThreadPool::ThreadCount() {
  std::lock_guard<std::mutex> guard(m_core->mutex);
  return m_core->all.size();
}

}  // namespace WBASELIB
