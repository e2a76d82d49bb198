/*
 * Collects the usage counts of several message pools into one list, in a fixed order of names. Two
 * counts come from static getters, one from the framework's allocator through QueryInterface, and
 * four from each manager passed in.
 */
#include "tests/support/PoolCensus.h"

#include "gantrel/framework/memoryallocator.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/wnetwork/globalconfig.h"

namespace testsupport {

std::vector<PoolCensusEntry> TakePoolCensus(IUnknown* framework, const NamedManagers& managers) {
  std::vector<PoolCensusEntry> census;
  census.push_back({"net.buffers", WNET_NETWORK::CGlobalConfig::GetBufferPoolCounts()});
  census.push_back({"net.events", WNET_NETWORK::CGlobalConfig::GetEventPoolCounts()});
  IMemoryAllocator* allocator = nullptr;
  // Keeps its default value when the framework is null or offers no allocator; the entry is pushed
  // either way, so later entries keep their positions.
  WBASELIB::WPoolCounts frameBuffers;
  if (framework &&
      SUCCEEDED(framework->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&allocator)))) {
    // The framework object aggregates this very class.
    frameBuffers = static_cast<CMemoryAllocator*>(allocator)->GetCounts();
    allocator->Release();
  }
  census.push_back({"frame.buffers", frameBuffers});
  for (const auto& [label, manager] : managers) {
    // The cast is unchecked, so the pointer must really be a CWSessionManager. One call supplies
    // all four entries.
    const CWSessionManager::PoolCounts counts = static_cast<CWSessionManager*>(manager)->GetPoolCounts();
    census.push_back({label + ".events", counts.events});
    census.push_back({label + ".sessions", counts.sessions});
    census.push_back({label + ".queues", counts.queues});
    census.push_back({label + ".messages", counts.messages});
  }
  return census;
}

}  // namespace testsupport
