// Retransmission of layered video fed by a hostile peer: QoS packets go through the
// packet reader; NACK requests reach the sender's store of segments, media segments,
// retransmissions and probes the receiver's loss tracking (and the store, as if sent),
// FEC packets stand for groups the decoder still misses. Each record:
//   op (bit 0: state report instead of a packet), time step in ms (u8), then
//   packet: u16 length, bytes
//   state:  loss, FEC loss (u8 each), u16 rtt.
// What must hold whatever comes: at most two request rows per call and at most four
// copies of each buffered segment per request.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/IAVQosMsgProcessor.h"
#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "Sonvix/avqostransfer/V1NackReq.h"

namespace {

using avqos_transfer::QosDelayMsg;
using avqos_transfer::QosNackReqV1Entry;
using avqos_transfer::V1MediaSegment;

struct CountedResends final : avqos_transfer::IV1NackBufferListener {
  size_t resent = 0;
  void OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t) override {
    resent += segment->Length() ? 1 : 0;
  }
  void OnProbeSegment(const std::shared_ptr<V1MediaSegment>&, uint16_t) override {}
};

struct NackPeer final : avqos_transfer::AVQosV1Ignored {
  avqos_transfer::V1NackReq req;
  avqos_transfer::V1NackBuffer buffer;
  CountedResends resends;
  uint32_t now = 1000;

  NackPeer() { buffer.SetListener(&resends); }

  void Segment(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t key, bool repaired) {
    req.ReceivedPacket(now, seq, key, repaired);
    QosNackReqV1Entry rows[256];
    if (req.BuildRequests(now, rows) > avqos_transfer::V1NackReq::kMaxRows) __builtin_trap();
    if (auto segment = V1MediaSegment::Make(payload, length, key, 0, 0)) buffer.Add(now, segment, seq);
    buffer.ProbeSend(now, length);
  }

  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return true;
  }
  void OnState(const QosState&, uint16_t, uint32_t, uint32_t, uint8_t) override {}
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}

  void OnDataUnitV1MediaSeg(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t key, uint8_t, uint8_t,
                            uint32_t, uint32_t) override {
    Segment(seq, payload, length, key, false);
  }
  void OnDataUnitV1NackPacket(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t key, uint8_t, uint8_t,
                              uint32_t, uint32_t) override {
    Segment(seq, payload, length, key, true);
  }
  void OnDataUnitV1ProbePacket(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t key, uint8_t, uint8_t,
                               uint32_t, uint32_t) override {
    Segment(seq, payload, length, key, true);
  }
  void OnDataUnitV1FecPacket(const uint8_t*, uint32_t, uint16_t first, uint32_t mask, uint8_t index, uint32_t,
                             uint32_t) override {
    std::vector<uint16_t> group;
    for (uint16_t j = 0; j < 24; ++j) {
      if (mask & (1u << j)) group.push_back(static_cast<uint16_t>(first + j));
    }
    req.OnFecGroupLoss(group, static_cast<int8_t>(index));
  }
  void OnNackReqV1(const std::vector<uint16_t>& seqs, uint32_t, uint32_t) override {
    const size_t before = resends.resent;
    const size_t buffered = buffer.Size();
    buffer.OnNackReq(now, seqs);
    const size_t distinct = std::min(seqs.size(), buffered);
    if (resends.resent - before > avqos_transfer::V1NackBuffer::kMaxCopies * distinct) __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NackPeer peer;
  avqos_transfer::CAVQosMsgParser parser;
  parser.SetMsgProcessor(&peer);
  size_t at = 0;
  auto take = [&](size_t n) -> const uint8_t* {
    if (size - at < n) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  };
  while (const uint8_t* head = take(2)) {
    peer.now += head[1];
    if (head[0] & 1) {
      const uint8_t* state = take(4);
      if (!state) break;
      const int rtt = state[2] | state[3] << 8;
      peer.buffer.UpdateState(state[0], state[1], rtt);
      peer.buffer.SetExtraFactor(state[1]);
      peer.buffer.SetLimited(head[0] & 2);
      peer.req.UpdateRtt(static_cast<uint32_t>(rtt), state[0]);
      continue;
    }
    const uint8_t* len = take(2);
    if (!len) break;
    const uint32_t length = (len[0] | len[1] << 8) % 1501u;
    const uint8_t* bytes = take(length);
    if (!bytes) break;
    // A copy of exactly the packet's size, so that any read past it is reported.
    std::vector<uint8_t> packet(bytes, bytes + length);
    parser.Parse(packet.data(), length, 1, 2);
  }
  return 0;
}
