#pragma once
// The first-generation receive client of one stream. Data units go through the FEC
// decoder; audio frames are samples of their own, video units go through the
// reassembler. Back to the sender it writes RTT probes, NACKs, key-frame requests,
// transport feedback and, once a second, a State report; every 6th State step it logs
// the "cliaudrcv"/"clividrcv" record.
// Threads: every entry point, OnTimer included, runs under the owning wrapper's lock
// (or the test's), so the client takes no lock of its own; the figures that
// GetRecvStatistic reads are atomic.
#include <atomic>
#include <cstdint>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CFramePacker.h"
#include "Sonvix/avqostransfer/CPacketLostState.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/avqostransfer/WFecDecoder.h"

namespace avqos_transfer {

class CAVQosClientR : public CAVQosClientRBase, public IFecDecoderCallback, public IFrameUnPackCallback {
 public:
  static constexpr int kStatisticsSteps = 6;
  static constexpr uint32_t kStateIntervalMs = 1000;
  static constexpr uint32_t kMinExpectedForState = 7;
  static constexpr uint32_t kProbeIntervalMs = 500;
  static constexpr uint32_t kKeyframeRequestIntervalMs = 2000;

  CAVQosClientR(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IAVQosMsgCallback* msgCallback);
  ~CAVQosClientR() override;

  HRESULT SetCallback(IAVQosMsgCallback* ignored, IAVQosSampleCallback* sampleCallback) override;
  HRESULT GetQosState(QosState* state) override;
  HRESULT GetMediaInfo(int* mediaType, int* channelId, void* ignored, int* sessionId) override;
  HRESULT SetVideoWndSize(uint16_t width, uint16_t height) override;
  uint32_t GetStmId() override { return m_stmid; }
  void SetStmId(uint32_t stmid) override;
  void SetNackParam(bool enable) override;
  void ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text, uint8_t value) override;
  void OnReverseForceEncodeVideoKeyframe() override;
  void GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) override;
  void SetRecvPaused(bool) override {}
  void OnTimer() override;

  void OnUnpackedFrame(bool keyFrame, const uint8_t* data, uint32_t length) override;
  void OnFecFrame(const uint8_t* data, int framelen, int group, int index) override;
  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;

  // For inspection.
  uint32_t FramesDelivered() const { return m_framesDelivered; }

 private:
  void SendNackList();
  void WriteKeyframeRequest(uint32_t now);
  void StateStep(uint32_t now);
  void LogStatistics(uint32_t delta, uint16_t sequence);

  CFrameUnPacket m_unpacker;
  WFecDecoder m_decoder;
  CPacketLostState m_lostState;
  uint32_t m_lastNackStep;
  uint8_t m_flags = 0;  // bit 0: an RTT reply has arrived
  uint32_t m_lastProbe;
  uint16_t m_stateSequence = 0;
  uint16_t m_steps = 0;
  bool m_nackEnabled = false;
  uint32_t m_stepTime = 0;
  RttStatistics m_rtt;

  uint32_t m_framesDelivered = 0, m_framesAtStep = 0;
  uint32_t m_bytesDelivered = 0, m_bytesAtStep = 0;
  int32_t m_errorsAtStep = 0;
  uint32_t m_sumFrameRate = 0, m_sumRecvBitrate = 0, m_sumDelivered = 0, m_sumLossRate = 0, m_sumBeforeFec = 0,
           m_sumFecLossRate = 0, m_sumLostAfterFec = 0, m_maxLossBurst = 0, m_sumBadFrames = 0;
  std::atomic<uint32_t> m_rttDeviation{0};
};

}  // namespace avqos_transfer
