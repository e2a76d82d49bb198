#pragma once
// The handler table of one stand-in pump and the delivery of one record.
//
// Threads: any thread may add, map, unmap and remove; Deliver runs on the pump's
// delivering thread. m_mutex guards the table and the deliveries in progress; a handler
// is called without it, and Remove waits for deliveries into that handler running on
// other threads (never for its own thread's, so a handler may remove itself). A handler
// that pumps its loop again gets deliveries nested in its own: each is tracked apart.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "windows/client/base/MsgPump.h"

namespace standins {

class PumpHandlers {
 public:
  // Ids start at 1; a handler with an id keeps it.
  int Add(commonutil::IMsgHandler* handler);
  int Map(uint32_t key, commonutil::IMsgHandler* handler);
  void Unmap(uint32_t key);
  void Remove(commonutil::IMsgHandler* handler);
  // Hands the record to the handler mapped under key, else under type; a record nobody
  // takes goes back to its pool.
  void Deliver(uint32_t type, uint32_t key, commonutil::Message* message);
  // Returns once no delivery runs on another thread.
  void WaitForDeliveries();

 private:
  std::mutex m_mutex;
  std::condition_variable m_deliveryEnded;
  uint32_t m_nextId = 1;                                   // guarded by m_mutex
  std::set<commonutil::IMsgHandler*> m_added;             // guarded by m_mutex
  std::map<uint32_t, commonutil::IMsgHandler*> m_keys;    // guarded by m_mutex
  // guarded by m_mutex: the deliveries running now, nested ones included
  std::vector<std::pair<commonutil::IMsgHandler*, std::thread::id>> m_delivering;
};

}  // namespace standins
