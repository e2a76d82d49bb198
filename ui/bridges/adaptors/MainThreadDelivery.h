#pragma once
// Hands a service's callbacks to a weakly held delegate on the main thread, in the order
// the service reported them: at once when called on the main thread with nothing of
// this queue still waiting, else posted to the main loop without waiting.
//
// Threads: Deliver from any thread; the call runs only on the main thread.
#include <atomic>
#include <memory>

#include "platform/main_loop.h"

template <class Delegate>
class MainThreadDelivery {
 public:
  explicit MainThreadDelivery(std::weak_ptr<Delegate> delegate) : m_delegate(std::move(delegate)) {}

  // call(delegate) on the main thread; skipped when the delegate is gone by then.
  template <class Call>
  void Deliver(Call call) {
    platform::MainLoop& loop = platform::ProcessMainLoop();
    if (loop.IsMainThread() && m_waiting->load() == 0) {
      if (auto delegate = m_delegate.lock()) call(*delegate);
      return;
    }
    m_waiting->fetch_add(1);
    // The task holds the delegate weakly and never the notify, which may be freed first.
    loop.Post([delegate = m_delegate, waiting = m_waiting, call = std::move(call)]() mutable {
      waiting->fetch_sub(1);
      if (auto alive = delegate.lock()) call(*alive);
    });
  }

 private:
  const std::weak_ptr<Delegate> m_delegate;
  const std::shared_ptr<std::atomic<int>> m_waiting = std::make_shared<std::atomic<int>>(0);
};
