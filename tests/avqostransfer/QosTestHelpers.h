#pragma once
// What the QoS tests share: sinks that record every packet a writer hands out, seeded
// losses, and the library's log lines of one test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "tools/qostool/QosPacketPrinter.h"

namespace qostest {

// Byte b of data frame `index` of FEC group `group` in the streams below.
inline uint8_t FecFill(int group, int index, int b) { return static_cast<uint8_t>(group * 31 + index * 7 + b); }

// The packets a sending client puts out for `groups` groups of k frames with r repairs.
inline std::vector<std::vector<uint8_t>> FecSenderStream(int k, int r, int framelen, int groups) {
  avqos_transfer::WFecEncoder encoder;
  EXPECT_TRUE(encoder.AdjustFECParam(k, r, framelen, k));
  std::vector<std::vector<uint8_t>> packets;
  for (int g = 0; g < groups; ++g) {
    for (int d = 0; d < k; ++d) {
      std::vector<uint8_t> frame(framelen);
      for (int b = 0; b < framelen; ++b) frame[b] = FecFill(g, d, b);
      std::vector<uint8_t> out(2 * (framelen + 2));
      int count = 0;
      int lengths[2] = {};
      encoder.Encode(frame.data(), framelen, out.data(), &count, lengths);
      size_t offset = 0;
      for (int i = 0; i < count; ++i) {
        packets.emplace_back(out.begin() + offset, out.begin() + offset + lengths[i]);
        offset += lengths[i];
      }
    }
  }
  return packets;
}

// The bytes of every packet a writer puts out, in order.
class PacketBytes final : public AVQosPacketSink {
 public:
  std::vector<std::vector<uint8_t>> packets;
  HRESULT OnQosData(const uint8_t* p, uint32_t n, uint32_t, uint32_t) override {
    packets.emplace_back(p, p + n);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* p, uint32_t n, uint32_t, uint32_t) override {
    packets.emplace_back(p, p + n);
    return S_OK;
  }
};

// Independent losses from a fixed seed: the same on every machine.
class SeededLoss {
 public:
  SeededLoss(double loss, uint64_t seed) : m_loss(loss), m_state(seed * 2 + 1) {}
  bool Lost() {
    m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(m_state >> 11) / 9007199254740992.0 < m_loss;
  }

 private:
  double m_loss;
  uint64_t m_state;
};

struct SentPacket {
  std::string via;  // "qos", "unit" or "paced"
  std::vector<uint8_t> bytes;
  uint32_t channelId = 0;
  uint32_t sessionId = 0;
  int32_t mediaType = 0;
  uint32_t kind = 0;  // paced buffers
  uint32_t payloadLength = 0;
  uint16_t sequence = 0;
};

class RecordingSink final : public IAVQosMsgCallback {
 public:
  uint32_t headroom = 0;
  bool paced = false;
  bool poolEmpty = false;
  std::vector<SentPacket> sent;
  std::function<void()> onDataUnit;  // runs inside each data-unit send

  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) override {
    sent.push_back({"qos", {packet, packet + length}, channelId, sessionId, 0, 0, 0, 0});
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t mediaType, const uint8_t* packet, uint32_t length, uint32_t channelId,
                     uint32_t sessionId) override {
    // The length counts the packet after the headroom the sink asked for.
    sent.push_back({"unit", {packet + headroom, packet + headroom + length}, channelId, sessionId, mediaType, 0, 0, 0});
    if (onDataUnit) onDataUnit();
    return S_OK;
  }
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint16_t, uint8_t, const uint16_t*, uint32_t, const char*,
                      uint8_t) override {
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t, bool, uint32_t, uint32_t) override { return E_NOTIMPL; }
  uint32_t GetPacketHeadroom() override { return headroom; }
  bool UsePacedSend() override { return paced; }
  MediaSenderPacketBuffer* GetDataUnitBuffer() override {
    if (poolEmpty) return nullptr;
    buffers.push_back(std::make_unique<MediaSenderPacketBuffer>());
    return buffers.back().get();
  }
  void SendDataUnitBuffer(MediaSenderPacketBuffer* buffer) override {
    const uint8_t* data = buffer->GetBuffer() + headroom;
    sent.push_back({"paced", {data, data + buffer->GetDataLen()}, 0, 0, 0, buffer->kind, buffer->payloadLength,
                    buffer->sequence});
  }
  void OnMediaProtocolVersionChange(int32_t) override {}
  void OnTemporalSvcChanged(int32_t) override {}

 private:
  std::vector<std::unique_ptr<MediaSenderPacketBuffer>> buffers;
};

// The library's log lines while it lives (single-threaded tests only).
class QosLogLines {
 public:
  QosLogLines() {
    Lines().clear();
    avqos_transfer::SetQosLogObserver(&Record);
  }
  ~QosLogLines() { avqos_transfer::SetQosLogObserver(nullptr); }
  const std::vector<std::string>& lines() const { return Lines(); }
  size_t size() const { return Lines().size(); }
  bool HasPrefix(const std::string& prefix) const {
    for (const auto& line : Lines()) {
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(int, const char* text) { Lines().emplace_back(text); }
};

inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  qostool::ParseHex(hex, &out);
  return out;
}

inline std::string HexOf(const std::vector<uint8_t>& bytes) {
  return qostool::Hex(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace qostest
