#include "tests/support/FakeRoomDevices.h"

#include <cwchar>

namespace testsupport {

bool FakeAudioDevice::Name(const std::vector<std::wstring>& names, const wchar_t* prefix, int32_t index,
                           int32_t count, wchar_t* out) {
  if (!out || index < 0 || index >= count) return false;
  if (size_t(index) < names.size())
    std::swprintf(out, kDeviceNameChars, L"%ls", names[size_t(index)].c_str());
  else
    std::swprintf(out, kDeviceNameChars, L"%ls %d", prefix, int(index));
  return true;
}

}  // namespace testsupport
