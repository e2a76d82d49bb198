#pragma once
// The pools that carry session messages, counted in one place for the memory test and
// the soak: the socket layer's buffer and event pools, the framework's buffer pool and
// the pools of each session manager named. Reads the pools' own counters only.
//
// Threads: any thread, while the framework and the managers are started.
#include <string>
#include <utility>
#include <vector>

#include "base/WPoolCounts.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace testsupport {

struct PoolCensusEntry {
  std::string name;
  WBASELIB::WPoolCounts counts;
};

// (label, manager): the manager must be a CWSessionManager (the framework's own or a
// fake server's).
using NamedManagers = std::vector<std::pair<std::string, ISessionManager2*>>;

// "net.buffers", "net.events", "frame.buffers", then "<label>.events", ".sessions",
// ".queues" and ".messages" for each manager, in that order.
std::vector<PoolCensusEntry> TakePoolCensus(IUnknown* framework, const NamedManagers& managers);

}  // namespace testsupport
