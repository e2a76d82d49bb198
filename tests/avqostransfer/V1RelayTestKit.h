#pragma once
// What the second-generation relay tests share: a layered encoder description, crafted
// media segments, a source's stream of two spatial layers, a relay wired to a sink, and
// a wire that decodes every packet a relay writes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "base/ByteOrder.h"

namespace v1relaytest {

constexpr uint32_t kSource = 100;
constexpr uint32_t kSourceSession = 7;

// Three spatial layers 320x180, 640x360, 1280x720 with three temporal layers each.
inline avqos_transfer::V1EncInfo ThreeLayers(uint32_t version = 1) {
  avqos_transfer::V1EncInfo info;
  info.snum = 3;
  const int w[3] = {320, 640, 1280}, h[3] = {180, 360, 720}, kbps[3] = {100, 300, 800};
  for (int s = 0; s < 3; ++s) {
    info.width[s] = w[s];
    info.height[s] = h[s];
    info.fr[s] = 30;
    info.tlnum[s] = 3;
    for (int t = 0; t < 3; ++t) info.br[s][t] = kbps[s] * 1000;
  }
  info.version = version;
  return info;
}

inline std::vector<uint8_t> EncBody(const avqos_transfer::V1EncInfo& info) {
  std::vector<uint8_t> body(avqos_transfer::kVideoEncInfoV1BodyBytes);
  info.ToWire(body.data());
  return body;
}

// A window report of one size.
inline std::vector<uint8_t> WndBody(uint32_t version, uint16_t w, uint16_t h) {
  std::vector<uint8_t> body(avqos_transfer::kVideoWndSizeV1BodyBytes, 0);
  WBASELIB::PutLe32(body.data(), version);
  WBASELIB::PutLe16(&body[4], w);
  WBASELIB::PutLe16(&body[6], w);
  WBASELIB::PutLe16(&body[8], h);
  WBASELIB::PutLe16(&body[10], h);
  WBASELIB::PutLe16(&body[14], 1);
  return body;
}

// Segment bytes: header (11 bytes on a first segment, else 3), then `payload` bytes of `fill`.
inline std::vector<uint8_t> SegmentBytes(bool first, bool last, uint16_t segSeq, uint32_t payload, uint8_t fill,
                                         uint32_t frameLength = 0, uint16_t frameNumber = 0, uint16_t ref = 0) {
  std::vector<uint8_t> bytes(first ? 11 : 3);
  bytes[0] = static_cast<uint8_t>((first ? 1 : 0) | (last ? 2 : 0));
  WBASELIB::PutLe16(&bytes[1], segSeq);
  if (first) {
    WBASELIB::PutLe32(&bytes[3], frameLength == 0 ? payload : frameLength);
    WBASELIB::PutLe16(&bytes[7], frameNumber);
    WBASELIB::PutLe16(&bytes[9], ref);
  }
  bytes.insert(bytes.end(), payload, fill);
  return bytes;
}

// What a source sends: a media segment (lost on the way or not) or a repair.
struct SourcePacket {
  std::vector<uint8_t> bytes;
  uint16_t seq = 0;  // the segment's, or a repair's first member
  uint8_t sid = 0, tid = 0, key = 0;
  bool lost = false;
  bool repair = false;
  uint32_t mask = 0;
  uint8_t index = 0;
};

// A source of two spatial layers, 30 frames a second of 1,000-byte segments: per frame
// the base layer (about 200 kbit/s) then the top one (about 800 kbit/s), temporal ids 0,
// 2, 1, 2, a key frame every two seconds. With `fec`, groups of four with one repair;
// with `loss`, one segment in 40 is marked lost on the way. One entry a frame.
inline std::vector<std::vector<SourcePacket>> SourceFrames(int seconds, bool fec, bool loss) {
  constexpr int kFps = 30;
  constexpr uint32_t kPayload = 1000;
  avqos_transfer::V1FecEncoder encoder;
  encoder.AdjustFecParam(0, 4, 1, 2);
  avqos_transfer::V1FecPacketSet results[2];
  std::vector<std::vector<SourcePacket>> frames;
  uint16_t seq = 0, segSeq = 0;
  uint64_t lossState = 7;
  for (int f = 0; f < kFps * seconds; ++f) {
    std::vector<SourcePacket> frame;
    const bool key = f % (kFps * 2) == 0;
    const uint8_t tid = uint8_t(f % 2 == 1 ? 2 : (f % 4 == 2 ? 1 : 0));
    for (uint8_t sid = 0; sid < 2; ++sid) {
      const uint32_t frameBytes = (sid == 0 ? 830u : 3330u) * (key ? 3 : 1);
      const uint32_t count = (frameBytes + kPayload - 1) / kPayload;
      for (uint32_t i = 0; i < count; ++i) {
        SourcePacket packet;
        const uint32_t payload = std::min(kPayload, frameBytes - i * kPayload);
        packet.bytes = SegmentBytes(i == 0, i + 1 == count, segSeq++, payload, uint8_t(f), frameBytes,
                                    uint16_t(f * 2 + sid), uint16_t(key ? f * 2 + sid : f * 2 + sid - 2));
        packet.seq = seq++;
        packet.sid = sid;
        packet.tid = tid;
        packet.key = key ? 1 : 0;
        lossState = lossState * 6364136223846793005ull + 1442695040888963407ull;
        packet.lost = loss && (lossState >> 33) % 40 == 0;
        int groups = 0;
        if (fec) {
          const auto segment = avqos_transfer::V1MediaSegment::Make(
              packet.bytes.data(), uint32_t(packet.bytes.size()), packet.key, sid, tid);
          groups = encoder.AddSegment(segment, packet.seq, results);
        }
        frame.push_back(std::move(packet));
        for (int g = 0; g < groups; ++g) {
          for (int j = 0; j < results[g].repairCount; ++j) {
            SourcePacket repair;
            repair.repair = true;
            repair.bytes.assign(results[g].buffers[j], results[g].buffers[j] + results[g].length);
            repair.seq = results[g].firstSeq;
            repair.mask = results[g].memberMask;
            repair.index = uint8_t(j);
            frame.push_back(std::move(repair));
          }
        }
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// A relay whose packets go to `sink` (which outlives it) through its own writer. Given
// a count of spatial layers, the source has announced ThreeLayers() cut to that many.
struct Relay {
  explicit Relay(AVQosPacketSink& sink) {
    parser.m_pMsgCallback = &sink;
    server.m_pParser = &parser;
    server.SetCallback(&sink, nullptr);
  }
  Relay(AVQosPacketSink& sink, uint32_t spatialLayers) : Relay(sink) {
    avqos_transfer::V1EncInfo layers = ThreeLayers();
    layers.snum = spatialLayers;
    const auto info = EncBody(layers);
    server.OnVideoEncInfoV1(info.data(), kSource, kSourceSession);
  }
  // Declared first: the server goes before the writer it uses.
  avqos_transfer::CAVQosMsgParser parser;
  avqos_transfer::V1QosServer server{2};
};

struct MediaOut {
  uint32_t channelId;
  uint16_t seq;
  uint8_t sid, tid, key;
  uint32_t length;
};

// Decodes what the relay writes.
class Wire final : public AVQosPacketSink, public avqos_transfer::IAVQosMsgProcessor {
 public:
  std::vector<MediaOut> media;      // V1 media segments
  std::vector<MediaOut> resends;    // V1 retransmissions
  std::vector<std::pair<uint32_t, QosState>> states;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> wndReports;
  std::vector<std::pair<uint32_t, uint32_t>> encAcks;  // (channel, version)
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> encInfos;
  std::vector<std::pair<uint32_t, uint32_t>> wndAcks;
  std::vector<uint32_t> v0Units;  // channel of each V0 data unit
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> v0Frames;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> relaySamples;

  Wire() { m_reader.SetMsgProcessor(this); }

  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) override {
    m_reader.Parse(packet, length, channelId, sessionId);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t channelId,
                     uint32_t sessionId) override {
    m_reader.Parse(packet, length, channelId, sessionId);
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t* sample, uint32_t length, bool, uint32_t channelId,
                        uint32_t) override {
    relaySamples.emplace_back(channelId, std::vector<uint8_t>(sample, sample + length));
    return S_OK;
  }

  size_t MediaTo(uint32_t channel) const {
    size_t n = 0;
    for (const auto& m : media) n += m.channelId == channel;
    return n;
  }

  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t* items, uint32_t itemCount, uint32_t itemLength,
                  uint32_t channelId, uint32_t) override {
    v0Units.push_back(channelId);
    for (uint32_t i = 0; i < itemCount; ++i) {
      const uint8_t* item = items + static_cast<size_t>(i) * itemLength;
      v0Frames.emplace_back(channelId, std::vector<uint8_t>(item, item + itemLength));
    }
    return true;
  }
  void OnState(const QosState& state, uint16_t, uint32_t channelId, uint32_t, uint8_t) override {
    states.emplace_back(channelId, state);
  }
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const avqos_transfer::QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t) override {
    encInfos.emplace_back(channelId, std::vector<uint8_t>(body, body + avqos_transfer::kVideoEncInfoV1BodyBytes));
  }
  void OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t) override {
    encAcks.emplace_back(channelId, version);
  }
  void OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t) override { wndAcks.emplace_back(channelId, version); }
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t*, uint32_t length, uint8_t keyFlag, uint8_t sid,
                            uint8_t tid, uint32_t channelId, uint32_t) override {
    media.push_back({channelId, sequence, sid, tid, keyFlag, length});
  }
  void OnDataUnitV1FecPacket(const uint8_t*, uint32_t, uint16_t, uint32_t, uint8_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t*, uint32_t length, uint8_t keyFlag, uint8_t sid,
                              uint8_t tid, uint32_t channelId, uint32_t) override {
    resends.push_back({channelId, sequence, sid, tid, keyFlag, length});
  }
  void OnDataUnitV1ProbePacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                               uint32_t) override {}
  void OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t) override {
    wndReports.emplace_back(channelId, std::vector<uint8_t>(body, body + avqos_transfer::kVideoWndSizeV1BodyBytes));
  }
  void OnNackReqV1(const std::vector<uint16_t>&, uint32_t, uint32_t) override {}
  void OnV1RecvInfoFeedback(const uint8_t*, uint32_t, uint32_t) override {}

 private:
  avqos_transfer::CAVQosMsgParser m_reader;
};

}  // namespace v1relaytest
