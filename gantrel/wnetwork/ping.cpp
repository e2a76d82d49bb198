#include "gantrel/wnetwork/ping.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/WClock.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

namespace {
constexpr int kReceiveWaitMs = 10;
constexpr size_t kReceiveBufferSize = 1024;

bool SameNotify(const WBASE_NOTIFY& a, const WBASE_NOTIFY& b) {
  return a.nNotifyMode == b.nNotifyMode && a.pNotifyObj == b.pNotifyObj && a.nMessage == b.nMessage &&
         a.nUserData == b.nUserData;
}
}  // namespace

CPing::~CPing() { Stop(); }

bool CPing::Start(bool allowRaw) {
  if (m_started) return true;
  bool ok = m_socket.Open(uint16_t(getpid() & 0xFFFF), allowRaw);
  if (!ok) {
    WNET_LOG(kNetLogInfo, "create ping socket failed, error = %d.\n", errno);
  } else {
    timeval timeout{1, 0};
    setsockopt(m_socket.Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ok = StartThread() != 0;
    if (!ok) WNET_LOG(kNetLogInfo, "start ping thread failed.\n");
  }
  if (!ok) {
    WNET_LOG(kNetLogInfo, "start ping manager failed,error = %d.\n", errno);
    Stop();
    return false;
  }
  m_started = true;
  return true;
}

void CPing::Stop() {
  WNET_LOG(kNetLogInfo, "Stoping ping.\n");
  m_socket.Shutdown();
  StopThread();
  m_socket.Close();
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_items.clear();
  }
  m_started = false;
  WNET_LOG(kNetLogInfo, "Ping Stoped.\n");
}

uint32_t CPing::Ping(uint32_t ip, const WBASE_NOTIFY* owner) {
  if (!owner) return WNET_INVALID_ARG;
  if (m_socket.Fd() < 0) return kNoSocket;
  const uint32_t now = WBASELIB::WGetTickCount();
  WBASELIB::WAutoLock guard(&m_lock);
  auto [it, inserted] = m_items.try_emplace(ip);
  PingItem& item = it->second;
  if (inserted) {
    item.address = ip;
  } else if (item.lastReply != 0 && now - item.lastReply < kFreshMs) {
    WNET_Notify(ip, WNET_EVENT_PING_RESULT, owner);
    return WNET_OK;
  }
  item.replies = 0;
  item.total = 0;
  item.waiters.push_back(*owner);
  SendSeries(item);
  return WNET_OK;
}

void CPing::SendSeries(PingItem& item) {
  item.outstanding = 0;
  uint8_t payload[kPayloadSize];
  std::memset(payload, kFiller, sizeof payload);
  for (uint16_t sequence = 0; sequence < kRequestsPerPing; ++sequence) {
    const uint32_t sentAt = WBASELIB::WGetTickCount();
    std::memcpy(payload, &sentAt, 4);
    item.sentAt[sequence] = sentAt;
    if (m_socket.SendEcho(item.address, sequence, payload, sizeof payload)) {
      item.outstanding |= uint8_t(1u << sequence);
    } else {
      WNET_LOG(kNetLogInfo, "Ping sendto failed,DestIP = %u.\n", unsigned(item.address));
    }
  }
}

uint32_t CPing::GetPingResult(uint32_t ip, uint32_t* minimum, uint32_t* maximum, uint32_t* average) {
  if (m_socket.Fd() < 0) return kNoSocket;
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_items.find(ip);
  if (it == m_items.end()) return WNET_FAILED;
  if (minimum) *minimum = it->second.minimum;
  if (maximum) *maximum = it->second.maximum;
  if (average) *average = it->second.average;
  return WNET_OK;
}

uint32_t CPing::CancelPing(uint32_t ip, const WBASE_NOTIFY* owner) {
  if (!owner) return WNET_INVALID_ARG;
  if (m_socket.Fd() < 0) return kNoSocket;
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_items.find(ip);
  if (it == m_items.end()) return WNET_OK;
  auto& waiters = it->second.waiters;
  for (auto w = waiters.begin(); w != waiters.end(); ++w) {
    if (SameNotify(*w, *owner)) {
      waiters.erase(w);
      break;
    }
  }
  return WNET_OK;
}

int CPing::ThreadProcEx() {
  WNET_LOG(kNetLogInfo, "Ping thread running.\n");
  while (!IsStopSignalled()) {
    if (!ReceiveStep()) break;
  }
  WNET_LOG(kNetLogInfo, "Ping thread quit.\n");
  return 0;
}

bool CPing::ReceiveStep() {
  uint8_t buffer[kReceiveBufferSize];
  while (!IsStopSignalled()) {
    platform::EchoReply reply;
    const int got = m_socket.RecvReply(buffer, sizeof buffer, kReceiveWaitMs, &reply);
    if (got < 0) return errno == ETIMEDOUT || errno == EAGAIN || errno == EWOULDBLOCK;
    if (got == 0) continue;
    const size_t offset = size_t(reply.payload - buffer) - platform::kEchoHeaderSize;
    const size_t length = reply.payloadLength + platform::kEchoHeaderSize + offset;
    ProcessPacket(buffer, length, reply.from);
  }
  return true;
}

void CPing::ProcessPacket(const uint8_t* message, size_t length, uint32_t from) {
  platform::EchoReply reply;
  if (!platform::ParseEchoReply(m_socket.HasIpHeader() || m_socket.Fd() < 0, message, length, from, &reply))
    return;
  if (reply.identifier != m_socket.Identifier() || reply.payloadLength < 4) return;
  uint32_t sentAt;
  std::memcpy(&sentAt, reply.payload, 4);
  const uint32_t now = WBASELIB::WGetTickCount();

  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_items.find(from);
  if (it == m_items.end()) return;
  PingItem& item = it->second;
  // Only an answer to a request of the current series, once: a stray or replayed
  // reply must not stand for a round trip that never happened.
  const uint16_t sequence = reply.sequence;
  if (sequence >= kRequestsPerPing || !(item.outstanding & (1u << sequence)) || item.sentAt[sequence] != sentAt)
    return;
  item.outstanding &= uint8_t(~(1u << sequence));

  const uint32_t roundTrip = now - sentAt;
  ++item.replies;
  item.total += roundTrip;
  if (item.replies == 1) {
    item.minimum = item.maximum = item.average = roundTrip;
  } else {
    if (roundTrip < item.minimum) item.minimum = roundTrip;
    if (roundTrip > item.maximum) item.maximum = roundTrip;
    item.average = item.total / item.replies;
  }
  item.lastReply = now;
  for (const WBASE_NOTIFY& waiter : item.waiters) {
    WNET_Notify(from, WNET_EVENT_PING_RESULT, &waiter);
    WNET_LOG(kNetLogInfo, "ProcessPacket WNET_EVENT_PING_RESULT");
  }
  item.waiters.clear();
}

}  // namespace WNET_NETWORK
