#pragma once
// Chooses the FEC shape of a layered video stream (segments per group k, repair
// payloads r, highest protected temporal layer) from the loss and RTT of the receiver's
// state reports (largest of the last five), from NACK requests (each is evidence of
// loss for 2.5 s) and from a 4 s warm-up after the stream starts. The listener hears
// only changes. No lock: the owner calls it under its stream lock; the listener runs
// inside the calls.
#include <cstdint>
#include <deque>

namespace avqos_transfer {

class IV1FecAdjustListener {
 public:
  virtual void OnFECParamChanged(int k, int r, int maxTemporalLayer, int frameLength) = 0;

 protected:
  ~IV1FecAdjustListener() = default;
};

class V1FecAdjust {
 public:
  static constexpr int kFrameLength = 998;
  static constexpr uint32_t kNackEvidenceMs = 2500;
  static constexpr uint32_t kWarmUpMs = 4000;

  // Notifies the start shape (4, 1, 0, 998) at once.
  void Init(IV1FecAdjustListener* listener, uint8_t startFlag);
  void OnLossRtt(uint16_t reportCounter, int rtt, int loss);
  void OnNackEvent(uint32_t now, uint32_t count);
  void SetStartTime(uint32_t now);
  void SetLayers(int8_t first, int8_t maxProtectedTemporalLayer);
  void SetFecEnabled(uint8_t flag);
  void SetServerFlag(uint8_t flag);

  int K() const { return m_k; }
  int R() const { return m_r; }
  int Layer() const { return m_layer; }
  int Loss() const { return m_loss; }
  int Rtt() const { return m_rtt; }

 private:
  struct NackEvent {
    uint32_t time;
    uint32_t count;
  };
  void CheckChangeFec();

  IV1FecAdjustListener* m_listener = nullptr;
  int m_zeroLossReports = 0;
  uint32_t m_startTime = 0;
  std::deque<NackEvent> m_nacks;
  int m_rtt = 0;
  int m_loss = 0;
  int m_layer = 0;
  int m_r = 1;
  int m_k = 4;
  uint32_t m_lastNotify = 0;
  int8_t m_firstLayerValue = -1;
  int8_t m_maxProtectedLayer = -1;
  std::deque<int> m_lossHistory;
  std::deque<int> m_rttHistory;
  uint8_t m_fecEnabled = 1;
  uint8_t m_server = 1;
  uint8_t m_start = 0;
};

}  // namespace avqos_transfer
