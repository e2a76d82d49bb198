#pragma once
// The queue of coded frames of one coded-video render and its play-out clock. The clock
// follows the participant's audio clock while that one is alive, else runs on its own,
// delayed by the growth of the network jitter. GetFrame hands out the frame that is due
// and says how long to wait for the next; the queue is bounded by the overflow flush at a
// key frame, by catch-up, and by a hard limit of 10 s of timestamps or 64 MiB.
//
// Threads: Write, SetSyncTime, Count and Clear come from the receiving and calling threads,
// GetFrame from the render executor; all hold the buffer lock. The video clock's lock is
// taken inside it. ReportStuck runs on a caller's thread: the stall start is atomic and
// the stall records have their own lock.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "Sonvix/WVideo/Render/jitter_buffer.h"
#include "Sonvix/WVncMP/jwutil/JwBytesObjectPool.h"
#include "base/WLock.h"
#include "base/wtypes.h"

namespace wvideo {

// The fields of the 8-byte little-endian header word of a coded frame.
struct CodedFrameHeader {
  uint8_t codecId = 0;
  bool keyFrame = false;
  uint32_t width8 = 0;   // picture width / 8
  uint32_t height8 = 0;  // picture height / 8
  uint32_t timestamp = 0;
  uint8_t extensionLength = 0;
};
inline constexpr uint32_t kCodedFrameHeaderSize = 8;
// False when fewer than 8 bytes are given.
bool ParseCodedFrameHeader(const uint8_t* frame, uint32_t length, CodedFrameHeader* out);

class CVideoRenderBuffer : public JitterBufferUpdataCallBack {
 public:
  // Limits on what one stream may queue; beyond them the oldest frames are dropped.
  static constexpr uint32_t kMaxQueuedSpanMs = 10000;
  static constexpr uint64_t kMaxQueuedBytes = 64ull << 20;

  CVideoRenderBuffer(jwutil::JwBytesObjectPool* pool = nullptr, uint32_t stmid = 0);
  ~CVideoRenderBuffer() override;
  CVideoRenderBuffer(const CVideoRenderBuffer&) = delete;
  CVideoRenderBuffer& operator=(const CVideoRenderBuffer&) = delete;

  // The pool is not owned and must outlive the buffer.
  void SetPool(jwutil::JwBytesObjectPool* pool);
  void SetStmid(uint32_t stmid);

  // Queues a copy of one whole coded frame (header included); false when it was dropped.
  bool Write(const uint8_t* frame, uint32_t length);
  // The frame due now, or null. wait: in, the caller's suggestion; out, ms until the next
  // call (10 to 2000). A frame handed out goes back with ReleaseFrame.
  jwutil::JwBytesObject* GetFrame(uint32_t* wait);
  void ReleaseFrame(jwutil::JwBytesObject* frame);
  void Clear();
  uint32_t Count();
  // Milliseconds of timestamps queued (newest minus oldest).
  uint32_t GetBufferTime();
  // The audio clock to follow; null to run free. Not owned.
  void SetSyncTime(IPlaySyncTime* clock);
  // 1..60 fps; anything else counts as 15.
  void SetFrameRate(uint32_t fps);
  // Drops the oldest frames until less than span ms remain queued.
  void SetBufferDelay(uint32_t span);

  void ResetStatistics();
  void StartStuckStatistic();
  void StopStuckStatistic();
  // Hands each recorded stall (and the one running, cut at now) to the sink as
  // (key, 2, start tick, duration ms, 0). E_FAIL when key or sink is null.
  HRESULT ReportStuck(const char* key, ICartonStatsSink* sink);

  void OnJitterUpdate(int jitter) override;

  // For tests: the video clock.
  CAVPlaySyncTime* GetVideoClock() { return &m_videoClock; }

 private:
  struct StallRecord {
    uint32_t startTick;
    uint32_t durationMs;
    uint8_t flag;
  };

  bool SyncClock(uint32_t now);
  void ResetVideoClock();
  jwutil::JwBytesObject* PopHead();
  void DropOverLimit();
  void ReleaseObject(jwutil::JwBytesObject* frame);
  void RecordUnsync(uint32_t duration, uint32_t now);
  void RecordStuck(uint32_t now);

  WBASELIB::WLock m_lock;
  std::list<jwutil::JwBytesObject*> m_frames;  // guarded by m_lock
  jwutil::JwBytesObjectPool* m_pPool = nullptr;
  uint32_t m_nHeadTs = 0;
  uint32_t m_nTailTs = 0;
  uint64_t m_nQueuedBytes = 0;
  IPlaySyncTime* m_pAudioClock = nullptr;
  CAVPlaySyncTime m_videoClock;
  uint32_t m_nLastSyncTick = 0;
  uint32_t m_nStmid = 0;
  std::unique_ptr<JitterBuffer> m_pJitter;
  int m_nLastJitter = 0;
  uint32_t m_nFrameRate = 15;
  uint32_t m_nUnsyncWindowStart = 0;
  uint32_t m_nUnsyncStart = 0;
  uint32_t m_nUnsyncTime = 0;
  uint32_t m_nUnsyncCount = 0;
  uint32_t m_nLastOutputTick = 0;
  uint32_t m_nStallWindowStart = 0;
  std::atomic<uint32_t> m_nStallStart{0};
  uint32_t m_nStallTime = 0;
  uint32_t m_nStallCount = 0;
  WBASELIB::WLock m_stallLock;
  std::list<StallRecord> m_stalls;  // guarded by m_stallLock
  std::atomic<bool> m_bStallRecord{false};
};

}  // namespace wvideo
