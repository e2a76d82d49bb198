#pragma once
// The listener side of a backend: Post queues a change, one notification thread hands it
// to every installed listener, never under the notifier's lock. Remove waits for a call
// of the removed listener that is running on the notification thread (bounded by that
// call), so the listener's owner may go away once Remove returns. A listener may hold the
// last reference to the backend: the notifier then ends on its own thread, which lets go
// of the shared state only when the call returns.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class ChangeNotifier {
 public:
  ChangeNotifier();
  ~ChangeNotifier();
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;

  int Add(ChangeListener listener);
  void Remove(int token);
  void Post(Change change);

 private:
  struct State {
    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    std::condition_variable callDone;
    std::deque<Change> queue;
    std::map<int, std::shared_ptr<ChangeListener>> listeners;
    int nextToken = 1;
    int calling = 0;  // token of the listener being called, 0 when none
    bool stop = false;
  };
  static void Run(const std::shared_ptr<State>& state);

  const std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;  // last: started once the state exists
};

}  // namespace platform::audio
