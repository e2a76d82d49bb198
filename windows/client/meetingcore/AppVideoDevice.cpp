#include "windows/client/meetingcore/AppVideoDevice.h"

#include <algorithm>

#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

namespace {

// The listing answers every camera the device layer knows; more than this is not kept.
constexpr int32_t kListCapacity = 64;

bool SameCamera(const VideoCapDevInfo& a, const VideoCapDevInfo& b) {
  return a.nDevIndex == b.nDevIndex && CameraNameOf(a) == CameraNameOf(b);
}

}  // namespace

bool AppVideoDevice::VideoEnabled() const {
  if (!m_config) return true;
  ProductInfo* product = nullptr;
  if (!m_config->GetProductInfo(&product) || !product) return true;
  const bool enabled = product->roomConfig.bEnableVideo != 0;
  m_config->FreeProductInfo(product, false);
  return enabled;
}

bool AppVideoDevice::PreInit(IComponentFactory* factory) {
  if (m_lister) return true;
  m_factory = factory;
  if (!factory) return false;
  void* made = nullptr;
  if (FAILED(factory->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &made)) || !made) {
    KQ_LOG("Create Video Device Component Failed.\n");
    return false;
  }
  m_lister = static_cast<IVideoDevice*>(made);
  return true;
}

std::vector<VideoCaptureDeviceInfo> AppVideoDevice::ListCameras() {
  std::vector<VideoCaptureDeviceInfo> cameras;
  if (!m_lister) return cameras;
  std::vector<VideoCapDevInfo> table(kListCapacity);
  const int32_t count = std::clamp(m_lister->GetCurCapDeviceInfo(table.data(), kListCapacity), 0, kListCapacity);
  for (int32_t i = 0; i < count; ++i) {
    VideoCaptureDeviceInfo info;
    static_cast<VideoCapDevInfo&>(info) = table[size_t(i)];
    info.szName[kVideoDeviceTextChars - 1] = L'\0';
    cameras.push_back(info);
  }
  return cameras;
}

bool AppVideoDevice::AddEntry(const VideoCaptureDeviceInfo& info) {
  if (!m_factory || m_devices.Entries().size() >= LocalVideoDevice::kMaxEntries) return false;
  if (info.nDevIndex < 0 || info.nDevIndex > 255) return false;
  void* made = nullptr;
  if (FAILED(m_factory->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &made)) || !made) {
    KQ_LOG("Create Video Device Component Failed.\n");
    return false;
  }
  VideoDeviceEntry entry;
  entry.deviceId = uint8_t(info.nDevIndex);
  entry.videoDevice = static_cast<IVideoDevice*>(made);
  entry.info = info;
  void* render = nullptr;
  if (SUCCEEDED(entry.videoDevice->QueryInterface(IID_IVideoRenderManager, &render)) && render)
    entry.renderManager = static_cast<IVideoRenderManager*>(render);
  m_devices.Entries().push_back(entry);
  return true;
}

bool AppVideoDevice::Init(IComponentFactory* factory) {
  if (!m_lister && !PreInit(factory)) return false;
  if (!m_factory) m_factory = factory;
  m_devices.ReleaseEntries();
  if (!VideoEnabled()) return true;
  // The video component lists the cameras it has looked for; it looks on this call.
  m_lister->NotifyCapDeviceChange();
  for (const VideoCaptureDeviceInfo& camera : ListCameras()) {
    if (m_devices.Entries().size() >= LocalVideoDevice::kMaxEntries) break;
    AddEntry(camera);
  }
  return true;
}

void AppVideoDevice::GetDeviceLists(std::list<VideoCaptureDeviceInfo>* added,
                                    std::list<VideoCaptureDeviceInfo>* removed) {
  if (!VideoEnabled() || !m_lister) return;
  const std::vector<VideoCaptureDeviceInfo> cameras = ListCameras();
  std::vector<VideoDeviceEntry>& entries = m_devices.Entries();
  for (auto at = entries.begin(); at != entries.end();) {
    const bool present = std::any_of(cameras.begin(), cameras.end(),
                                     [&](const VideoCaptureDeviceInfo& c) { return SameCamera(c, at->info); });
    if (present) {
      ++at;
      continue;
    }
    removed->push_back(at->info);
    if (at->renderManager) at->renderManager->Release();
    if (at->videoDevice) at->videoDevice->Release();
    at = entries.erase(at);
  }
  for (const VideoCaptureDeviceInfo& camera : cameras) {
    const bool known = std::any_of(entries.begin(), entries.end(),
                                   [&](const VideoDeviceEntry& e) { return SameCamera(camera, e.info); });
    if (known || entries.size() >= LocalVideoDevice::kMaxEntries) continue;
    if (AddEntry(camera)) added->push_back(camera);
  }
}

void AppVideoDevice::Release() {
  m_devices.ReleaseEntries();
  if (m_lister) m_lister->Release();
  m_lister = nullptr;
}

}  // namespace meetingcore
