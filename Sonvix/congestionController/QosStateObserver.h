#pragma once
// The receiver's state report and the observer through which it reaches the sender's
// bitrate controller. They live here, below the QoS transport that parses the report,
// because the bitrate controller is one such observer.
#include <cstdint>

// What a receiver reports about a stream; one State packet carries it. Fields after
// rtt that only relays fill are marked; the last four words are never sent.
struct QosState {
  uint8_t flags = 0;  // bad-network flag, never sent
  uint32_t recvBitrate = 0;
  uint32_t lossRate = 0;
  uint32_t lossBurst = 0;
  uint32_t fecLossRate = 0;
  uint32_t bc = 0;     // relays: downstream receivers aggregated below
  uint32_t bovr = 0;   // relays: percentage with the bad flag
  uint32_t bplr = 0;   // relays: average loss rate
  uint32_t bpld = 0;   // relays: average loss burst
  uint32_t bfplr = 0;  // relays: average loss after FEC
  uint32_t rtt = 0;    // ms; 0 = absent
  uint32_t mediaRemb = 0xFF00;  // relays: kbit/s for media after FEC; 0xFF00 = absent
  uint32_t remb = 0xFF00;       // kbit/s; 0xFF00 = absent
  uint32_t reserved[4] = {};    // V1 server counters; never sent
};

// State for the bitrate controller.
class IAVQosStateObserver {
 public:
  virtual int32_t OnQosState(const QosState* state) = 0;
  virtual ~IAVQosStateObserver() = default;
};
