#include "gantrel/wnetwork/wnetdefine.h"

#include <arpa/inet.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace WNET_NETWORK {

namespace {
std::atomic<INetLogSink*> g_logSink{nullptr};
// Long enough for every line of the layer; longer texts are cut, never overrun.
constexpr size_t kLogLineMax = 1024;
}  // namespace

void SetNetLogSink(INetLogSink* sink) { g_logSink.store(sink); }
INetLogSink* GetNetLogSink() { return g_logSink.load(); }

void NetLog(int level, const char* file, int line, const char* fmt, ...) {
  INetLogSink* sink = g_logSink.load();
  if (!sink || !sink->Enabled(level)) return;
  char text[kLogLineMax];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  sink->Write(level, file, line, text);
}

std::string IPv4ToString(uint32_t ip) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr addr{};
  addr.s_addr = ip;
  inet_ntop(AF_INET, &addr, text, sizeof text);
  return text;
}

int SetSocketNonBlocking(int fd, bool nonBlocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && fcntl(fd, F_SETFL, wanted) < 0) return errno;
  return 0;
}

}  // namespace WNET_NETWORK

bool WNET_Notify(uint32_t sockId, uint32_t eventType, const WBASE_NOTIFY* notify) {
  if (!notify) return false;
  errno = 0;
  if (WBASELIB::WBaseNotifyDeliver(notify, eventType, sockId, 0)) return true;
  const int error = errno;
  WNET_LOG(WNET_NETWORK::kNetLogInfo,
           "WNET_Notify:Failed to notify event,eventtype = %d,sock = %d,error = %d.\n", int(eventType), int(sockId),
           error);
  return false;
}
