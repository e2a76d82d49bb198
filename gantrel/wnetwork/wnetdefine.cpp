#include "gantrel/wnetwork/wnetdefine.h"

#include "base/ipaddr.h"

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

std::string IPv4Text(uint32_t ip) {
  char text[WBASELIB::kIpTextSize] = {};
  WBASELIB::IPv4ToString(ip, text);
  return text;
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
