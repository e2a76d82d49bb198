// The media statistics texts the monitor hands the Windows client, then every lookup of
// the streams they may have named.
#include <cstddef>
#include <cstdint>
#include <string>

#include "windows/client/meetingcore/AVMonitorData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  meetingcore::AVMonitorData monitor(nullptr);
  monitor.OnMonitorData(text.c_str(), nullptr, nullptr);
  monitor.OnMonitorData(text.c_str(), nullptr, nullptr);
  monitor.GetAudioCaptureStat();
  monitor.FindVideoEncodeStat("0");
  monitor.FindSendQosStat(2, "0");
  monitor.FindRecvQosStat("1", 2, "0");
  monitor.GetNetBitrateStat();
  return 0;
}
