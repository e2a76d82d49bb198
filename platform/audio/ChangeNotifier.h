#pragma once
// The listener side of a backend: Post queues a change, one notification thread hands it
// to every installed listener, never under the notifier's lock. Remove waits for a call
// of the removed listener that is running on the notification thread (bounded by that
// call), so the listener's owner may go away once Remove returns.
#include <condition_variable>
#include <deque>
#include <map>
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
  void Run();

  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_wake;
  std::condition_variable m_callDone;
  std::deque<Change> m_queue;
  std::map<int, std::shared_ptr<ChangeListener>> m_listeners;
  int m_nextToken = 1;
  int m_calling = 0;  // token of the listener being called, 0 when none
  bool m_stop = false;
  std::thread m_thread;  // last: started once the members above exist
};

}  // namespace platform::audio
