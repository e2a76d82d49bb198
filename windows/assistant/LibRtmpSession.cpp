#include <librtmp/log.h>
#include <librtmp/rtmp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "windows/assistant/RtmpSession.h"

namespace streammanager {

namespace {

class LibRtmpSession final : public IRtmpSession {
 public:
  explicit LibRtmpSession(uint32_t timeoutSeconds) : m_timeoutSeconds(timeoutSeconds) {
    m_rtmp = RTMP_Alloc();
    if (m_rtmp) RTMP_Init(m_rtmp);
  }
  ~LibRtmpSession() override {
    if (m_rtmp == nullptr) return;
    RTMP_Close(m_rtmp);
    RTMP_Free(m_rtmp);
  }
  bool Made() const { return m_rtmp != nullptr; }

  bool SetupURL(const char* url) override {
    // librtmp keeps pointers into the text it parsed: the copy lives as long as the session.
    m_url.assign(url, url + std::strlen(url) + 1);
    if (RTMP_SetupURL(m_rtmp, m_url.data()) == 0) return false;
    // librtmp waits 30 s on a silent server by default, and the pusher's stop waits with it.
    m_rtmp->Link.timeout = int(m_timeoutSeconds);
    return true;
  }
  bool Connect() override {
    RTMP_EnableWrite(m_rtmp);
    if (RTMP_Connect(m_rtmp, nullptr) == 0) return false;
    // librtmp bounds only reads; a server that stops reading would hold a send forever.
    timeval limit{};
    limit.tv_sec = time_t(m_timeoutSeconds);
    setsockopt(RTMP_Socket(m_rtmp), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return true;
  }
  bool ConnectStream() override { return RTMP_ConnectStream(m_rtmp, 0) != 0; }

  bool SendPacket(uint8_t messageType, uint32_t chunkStream, uint32_t timestamp, const uint8_t* body,
                  uint32_t size) override {
    if (!RTMP_IsConnected(m_rtmp)) return false;
    if (m_packetBuffer.size() < size + RTMP_MAX_HEADER_SIZE) m_packetBuffer.resize(size + RTMP_MAX_HEADER_SIZE);
    RTMPPacket packet{};
    packet.m_body = reinterpret_cast<char*>(m_packetBuffer.data()) + RTMP_MAX_HEADER_SIZE;
    if (size > 0) std::memcpy(packet.m_body, body, size);
    packet.m_nBodySize = size;
    packet.m_packetType = messageType;
    packet.m_nChannel = int(chunkStream);
    packet.m_nTimeStamp = timestamp;
    packet.m_hasAbsTimestamp = 0;
    packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
    packet.m_nInfoField2 = m_rtmp->m_stream_id;
    return RTMP_SendPacket(m_rtmp, &packet, 1) != 0;
  }
  void Close() override { RTMP_Close(m_rtmp); }

 private:
  uint32_t m_timeoutSeconds;
  RTMP* m_rtmp = nullptr;
  std::vector<char> m_url;
  std::vector<uint8_t> m_packetBuffer;
};

void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // librtmp's own lines would print stream names; and a peer that goes away must
    // not end the process with SIGPIPE on the next write.
    RTMP_LogSetLevel(RTMP_LOGCRIT);
    signal(SIGPIPE, SIG_IGN);
  });
}

}  // namespace

std::unique_ptr<IRtmpSession> MakeLibRtmpSession(uint32_t timeoutSeconds) {
  QuietLibrary();
  auto session = std::make_unique<LibRtmpSession>(timeoutSeconds);
  if (!session->Made()) return nullptr;
  return session;
}

}  // namespace streammanager
