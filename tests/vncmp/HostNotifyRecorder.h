#pragma once
// Keeps the codes of the notifications a host component sends through its callback.
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/WBaseNotify.h"

struct HostNotifyRecorder {
  std::mutex lock;
  std::vector<uint32_t> codes;
  // The callback of a WBASE_NOTIFY whose user value is this recorder.
  static int Callback(uint32_t, uint64_t, uint64_t, uint32_t code, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<HostNotifyRecorder*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    self->codes.push_back(code);
    return 1;
  }
  size_t Count(uint32_t code) {
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (uint32_t c : codes) n += c == code;
    return n;
  }
};
