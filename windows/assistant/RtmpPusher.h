#pragma once
// streammanager::RtmpPusher publishes one live stream to one RTMP URL. Producers (the
// audio reader and the video mixer's thread) only queue: HandleAudioMixData copies the
// frame into a pooled buffer and appends it to the cache under the cache lock, then
// wakes the pusher's thread. That thread does everything on the connection: connecting
// (retried every 2 s), taking one item per pass, sending it as FLV-style RTMP messages
// (metadata and sequence headers once per connection), and re-initialising after a
// failed send. While it is not connected, a key frame queued drops what waited before
// it: a connection starts at the last key frame, and the gap of an outage stays a gap
// in the time stamps, which follow the wall clock. The link thread initialises, sets metadata and video status, and stops.
//
// Locks: m_cacheLock guards the cache ring; m_sessionLock guards the session, the URL,
// the parameter sets and the re-initialisation; m_metaLock the metadata values. Flags
// read across threads are atomic. The wake-up semaphore is one per process, shared by
// every pusher: a woken thread with nothing queued simply waits again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"
#include "base/wtypes.h"
#include "gantrel/framework/imemoryallocator.h"
#include "windows/assistant/RtmpSession.h"

namespace streammanager {

// One queued frame; owns one reference to its buffer.
struct PushDataInfo {
  uint32_t kind = 0;  // 1 audio, 2 video
  uint32_t length = 0;
  uint32_t key = 0;
  IWBuffer* buffer = nullptr;
  uint32_t timestamp = 0;
};

struct RtmpPusherOptions {
  // Pause before a reconnection and before a re-initialisation.
  uint32_t retryPauseMs = 2000;
  // Longest wait of the idle thread before it looks again.
  uint32_t waitSliceMs = 100;
  // The time-outs of librtmp's sessions.
  RtmpTimeouts timeouts;
  // Makes sessions; empty means librtmp's.
  RtmpSessionFactory sessions;
  // Asks the producer of the video for a key frame, on the pusher's thread. With it, a
  // new connection drops what waited and starts with the key frame asked for; without
  // it, with the last key frame that waited.
  std::function<void()> keyFrameWanted;
};

class RtmpPusher : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kCacheLimit = 7500;
  static constexpr size_t kMaxUrlBytes = 2047;
  static constexpr uint32_t kMetaDataBytes = 131;
  static constexpr uint8_t kAudioMessage = 8;
  static constexpr uint8_t kVideoMessage = 9;
  static constexpr uint8_t kDataMessage = 18;
  static constexpr uint32_t kVideoChunkStream = 4;
  static constexpr uint32_t kAudioChunkStream = 5;
  enum State : uint32_t { kConstructed = 0, kInited = 1, kConnected = 2, kReleased = 4 };

  explicit RtmpPusher(IMemoryAllocator* allocator, RtmpPusherOptions options = {});
  ~RtmpPusher() override;

  // E_FAIL without a URL, with one over 2047 bytes, or when already inited.
  HRESULT InitRtmpPusher(const char* url, uint32_t context);
  void SetVideoStatus();
  void SetMetaData(uint32_t width, uint32_t height, uint32_t frameRate);
  // kind 1 an ADTS frame, kind 2 an Annex B access unit; any producer thread.
  void HandleAudioMixData(uint32_t kind, uint32_t length, const uint8_t* data, uint32_t key);
  // Final: aborts the network call in progress, joins the thread (within one wait
  // slice, whatever the server does), then drops the cache and the session; frames
  // handed over from then on are dropped.
  void StopRtmpThread();

  int ThreadProcEx() override;

  uint32_t GetState() const { return m_state.load(); }
  uint32_t CacheSize();
  const char* CdnLabel() const { return m_cdnLabel; }

  // The offset of the first unit that is not SEI, SPS, PPS or delimiter (0 when none);
  // the last complete SPS and PPS of the frame replace *sps and *pps.
  static uint32_t ParseParameterSets(const uint8_t* data, uint32_t length, std::vector<uint8_t>* sps,
                                     std::vector<uint8_t>* pps);
  // The 131-byte metadata body.
  static void BuildMetaData(uint32_t width, uint32_t height, uint32_t frameRate, uint8_t* body);
  // Starts the process-wide drop count again.
  static void ResetDropCountForTest();

 private:
  // A restart keeps the URL, the context and the label the first call set: producers
  // read them for log lines meanwhile.
  HRESULT InitRtmpPusher(const char* url, uint32_t context, bool restart);
  bool ConnectToCDN();
  // Sets up, connects and opens the stream of a new session; false (logged) on failure.
  bool ConnectSession(IRtmpSession* session, const std::string& url);
  void PopAndSend();
  void PushAudioStream(const uint8_t* data, uint32_t length, uint32_t timestamp);
  void PushVideoStream(const uint8_t* data, uint32_t length, uint32_t key, uint32_t timestamp);
  HRESULT SendMetaData();
  HRESULT SendAVCSeqHeader(uint32_t timestamp);
  HRESULT SendAACSeqHeader(uint32_t timestamp);
  HRESULT SendAudioData(const uint8_t* data, int64_t length, uint32_t timestamp);
  HRESULT SendVideoData(const uint8_t* data, int64_t length, uint32_t key, uint32_t timestamp);
  HRESULT SendPacket(uint8_t messageType, const uint8_t* body, uint32_t size, uint32_t timestamp);
  uint32_t GetTimeStamp();
  void CheckPushDataSize(uint32_t size);
  void ReInitRtmpPusher();
  HRESULT UinitRtmpPusher();
  void ReleaseRtmpSource();
  void ClearPushDataCache();
  void DropCacheLocked();  // with m_cacheLock held
  bool CacheEmpty();
  // Waits up to ms unless stop is signalled; true when stop was signalled.
  bool PauseUnlessStopped(uint32_t ms);

  IMemoryAllocator* m_allocator;
  RtmpPusherOptions m_options;
  uint32_t m_context = 0;
  const char* m_cdnLabel = "Other CDN";

  // The session being connected or in use, for StopRtmpThread's abort: the pusher's
  // thread holds m_sessionLock through its network calls, so the stop cannot take it.
  std::mutex m_liveLock;
  IRtmpSession* m_live = nullptr;  // guarded by m_liveLock
  void SetLive(IRtmpSession* session);

  // Guarded by m_sessionLock.
  WBASELIB::WLock m_sessionLock;
  std::unique_ptr<IRtmpSession> m_p_rtmp;
  std::string m_url;
  std::string m_urlForLog;
  std::vector<uint8_t> m_sps;
  std::vector<uint8_t> m_pps;
  // The parameter sets of the last sequence header sent.
  std::vector<uint8_t> m_sentSps;
  std::vector<uint8_t> m_sentPps;
  std::vector<uint8_t> m_body;
  uint32_t m_uiSampleRate = 0;

  std::atomic<int> m_inited{0};
  std::atomic<int> m_videoStatus{0};
  std::atomic<int> m_send_data{0};
  std::atomic<int> m_aacHeaderSent{0};
  std::atomic<int> m_avcHeaderSent{0};
  std::atomic<int> m_connectRequest{0};
  std::atomic<uint32_t> m_state{kConstructed};
  std::atomic<bool> m_stopped{false};  // set by StopRtmpThread; checked under m_cacheLock
  uint32_t m_failedConnects = 0;  // pusher thread only

  std::mutex m_metaLock;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_frameRate = 0;

  // Guarded by m_cacheLock: a ring of kCacheLimit items, oldest at m_cacheHead.
  WBASELIB::WLock m_cacheLock;
  std::vector<PushDataInfo> m_cache;
  uint32_t m_cacheHead = 0;
  uint32_t m_cacheCount = 0;
  uint32_t m_reportCounter = 0;
  uint32_t m_timeBase = 0;
  // The last time stamp queued of each kind (audio, video), and whether there is one.
  uint32_t m_lastStamp[2] = {0, 0};
  bool m_stamped[2] = {false, false};
};

}  // namespace streammanager
