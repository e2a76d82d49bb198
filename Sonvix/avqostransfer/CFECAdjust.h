#pragma once
// The FEC shape of a V0 send stream: group size k, repair count r and frame length.
// Starts from the parameter record of QosCfg.xml, moves a redundancy ratio with the
// loss the receiver reports, re-chooses k from the reported loss bursts once 30 s pass
// without a change, and honours a fixed setting. Every decision goes to the owner
// through OnFECParam. No lock: the owner calls everything under its stream lock, and
// OnFECParam runs inside those calls.
#include <cstdint>

#include "Sonvix/avqostransfer/QosState.h"

namespace avqos_transfer {

class IFECAdjustNotify {
 public:
  virtual ~IFECAdjustNotify() = default;
  virtual void OnFECParam(int8_t type, int k, int r, int framelen) = 0;
};

class CFECAdjust {
 public:
  static constexpr int kAudio = 1;
  static constexpr int kVideo = 2;
  static constexpr uint32_t kEvaluateMs = 30000;
  // A smaller k is taken only this long after the last change.
  static constexpr uint32_t kLowerKMs = 120000;

  CFECAdjust() = default;
  virtual ~CFECAdjust() = default;

  void Init(IFECAdjustNotify* notify, int type);
  // Every sample written: audio passes its frame duration, video 0.
  void OnSample(int length, int durationMs);
  // Every State report of this stream; may set state->flags.
  void OnQosState(QosState* state, uint16_t counter);
  void SetFecParam(bool automatic, int k, int r);
  // Carries the learned base and ratio into the parameter file.
  void SaveParam();

  static int ChooseGroupSize(int base, int interval, int currentK, bool nack, uint32_t rtt, double ratio);
  static int RepairCount(int k, double ratio);
  static double ComputeRatio(int type, int* counter, uint32_t loss, uint32_t residual, double x);

  void SetRate(double rate) { m_rate = rate; }
  void SetFrameRate(uint32_t frameRate) { m_frameRate = frameRate; }
  void SetNackMode(bool nack) { m_nack = nack; }
  int K() const { return m_k; }
  int R() const { return m_r; }
  int FrameLength() const { return m_framelen; }
  double Ratio() const { return m_ratio; }
  int Base() const { return m_base; }
  int Interval() const { return m_interval; }
  uint32_t Rtt() const { return m_rtt; }

 private:
  void Notify(int k, int r, int framelen);
  void ClearPeriod();

  IFECAdjustNotify* m_notify = nullptr;
  int m_type = 0;
  uint32_t m_windowStart = 0;
  uint32_t m_windowBytes = 0;
  double m_rate = 0;
  uint32_t m_frameRate = 15;
  uint16_t m_rCounter = 0;
  uint32_t m_lastChange = 0;
  int m_k = 0;
  int m_r = 0;
  int m_framelen = 0;
  int m_base = 0;
  int m_interval = 40;
  double m_ratio = 0;
  int m_ratioCounter = 0;
  double m_downRatio = 0;
  int m_downCounter = 0;
  uint32_t m_maxRecvBitrate = 0;
  uint32_t m_maxLossRate = 0;
  uint32_t m_maxLossBurst = 0;
  uint32_t m_maxFecLossRate = 0;
  uint32_t m_maxBplr = 0;
  uint32_t m_maxBpld = 0;
  uint32_t m_maxBfplr = 0;
  uint32_t m_rtt = 0;
  int m_forcedK = 0;
  int m_forcedR = 0;
  uint8_t m_typeByte = 0xFF;
  bool m_nack = false;
  bool m_automatic = true;
};

}  // namespace avqos_transfer
