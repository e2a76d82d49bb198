#pragma once
// The user interface's answer to the online service when its connection dropped: 1 go
// on reconnecting, 2 stop. The service reads it from its own threads, so the value is
// atomic; the interface sets it on the main thread.
#include <atomic>
#include <cstdint>

#include "clientcommon/onlinemanager/IPaasOnline.h"

class ReconnectionStrategy final : public onlinemanager::IReconnectionStrategy {
 public:
  explicit ReconnectionStrategy(int32_t strategy = 0) : m_strategy(strategy) {}
  int32_t GetStrategy() override { return m_strategy.load(std::memory_order_relaxed); }
  void SetStrategy(int32_t strategy) { m_strategy.store(strategy, std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_strategy;
};
