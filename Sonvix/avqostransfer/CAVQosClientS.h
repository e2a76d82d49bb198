#pragma once
// The first-generation send client of one audio or video stream. Video samples are
// packed into fixed-length units, audio samples are units of their own; every unit is
// FEC-protected and sent as a type-1 data unit. It answers NACKs and RTT probes, hands
// key-frame requests, window sizes and transport feedback to the sending pipeline, and
// logs the "cliaudsnd"/"clividsnd" record every 6th State report.
// Threads: samples come from the encoder or audio thread, packets and State reports
// from the session thread. The sample lock guards the FEC adjuster, the FEC lock the
// encoder, the NACK flag and the resend history; order: sample lock, then FEC lock.
// m_state has its own lock. Counters read across threads are atomic; the State accumulators belong to the
// session thread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/CFECAdjust.h"
#include "Sonvix/avqostransfer/CFramePacker.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "base/WLock.h"

namespace avqos_transfer {

class CAVQosClientS : public CAVQosClientSBase,
                      public AVQosV1Ignored,
                      public IFECAdjustNotify,
                      public IFramePacketCallback {
 public:
  // NACK answering limits: a receiver never asks for more entries in one packet, and a
  // frame is resent a bounded number of times, never twice within the spacing.
  static constexpr uint32_t kMaxNackEntriesServed = 40;
  static constexpr uint32_t kMaxResendsPerFrame = 10;
  static constexpr uint32_t kResendSpacingMs = 8;
  static constexpr int kStatisticsSteps = 6;
  // A video sample's held-back end leaves once no sample followed for this long.
  static constexpr uint32_t kLastSampleFlushMs = 200;

  CAVQosClientS(int32_t mediaType, uint32_t channelId, uint32_t sessionId);
  ~CAVQosClientS() override;

  HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosClientSCallback* clientCallback) override;
  HRESULT WriteAudioSample(const uint8_t* data, uint32_t length, uint32_t frameDurationMs) override;
  HRESULT WriteVideoSample(const uint8_t* data, uint32_t length, bool keyFrame) override;
  HRESULT WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT GetQosState(QosState* state) override;
  HRESULT SetFEC(bool autoFec, int32_t k, int32_t r) override;
  uint32_t GetStmId() override { return m_stmid; }
  void SetStmId(uint32_t stmid) override;
  void SetNackParam(bool enable) override;
  // The manager's tick: completes a stream's last video sample when nothing followed it.
  void OnTimer() override;
  int32_t GetMediaType() override { return m_mediaType; }
  uint32_t GetSendBitrate() override { return m_smoothedMediaBitrate.load(); }
  void SendCfgMsg(const uint8_t* cfg) override;
  void ChangeVideoEncParam(const VideoEncLayerParam* param, bool restricted) override;
  void GetFecParam(int* k, int* r) override;
  void GetNetState(int* lossRate, int* rtt, int* rttJitter) override;
  HRESULT WriteVideoSampleV1(const uint8_t* header, uint32_t headerLength, const uint8_t* data, uint32_t length,
                             bool keyFrame, uint8_t spatialId, uint8_t temporalId) override;

  void OnPacket(const uint8_t* unit, int length) override;
  void OnFECParam(int8_t type, int k, int r, int framelen) override;

  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return false;
  }
  void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
               uint8_t flags) override;
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) override;
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) override;
  void OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) override;
  void OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;

  // For inspection.
  bool RttTrendBad() const { return m_rttTrendBad.load(); }
  uint32_t TotalEncoderBitrate() const;

 private:
  struct Resend {
    uint16_t key;
    uint32_t count;
    uint32_t first;
    uint32_t last;
  };
  void WriteSample(const uint8_t* data, uint32_t length, bool keyFrame, uint32_t durationMs);
  void SendFrame(const uint8_t* frame, uint32_t length, int k, int r);
  bool MayResend(uint16_t key, uint32_t now);
  void LogStatistics(uint32_t delta, uint32_t channelId, uint32_t sessionId, uint8_t flags);

  uint32_t m_channelId;
  uint32_t m_sessionId;
  std::atomic<uint16_t> m_sequence{0};
  int32_t m_mediaType;
  IAVQosMsgCallback* m_pMsgCallback = nullptr;
  IAVQosClientSCallback* m_pClientCallback = nullptr;
  CAVQosMsgParser m_parser;
  WBASELIB::WLock m_stateLock;  // guards m_state
  QosState m_state;

  WBASELIB::WLock m_sampleLock;
  CFECAdjust m_fecAdjust;
  WBASELIB::WLock m_fecLock;
  WFecEncoder m_encoder;
  bool m_nackEnabled = false;
  // Ascending by key; keeps its room, so a warm client's answers allocate nothing.
  std::vector<Resend> m_resends;
  bool m_resendsSwept = false;
  uint32_t m_resendsSweptAt = 0;
  std::vector<uint8_t> m_resendFrames;  // see OnNACK
  std::vector<uint32_t> m_resendLengths;
  std::vector<uint8_t> m_output;
  CFramePacker m_packer;
  std::atomic<uint32_t> m_stmid{0};
  std::vector<uint8_t> m_joined;

  // Written by the writer threads, read by OnState.
  std::atomic<bool> m_firstSample{true};
  std::atomic<uint32_t> m_stepTime{0};
  std::atomic<uint32_t> m_samples{0};
  uint32_t m_samplesAtStep = 0;
  std::atomic<uint32_t> m_bytesSinceStep{0};
  std::atomic<uint32_t> m_smoothedMediaBitrate{0};
  // Every data unit handed to the message callback: media, parity, resent frames.
  std::atomic<uint32_t> m_sentBytes{0};
  uint32_t m_sentBytesAtStep = 0;
  std::atomic<uint32_t> m_nackBytes{0};
  uint16_t m_steps = 0;
  uint32_t m_sumSampleRate = 0, m_sumSentRate = 0, m_sumMediaBitrate = 0, m_sumRecvBitrate = 0, m_sumLossRate = 0,
           m_sumFecLossRate = 0, m_maxLossBurst = 0, m_sumBc = 0, m_sumBovr = 0, m_sumBplr = 0, m_sumBfplr = 0,
           m_sumBpld = 0, m_sumNackRate = 0;
  std::atomic<bool> m_rttTrendBad{false};
  RttStatistics m_rtt;
  VideoEncLayerParam m_encParam;  // under the sample lock
  std::atomic<uint32_t> m_lossRate{0};
  std::atomic<uint32_t> m_rttDeviation{0};
};

}  // namespace avqos_transfer
