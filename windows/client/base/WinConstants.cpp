#include "windows/client/base/WinConstants.h"

#include <mutex>

namespace winclient {

VideoResolution PickVideoResolution(int32_t width, int32_t height) {
  for (const VideoResolution& entry : kVideoResolutions) {
    if (entry.width >= width && entry.height >= height) return entry;
  }
  return {1920, 1080};
}

const std::unordered_map<std::string, int32_t>& RemoteCommandTable() {
  static const std::unordered_map<std::string, int32_t> table = [] {
    std::unordered_map<std::string, int32_t> t(8);
    t.max_load_factor(1.0f);
    t.insert({{"SOFTWARE_UPGRADE", 1}, {"HARDWARE_UPGRADE", 2}, {"UPLOAD_LOG", 3}, {"SHUTDOWN", 4},
              {"REBOOT", 5}, {"EDIT_USERINFO", 6}, {"DEACTIVATE", 7}, {"DELETE", 7}});
    return t;
  }();
  return table;
}

namespace {

std::mutex g_productIdLock;
std::wstring g_productId;  // guarded by g_productIdLock

}  // namespace

void SetConfiguredProductId(const std::wstring& productId) {
  std::lock_guard<std::mutex> hold(g_productIdLock);
  g_productId = productId;
}

bool IsShareDongleTerminal() {
  std::lock_guard<std::mutex> hold(g_productIdLock);
  return !g_productId.empty() && g_productId.find(kShareDongleModelCode) != std::wstring::npos;
}

}  // namespace winclient
