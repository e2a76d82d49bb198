/*
 * Sends encoded audio and video to an RTMP server from one thread per pusher. Producers copy
 * frames into a ring queue under m_cacheLock; ThreadProcEx connects when m_connectRequest is set,
 * then pops frames and wraps them as FLV message bodies. Each connection gets its sequence headers
 * before its frames, tracked by the two header-sent flags. A failed send goes through
 * ReInitRtmpPusher, which drops the session and queue and raises a new connect request.
 * m_sessionLock guards the session and is taken before m_cacheLock or m_liveLock, never while one
 * of them is held. StopRtmpThread ends the pusher for good.
 */
#include "windows/assistant/RtmpPusher.h"

#include <cerrno>
#include <cstring>

#include "base/WClock.h"
#include "base/WSemaphore.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/RtmpUrlText.h"

namespace streammanager {

namespace {

using kelpdesk::AssistantLog;

// Parameter sets are kept in buffers that grow to their size; this much is kept ready.
constexpr size_t kSpsReserve = 256;
constexpr size_t kPpsReserve = 128;
constexpr const char kCopyright[] = "Kelpdesk";
static_assert(sizeof(kCopyright) == 9, "the metadata keeps its 131 bytes with an 8-character text");

// One semaphore serves all pushers of the process, so a release made for one may wake another.
// ThreadProcEx therefore waits in slices and looks at its own state after each.
WBASELIB::WSemaphore& PusherWakeup() {
  static WBASELIB::WSemaphore semaphore(0, 100000);
  return semaphore;
}

// Guards g_dropCount, which all pushers share; it is taken while a pusher's m_cacheLock is held.
std::mutex g_dropLock;
uint32_t g_dropCount = 0;

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Writes a 16-bit big-endian length and the characters without a terminator or type marker, and
// returns the place after them. "width" takes 2 + 5 = 7 bytes.
uint8_t* PutAmfString(uint8_t* p, const char* text) {
  const uint32_t n = uint32_t(std::strlen(text));
  PutU16(p, n);
  std::memcpy(p + 2, text, n);
  return p + 2 + n;
}

// A property is its name, a number marker and the double's eight bytes, highest first. The copy
// into an integer gives the bit pattern, so the shifts work whatever the machine's byte order.
// "width" takes 7 + 1 + 8 = 16 bytes.
uint8_t* PutAmfNumberProperty(uint8_t* p, const char* name, double value) {
  p = PutAmfString(p, name);
  *p++ = 0x00;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 7; i >= 0; --i) *p++ = uint8_t(bits >> (8 * i));
  return p;
}

}  // namespace

RtmpPusher::RtmpPusher(IMemoryAllocator* allocator, RtmpPusherOptions options)
    : m_allocator(allocator), m_options(std::move(options)), m_cache(kCacheLimit) {
  // The default factory holds its own copy of the time-outs and makes a new session for each
  // connection attempt.
  if (!m_options.sessions) {
    m_options.sessions = [timeouts = m_options.timeouts] { return MakeLibRtmpSession(timeouts); };
  }
  m_sps.reserve(kSpsReserve);
  m_pps.reserve(kPpsReserve);
  m_body.reserve(64 * 1024);
  // Constructs the shared semaphore now, so that it outlives even a pusher with static lifetime.
  PusherWakeup();
}

RtmpPusher::~RtmpPusher() {
  AssistantLog("RtmpPusher::~RtmpPusher, Context: %u destroy rtmp pusher: %s.\n", m_context, m_cdnLabel);
  StopRtmpThread();
}

HRESULT RtmpPusher::InitRtmpPusher(const char* url, uint32_t context) { return InitRtmpPusher(url, context, false); }

// A first call stores the URL; a restart keeps what is stored, because its url argument points
// into m_url itself. A refused URL raises no connect request, so the thread just idles.
HRESULT RtmpPusher::InitRtmpPusher(const char* url, uint32_t context, bool restart) {
  AssistantLog("RtmpPusher::InitRtmpPusher, Init rtmp pusher, context = %u.\n", context);
  if (url == nullptr) {
    AssistantLog("RtmpPusher init failed. cdn url is NULL .\n");
    return E_FAIL;
  }
  const size_t length = std::strlen(url);
  if (length > kMaxUrlBytes) {
    AssistantLog("RtmpPusher init failed. cdn url is %zu bytes, more than %zu .\n", length, kMaxUrlBytes);
    return E_FAIL;
  }
  WBASELIB::WAutoLock lock(&m_sessionLock);
  // A second call is refused until ReInitRtmpPusher clears m_inited, and a released pusher cannot
  // be started again.
  if (m_inited.load() || m_state.load() == kReleased) {
    AssistantLog("RtmpPusher inited . cdn url: %s .\n", m_urlForLog.c_str());
    return E_FAIL;
  }
  if (!restart) {
    m_context = context;
    m_url.assign(url, length);
    m_urlForLog = RtmpUrlForLog(m_url);
    m_cdnLabel = CdnLabelOf(m_url.c_str());
  }
  AssistantLog("rtmp pusher InitRtmpPusher cdn url: %s.\n", m_urlForLog.c_str());
  m_state.store(kInited);
  m_sps.clear();
  m_pps.clear();
  m_inited.store(1);
  m_uiSampleRate = 48000;
  m_send_data.store(1);
  // Raised once the URL and state are in place; it stays set through failed attempts until
  // ThreadProcEx has connected.
  m_connectRequest.store(1);
  PusherWakeup().Release(1);
  return 0;
}

// From here on audio waits for the video sequence header of each connection; nothing in this class
// clears the flag again.
void RtmpPusher::SetVideoStatus() {
  AssistantLog("RtmpPusher::SetVideoStatus, Set video status [%d], context: %u, cdn: %s.\n", 1, m_context,
               m_cdnLabel);
  m_videoStatus.store(1);
}

void RtmpPusher::SetMetaData(uint32_t width, uint32_t height, uint32_t frameRate) {
  AssistantLog(
      "RtmpPusher::SetMetaData, Set metadata [width: %u, height: %u, frame rate: %u], context: %u, cdn: %s.\n",
      width, height, frameRate, m_context, m_cdnLabel);
  std::lock_guard<std::mutex> lock(m_metaLock);
  // Repeating the same values must not clear the header flag, or video would be held back until
  // the next key frame.
  if (width == m_width && height == m_height && frameRate == m_frameRate) return;
  m_width = width;
  m_height = height;
  m_frameRate = frameRate;
  // Makes the next key frame that carries parameter sets send the metadata and sequence header
  // again. Until then PushVideoStream holds frames back.
  m_avcHeaderSent.store(0);
  AssistantLog("RtmpPusher::SetMetaData, Metadata changes, context: %u, cdn: %s.\n", m_context, m_cdnLabel);
}

// Kind 1 is audio and kind 2 is video. The frame is copied before m_cacheLock is taken, and the
// one reference to the copy either passes to the queue or is released here.
void RtmpPusher::HandleAudioMixData(uint32_t kind, uint32_t length, const uint8_t* data, uint32_t key) {
  if (data == nullptr || length == 0 || (kind != 1 && kind != 2) || m_stopped.load()) return;
  IWBuffer* buffer = AllocWBuffer(m_allocator, length);
  if (buffer == nullptr || FAILED(buffer->SetData(data, length))) {
    if (buffer) buffer->Release();
    AssistantLog("HandleAudioMixData alloc memory failed, context: %u, cdn: %s.\n", m_context, m_cdnLabel);
    return;
  }
  bool appended = false;
  {
    WBASELIB::WAutoLock lock(&m_cacheLock);
    if (m_stopped.load()) {
      // Stopped while the frame was copied: the stop's emptying of the cache may be over.
      buffer->Release();
    } else if (m_cacheCount >= kCacheLimit) {
      // A full queue refuses the new frame and keeps the old ones. The first 101 drops only count
      // up; the 102nd writes the line and resets the count, which runs across all pushers.
      buffer->Release();
      std::lock_guard<std::mutex> drops(g_dropLock);
      if (g_dropCount <= 100) {
        ++g_dropCount;
      } else {
        AssistantLog("context: %u %s cash push data, but m_cache_push_data_list is full: %u.\n", m_context,
                     m_cdnLabel, m_cacheCount);
        g_dropCount = 0;
      }
    } else {
      // Not connected: a key frame makes everything before it useless, and sending it
      // later would hold viewers behind live by the outage. At most one key-frame
      // interval waits for the connection.
      if (kind == 2 && key != 0 && m_state.load() != kConnected) DropCacheLocked();
      CheckPushDataSize(m_cacheCount);
      // The free slot lies m_cacheCount places past the head, wrapping at kCacheLimit.
      PushDataInfo& item = m_cache[(m_cacheHead + m_cacheCount) % kCacheLimit];
      item.kind = kind;
      item.length = length;
      item.key = kind == 2 ? key : 0;
      item.buffer = buffer;
      item.timestamp = GetTimeStamp();
      // Frames of one kind queued within the same millisecond (an encoder hands out
      // several at once) still get rising time stamps, which FLV readers require.
      const uint32_t k = kind - 1;
      // Three audio frames queued at 40 ms get 40, 41 and 42. A step back of 0x80000000 or more
      // counts as the 32-bit stamp wrapping and is let through.
      if (m_stamped[k] && item.timestamp <= m_lastStamp[k] && m_lastStamp[k] - item.timestamp < 0x80000000u)
        item.timestamp = m_lastStamp[k] + 1;
      m_lastStamp[k] = item.timestamp;
      m_stamped[k] = true;
      ++m_cacheCount;
      appended = true;
    }
  }
  // Released after the lock is left, so the woken thread does not run straight into it.
  if (appended) PusherWakeup().Release(1);
}

// Runs with m_cacheLock held, which guards m_reportCounter. With 125 or more frames waiting, one
// call in 100 writes a line.
void RtmpPusher::CheckPushDataSize(uint32_t size) {
  if (size < 125) return;
  if (++m_reportCounter < 100) return;
  m_reportCounter = 0;
  AssistantLog("RtmpPusher::CheckPushDataSize, Context [%u] push data cache size [%u], cdn: %s.\n", m_context, size,
               m_cdnLabel);
}

// Counts milliseconds from the first queued frame, under m_cacheLock: with a base of 5000, a tick
// of 5040 gives 40. A tick below the base, as after the counter wraps, starts a new base.
// Reconnecting leaves the base alone, so stamps run on across connections.
uint32_t RtmpPusher::GetTimeStamp() {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_timeBase != 0 && now >= m_timeBase) return now - m_timeBase;
  AssistantLog("RtmpPusher::GetTimeStamp, Reset time stamp, context: %u, cdn: %s.\n", m_context, m_cdnLabel);
  // A tick of 0 would read as "no base yet" next time.
  m_timeBase = now != 0 ? now : 1;
  return 0;
}

uint32_t RtmpPusher::CacheSize() {
  WBASELIB::WAutoLock lock(&m_cacheLock);
  return m_cacheCount;
}

bool RtmpPusher::CacheEmpty() { return CacheSize() == 0; }

// True means the stop arrived during the pause, and both callers then give up at once.
bool RtmpPusher::PauseUnlessStopped(uint32_t ms) { return WaitForStop(ms) == 0; }

// Each pass waits for work, connects if asked, then sends at most one frame. A wake-up proves
// nothing about this pusher, so the conditions are read again after it.
int RtmpPusher::ThreadProcEx() {
  AssistantLog("%s()\n", "streammanager::RtmpPusher::ThreadProcEx");
  while (!IsStopSignalled()) {
    // Nothing to send, or nowhere to send it (a pusher whose URL was refused).
    const bool idle = m_state.load() != kConnected && !m_connectRequest.load();
    if (idle || CacheEmpty()) {
      for (;;) {
        if (IsStopSignalled() || m_connectRequest.load()) break;
        if (PusherWakeup().Wait(int(m_options.waitSliceMs)) == 0) break;
        // While idle, queued frames do not end the wait: they cannot be sent yet, and the loop
        // would spin on them.
        if (!idle && !CacheEmpty()) break;
      }
    }
    if (IsStopSignalled()) break;
    if (m_connectRequest.load()) {
      // The request is still set after a failure, so the next pass tries again; the pause between
      // attempts is in ConnectToCDN.
      if (!ConnectToCDN()) {
        AssistantLog("Context: %u connected to %s: %s failed.\n", m_context, m_cdnLabel, m_urlForLog.c_str());
        continue;
      }
      AssistantLog("Context: %u connected to %s: %s success.\n", m_context, m_cdnLabel, m_urlForLog.c_str());
      if (m_options.keyFrameWanted) {
        // Live from here: what waited for the connection is older than the key frame
        // asked for.
        ClearPushDataCache();
        // Asked for after the queue is emptied; the other way round, the wanted key frame could be
        // thrown away with the old ones.
        m_options.keyFrameWanted();
      }
      // Also tells HandleAudioMixData to stop emptying the queue at key frames.
      m_state.store(kConnected);
      m_connectRequest.store(0);
    }
    if (m_state.load() == kConnected) PopAndSend();
  }
  AssistantLog("Context: %u %s rtmp pusher exit.\n", m_context, m_cdnLabel);
  return 0;
}

// The first attempt starts at once, and one that follows a failure waits retryPauseMs. The URL is
// copied so that m_sessionLock is not held while the network blocks.
bool RtmpPusher::ConnectToCDN() {
  AssistantLog("%s()\n", "streammanager::RtmpPusher::ConnectToCDN");
  if (m_failedConnects != 0 && PauseUnlessStopped(m_options.retryPauseMs)) return false;
  std::unique_ptr<IRtmpSession> session = m_options.sessions();
  if (!session) {
    AssistantLog("Context: %u RTMP_Alloc failed, CDN: %s.\n", m_context, m_cdnLabel);
    ++m_failedConnects;
    return false;
  }
  std::string url;
  {
    WBASELIB::WAutoLock lock(&m_sessionLock);
    url = m_url;
  }
  // Made known before connecting, so that a stop can abort an attempt that is still blocked.
  SetLive(session.get());
  const bool connected = ConnectSession(session.get(), url);
  if (!connected) {
    // The session is destroyed on return, so the stop must lose its pointer first.
    SetLive(nullptr);
    ++m_failedConnects;
    return false;
  }
  AssistantLog("Context: %u %s finish RTMP_ConnectStream.\n", m_context, m_cdnLabel);
  m_failedConnects = 0;
  WBASELIB::WAutoLock lock(&m_sessionLock);
  m_p_rtmp = std::move(session);
  return true;
}

// The three steps depend on each other in this order: parse the URL, connect to the server, open
// the stream.
bool RtmpPusher::ConnectSession(IRtmpSession* session, const std::string& url) {
  const bool setUp = session->SetupURL(url.c_str());
  AssistantLog("Context: %u %s RTMP_SetupURL: %s.\n", m_context, m_cdnLabel, m_urlForLog.c_str());
  if (!setUp) {
    AssistantLog("Context: %u rtmp set %s url failed.\n", m_context, m_cdnLabel);
    return false;
  }
  if (!session->Connect()) {
    AssistantLog("Context: %u rtmp connect %s failed.\n", m_context, m_cdnLabel);
    return false;
  }
  AssistantLog("Context: %u finish RTMP_Connect %s.\n", m_context, m_cdnLabel);
  if (!session->ConnectStream()) {
    AssistantLog("%s rtmp connect stream failed.\n", m_cdnLabel);
    session->Close();
    return false;
  }
  return true;
}

// m_liveLock covers the pointer and the Abort call together, so clearing the pointer waits for a
// running Abort before the caller frees the session. As the stop sets m_stopped before it takes
// this lock, one side or the other sees the session.
void RtmpPusher::SetLive(IRtmpSession* session) {
  std::lock_guard<std::mutex> guard(m_liveLock);
  m_live = session;
  // A stop that came before the session was known aborts it here.
  if (session != nullptr && m_stopped.load()) session->Abort();
}

// Takes the oldest frame out under the lock and sends it without the lock, so producers do not
// wait on the network. The reference moves from the slot to item, which keeps the data alive even
// if a failed send empties the queue.
void RtmpPusher::PopAndSend() {
  PushDataInfo item;
  {
    WBASELIB::WAutoLock lock(&m_cacheLock);
    if (m_cacheCount == 0) return;
    item = m_cache[m_cacheHead];
    m_cache[m_cacheHead] = PushDataInfo{};
    m_cacheHead = (m_cacheHead + 1) % kCacheLimit;
    --m_cacheCount;
  }
  const uint8_t* data = item.buffer->Buffer();
  if (item.kind == 1) {
    PushAudioStream(data, item.length, item.timestamp);
  } else {
    PushVideoStream(data, item.length, item.key, item.timestamp);
  }
  item.buffer->Release();
}

// Frames that arrive before the needed headers are dropped, not kept. One of 7 bytes or fewer has
// nothing after its ADTS header, and SendAudioData refuses it.
void RtmpPusher::PushAudioStream(const uint8_t* data, uint32_t length, uint32_t timestamp) {
  if (data == nullptr || length == 0 || !m_send_data.load()) {
    AssistantLog("context: %u %s PushAudioStream failed, data_length: %u, m_send_data: %d.\n", m_context, m_cdnLabel,
                 length, m_send_data.load());
    return;
  }
  if (m_videoStatus.load() && !m_avcHeaderSent.load()) {
    AssistantLog("RtmpPusher::PushAudioStream, Wait video key frame, context: %u, cdn: %s.\n", m_context,
                 m_cdnLabel);
    return;
  }
  if (!m_aacHeaderSent.load()) {
    // A failed header restarts the pusher: the frame goes with the old connection.
    if (FAILED(SendAACSeqHeader(timestamp))) return;
    m_aacHeaderSent.store(1);
  }
  // The encoder's 7-byte ADTS header is not sent.
  SendAudioData(data + 7, int64_t(length) - 7, timestamp);
}

void RtmpPusher::PushVideoStream(const uint8_t* data, uint32_t length, uint32_t key, uint32_t timestamp) {
  if (data == nullptr || length == 0) return;
  // Held for the whole frame, so the session and parameter sets stay the same between header and
  // data. The send methods take it again, so it has to allow re-entry by its own thread.
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (!m_p_rtmp) {
    AssistantLog("PushVideoStream failed, context: %u %s m_p_rtmp is null.\n", m_context, m_cdnLabel);
    return;
  }
  // The offset is the first picture unit's start, or 0 if none was found; sets absent from this
  // frame keep their earlier contents.
  const uint32_t offset = ParseParameterSets(data, length, &m_sps, &m_pps);
  // A key frame with other parameter sets (a new picture size) needs a new sequence
  // header too: the frames go out without their parameter sets.
  const bool newSets = m_avcHeaderSent.load() && (m_sps != m_sentSps || m_pps != m_sentPps);
  // An SPS shorter than its profile, compatibility and level bytes cannot describe the stream.
  if (key && offset > 0 && (!m_avcHeaderSent.load() || newSets) && m_sps.size() >= 4 && !m_pps.empty()) {
    if (FAILED(SendMetaData())) return;
    if (FAILED(SendAVCSeqHeader(timestamp))) return;
    // Set only after both messages went out; a failure in either has already restarted the pusher.
    m_avcHeaderSent.store(1);
    m_sentSps = m_sps;
    m_sentPps = m_pps;
  }
  // Frames before the sequence header cannot be decoded by anyone: a new connection
  // starts at a key frame that carries its parameter sets.
  if (!m_avcHeaderSent.load()) {
    AssistantLog("RtmpPusher::PushVideoStream, Wait video key frame, context: %u, cdn: %s.\n", m_context, m_cdnLabel);
    return;
  }
  SendVideoData(data + offset, int64_t(length) - offset, key, timestamp);
}

// Scans Annex B data for start codes, copies each SPS and PPS that another unit follows, and
// returns where the first picture unit begins, past its start code. In 00 00 00 01 67 64 00 1F 00
// 00 00 01 68 EE 00 00 00 01 65, the SPS is bytes 4 to 7, the PPS bytes 12 and 13, and the result
// is 18.
uint32_t RtmpPusher::ParseParameterSets(const uint8_t* data, uint32_t length, std::vector<uint8_t>* sps,
                                        std::vector<uint8_t>* pps) {
  // Holds the last four bytes read; starting with all ones keeps a match from appearing before
  // four real bytes are in.
  uint32_t reg = 0xFFFFFFFFu;
  int64_t spsStart = -1;
  int64_t ppsStart = -1;
  // Runs one step past the data, because a unit type in the last byte is only examined on the
  // following pass.
  for (uint32_t i = 0; i <= length; ++i) {
    if ((reg & 0xFFFFFF00u) == 0x00000100u) {
      const uint32_t type = reg & 0x1F;
      const int64_t unitStart = int64_t(i) - 1;
      // A unit ends where the next start code begins (one byte earlier for 00 00 00 01).
      auto endOf = [&](int64_t start) {
        int64_t end = int64_t(i) - 4;
        if (i > 4 && data[i - 5] == 0) end -= 1;
        return end > start ? end : start;
      };
      if (spsStart >= 0) {
        sps->assign(data + spsStart, data + endOf(spsStart));
        spsStart = -1;
      }
      if (ppsStart >= 0) {
        pps->assign(data + ppsStart, data + endOf(ppsStart));
        ppsStart = -1;
      }
      if (type == 7) {
        spsStart = unitStart;
      } else if (type == 8) {
        // SEI (6) and access unit delimiters (9) are passed over; any type other than these and
        // the parameter sets ends the scan.
        ppsStart = unitStart;
      } else if (type != 6 && type != 9) {
        return uint32_t(unitStart);
      }
    }
    if (i < length) reg = (reg << 8) | data[i];
  }
  return 0;
}

// Fills exactly kMetaDataBytes, which body must hold: 29 bytes for the two names, 1 to open the
// object, 98 for its properties and 3 to close it.
void RtmpPusher::BuildMetaData(uint32_t width, uint32_t height, uint32_t frameRate, uint8_t* body) {
  uint8_t* p = body;
  *p++ = 0x02;
  p = PutAmfString(p, "@setDataFrame");
  *p++ = 0x02;
  p = PutAmfString(p, "onMetaData");
  *p++ = 0x03;
  p = PutAmfString(p, "copyright");
  *p++ = 0x02;
  p = PutAmfString(p, kCopyright);
  p = PutAmfNumberProperty(p, "width", double(width));
  p = PutAmfNumberProperty(p, "height", double(height));
  p = PutAmfNumberProperty(p, "framerate", double(frameRate));
  p = PutAmfNumberProperty(p, "videocodecid", 7.0);
  *p++ = 0x00;
  *p++ = 0x00;
  *p++ = 0x09;
}

HRESULT RtmpPusher::SendPacket(uint8_t messageType, const uint8_t* body, uint32_t size, uint32_t timestamp) {
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (!m_p_rtmp) {
    AssistantLog("Context:%u %s SendPacket failed, m_p_rtmp is null.\n", m_context, m_cdnLabel);
    return E_FAIL;
  }
  return m_p_rtmp->SendPacket(messageType, kVideoChunkStream, timestamp, body, size) ? 0 : E_FAIL;
}

HRESULT RtmpPusher::SendMetaData() {
  uint32_t width, height, frameRate;
  {
    // Copied out so that SetMetaData is not held up while the message is sent.
    std::lock_guard<std::mutex> lock(m_metaLock);
    width = m_width;
    height = m_height;
    frameRate = m_frameRate;
  }
  uint8_t body[kMetaDataBytes];
  BuildMetaData(width, height, frameRate, body);
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (FAILED(SendPacket(kDataMessage, body, kMetaDataBytes, 0))) {
    AssistantLog("RtmpPusher::SendMetaData, Send meta data failed, error = %d, context = %u, cdn: %s.\n", errno,
                 m_context, m_cdnLabel);
    ReInitRtmpPusher();
    return E_FAIL;
  }
  AssistantLog(
      "RtmpPusher::SendMetaData, Send meta data successfully, width: %u, height: %u, frame rate: %u, context: %u, "
      "cdn: %s.\n",
      width, height, frameRate, m_context, m_cdnLabel);
  return 0;
}

HRESULT RtmpPusher::SendAVCSeqHeader(uint32_t timestamp) {
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (!m_p_rtmp) {
    AssistantLog("Context: %u %s m_p_rtmp is NULL.\n", m_context, m_cdnLabel);
    return E_FAIL;
  }
  // Both lengths are written as 16-bit fields, and bytes 1 to 3 of the SPS are copied into the
  // record. A refusal here does not restart the pusher.
  if (m_sps.size() < 4 || m_pps.empty() || m_sps.size() > 0xFFFF || m_pps.size() > 0xFFFF) {
    AssistantLog("Context: %u %s bad parameter\n", m_context, m_cdnLabel);
    return E_FAIL;
  }
  const uint32_t s = uint32_t(m_sps.size());
  const uint32_t p = uint32_t(m_pps.size());
  // The 16 extra bytes are 13 before the SPS and 3 between it and the PPS. With an SPS of 25 bytes
  // and a PPS of 4, the PPS length is at 39, the PPS at 41 and the body is 45 bytes.
  m_body.resize(s + p + 16);
  uint8_t* b = m_body.data();
  b[0] = 0x17;
  b[1] = b[2] = b[3] = b[4] = 0x00;
  b[5] = 0x01;
  b[6] = m_sps[1];
  b[7] = m_sps[2];
  b[8] = m_sps[3];
  // The low two bits announce 4-byte unit lengths, which SendVideoData must match; the next byte's
  // low five bits announce one SPS.
  b[9] = 0xFF;
  b[10] = 0xE1;
  PutU16(b + 11, s);
  std::memcpy(b + 13, m_sps.data(), s);
  b[13 + s] = 0x01;
  PutU16(b + 14 + s, p);
  std::memcpy(b + 16 + s, m_pps.data(), p);
  if (!m_p_rtmp->SendPacket(kVideoMessage, kVideoChunkStream, timestamp, b, s + p + 16)) {
    AssistantLog(
        "RtmpPusher::SendAVCSeqHeader, Send avc sequence header failed, error = %d, context: %u, cdn: %s.\n", errno,
        m_context, m_cdnLabel);
    ReInitRtmpPusher();
    return E_FAIL;
  }
  AssistantLog("RtmpPusher::SendAVCSeqHeader, Send avc sequence header successfully, context: %u, cdn: %s.\n",
               m_context, m_cdnLabel);
  return 0;
}

HRESULT RtmpPusher::SendAACSeqHeader(uint32_t timestamp) {
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (!m_p_rtmp) {
    AssistantLog("Send AAC sequence header failed, m_p_rtmp is null, context: %u, cdn: %s.\n", m_context,
                 m_cdnLabel);
    return E_FAIL;
  }
  uint8_t body[4] = {0xAF, 0x00, 0x00, 0x00};
  if (m_uiSampleRate == 48000) {
    AssistantLog("m_uiSampleRate = %u .\n", m_uiSampleRate);
    // Packed from the top bit: object type 2 in five bits, rate index 3 in four, two channels in
    // four, then zeros, giving 0x1190. At 44100 Hz the index is 4, giving 0x1210.
    body[2] = 0x11;
    body[3] = 0x90;
  } else if (m_uiSampleRate == 44100) {
    AssistantLog("m_uiSampleRate = 44100\n");
    body[2] = 0x12;
    body[3] = 0x10;
  }
  if (!m_p_rtmp->SendPacket(kAudioMessage, kAudioChunkStream, timestamp, body, sizeof(body))) {
    AssistantLog(
        "RtmpPusher::SendAACSeqHeader, Send acc sequence header failed, error = %d, context = %u, cdn: %s.\n", errno,
        m_context, m_cdnLabel);
    ReInitRtmpPusher();
    return E_FAIL;
  }
  AssistantLog("RtmpPusher::SendAACSeqHeader, Send aac sequence header successfully, context = %u, cdn: %s.\n",
               m_context, m_cdnLabel);
  return 0;
}

// Empty input is refused without touching the connection, while a missing session or a failed send
// restarts the pusher. The second body byte is 1 for a raw frame, where the sequence header has 0.
HRESULT RtmpPusher::SendAudioData(const uint8_t* data, int64_t length, uint32_t timestamp) {
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (data == nullptr || length <= 0) {
    AssistantLog("Context: %u %s bad paramter\n", m_context, m_cdnLabel);
    return E_FAIL;
  }
  bool sent = false;
  if (m_p_rtmp) {
    m_body.resize(size_t(length) + 2);
    m_body[0] = 0xAF;
    m_body[1] = 0x01;
    std::memcpy(m_body.data() + 2, data, size_t(length));
    sent = m_p_rtmp->SendPacket(kAudioMessage, kAudioChunkStream, timestamp, m_body.data(), uint32_t(length) + 2);
  }
  if (!sent) {
    AssistantLog("RtmpPusher::SendAudioData, Send rtmp packet failed, error = %d, context = %u, cdn: %s.\n", errno,
                 m_context, m_cdnLabel);
    ReInitRtmpPusher();
    return E_FAIL;
  }
  return 0;
}

HRESULT RtmpPusher::SendVideoData(const uint8_t* data, int64_t length, uint32_t key, uint32_t timestamp) {
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (data == nullptr || length <= 0) {
    AssistantLog("Context: %u %s bad paramter\n", m_context, m_cdnLabel);
    return E_FAIL;
  }
  // Five bytes of video tag header and a 4-byte length replace the start code: 1000 bytes of data
  // make a body of 1009, with the length as 00 00 03 E8.
  m_body.resize(size_t(length) + 9);
  uint8_t* b = m_body.data();
  b[0] = key ? 0x17 : 0x27;
  b[1] = 0x01;
  b[2] = b[3] = b[4] = 0x00;
  PutU32(b + 5, uint32_t(length));
  std::memcpy(b + 9, data, size_t(length));
  if (FAILED(SendPacket(kVideoMessage, b, uint32_t(length) + 9, timestamp))) {
    AssistantLog("RtmpPusher::SendVideoData, Send video data failed, error = %d, context = %u, cdn: %s.\n", errno,
                 m_context, m_cdnLabel);
    ReInitRtmpPusher();
    return E_FAIL;
  }
  return 0;
}

// Runs on the pusher's thread inside a failed send, so it only prepares the restart; ThreadProcEx
// connects once the send has returned.
void RtmpPusher::ReInitRtmpPusher() {
  AssistantLog("%s()\n", "streammanager::RtmpPusher::ReInitRtmpPusher");
  WBASELIB::WAutoLock lock(&m_sessionLock);
  // The wait before reconnecting is made here, because ConnectToCDN does not pause when the
  // previous connect succeeded. On a stop the session is left for ReleaseRtmpSource to close.
  if (PauseUnlessStopped(m_options.retryPauseMs)) return;
  UinitRtmpPusher();
  // InitRtmpPusher refuses while this is set, and the header flags must fall so that the new
  // connection gets its own headers.
  m_inited.store(0);
  m_aacHeaderSent.store(0);
  m_avcHeaderSent.store(0);
  m_sps.clear();
  m_pps.clear();
  {
    WBASELIB::WAutoLock cache(&m_cacheLock);
    m_reportCounter = 0;
  }
  m_uiSampleRate = 0;
  ClearPushDataCache();
  InitRtmpPusher(m_url.c_str(), m_context, true);
}

HRESULT RtmpPusher::UinitRtmpPusher() {
  AssistantLog("%s()\n", "streammanager::RtmpPusher::UinitRtmpPusher");
  WBASELIB::WAutoLock lock(&m_sessionLock);
  if (!m_p_rtmp) {
    AssistantLog("%s rtmp pusher is not inited.\n", m_cdnLabel);
    return E_FAIL;
  }
  // Withdrawn before the session is closed and freed, or a stop at this moment could abort a
  // destroyed object.
  SetLive(nullptr);
  m_p_rtmp->Close();
  m_p_rtmp.reset();
  AssistantLog("Context: %u %s UinitRtmpPusher free rtmp.\n", m_context, m_cdnLabel);
  m_sps.clear();
  m_pps.clear();
  return 0;
}

void RtmpPusher::ClearPushDataCache() {
  AssistantLog("%s()\n", "streammanager::RtmpPusher::ClearPushDataCache");
  WBASELIB::WAutoLock lock(&m_cacheLock);
  DropCacheLocked();
}

// The caller holds m_cacheLock. Each waiting frame's reference is released; a frame already popped
// belongs to PopAndSend and is not touched.
void RtmpPusher::DropCacheLocked() {
  for (; m_cacheCount > 0; --m_cacheCount) {
    PushDataInfo& item = m_cache[m_cacheHead];
    if (item.buffer) item.buffer->Release();
    item = PushDataInfo{};
    m_cacheHead = (m_cacheHead + 1) % kCacheLimit;
  }
  m_cacheHead = 0;
}

void RtmpPusher::ReleaseRtmpSource() {
  AssistantLog("Context: %u %s rtmp pusher ReleaseRtmpSource.\n", m_context, m_cdnLabel);
  ClearPushDataCache();
  UinitRtmpPusher();
  m_state.store(kReleased);
}

// The order matters: refuse new frames, abort the session to free a blocked call, signal and wake
// the thread, end it, and only then release what it was using. A second call, such as the
// destructor's after an explicit stop, returns at the state check.
void RtmpPusher::StopRtmpThread() {
  AssistantLog("%s()\n", "streammanager::RtmpPusher::StopRtmpThread");
  if (m_state.load() == kReleased) return;
  // Producers may still hold this pusher (the output stops dropped ones outside its
  // lists' locks): from here on their frames are refused, not queued.
  m_stopped.store(true);
  {
    std::lock_guard<std::mutex> guard(m_liveLock);
    if (m_live != nullptr) m_live->Abort();
  }
  SignalStop();
  // Another pusher may take this wake-up; the sliced wait then limits how late the stop is
  // noticed.
  PusherWakeup().Release(1);
  StopThread();
  ReleaseRtmpSource();
}

// The count outlives each pusher, so a test that checks the drop line needs a known start.
void RtmpPusher::ResetDropCountForTest() {
  std::lock_guard<std::mutex> lock(g_dropLock);
  g_dropCount = 0;
}

}  // namespace streammanager
