#include "Sonvix/WAVDevice/GlobalDeviceManager.h"

#include <cstring>
#include <cwchar>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"
#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"
#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"
#include "base/charset.h"

#define DEVMGR_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/GlobalDeviceManager", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

std::atomic<uint32_t> g_streamCounter{0};

std::string Utf8Of(const wchar_t* text) {
  char buffer[1024] = {};
  if (text && text[0]) WBASELIB::WideToUtf8(text, buffer, sizeof buffer);
  return buffer;
}

void CopyWide(wchar_t* out, const wchar_t* text) {
  std::wmemset(out, 0, kVideoCapDevTextChars);
  if (text) std::wcsncpy(out, text, kVideoCapDevTextChars - 1);
}

void ResetSlot(VideoCapDevRecord* slot, int32_t number) {
  *slot = VideoCapDevRecord{};
  slot->nDevIndex = number;
}

}  // namespace

CGlobalDeviceManager::CGlobalDeviceManager() : CFrameUnknown("GlobalDeviceManager", nullptr, nullptr) {
  DEVMGR_LOG("Construction Component");
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot) m_devices[slot] = VideoCapDevRecord{};
}

CGlobalDeviceManager::~CGlobalDeviceManager() {
  DEVMGR_LOG("INF:Destruction CGlobalDeviceManager Component");
  {
    WBASELIB::WAutoLock hold(&m_devLock);
    // Every slot, also those a smaller count has hidden since they were filled.
    for (int32_t slot = 0; slot < kTableSlots; ++slot) {
      if (m_devices[slot].pSource) m_devices[slot].pSource->Destroy();
      m_devices[slot].pSource = nullptr;
      m_devices[slot].nState = kVideoCapDevFree;
    }
    for (IVideoDevSource* source : m_retired) source->Destroy();
    m_retired.clear();
  }
  if (m_pAudioEngine) m_pAudioEngine->Release();
}

HRESULT CGlobalDeviceManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAVDevManager) return FrameGetInterface(static_cast<IAVDevManager*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

IAudioEngine* CGlobalDeviceManager::Engine() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_pAudioEngine;
}

HRESULT CGlobalDeviceManager::AddAudioPlugin(void* plugin, const wchar_t* name) {
  DEVMGR_LOG("Call AddAudioPlugin[%p, %s]", plugin, Utf8Of(name).c_str());
  IAudioEngine* engine = Engine();
  return engine ? engine->AddAudioPlugin(plugin, name) : E_FAIL;
}

HRESULT CGlobalDeviceManager::AddVideoPlugin(void* plugin, const wchar_t* name) {
  if (!plugin || !name) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_infoLock);
  DEVMGR_LOG("Call AddVideoPlugin[%p, %s, %d]", plugin, Utf8Of(name).c_str(), 0);
  return E_FAIL;
}

HRESULT CGlobalDeviceManager::RemoveAudioPlugin(void* plugin) {
  DEVMGR_LOG("Call Interface RemoveAudioPlugin[%p]\n", plugin);
  IAudioEngine* engine = Engine();
  return engine ? engine->RemoveAudioPlugin(plugin) : E_FAIL;
}

uint32_t CGlobalDeviceManager::GetAudioCapDevCount() {
  IAudioEngine* engine = Engine();
  return engine ? engine->GetCapDevCount() : 0;
}

HRESULT CGlobalDeviceManager::GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) {
  DEVMGR_LOG("Call GetAudioCapDevInfo nDevIndex[%d]", int(index));
  IAudioEngine* engine = Engine();
  return engine ? engine->GetAudioCapDevInfo(index, name, length) : E_FAIL;
}

uint32_t CGlobalDeviceManager::GetVideoCapDevCount() {
  WBASELIB::WAutoLock hold(&m_devLock);
  uint32_t count = MacVideoDevice_GetCount();
  DEVMGR_LOG("Call GetVideoCapDevCount[%d]", int(count));
  return count;
}

HRESULT CGlobalDeviceManager::GetVideoCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) {
  DEVMGR_LOG("Call Interface GetVideoCapDevInfo nDevIndex[%d, %s, %d].\n", int(index), name ? "buffer" : "null",
             int(length));
  if (!name || length == 0) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&m_devLock);
  if (length < 64) return S_OK;
  name[0] = 0;
  char text[1024] = {};
  // A camera the platform cannot name, or names with nothing, gets the default name.
  if (MacVideoDevice_GetName(int(index), text) != 0 || text[0] == 0) std::strcpy(text, "Default Video Capture");
  if (WBASELIB::Utf8ToWide(text, name, length) == 0) {
    DEVMGR_LOG("ERR:GetVideoCapDevInfo Fail!\n");
    return E_FAIL;
  }
  return S_OK;
}

uint32_t CGlobalDeviceManager::GetVideoCapDevInfoList(VideoCapDevInfo* list, uint32_t length) {
  DEVMGR_LOG("Call GetVideoCapDevInfo[%p %d]", static_cast<void*>(list), int(length));
  if (!list) return 0;
  WBASELIB::WAutoLock info(&m_infoLock);
  WBASELIB::WAutoLock table(&m_devLock);
  uint32_t written = 0;
  for (int32_t slot = 0; slot < m_nMaxDevCount && written < length; ++slot) {
    const VideoCapDevRecord& device = m_devices[slot];
    if (device.nState != kVideoCapDevInUse) continue;
    VideoCapDevInfo& out = list[written++];
    out.nDevIndex = device.nDevIndex;
    out.pPlugin = device.pPlugin;
    std::wmemcpy(out.szUniqueId, device.szUniqueId, kVideoCapDevTextChars);
    std::wmemcpy(out.szName, device.szName, kVideoCapDevTextChars);
    std::wmemcpy(out.szDescription, device.szDescription, kVideoCapDevTextChars);
  }
  return written;
}

int CGlobalDeviceManager::ListCameras(VideoCapDevRecord* records) {
  int capacity;
  {
    WBASELIB::WAutoLock hold(&m_devLock);
    capacity = m_nMaxDevCount;
  }
  return MacVideoDevice_Enum(records, capacity);
}

HRESULT CGlobalDeviceManager::NotifyCapDeviceChange() {
  DEVMGR_LOG("Call Interface NotifyCapDeviceChange.\n");
  GetVideoCapDevCount();
  VideoCapDevRecord listed[kTableSlots];
  int count = ListCameras(listed);
  // A capture start under way finishes first, so a source this clears ends stopped.
  WBASELIB::WAutoLock info(&m_infoLock);
  WBASELIB::WAutoLock hold(&m_devLock);
  if (count == 0) {
    ClearSlot(0);
    return S_OK;
  }
  UpdateDevicesInfo(listed, count);
  return S_OK;
}

int32_t CGlobalDeviceManager::SetMaxVideoDevCount(int32_t count) {
  if (count < 1 || count > kMaxListed) return 0;
  WBASELIB::WAutoLock hold(&m_devLock);
  // The table has six slots; a larger count would index past it.
  m_nMaxDevCount = count < kTableSlots ? count : kTableSlots;
  return 1;
}

int32_t CGlobalDeviceManager::AddVideoDevSourceExternal(IVideoDevSource* source, const wchar_t* name,
                                                        const wchar_t* uniqueId) {
  DEVMGR_LOG("AddVideoDevSourceExternal, pCapture %p", static_cast<void*>(source));
  VideoCapDevRecord external;
  external.nKind = 1;
  if (name) CopyWide(external.szName, name);
  if (uniqueId) CopyWide(external.szUniqueId, uniqueId);
  external.pSource = source;
  if (!source) return 0;
  // The rebuild never gives a slot to a record without an id; answering the total would
  // report a source that no slot holds.
  if (external.szUniqueId[0] == 0) return 0;
  VideoCapDevRecord listed[kTableSlots + 1];
  int count = ListCameras(listed);
  external.nDevIndex = count;
  listed[count] = external;
  int32_t total = count + 1;
  WBASELIB::WAutoLock info(&m_infoLock);
  WBASELIB::WAutoLock hold(&m_devLock);
  if (total > m_nMaxDevCount) {
    DEVMGR_LOG("AddVideoDevSourceExternalPluginAndDev :%d", int(total));
    return 0;
  }
  UpdateDevicesInfo(listed, total);
  return total;
}

HRESULT CGlobalDeviceManager::RemoveVideoDevSource(IVideoDevSource* source) {
  DEVMGR_LOG("RemoveVideoDevSource, pCapture %p", static_cast<void*>(source));
  if (!source) return S_OK;
  WBASELIB::WAutoLock hold(&m_devLock);
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot) {
    if (m_devices[slot].pSource != source) continue;
    m_devices[slot].nState = kVideoCapDevFree;
    DEVMGR_LOG("RemoveVideoDevSource success");
    break;
  }
  return S_OK;
}

IVideoDevSource* CGlobalDeviceManager::FindVideoDevSource(uint32_t index) {
  if (index >= uint32_t(kMaxListed)) return nullptr;
  WBASELIB::WAutoLock hold(&m_devLock);
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot)
    if (m_devices[slot].nDevIndex == int32_t(index)) return m_devices[slot].pSource;
  return nullptr;
}

bool CGlobalDeviceManager::IsForbidRender() { return m_bForbidRender.load() == 1; }

uint32_t CGlobalDeviceManager::NewStreamId() { return g_streamCounter.fetch_add(1) + 1; }

bool CGlobalDeviceManager::Initialize(IAudioEngine* engine) {
  DEVMGR_LOG("Call Initialize");
  if (!engine) return false;
  engine->AddRef();
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_pAudioEngine) m_pAudioEngine->Release();
    m_pAudioEngine = engine;
  }
  UpdateAudioCaptureDevice();
  return true;
}

void CGlobalDeviceManager::UpdateAudioCaptureDevice() {
  DEVMGR_LOG("Call Interface UpdateAudioCaptureDevice\n");
  IAudioEngine* engine = Engine();
  if (engine) engine->UpdateAudioDevice();
}

void CGlobalDeviceManager::UnInitialize() { DEVMGR_LOG("CGlobalDeviceManager UnInitialized.\n"); }

void CGlobalDeviceManager::SetForbidRender(bool forbid) {
  m_bForbidRender.exchange(forbid ? 1 : 0);
  DEVMGR_LOG("SetForbidRender, set %d", forbid ? 1 : 0);
}

HRESULT CGlobalDeviceManager::GetVideoDevSource(uint32_t streamId, Video_Param* record, IVideoDevSource** out) {
  if (!record || !out) return E_POINTER;
  *out = nullptr;
  WBASELIB::WAutoLock hold(&m_infoLock);
  int32_t index = record->CapParam.nCapDevIndex;
  if (index < 0 || index >= kMaxListed) return E_FAIL;
  IVideoDevSource* source = FindVideoDevSource(uint32_t(index));
  if (source) {
    if (source->StartCapture(record, streamId) != S_OK) {
      DEVMGR_LOG("ERR:GetVideoDevSource stmid[%d] StartCapture fail", int(streamId));
      source->StopCapture();
      return E_FAIL;
    }
    *out = source;
  }
  DEVMGR_LOG("GetVideoDevSource stmid[%d]", int(streamId));
  return S_OK;
}

int32_t CGlobalDeviceManager::MaxVideoDevCount() {
  WBASELIB::WAutoLock hold(&m_devLock);
  return m_nMaxDevCount;
}

size_t CGlobalDeviceManager::RetiredSourceCount() {
  WBASELIB::WAutoLock hold(&m_devLock);
  return m_retired.size();
}

void CGlobalDeviceManager::ClearSlot(int32_t slot) {
  IVideoDevSource* source = m_devices[slot].pSource;
  if (source) {
    // A video device may still hold the source: stop it and keep it until we go.
    source->StopCapture();
    source->SetDataSink(nullptr);
    m_retired.push_back(source);
  }
  ResetSlot(&m_devices[slot], slot);
}

bool CGlobalDeviceManager::UpdateDevicesInfo(VideoCapDevRecord* list, int count) {
  if (!list || count <= 0 || count > kMaxListed) {
    DEVMGR_LOG("INF:UpdateDevicesInfo Clear Local Devices %p : %d.\n", static_cast<void*>(list), count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    m_scratch[i] = list[i];
    m_scratch[i].nState = kVideoCapDevListed;
  }
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot) {
    m_devices[slot].nState = kVideoCapDevFree;
    m_devices[slot].nDevIndex = slot;
  }
  // Keep: a device still listed stays in its slot with its source. An empty id names
  // no device, so it keeps nothing.
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot) {
    VideoCapDevRecord& device = m_devices[slot];
    if (device.szUniqueId[0] == 0) continue;
    for (int i = 0; i < count; ++i) {
      if (m_scratch[i].nState != kVideoCapDevListed) continue;
      if (Utf8Of(m_scratch[i].szUniqueId) != Utf8Of(device.szUniqueId)) continue;
      m_scratch[i].nState = kVideoCapDevInUse;
      device.nState = kVideoCapDevInUse;
      break;
    }
  }
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot)
    if (m_devices[slot].nState == kVideoCapDevFree) ClearSlot(slot);
  // Fill: new devices take the lowest free slots; extra ones are dropped.
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot) {
    VideoCapDevRecord& device = m_devices[slot];
    if (device.nState != kVideoCapDevFree) continue;
    for (int i = 0; i < count; ++i) {
      VideoCapDevRecord& record = m_scratch[i];
      if (record.nState != kVideoCapDevListed) continue;
      if (std::wcscmp(record.szUniqueId, device.szUniqueId) == 0) continue;
      record.nState = kVideoCapDevInUse;
      device.nState = kVideoCapDevInUse;
      device.nKind = record.nKind;
      CopyWide(device.szUniqueId, record.szUniqueId);
      CopyWide(device.szDescription, record.szDescription);
      CopyWide(device.szName, record.szName);
      if (record.pSource) {
        device.pSource = record.pSource;
        // An external source given again after a rebuild retired it: the slot holds it
        // now, so the manager destroys it once.
        std::erase(m_retired, record.pSource);
      }
      break;
    }
  }
  for (int32_t slot = 0; slot < m_nMaxDevCount; ++slot) {
    VideoCapDevRecord& device = m_devices[slot];
    if (device.nState == kVideoCapDevInUse && !device.pSource)
      device.pSource = new CVideoDevSourceMac(device.nDevIndex, device.szName, device.szUniqueId);
  }
  return true;
}

}  // namespace av_device
