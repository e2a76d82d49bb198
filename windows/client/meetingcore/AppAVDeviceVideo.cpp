// The video operations of the application's AV devices and the time overlay.
#include <ctime>

#include "base/wtypes.h"
#include "platform/clock.h"
#include "windows/client/meetingcore/OsdTickThread.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppAVDevice.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/DefaultCameraSetting.h"

namespace meetingcore {

namespace {

std::atomic<bool> g_defaultDataDone{false};

void LogVideoEntry(const char* name) { KQ_LOG("%s()\n", name); }

// (horizontal, vertical): -1 anchors at the right or bottom edge, 0 at the left or top.
void OsdPositionToAnchor(int32_t position, int32_t* horizontal, int32_t* vertical) {
  // Position 2 is the top right corner, 3 the bottom left and 4 the bottom right. Other values,
  // such as 0, 1 or 9, fall to the top left, so an unknown position still gives a usable anchor.
  switch (position) {
    case 2:
      *horizontal = -1, *vertical = 0;
      break;
    case 3:
      *horizontal = 0, *vertical = -1;
      break;
    case 4:
      *horizontal = -1, *vertical = -1;
      break;
    default:
      *horizontal = 0, *vertical = 0;
  }
}

// One wait is a tenth of the drawing period, so the overlay thread checks its stop flag and the
// pump about ten times a second and ends soon after either changes.
constexpr uint32_t kOsdWaitMs = 100;
constexpr uint32_t kOsdPeriodMs = 1000;
// The text's index in the camera's overlay, and the size divisor it is drawn with.
constexpr int32_t kOsdTextIndex = 1;
constexpr int32_t kOsdSizeBase = 20;

}  // namespace

void AppAVDevice::ResetDefaultDataForTest() { g_defaultDataDone.store(false); }

bool AppAVDevice::InitDefaultData() {
  // exchange sets the flag and returns its old value in one step, so of two callers at once just
  // one goes on. The flag is taken before m_video is looked at: a call without a video component
  // also uses up the run and answers true.
  if (g_defaultDataDone.exchange(true)) return false;
  const std::wstring stored = StoredDefaultDevices().videoCapture;
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!m_video) return true;
  m_video->SetDefaultName(stored);
  m_currentVideoId.store(m_video->GetDefaultDeviceID());
  return true;
}

// The product record is borrowed from the configuration and given back once its four values are
// copied. Without a configuration or product the limits keep the values VideoLimits starts with.
VideoLimits AppAVDevice::Limits() {
  VideoLimits limits;
  ProductInfo* product = nullptr;
  if (m_config && m_config->GetProductInfo(&product) && product) {
    const RoomConfig& room = product->roomConfig;
    limits.maxWidth = uint32_t(room.nVideoWidth);
    limits.maxHeight = uint32_t(room.nVideoHeight);
    limits.maxKbps = uint32_t(room.nVideoBitrate);
    limits.maxFrameRate = uint32_t(room.nVideoFrameRate);
    m_config->FreeProductInfo(product, false);
  }
  return limits;
}

int AppAVDevice::GetVideoInputCount(int deviceId) {
  LogVideoEntry("meetingcore::AppAVDevice::GetVideoInputCount");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  VideoDeviceEntry* entry = m_video ? m_video->FindContainer(deviceId) : nullptr;
  return entry && entry->videoDevice ? entry->videoDevice->GetVideoInputCount() : 0;
}

void AppAVDevice::GetVideoInputInfo(int deviceId, int input, wchar_t* name, int size, int* type) {
  LogVideoEntry("meetingcore::AppAVDevice::GetVideoInputInfo");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  VideoDeviceEntry* entry = m_video ? m_video->FindContainer(deviceId) : nullptr;
  // A negative size would become a huge unsigned one in the cast below, so it is refused here.
  if (entry && entry->videoDevice && size >= 0)
    entry->videoDevice->GetVideoInputInfo(input, name, uint32_t(size), type);
}

int AppAVDevice::GetVideoDeviceCount() {
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  return m_video ? int(m_video->Entries().size()) : 0;
}

// *count is written and not read as a capacity, so destination needs room for every entry; a null
// destination asks for the count alone. Without a video component *count keeps the caller's value.
void AppAVDevice::GetLocalVideoDevice(VideoCaptureDeviceInfo* destination, int* count) {
  LogVideoEntry("meetingcore::AppAVDevice::GetLocalVideoDevice");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!m_video || !count) return;
  const std::vector<VideoDeviceEntry>& entries = m_video->Entries();
  *count = int(entries.size());
  if (!destination) return;
  for (size_t i = 0; i < entries.size(); ++i) destination[i] = entries[i].info;
}

void AppAVDevice::CopyVideoInfo(LocalVideoDevice* target) {
  if (!target) return;
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  target->ReleaseEntries();
  if (m_video) m_appVideo.CopyVideoInfo(target);
}

// Compares the camera's name, not the identifier text that SetDefaultVideoDevice stores, so two
// cameras of the same name cannot be told apart here.
bool AppAVDevice::IsVideoDeviceExist(const wchar_t* name) {
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!m_video || !name) return false;
  for (const VideoDeviceEntry& entry : m_video->Entries())
    if (CameraNameOf(entry.info) == name) return true;
  return false;
}

bool AppAVDevice::GetEnableVideo() {
  LogVideoEntry("meetingcore::AppAVDevice::GetEnableVideo");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  return m_video && m_video->Enabled();
}

void AppAVDevice::SetEnableVideo(bool enable) {
  LogVideoEntry("meetingcore::AppAVDevice::SetEnableVideo");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!m_video) return;
  for (VideoDeviceEntry& entry : m_video->Entries())
    if (entry.videoDevice) entry.videoDevice->Enable(enable);
  m_video->SetEnabled(enable);
}

int AppAVDevice::GetDefaultVideoDevice() {
  LogVideoEntry("meetingcore::AppAVDevice::GetDefaultVideoDevice");
  std::wstring stored;
  // The settings store is asked first and the configuration's record is the fallback. This getter
  // also changes state: the name goes to the component and m_currentVideoId becomes the ID found
  // for it. Without a video component the last known ID is returned, -1 at the start.
  if (!ReadDefaultCamera(m_components ? m_components->GetLocalSettings() : nullptr, &stored))
    stored = StoredDefaultDevices().videoCapture;
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (m_video) {
    m_video->SetDefaultName(stored);
    m_currentVideoId.store(m_video->GetDefaultDeviceID());
  }
  return m_currentVideoId.load();
}

// Works in stages: under m_videoLock it finds the camera and applies its parameters, then it
// stores the choice without holding that lock, and last it tells the meetings, which must not be
// called while the lock is held.
bool AppAVDevice::SetDefaultVideoDevice(int deviceId) {
  LogVideoEntry("meetingcore::AppAVDevice::SetDefaultVideoDevice");
  std::wstring name;
  {
    std::lock_guard<std::recursive_mutex> hold(m_videoLock);
    if (!m_video) return false;
    // Choosing the current camera again applies no parameters, stores nothing and tells no
    // meeting.
    if (deviceId == m_currentVideoId.load()) return true;
    const int32_t index = m_video->GetDeviceIndexByID(deviceId);
    if (index < 0) return false;
    // The camera is stored by its identifier text, which tells it apart when it returns.
    name = CameraIdOf(m_video->Entries()[size_t(index)].info);
    if (name.empty()) return false;
    // The camera's stored record is used, else the configuration's default for it; without a
    // configuration vp keeps its initial values. The stored record is copied so that it can be
    // given back at once.
    VideoParam vp;
    VideoParam* stored = nullptr;
    if (m_config && m_config->GetVideoParam(uint8_t(deviceId), &stored) && stored) {
      vp = *stored;
      m_config->FreeVideoParam(stored, false);
    } else if (m_config) {
      vp = m_config->GetDefaultVideoParam(uint8_t(deviceId));
    }
    VideoCaptureParam cp;
    cp.Reset();
    MakeVideoCaptureParam(deviceId, vp, Limits(), &cp);
    m_video->SetVideoParam(deviceId, cp);
    m_video->SetSegmentBgSource(deviceId, vp);
  }
  AVDeviceNameRecord names = StoredDefaultDevices();
  names.videoCapture = name;
  if (m_config) m_config->SetDefaultDevices(names);
  // Meetings compare a returning camera with the stored setting, so it is stored there.
  if (!WriteDefaultCamera(m_components ? m_components->GetLocalSettings() : nullptr, name))
    KQ_LOG("AppAVDevice::SetDefaultVideoDevice the default camera was not stored.\n");
  {
    std::lock_guard<std::recursive_mutex> hold(m_videoLock);
    if (m_video) m_video->SetDefaultName(name);
  }
  // Set before the meetings are told, so a share component that reads the current camera during
  // its call finds the new ID.
  m_currentVideoId.store(deviceId);
  ForEachShare([&](AVShareComponent* share) { share->OnSetDefaultVideoDevice(deviceId); });
  return true;
}

int AppAVDevice::GetVideoDeviceIndexByID(int deviceId) {
  LogVideoEntry("meetingcore::AppAVDevice::GetVideoDeviceIndexByID");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  return m_video ? m_video->GetDeviceIndexByID(deviceId) : -1;
}

int AppAVDevice::GetVideoDeviceIDByIndex(int index) {
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!m_video || index < 0 || size_t(index) >= m_video->Entries().size()) return -1;
  return m_video->Entries()[size_t(index)].deviceId;
}

bool AppAVDevice::CreateLocalVideoView(VideoViewInfo* view, void* render) {
  LogVideoEntry("meetingcore::AppAVDevice::CreateLocalVideoView");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!view || !m_video || m_video->Entries().empty()) {
    KQ_LOG("AppAVDevice::CreateLocalVideoView Fail.\n");
    return false;
  }
  VideoDeviceEntry* entry = m_video->FindContainer(view->mediaId);
  if (!entry || !entry->renderManager) {
    KQ_LOG("AppAVDevice::CreateLocalVideoView Fail 2.\n");
    return false;
  }
  uint32_t handle = 0;
  const HRESULT hr =
      entry->renderManager->AddRender(view->window, static_cast<const WBASE_NOTIFY*>(render), &handle);
  // A handle of 0 counts as failure even with a good result code, because a renderId of 0 is how
  // DestroyVideoView recognises a view without a render.
  const bool made = SUCCEEDED(hr) && handle != 0;
  if (made) {
    view->renderId = handle;
    // An area without width or height sets no rectangle: 0,0,320,240 is passed on, 0,0,0,240 is
    // not.
    if (view->left != view->right && view->top != view->bottom) {
      VideoRenderRect rect{view->left, view->top, view->right, view->bottom};
      entry->renderManager->SetRenderRect(handle, &rect);
    }
    entry->renderManager->SetDisplayMode(handle, view->displayMode);
    view->renderManager = entry->renderManager;
    view->deviceObject = entry->videoDevice;
    view->isLocal = 1;
  }
  KQ_LOG("AppAVDevice::CreateLocalVideoView [%d,%d]:%d,%d.\n", int(view->userId), int(view->mediaId), int(handle),
         int(reinterpret_cast<intptr_t>(view->window)));
  return made;
}

void AppAVDevice::DestroyVideoView(VideoViewInfo* view) {
  LogVideoEntry("meetingcore::AppAVDevice::DestroyVideoView");
  if (!view || view->renderId == 0 || !view->renderManager) {
    KQ_LOG("AppAVDevice::DestroyVideoView Fail.\n");
    return;
  }
  view->renderManager->RemoveRender(view->renderId);
  // Clearing the fields makes a second call for the same view stop at the check above instead of
  // removing the handle twice.
  view->renderId = 0;
  view->renderManager = nullptr;
  view->deviceObject = nullptr;
}

void AppAVDevice::ShowPropertyPage(int deviceId, void* window) {
  LogVideoEntry("meetingcore::AppAVDevice::ShowPropertyPage");
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  VideoDeviceEntry* entry = m_video ? m_video->FindContainer(deviceId) : nullptr;
  if (entry && entry->videoDevice && window) entry->videoDevice->ShowPropertyPage(window);
}

bool AppAVDevice::ApplyVideoParam(int deviceId, const VideoParam& param) {
  LogVideoEntry("meetingcore::AppAVDevice::ApplyVideoParam");
  // A value of -1 in nHSlip or nBeautyLevel means that the caller leaves it open, so it is filled
  // in on a copy. That completed copy, not param, is applied to the camera, stored and passed to
  // the meetings.
  VideoParam copy = param;
  int r = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_videoLock);
    if (!m_video || m_video->GetDeviceIndexByID(deviceId) < 0) {
      KQ_LOG("ApplyVideoParam ID = %d Failed.\n", deviceId);
      return false;
    }
    // With nHSlip -1, nBeautyLevel 5 and a stored nHSlip of 1, the copy ends with 1 and 5. When
    // neither value is -1 the configuration is not read here; without a configuration an open
    // value becomes 0.
    if (copy.nHSlip == -1 || copy.nBeautyLevel == -1) {
      VideoParam base;
      bool found = false;
      VideoParam* stored = nullptr;
      if (m_config && m_config->GetVideoParam(uint8_t(copy.nCapDevId), &stored) && stored) {
        base = *stored;
        m_config->FreeVideoParam(stored, false);
        found = true;
      } else if (m_config) {
        base = m_config->GetDefaultVideoParam(0);
        found = true;
      }
      if (copy.nHSlip == -1) copy.nHSlip = found ? base.nHSlip : 0;
      if (copy.nBeautyLevel == -1) copy.nBeautyLevel = found ? base.nBeautyLevel : 0;
    }
    VideoCaptureParam cp;
    cp.Reset();
    MakeVideoCaptureParam(copy.nCapDevId, copy, Limits(), &cp);
    r = m_video->SetVideoParam(deviceId, cp);
    m_video->SetSegmentBgSource(deviceId, copy);
  }
  // A result of 0 skips both storing and telling the meetings. A negative one does both, but the
  // method returns true for positive results alone. The lock is already released here, as
  // ForEachShare calls into the meetings.
  if (r != 0) {
    if (m_config) m_config->SetVideoParam(uint8_t(copy.nCapDevId), copy);
    ForEachShare([&](AVShareComponent* share) { share->OnApplyVideoParam(deviceId, copy); });
  }
  // Started whatever r was. Turning the setting off later does not end the thread; DrawOsd reads
  // each camera's stored setting again at every tick.
  if (copy.nShowSysTime != 0) ShowVideoSystemTime();
  return r > 0;
}

bool AppAVDevice::ApplyVideoParam(const VideoParam& param) {
  LogVideoEntry("meetingcore::AppAVDevice::ApplyVideoParam");
  return ApplyVideoParam(param.nCapDevId, param);
}

void AppAVDevice::SetDefaultVideoDeviceName(const wchar_t* name) {
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  // Changes the component's name alone: m_currentVideoId, the configuration and the settings store
  // stay as they are.
  if (m_video) m_video->SetDefaultName(name ? name : L"");
}

bool AppAVDevice::VideoChange() {
  std::list<VideoDeviceEntry> addedEntries, removedEntries;
  int32_t firstRemaining = -1;
  {
    std::lock_guard<std::recursive_mutex> hold(m_videoLock);
    if (!m_video) return false;
    // With no camera left the listing component asks, so that a new one is found.
    IVideoDevice* notifier = nullptr;
    for (VideoDeviceEntry& entry : m_video->Entries())
      if (entry.videoDevice) {
        notifier = entry.videoDevice;
        break;
      }
    if (notifier)
      notifier->NotifyCapDeviceChange();
    else
      m_appVideo.NotifyListerOfChange();
    m_appVideo.GetDeviceLists(&addedEntries, &removedEntries);
    // The camera to take over if the current one is among the removed; firstRemaining stays -1
    // when none is left.
    if (!m_video->Entries().empty()) firstRemaining = m_video->Entries().front().deviceId;
  }
  if (addedEntries.empty() && removedEntries.empty()) return false;
  for (const VideoDeviceEntry& gone : removedEntries)
    if (gone.deviceId >= 0 && gone.deviceId == m_currentVideoId.load()) SetDefaultVideoDevice(firstRemaining);
  std::list<VideoCaptureDeviceInfo> added, removed;
  for (const VideoDeviceEntry& entry : addedEntries) added.push_back(entry.info);
  for (const VideoDeviceEntry& entry : removedEntries) removed.push_back(entry.info);
  m_videoObservers.Notify(
      [&](IVideoDeviceChangeNotify* observer) { observer->OnVideoDeviceChange(added, removed); });
  return true;
}

// --- Time overlay ---

void AppAVDevice::ShowVideoSystemTime() {
  LogVideoEntry("meetingcore::AppAVDevice::ShowVideoSystemTime");
  // The flag is set before the start is tried, so a thread that failed to start is not tried
  // again.
  if (m_osdStarted) return;
  m_osdStarted = true;
  // OnOsdTick uses m_osdThread, so the member has to be assigned before StartThread lets the
  // thread run.
  m_osdThread = std::make_unique<OsdTickThread>([this] { OnOsdTick(); });
  if (!m_osdThread->StartThread()) KQ_LOG("AppAVDevice::ShowVideoSystemTime no overlay thread.\n");
}

void AppAVDevice::OnOsdTick() {
  // The counter reads 901 after nine waits and 1001 after ten, when the first message is posted.
  // It then restarts at 0 and reaches 1000 after ten more waits, so a message goes out about once
  // a second.
  uint32_t counter = 1;
  for (;;) {
    if (!m_osdThread->Wait(kOsdWaitMs) || m_osdStop.load()) return;
    counter += kOsdWaitMs;
    {
      // Holding m_pumpLock over the post keeps the pump from being taken away between the check
      // and PostMsg.
      std::lock_guard<std::mutex> hold(m_pumpLock);
      if (!m_pump) return;
      // Counted from 1 in steps of 100: the period has passed once the counter reaches it.
      if (counter >= kOsdPeriodMs) {
        m_pump->PostMsg(m_handlerId, kMsgOsdTick, 0, 0, nullptr);
        counter = 0;
      }
    }
    // Counted only once the wait's message is posted: whoever sees the count can pump it.
    m_osdTicks.fetch_add(1);
  }
}

// Messages of other types are released and answered with true as well. The release comes last
// because the type is read from the message.
bool AppAVDevice::HandleProcess(commonutil::Message* message) {
  if (!message) return false;
  if (message->type == kMsgOsdTick) DrawOsd();
  commonutil::ReleaseMessage(message);
  return true;
}

void AppAVDevice::DrawOsd() {
  if (!m_config) return;
  VideoOSDParam* osd = nullptr;
  if (!m_config->GetVideoOSDParam(&osd) || !osd) return;
  uint32_t colour = osd->userName.dwColor;
  int32_t size = osd->userName.nFontSize;
  int32_t position = osd->userName.nPosition;
  m_config->FreeVideoOSDParam(osd, false);
  // Three zeros are taken as no setting. Position 3 then becomes the anchor (0, -1), the bottom
  // left. One value other than zero keeps the record: size 20 with colour 0 and position 0 is
  // drawn at the top left.
  if (colour == 0 && size == 0 && position == 0) {
    colour = 0xFF9731;
    size = 12;
    position = 3;
  }
  const time_t now = time_t(platform::WallUs() / 1000000u);
  tm local{};
  localtime_r(&now, &local);
  wchar_t text[64] = {};
  swprintf(text, 64, L"%02d:%02d:%02d %04d-%02d-%02d", local.tm_hour, local.tm_min, local.tm_sec,
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  int32_t horizontal = 0, vertical = 0;
  OsdPositionToAnchor(position, &horizontal, &vertical);
  std::lock_guard<std::recursive_mutex> hold(m_videoLock);
  if (!m_video) return;
  for (VideoDeviceEntry& entry : m_video->Entries()) {
    if (!entry.videoDevice) continue;
    VideoParam* stored = nullptr;
    if (!m_config->GetVideoParam(entry.deviceId, &stored) || !stored) continue;
    const bool show = stored->nShowSysTime != 0;
    m_config->FreeVideoParam(stored, false);
    // A camera whose record has nShowSysTime at 0 is still called, with a null text, instead of
    // being skipped.
    entry.videoDevice->SetText3(kOsdTextIndex, show ? text : nullptr, colour, size, kOsdSizeBase, horizontal,
                                vertical);
  }
}

}  // namespace meetingcore
