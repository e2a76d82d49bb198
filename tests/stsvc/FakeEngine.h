#pragma once
// An engine back end that encodes nothing: each frame yields `packetsPerFrame` packets
// whose first byte is the frame's first byte and whose spatial id is their index, key
// when the frame is. Log lines are collected.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoderEngine.h"

namespace stsvctest {

class FakeEngine final : public qvt::stsvcencoder::EngineBase {
 public:
  explicit FakeEngine(uint32_t packets = 1) : packetsPerFrame(packets) {}
  ~FakeEngine() override { Close(); }

  std::vector<std::string> Lines();
  bool Logged(const std::string& text);

  // Log level 4, layers of `fps` (a second one when dump1 is given), then Open and Prepare.
  uint32_t OpenPrepared(uint16_t fps, const char* dump0 = nullptr, const char* dump1 = nullptr);

  const uint32_t packetsPerFrame;
  // Encodes to come that the back end skips, as rate control does (result 5).
  std::atomic<int> skips{0};
  // The spatial ids whose packets honour a frame's key flag.
  std::atomic<uint32_t> keyLayers{~0u};

 protected:
  void Log(int level, const char* text) override;
  uint32_t _Open() override { return qvt::stsvcencoder::kOk; }
  uint32_t _Prepare(uint16_t) override { return qvt::stsvcencoder::kOk; }
  uint32_t _Encode(qvt::stsvcencoder::FrameBase* frame, qvt::stsvcencoder::SvcPacketBase* out) override;
  void _Close() override {}
  const char* Name() const override { return "engine fake"; }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;  // guarded by m_lock
  uint8_t m_bytes[16][4] = {};       // the packets' bytes, written on encode
};

// Makes `frame` a caller-memory frame over `bytes`.
void PointAt(qvt::stsvcencoder::FrameBase& frame, std::vector<uint8_t>& bytes);

}  // namespace stsvctest
