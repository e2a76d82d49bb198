#include "windows/client/base/ReportSysInfo.h"

#include <cinttypes>
#include <cstdio>

#include "base/charset.h"
#include "platform/audio/AudioBackend.h"
#include "platform/camera/Camera.h"
#include "platform/device_info.h"
#include "platform/memory_status.h"
#include "platform/system_texts.h"

namespace kqcommon {
namespace {

std::wstring Wide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

constexpr char kOsReleasePath[] = "/etc/os-release";

}  // namespace

std::wstring OsInfoText(const std::string& osRelease, const std::string& kernelRelease) {
  const std::string name = platform::OsReleaseValue(osRelease, "NAME");
  if (name.empty() && kernelRelease.empty()) return L"error";
  const std::string version = platform::OsReleaseValue(osRelease, "VERSION_ID");
  return Wide((name.empty() ? std::string("Linux") : name) + " Ver" + version + " Build" + kernelRelease);
}

std::wstring OsVersionNumbersText(const std::string& kernelRelease, const std::string& osRelease) {
  std::vector<uint32_t> numbers = platform::LeadingNumbers(kernelRelease, 4);
  numbers.resize(4, 0);
  std::vector<uint32_t> distribution =
      platform::LeadingNumbers(platform::OsReleaseValue(osRelease, "VERSION_ID"), 3);
  distribution.resize(3, 0);
  numbers.insert(numbers.end(), distribution.begin(), distribution.end());
  numbers.resize(9, 0);
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) text += (i ? "." : "") + std::to_string(numbers[i]);
  return Wide(text);
}

std::wstring GetOsInfo() {
  return OsInfoText(platform::ReadSystemText(kOsReleasePath), platform::ReadDeviceInfo().osRelease);
}

std::wstring GetCpuInfo() {
  const std::string model = platform::ColonValue(platform::ReadSystemText("/proc/cpuinfo"), "model name");
  return model.empty() ? L"error" : Wide(model);
}

std::wstring GetMemInfo() {
  platform::MemoryStatus memory;
  platform::ReadMemoryStatus(&memory);
  char text[128];
  std::snprintf(text, sizeof(text), "Total Mem %" PRIu64 " MB,Available Mem %" PRIu64 " MB,Virtual Mem %" PRIu64 " MB",
                memory.total >> 20, memory.available >> 20, (memory.available + memory.swapFree) >> 20);
  return Wide(text);
}

std::wstring GetOsVersionNumbers() {
  return OsVersionNumbersText(platform::ReadDeviceInfo().osRelease, platform::ReadSystemText(kOsReleasePath));
}

ReportDevices ListReportDevices() {
  ReportDevices devices;
  if (std::shared_ptr<platform::audio::AudioBackend> audio = platform::audio::GetAudioBackend()) {
    std::vector<uint32_t> ids;
    if (audio->DeviceIds(&ids)) {
      using platform::audio::Direction;
      const std::pair<Direction, std::vector<std::wstring>*> lists[] = {{Direction::Input, &devices.audioCapture},
                                                                        {Direction::Output, &devices.audioPlay}};
      for (uint32_t id : ids) {
        for (const auto& [direction, list] : lists) {
          std::string name;
          int channels = 0;
          if (audio->Channels(id, direction, &channels) && channels > 0 && audio->Name(id, direction, &name))
            list->push_back(Wide(name));
        }
      }
    }
  }
  for (const platform::camera::CameraInfo& camera : platform::camera::GetCameraBackend().List())
    devices.videoCapture.push_back(Wide(camera.name));
  return devices;
}

}  // namespace kqcommon
