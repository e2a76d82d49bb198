#pragma once
// The command ids of the link's requests; each reply's id is its request's plus 256.
#include <cstdint>

namespace streammanager::linkcmd {

enum : uint16_t {
  kScreenRecord = 4096,
  kRecordOperation = 4098,
  kRecordTime = 4099,
  kCreateContext = 4100,
  kCreateInput = 4101,
  kRemoveInput = 4102,
  kSetOutParam = 4103,
  kDestroyContext = 4104,
  kHeartbeat = 4105,
};

inline constexpr uint16_t ReplyTo(uint16_t request) { return static_cast<uint16_t>(request + 256); }

}  // namespace streammanager::linkcmd
