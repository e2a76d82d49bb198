/*
 * Keeps the set of local cameras in step with what the video component reports. PreInit creates
 * one component used for listing, Init builds the first set of entries from it, and GetDeviceLists
 * later compares a new listing with the stored one to find arrivals and departures. Cameras are
 * matched by the id CameraIdOf gives, not by position. The product's room configuration decides
 * whether video is used and whether Init may open more than one camera. CopyVideoInfo gives
 * another holder its own references, and Release gives back the entries and the lister.
 */
#include "windows/client/meetingcore/AppVideoDevice.h"

#include <algorithm>

#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

namespace {

// Looks at the first count records only, as a listing is always padded with blank ones up to its
// capacity.
bool Listed(const std::vector<VideoCapDevInfo>& records, int32_t count, const std::wstring& id) {
  for (int32_t i = 0; i < count; ++i)
    if (CameraIdOf(records[size_t(i)]) == id) return true;
  return false;
}

// Builds an entry carrying the camera's description alone, with nothing created for it.
VideoDeviceEntry Unplaced(const VideoCapDevInfo& info) {
  VideoDeviceEntry entry;
  static_cast<VideoCapDevInfo&>(entry.info) = info;
  return entry;
}

// Clears the pointers after the release, so a record handed on afterwards cannot reach the
// objects.
void ReleasePointers(VideoDeviceEntry* entry) {
  if (entry->renderManager) entry->renderManager->Release();
  if (entry->videoDevice) entry->videoDevice->Release();
  entry->renderManager = nullptr;
  entry->videoDevice = nullptr;
}

}  // namespace

// Without a configuration or a product record video counts as enabled, whereas
// SupportMultiVideoChannel falls back to false. The flag is read before the copy goes back to the
// configuration that allocated it.
bool AppVideoDevice::VideoEnabled() const {
  if (!m_config) return true;
  ProductInfo* product = nullptr;
  if (!m_config->GetProductInfo(&product) || !product) return true;
  const bool enabled = product->roomConfig.bEnableVideo != 0;
  m_config->FreeProductInfo(product, false);
  return enabled;
}

bool AppVideoDevice::SupportMultiVideoChannel() const {
  if (!m_config) return false;
  ProductInfo* product = nullptr;
  if (!m_config->GetProductInfo(&product) || !product) return false;
  const bool multiple = product->roomConfig.bEnableMultiVideo != 0;
  m_config->FreeProductInfo(product, false);
  return multiple;
}

// Does nothing when a lister exists, so it can run ahead of Init, which then skips it.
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

// The vector always has full capacity; only the returned count tells how many records are real.
// The count is clamped, so -1 becomes 0 and a value above the capacity becomes the capacity, and
// callers can index by it. The last character of both texts is forced to zero, because they are
// later read as terminated strings.
int32_t AppVideoDevice::ListCameras(std::vector<VideoCapDevInfo>* records) {
  records->assign(size_t(LocalVideoDevice::kEnumerationCapacity), VideoCapDevInfo{});
  if (!m_lister) return 0;
  const int32_t count = std::clamp(m_lister->GetCurCapDeviceInfo(records->data(), LocalVideoDevice::kEnumerationCapacity),
                                   0, LocalVideoDevice::kEnumerationCapacity);
  for (VideoCapDevInfo& record : *records) {
    record.szUniqueId[kVideoDeviceTextChars - 1] = L'\0';
    record.szName[kVideoDeviceTextChars - 1] = L'\0';
  }
  return count;
}

// Can be called again: the old entries are released first. With video disabled it still succeeds,
// leaving no entries.
bool AppVideoDevice::Init(IComponentFactory* factory) {
  KQ_LOG("LocalVideoDevice::Init--------------------------------\n");
  if (!m_lister && !PreInit(factory)) {
    KQ_LOG("Create Video Component Failed .\n");
    return false;
  }
  if (!m_factory) m_factory = factory;
  m_devices.ReleaseEntries();
  if (!VideoEnabled()) return true;
  // The video component lists the cameras it has looked for; it looks on this call.
  m_lister->NotifyCapDeviceChange();
  const int32_t present = m_lister->GetCapDevicesCount();
  KQ_LOG("GetCapDevicesCount : deviceCount:%d .\n", int(present));
  // With several channels the number follows the cameras present: -1 gives 0, and more than
  // kMaxEntries gives kMaxEntries. Without them it is 1, whatever the present count says.
  const size_t wanted =
      SupportMultiVideoChannel() ? std::min<size_t>(size_t(std::max(present, 0)), LocalVideoDevice::kMaxEntries) : 1;
  std::vector<VideoCapDevInfo> records;
  const int32_t count = ListCameras(&records);
  KQ_LOG("GetCapDeviceInfo all_device_count:%d .\n", int(count));
  m_devices.SetEnumeration(records, count);
  for (size_t i = 0; i < wanted && i < records.size(); ++i) {
    VideoDeviceEntry entry;
    if (LocalVideoDevice::CreateContainer(m_factory, records[i], &entry)) m_devices.Entries().push_back(entry);
  }
  KQ_LOG("LocalVideoDevice::Init--------------------------------\n");
  return true;
}

// With A and B stored and B and C listed now, A is reported as removed, C as added, and B as
// neither. Both output lists are emptied even when video is off.
void AppVideoDevice::GetDeviceLists(std::list<VideoDeviceEntry>* added, std::list<VideoDeviceEntry>* removed) {
  added->clear();
  removed->clear();
  if (!VideoEnabled() || !m_lister) return;
  std::vector<VideoDeviceEntry>& entries = m_devices.Entries();
  std::vector<VideoCapDevInfo> records;
  const int32_t count = ListCameras(&records);
  // A reference into the stored listing, so the new one may be stored only after both loops are
  // done with it.
  const std::vector<VideoCapDevInfo>& previous = m_devices.LastEnumeration();
  const int32_t previousCount = m_devices.DeviceCount();

  for (int32_t i = 0; i < previousCount; ++i) {
    const VideoCapDevInfo& gone = previous[size_t(i)];
    const std::wstring id = CameraIdOf(gone);
    if (Listed(records, count, id)) continue;
    VideoDeviceEntry record = Unplaced(gone);
    const auto held = std::find_if(entries.begin(), entries.end(),
                                   [&](const VideoDeviceEntry& entry) { return CameraIdOf(entry.info) == id; });
    if (held != entries.end()) {
      // The record takes over the entry's pointers and releases them, then the entry is erased.
      // The caller thus gets the description without live objects, and each reference is given
      // back once.
      record = *held;
      ReleasePointers(&record);
      entries.erase(held);
    }
    removed->push_back(record);
  }

  for (int32_t i = 0; i < count; ++i) {
    const VideoCapDevInfo& camera = records[size_t(i)];
    const std::wstring id = CameraIdOf(camera);
    VideoDeviceEntry record = Unplaced(camera);
    const bool held = std::any_of(entries.begin(), entries.end(),
                                  [&](const VideoDeviceEntry& entry) { return CameraIdOf(entry.info) == id; });
    VideoDeviceEntry made;
    // A camera that was listed before but has no entry gets another try here, without being
    // reported as added again. When the set is full or creation fails, a new camera is still
    // reported, but with its description only.
    if (!held && entries.size() < LocalVideoDevice::kMaxEntries &&
        LocalVideoDevice::CreateContainer(m_factory, camera, &made)) {
      record = made;
      entries.push_back(made);
      std::stable_sort(entries.begin(), entries.end(),
                       [](const VideoDeviceEntry& a, const VideoDeviceEntry& b) { return a.deviceId < b.deviceId; });
    }
    if (!Listed(previous, previousCount, id)) added->push_back(record);
  }

  m_devices.SetEnumeration(records, count);
  // Entries made just now must follow the disabled state too, so it is applied to the whole set.
  if (!m_devices.Enabled())
    for (VideoDeviceEntry& entry : entries)
      if (entry.videoDevice) entry.videoDevice->Enable(false);
}

void AppVideoDevice::CopyVideoInfo(LocalVideoDevice* target) {
  KQ_LOG("CopyVideoInfo.\n");
  if (!target || target == &m_devices) return;
  target->Entries().clear();
  for (const VideoDeviceEntry& entry : m_devices.Entries()) {
    VideoDeviceEntry copy = entry;
    copy.videoDevice = nullptr;
    copy.renderManager = nullptr;
    void* device = nullptr;
    void* render = nullptr;
    // QueryInterface is used to obtain a separate reference for the target, so both holders can
    // release independently. An entry is copied whole or not at all: if the render manager cannot
    // be had, the device reference just taken is given back.
    if (entry.videoDevice && (FAILED(entry.videoDevice->QueryInterface(IID_IVideoDevice, &device)) || !device))
      continue;
    if (entry.renderManager &&
        (FAILED(entry.renderManager->QueryInterface(IID_IVideoRenderManager, &render)) || !render)) {
      if (device) static_cast<IVideoDevice*>(device)->Release();
      continue;
    }
    copy.videoDevice = static_cast<IVideoDevice*>(device);
    copy.renderManager = static_cast<IVideoRenderManager*>(render);
    target->Entries().push_back(copy);
  }
  // This is the source's camera count, not the number of entries copied; the two differ when an
  // entry was skipped.
  target->SetDeviceCount(m_devices.DeviceCount());
}

// Clearing the lister lets a later Init create a new one, for which it must be given a factory
// again.
void AppVideoDevice::Release() {
  m_devices.ReleaseEntries();
  if (m_lister) m_lister->Release();
  m_lister = nullptr;
}

}  // namespace meetingcore
