#pragma once
// Records shared by the QoS packets, clients, servers and the bitrate controller.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/congestionController/QosStateObserver.h"

// The encoder's layers (the argument of ChangeVideoEncParam), copied through unchanged.
struct VideoEncLayerParam {
  uint32_t mode = 0;
  uint32_t encoderOwn1[5] = {};
  int32_t snum = 0;
  int32_t width[4] = {};
  int32_t height[4] = {};
  int32_t tlnum[4] = {};
  int32_t fr[4] = {};
  int32_t br[4][4] = {};
  uint32_t encoderOwn2[2] = {};
};

namespace avqos_transfer {

// The Delay message (control sub-type 9), as its TLV items carry it.
struct QosDelayMsg {
  uint8_t hopCount = 0;
  uint16_t ts = 0;
  uint16_t bufferDelay = 0;
  uint8_t lastValue = 0;
  std::vector<uint16_t> hopRtts;  // the receiver's own rtt first, then each relay's
  std::string text;
};

// One V0 NACK entry: bit i of the bitmap asks for packet group * 32 + i.
struct QosNackEntry {
  uint16_t group = 0;
  uint16_t bitmap = 0;
};

// One V1 NACK request entry: bit j asks for sequence base + j (mod 2^16).
struct QosNackReqV1Entry {
  uint16_t base = 0;
  uint32_t bitmap = 0;
};

// The RTT probe and key-frame request body: kind, then a millisecond time stamp.
#pragma pack(push, 1)
struct QosRttMsg {
  uint8_t kind = 0;  // RTT: 2 request, 3 reply
  uint32_t timestamp = 0;
};
#pragma pack(pop)
static_assert(sizeof(QosRttMsg) == 5);

inline constexpr uint8_t kRttKindRequest = 2;
inline constexpr uint8_t kRttKindReply = 3;

// Fixed body sizes of the control messages whose content other parts define.
inline constexpr uint32_t kCfgMsgBytes = 8;
inline constexpr uint32_t kVideoEncInfoV1Bytes = 66;
inline constexpr uint32_t kVideoWndSizeV1Bytes = 32;
inline constexpr uint32_t kV1RecvInfoFeedbackBytes = 30;

}  // namespace avqos_transfer
