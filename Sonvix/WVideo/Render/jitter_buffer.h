#pragma once
// Tracks the network delay of a stream's frames (arrival tick minus frame timestamp, an
// offset-free measure of its growth) and tells its callback when the tracked delay moves:
// at once when it rises, slowly when it falls. Called under the owner's lock only.
#include <cstdint>

class JitterBufferUpdataCallBack {
 public:
  // jitter: tracked delay minus the first frame's delay, in ms.
  virtual void OnJitterUpdate(int jitter) = 0;
  virtual ~JitterBufferUpdataCallBack() = default;
};

class JitterBuffer {
 public:
  static constexpr int kNoMaximum = int(0x80000001u);

  explicit JitterBuffer(JitterBufferUpdataCallBack* callback);
  virtual ~JitterBuffer() = default;

  // One frame arrived now with this timestamp (ms).
  void OnFrame(uint32_t timestamp);
  // Back to the first frame.
  void Reset();

  int GetBaseDelay() const { return m_nBaseDelay; }
  int GetCurrentDelay() const { return m_nCurrentDelay; }

 private:
  int m_nBaseDelay = 0;
  int m_nCurrentDelay = 0;
  int m_nMaxDelay = kNoMaximum;
  int m_nLowCount = 0;
  bool m_bFirst = true;
  JitterBufferUpdataCallBack* m_pCallback = nullptr;  // the owner
};
