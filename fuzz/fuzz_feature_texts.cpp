// The feature texts the client loads into the configuration centre: the first byte
// picks local or net, the rest is the text (UTF-8, read as wide). Local values are read
// back, so conditions ask the channel's device properties.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gantrel/framework/configcenter.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/ConfigChannel.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::wstring text;
  const std::string utf8(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!utf8.empty() && !meetingcore::Utf8ToWString(utf8, &text)) return 0;

  auto* centre = new CConfigCenter(nullptr, nullptr, "");
  centre->NonDelegatingAddRef();
  meetingcore::AppConfig config;
  {
    meetingcore::ConfigChannel channel(&config);
    channel.Init(static_cast<IConfigCenter*>(centre));
    meetingcore::AppDeviceInfo info;
    info.cpuModel = L"Intel(R) Core(TM) i5";
    info.os = L"Debian";
    channel.SetDeviceProperties(info);
    const int bytes = int(text.size()) * 4 + 8;
    if (data[0] & 1)
      channel.LoadNetFeature(text.c_str(), bytes);
    else
      channel.LoadLocalFeature(text.c_str(), bytes);
    char buffer[64];
    channel.LocalGet("a", buffer, sizeof buffer);
    channel.Get("a", buffer, sizeof buffer);
  }
  centre->NonDelegatingRelease();
  return 0;
}
