#pragma once
// The ping manager as the entry layer sees it. ICMP echo is not part of this build
// yet: Start answers false (the layer starts without ping) and every operation of an
// unstarted manager answers 17.
#include <cstdint>

#include "base/WBaseNotify.h"

namespace WNET_NETWORK {

class CPing {
 public:
  static constexpr uint32_t kNoSocket = 17;

  CPing() = default;
  CPing(const CPing&) = delete;
  CPing& operator=(const CPing&) = delete;

  bool Start();
  void Stop();
  uint32_t Ping(uint32_t ip, const WBASE_NOTIFY* owner);
  uint32_t GetPingResult(uint32_t ip, uint32_t* minimum, uint32_t* maximum, uint32_t* average);
  uint32_t CancelPing(uint32_t ip, const WBASE_NOTIFY* owner);
};

}  // namespace WNET_NETWORK
