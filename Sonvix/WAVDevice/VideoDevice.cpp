#include "Sonvix/WAVDevice/VideoDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/GlobalDeviceManager.h"
#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WVideo/EncoderBitrate.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"

#define VDEV_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/VideoDevice", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

enum {
  kCtlSetVideoInput = 0,
  kCtlGetVideoInputInfo = 1,
  kCtlGetVideoInputCount = 2,
  kCtlSetVideoColor = 3,
  kCtlGetVideoColor = 4,
  kCtlShowCrossbar = 5,
  kCtlShowPropertyPage = 6,
  kCtlShowConfigPage = 7,
};

}  // namespace

CVideoDevice::CVideoDevice(IUnknown* outer, IComponentFactory* factory, HRESULT* hr)
    : CFrameUnknown("VideoDevice", outer, factory) {
  VDEV_LOG("Construction VideoDevice Component");
  if (factory) {
    void* env = nullptr;
    if (factory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &env) != S_OK || !env) {
      VDEV_LOG("CVideoDevice CreateComponent IAVEnv failed");
    } else {
      auto* avEnv = static_cast<IAVEnv*>(env);
      void* manager = nullptr;
      if (avEnv->QueryInterface(IID_IAVDevManager, &manager) != S_OK || !manager)
        VDEV_LOG("QueryInterface IID_IAVDevManager Component failed");
      else
        m_pDevManager = static_cast<IAVDevManager*>(manager);
      avEnv->Release();
    }
  }
  if (m_pDevManager)
    m_nStreamId = CGlobalDeviceManager::NewStreamId();
  else
    VDEV_LOG("Construction VideoDevice Component DeviceManager is NULL");
  m_renderProxyManager.SetThreadNum(0);
  if (hr) *hr = S_OK;
  VDEV_LOG("INF:Construction VideoDevice Component success, stmid[%d],this[%p]!.\n", int(m_nStreamId),
           static_cast<void*>(this));
}

CVideoDevice::~CVideoDevice() {
  VDEV_LOG("INF:Destruction VideoDevice Component stmid[%d],this[%p].\n", int(m_nStreamId),
           static_cast<void*>(this));
  if (CurrentSource()) StopCapture();
  CloseProcessor();
  {
    WBASELIB::WAutoLock hold(&m_sinkLock);
    m_sinks.clear();
  }
  if (m_pDevManager) m_pDevManager->Release();
  m_pDevManager = nullptr;
}

FRAMEWORKSDK::INonDelegatingUnknown* CVideoDevice::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                  HRESULT* hr) {
  VDEV_LOG("CreateInstance");
  return FRAMEWORKSDK::NewComponent<CVideoDevice>(outer, factory, hr);
}

HRESULT CVideoDevice::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IVideoDevice) {
    *out = static_cast<IVideoDevice*>(this);
  } else if (iid == IID_IVideoEncSource) {
    *out = static_cast<IVideoEncSource*>(this);
  } else if (iid == IID_IVideoRenderManager) {
    *out = static_cast<IVideoRenderManager*>(this);
  } else {
    return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
  }
  AddRef();
  return S_OK;
}

// --- The camera list ---

int32_t CVideoDevice::GetCapDevicesCount() {
  return m_pDevManager ? int32_t(m_pDevManager->GetVideoCapDevCount()) : 0;
}

HRESULT CVideoDevice::GetCapDeviceInfo(int32_t index, wchar_t* buffer, uint32_t chars) {
  if (!m_pDevManager) return E_UNEXPECTED;
  return m_pDevManager->GetVideoCapDevInfo(uint32_t(index), buffer, chars);
}

int32_t CVideoDevice::GetCurCapDeviceInfo(VideoCapDevInfo* table, int32_t capacity) {
  if (!m_pDevManager || capacity < 0) return 0;
  return int32_t(m_pDevManager->GetVideoCapDevInfoList(table, uint32_t(capacity)));
}

HRESULT CVideoDevice::NotifyCapDeviceChange() {
  if (!m_pDevManager) return E_FAIL;
  m_pDevManager->NotifyCapDeviceChange();
  return S_OK;
}

// --- Start, stop, parameters ---

void CVideoDevice::SendEvent(uint32_t code, int32_t deviceIndex) {
  WBASE_NOTIFY notify;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    notify = m_notify;
  }
  if (notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !notify.pCallback) return;
  notify.pCallback(notify.nMessage, code, uint64_t(int64_t(deviceIndex)), 0, notify.nUserData, &notify);
}

HRESULT CVideoDevice::StartCapture(const Video_Param* param) {
  if (!param) return E_POINTER;
  VDEV_LOG("StartCapture stmid[%d], device %d", int(m_nStreamId), int(param->CapParam.nCapDevIndex));
  SendEvent(kVideoEventCaptureStart, param->CapParam.nCapDevIndex);
  Video_Param record = *param;
  HRESULT hr;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    record.CapParam.nVideoCsp = StoredParam().CapParam.nVideoCsp;
    hr = InternalStartCapture(&record);
  }
  if (hr != S_OK) VDEV_LOG(" InternalStartCapture fail, stmid[%d]!\n", int(m_nStreamId));
  return hr;
}

HRESULT CVideoDevice::InternalStartCapture(Video_Param* param) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!param) return E_POINTER;
  StoreParam(*param);
  if (m_pDevSource) {
    VDEV_LOG("CALL InternalStartCapture m_pDevSource:[%p], nVideoCsp:[%d].", static_cast<void*>(m_pDevSource),
             int(param->CapParam.nVideoCsp));
    return static_cast<IVideoDevice*>(this)->SetParam(param);
  }
  if (!m_hProcessor) {
    auto processor = std::make_shared<WVideo::CVideoProcessor>(m_nStreamId, static_cast<IVideoEncDataSink*>(this));
    if (processor->StartProcessor()) {
      std::lock_guard<std::mutex> guard(m_procLock);
      m_hProcessor = std::move(processor);
      m_liveProcessor.store(m_hProcessor.get());
    }
  }
  param->EncParam.nEncoderMode = 1;
  HRESULT hr = S_OK;
  IVideoDevSource* source = nullptr;
  if (m_bCaptureDataEnabled) {
    if (!m_pDevManager) {
      hr = E_FAIL;
    } else {
      // The AV environment only ever hands out its own device manager.
      hr = static_cast<CGlobalDeviceManager*>(m_pDevManager)->GetVideoDevSource(m_nStreamId, param, &source);
      if (hr < 0) source = nullptr;
    }
  } else {
    m_disableSource.SetImagePath(m_strDisabledImagePath.c_str());
    source = &m_disableSource;
    source->StartCapture(param, m_nStreamId);
    hr = S_OK;
  }
  SetSource(source);
  if (!source) {
    VDEV_LOG("ERR:InternalStartCapture Create Capture Fail, stmid[%d] Enable[%d]!.\n", int(m_nStreamId),
             int(m_bCaptureDataEnabled));
    return hr;
  }
  if (m_bSetInputPending) SetVideoInput(StoredParam().CapParam.nVideoInputIndex, m_nVideoInputType, false);
  if (m_hProcessor)
    m_hProcessor->SetSegmentBgSource(m_strSegmentBgSource.empty() ? nullptr : m_strSegmentBgSource.c_str());
  source->SetDataSink(m_hProcessor.get());
  UpdateSourceParam();
  if (!SetProcessor()) hr = E_FAIL;
  ArmEncoder();
  VDEV_LOG("InternalStartCapture end stmid=%d, m_pDevSource=%p, ret=%d.", int(m_nStreamId),
           static_cast<void*>(m_pDevSource), int(hr));
  return hr;
}

void CVideoDevice::ArmEncoder() {
  if (!m_hProcessor || SinkCount() == 0) return;
  m_hProcessor->EnableEncode(true);
  m_hProcessor->SetSvcMode(m_bSvcMode != 0);
  m_hProcessor->AnnounceBitrateRange();
}

bool CVideoDevice::SetProcessor() {
  if (!m_pDevSource) {
    VDEV_LOG("CALL SetProcessor is NULL");
    return false;
  }
  if (!m_hProcessor) return false;
  VideoCaptureInfo info = DefaultCaptureInfo();
  // The still picture answers only its capture part; a zero encoder part would open no
  // encoder, and the stream would stop while the camera is off.
  info.param.EncParam = StoredParam().EncParam;
  m_pDevSource->GetCaptureInfo(&info);
  if (!m_hProcessor->SetParam(info)) return false;
  m_hProcessor->SetFrameCallback(&CVideoDevice::OnProcessedFrame, this);
  m_hProcessor->SetParamRequestCallback(&CVideoDevice::OnParamRequest, this);
  return true;
}

void CVideoDevice::CloseProcessor() {
  std::shared_ptr<WVideo::CVideoProcessor> processor;
  {
    std::lock_guard<std::mutex> guard(m_procLock);
    processor = std::move(m_hProcessor);
    m_hProcessor.reset();
  }
  VDEV_LOG("CloseProcessor bRet[%d]\n", int(processor != nullptr));
  if (!processor) return;
  // Its threads end here (or with the last statistics caller); only then may the live
  // pointer go, as the frame path reads it on those threads.
  processor->StopProcessor();
  m_liveProcessor.store(nullptr);
}

HRESULT CVideoDevice::StopCapture() {
  VDEV_LOG("StopCapture stmid[%d]", int(m_nStreamId));
  bool capturing = false;
  VideoCaptureInfo info = DefaultCaptureInfo();
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_pDevSource) {
      capturing = true;
      m_pDevSource->GetCaptureInfo(&info);
    }
  }
  // Told without the device lock, as at the start: the receiver may wait on a thread that
  // asks the device something.
  if (capturing) SendEvent(kVideoEventCaptureStop, info.param.CapParam.nCapDevIndex);
  return InternalStopCapture();
}

HRESULT CVideoDevice::InternalStopCapture() {
  WBASELIB::WAutoLock hold(&m_lock);
  HRESULT hr = S_OK;
  if (m_pDevSource) {
    hr = m_pDevSource->StopCapture();
    m_pDevSource->SetDataSink(nullptr);
    SetSource(nullptr);
  }
  CloseProcessor();
  VDEV_LOG("InternalStopCapture end hr:%p", reinterpret_cast<void*>(intptr_t(hr)));
  return hr;
}

HRESULT CVideoDevice::Enable(bool enable) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (enable) {
    Video_Param param = StoredParam();
    static_cast<IVideoDevice*>(this)->StartCapture(&param);
  } else {
    static_cast<IVideoDevice*>(this)->StopCapture();
  }
  return S_OK;
}

HRESULT CVideoDevice::Enable2(bool enable, const char* imagePath) {
  VDEV_LOG("Enable2 stmid[%d] bEnable[%d]", int(m_nStreamId), int(enable));
  WBASELIB::WAutoLock hold(&m_lock);
  VDEV_LOG("EnableCaptureData stmid[%d]  bEnable [%d] bDisableSourcePath[%s]", int(m_nStreamId), int(enable),
           imagePath ? imagePath : "");
  if (!enable && !imagePath) return S_FALSE;
  m_bCaptureDataEnabled = enable;
  if (imagePath) m_strDisabledImagePath = imagePath;
  if (m_pDevSource) {
    static_cast<IVideoDevice*>(this)->StopCapture();
    Video_Param param = StoredParam();
    static_cast<IVideoDevice*>(this)->StartCapture(&param);
  }
  return S_OK;
}

HRESULT CVideoDevice::SetParam(const Video_Param* param) {
  if (!param) return E_POINTER;
  VDEV_LOG("SetParam stmid[%d], wh[%dx%d], fps:%d, nVideoCsp[%d]", int(m_nStreamId), int(param->CapParam.nWidth),
           int(param->CapParam.nHeight), int(param->CapParam.nFrameRate), int(param->CapParam.nVideoCsp));
  VDEV_LOG("SetParam stmid[%d], rotationAngle[%d]", int(m_nStreamId), int(param->EncParam.rotationAngle));
  return InternalSetParam(param);
}

HRESULT CVideoDevice::InternalSetParam(const Video_Param* param) {
  if (!param) return E_POINTER;
  WBASELIB::WAutoLock hold(&m_lock);
  Video_Param record = *param;
  record.EncParam.nEncoderMode = 1;
  StoreParam(record);
  if (!m_pDevSource) {
    VDEV_LOG("InternalSetParam  m_pDevSource is NULL.");
    return S_OK;
  }
  const Video_Param& p = record;
  VDEV_LOG("InternalSetParam,stmid[%d] devid[%d] csp[%d] w[%d] h[%d] fr[%d]codec[%d] mode[%d] br[%d bps]",
           int(m_nStreamId), int(p.CapParam.nCapDevIndex), int(p.CapParam.nVideoCsp), int(p.CapParam.nWidth),
           int(p.CapParam.nHeight), int(p.CapParam.nFrameRate), int(p.EncParam.nEncoderID),
           int(p.EncParam.nEncoderMode), int(WVideo::TotalBitrate(p.EncParam)));
  UpdateSourceParam();
  return SetProcessor() ? S_OK : E_FAIL;
}

HRESULT CVideoDevice::GetParam(Video_Param* param) {
  if (!param) return E_POINTER;
  if (m_lock.TryLock() == 0) {
    // Busy: the stored record will do.
    *param = StoredParam();
    return S_OK;
  }
  if (m_pDevSource) {
    VideoCaptureInfo info = DefaultCaptureInfo();
    m_pDevSource->GetCaptureInfo(&info);
    *param = info.param;
  } else {
    *param = StoredParam();
  }
  m_lock.UnLock();
  return S_OK;
}

int32_t CVideoDevice::GetProcessorState() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_hProcessor ? m_hProcessor->GetProcessorState() : 0;
}

HRESULT CVideoDevice::SetUseExternalImageData() {
  VDEV_LOG("Call Interface SetUseExternalImageData stmid[%d]\n", int(m_nStreamId));
  WBASELIB::WAutoLock hold(&m_lock);
  if (m_pDevSource) return m_pDevSource->SetUseExternalImageData(1);
  VDEV_LOG("ERR:SetUseExternalImageData stmid[%d] Capture is Null!\n", int(m_nStreamId));
  return E_FAIL;
}

HRESULT CVideoDevice::WriteVideoSample(double sampleTime, uint8_t* buffer, int32_t length) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_pDevSource) {
    AVDeviceLog(4, "Sonvix/WAVDevice/VideoDevice", __LINE__, "WriteVideoSample stmid[%d] m_pDevSource is %p",
                int(m_nStreamId), static_cast<void*>(m_pDevSource));
    return E_FAIL;
  }
  if (!buffer) return S_OK;
  std::memset(static_cast<void*>(&m_extSample), 0, sizeof m_extSample);
  m_extSample.timeStamp = sampleTime > 0 ? uint64_t(sampleTime) : 0;
  m_extSample.data = buffer;
  m_extSample.length = length > 0 ? uint32_t(length) : 0;
  m_pDevSource->WriteVideoSample(&m_extSample);
  return S_OK;
}

HRESULT CVideoDevice::SetTextEx(VideoSampleInfo* sample) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!sample || (!sample->data && sample->dataType != kFourCCText)) return S_OK;
  if (m_pDevSource) {
    m_pDevSource->WriteVideoSample(sample);
  } else if (m_hProcessor && sample->dataType == kFourCCText) {
    m_hProcessor->WriteVideoSample(sample);
  } else {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CVideoDevice::SetText(const wchar_t* text) {
  VDEV_LOG("Call Interface SetText stmid[%d]\n", int(m_nStreamId));
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_pDevSource) return E_FAIL;
  return m_hProcessor ? m_hProcessor->SetText(text) : S_OK;
}

HRESULT CVideoDevice::SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                               int32_t y) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_pDevSource) return E_FAIL;
  return m_hProcessor ? m_hProcessor->SetText2(text, colour, num, den, x, y) : S_OK;
}

HRESULT CVideoDevice::SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den,
                               int32_t x, int32_t y) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_pDevSource) return E_FAIL;
  return m_hProcessor ? m_hProcessor->SetText3(index, text, colour, num, den, x, y) : S_OK;
}

HRESULT CVideoDevice::SetSegmentBgSource(const char* path) {
  VDEV_LOG("SetSegmentBgSource[%s]", path ? path : "");
  WBASELIB::WAutoLock hold(&m_lock);
  m_strSegmentBgSource = path ? path : "";
  if (m_hProcessor) m_hProcessor->SetSegmentBgSource(path);
  return S_OK;
}

HRESULT CVideoDevice::RegisterBitrateAdjustListener(void* listener) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_pBitrateListener = listener;
  return S_OK;
}

HRESULT CVideoDevice::ResetProcessor() {
  WBASELIB::WAutoLock hold(&m_lock);
  if (m_hProcessor) m_hProcessor->ReleaseSurfacetexture();
  return S_OK;
}

HRESULT CVideoDevice::SetEventNotify(const WBASE_NOTIFY* notify) {
  if (!notify) return E_FAIL;
  WBASELIB::WAutoLock hold(&m_lock);
  m_notify = *notify;
  return S_OK;
}

HRESULT CVideoDevice::SetCaptureVideoFrameCallback(void* context, VideoCaptureFrameCallback callback) {
  WBASELIB::WAutoLock hold(&m_frameCbLock);
  m_pFrameCbObj = context;
  m_pfnFrameCb = callback;
  return S_OK;
}

Video_Param CVideoDevice::StoredParam() {
  std::lock_guard<std::mutex> guard(m_paramLock);
  return m_videoParam;
}

void CVideoDevice::StoreParam(const Video_Param& param) {
  std::lock_guard<std::mutex> guard(m_paramLock);
  m_videoParam = param;
}

void CVideoDevice::SetSource(IVideoDevSource* source) {
  m_pDevSource = source;
  m_requestSource.store(source);
}

void CVideoDevice::UpdateSourceParam() {
  Video_Param param = StoredParam();
  m_pDevSource->UpdateCaptureParam(&param);
  StoreParam(param);
}

// --- Source control ---

HRESULT CVideoDevice::Control(int code, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_pDevSource) return E_FAIL;
  return m_pDevSource->DeviceControl(code, a, b, c, d);
}

HRESULT CVideoDevice::ShowPropertyPage(void* owner) {
  VDEV_LOG("Call Interface ShowPropertyPage stmid[%d] hWndOwner[%p]\n", int(m_nStreamId), owner);
  return Control(kCtlShowPropertyPage, intptr_t(owner));
}

HRESULT CVideoDevice::ShowConfigPage(void* owner) {
  VDEV_LOG("Call Interface ShowConfigPage stmid[%d] hWndOwner[%p]\n", int(m_nStreamId), owner);
  return Control(kCtlShowConfigPage, intptr_t(owner));
}

HRESULT CVideoDevice::ShowCrossbar(void* owner) {
  VDEV_LOG("Call Interface ShowCrossbar stmid[%d] hWndOwner[%p]\n", int(m_nStreamId), owner);
  return Control(kCtlShowCrossbar, intptr_t(owner));
}

int32_t CVideoDevice::GetVideoInputCount() {
  VDEV_LOG("Call Interface GetVideoInputCount stmid[%d]\n", int(m_nStreamId));
  WBASELIB::WAutoLock hold(&m_lock);
  return m_pDevSource ? m_pDevSource->DeviceControl(kCtlGetVideoInputCount, 0, 0, 0, 0) : 0;
}

HRESULT CVideoDevice::GetVideoInputInfo(int32_t index, wchar_t* buffer, uint32_t chars, int32_t* type) {
  VDEV_LOG("Call Interface GetVideoInputInfo stmid[%d] nInputIndex[%d]\n", int(m_nStreamId), int(index));
  if (!buffer || !type) return E_POINTER;
  return Control(kCtlGetVideoInputInfo, index, intptr_t(type), intptr_t(chars), intptr_t(buffer));
}

HRESULT CVideoDevice::GetVideoColor(int32_t property, int32_t* value) {
  VDEV_LOG("Call Interface GetVideoColor stmid[%d]\n", int(m_nStreamId));
  if (!value) return E_POINTER;
  return Control(kCtlGetVideoColor, property, intptr_t(value));
}

HRESULT CVideoDevice::SetVideoColor(int32_t property, int32_t value) {
  VDEV_LOG("Call Interface SetVideoColor stmid[%d]\n", int(m_nStreamId));
  return Control(kCtlSetVideoColor, property, intptr_t(&value));
}

HRESULT CVideoDevice::SetVideoInput(int32_t index, int32_t type, bool byIndex) {
  VDEV_LOG("Call Interface SetVideoInput stmid[%d] nIndex[%d]\n", int(m_nStreamId), int(index));
  WBASELIB::WAutoLock hold(&m_lock);
  m_bSetInputPending = !byIndex;
  m_nVideoInputType = type;
  // By index it is the index that selects the input.
  if (byIndex) {
    std::lock_guard<std::mutex> guard(m_paramLock);
    m_videoParam.CapParam.nVideoInputIndex = index;
  }
  if (!m_pDevSource) return E_FAIL;
  return m_pDevSource->DeviceControl(kCtlSetVideoInput, index, intptr_t(&type), byIndex ? 1 : 0, 0);
}

// --- Statistics and encoder control ---

std::shared_ptr<WVideo::CVideoProcessor> CVideoDevice::Processor() {
  std::lock_guard<std::mutex> guard(m_procLock);
  return m_hProcessor;
}

HRESULT CVideoDevice::StartStatistic() {
  auto processor = Processor();
  if (!processor) return E_FAIL;
  processor->StartStatistic();
  return S_OK;
}

HRESULT CVideoDevice::StopStatistic() {
  auto processor = Processor();
  if (!processor) return E_FAIL;
  processor->StopStatistic();
  return S_OK;
}

HRESULT CVideoDevice::GetStatistic(int32_t* inputFps, int32_t* processMs, int32_t* encodeMs, int32_t* processMaxMs,
                                   int32_t* encodeMaxMs, int32_t* kbps) {
  auto processor = Processor();
  if (!processor) return E_FAIL;
  return processor->GetStatistic(inputFps, processMs, encodeMs, processMaxMs, encodeMaxMs, kbps);
}

void CVideoDevice::GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height,
                                 int32_t* spatialLayers, int32_t* temporalLayers, int32_t* codec) {
  auto processor = Processor();
  if (processor) processor->GetStatistic2(frameRate, bitrate, width, height, spatialLayers, temporalLayers, codec);
}

HRESULT CVideoDevice::ForceEncodeVideoKeyFrame() {
  VDEV_LOG("ForceEncodeVideoKeyFrame stmid=%d", int(m_nStreamId));
  if (m_lock.TryLock() == 0) {
    // The lock holder may be busy for a while: the next processed picture takes the
    // request rather than receivers waiting for the next periodic key frame.
    m_keyFramePending.store(true);
    return 1;
  }
  HRESULT hr = m_hProcessor ? m_hProcessor->ForceKeyFrame() : E_FAIL;
  m_lock.UnLock();
  return hr;
}

HRESULT CVideoDevice::SetV0NetBitRate(uint32_t bitrate) {
  if (m_lock.TryLock() == 0) return E_FAIL;
  HRESULT hr = m_pDevSource && m_hProcessor && m_hProcessor->SetV0NetBitRate(bitrate) ? S_OK : E_FAIL;
  m_lock.UnLock();
  return hr;
}

HRESULT CVideoDevice::SetV1NetBitrate(uint32_t bitrate, uint32_t second) {
  // A failed start keeps its processor for the next attempt; nothing is being sent then.
  if (!m_requestSource.load()) return E_FAIL;
  auto processor = Processor();
  if (!processor) return E_FAIL;
  return processor->SetV1NetBitrate(bitrate, int32_t(second)) ? S_OK : E_FAIL;
}

HRESULT CVideoDevice::AdjustSpatialLayer() {
  auto processor = Processor();
  if (processor) processor->AdjustSpatialLayer();
  return S_OK;
}

HRESULT CVideoDevice::AdjustVideoParamByWndSize(const WndSize* sizes, uint32_t count) {
  if (!sizes || count == 0) return S_OK;
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_hProcessor) return E_FAIL;
  VideoWndInfo entries[WVideo::kMaxVideoWnds];
  const uint32_t n = std::min(count, WVideo::kMaxVideoWnds);
  for (uint32_t i = 0; i < n; ++i) {
    entries[i].nWidth = sizes[i].width;
    entries[i].nHeight = sizes[i].height;
    entries[i].nValue = int32_t(sizes[i].count);
  }
  WVideo::VideoWndList list{};
  WVideo::CVideoProcessor::InitWndList(&list, entries, n);
  m_hProcessor->AdjustVideoParamByWndSize(list);
  return S_OK;
}

// --- Sinks and the need check ---

size_t CVideoDevice::SinkCount() {
  WBASELIB::WAutoLock hold(&m_sinkLock);
  return m_sinks.size();
}

bool CVideoDevice::IsCapturing() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_pDevSource != nullptr;
}

IVideoDevSource* CVideoDevice::CurrentSource() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_pDevSource;
}

HRESULT CVideoDevice::EnableEncDataOutput(bool enable) {
  m_bOutputEnabled.store(enable);
  return S_OK;
}

HRESULT CVideoDevice::AddEncDataSink(IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) {
  VDEV_LOG("AddEncDataSink stmid[%d] pSink[%p], isSvcMode:%d", int(m_nStreamId), static_cast<void*>(sink),
           int(svcMode));
  {
    WBASELIB::WAutoLock hold(&m_sinkLock);
    auto found = std::find_if(m_sinks.begin(), m_sinks.end(), [sink](const auto& e) { return e.first == sink; });
    if (found == m_sinks.end() && sink) m_sinks.emplace_back(sink, context);
  }
  CheckDevice();
  WBASELIB::WAutoLock hold(&m_lock);
  m_bSvcMode = svcMode;
  if (m_pDevSource && SinkCount() > 0) m_pDevSource->EnableSampleOutput(1);
  // The encoder is switched on here rather than under m_sinkLock: the processor may be
  // inside the fan-out holding its own lock.
  ArmEncoder();
  return S_OK;
}

HRESULT CVideoDevice::RemoveEncDataSink(IVideoEncDataSink* sink) {
  VDEV_LOG("RemoveEncDataSink stmid[%d] pSink[%p]", int(m_nStreamId), static_cast<void*>(sink));
  {
    WBASELIB::WAutoLock hold(&m_sinkLock);
    auto found = std::find_if(m_sinks.begin(), m_sinks.end(), [sink](const auto& e) { return e.first == sink; });
    if (found == m_sinks.end()) return E_FAIL;
    m_sinks.erase(found);
  }
  WBASELIB::WAutoLock hold(&m_lock);
  HRESULT hr = CheckDevice();
  if (SinkCount() == 0) {
    if (m_pDevSource) m_pDevSource->EnableSampleOutput(0);
    if (SinkCount() == 0 && m_hProcessor) m_hProcessor->EnableEncode(false);
  }
  return hr;
}

HRESULT CVideoDevice::CheckDevice() {
  WBASELIB::WAutoLock hold(&m_lock);
  const size_t sinks = SinkCount();
  const uint32_t renders = m_renderProxyManager.GetRenderCount();
  const bool need = sinks > 0 || renders > 0;
  VDEV_LOG("CheckDevice stmid[%d] bNeed[%d] pCapture[%p], renderCnt[%d], sinkCnt[%d]", int(m_nStreamId), int(need),
           static_cast<void*>(m_pDevSource), int(renders), int(sinks));
  if (!need) return m_pDevSource ? static_cast<IVideoDevice*>(this)->StopCapture() : S_OK;
  if (m_pDevSource) return S_OK;
  Video_Param param = StoredParam();
  return static_cast<IVideoDevice*>(this)->StartCapture(&param);
}

void CVideoDevice::OnVideoEncFrame(const VideoEncodedFrame* frame) {
  m_encodedFrames.fetch_add(1);
  if (!m_bOutputEnabled.load()) return;
  WBASELIB::WAutoLock hold(&m_sinkLock);
  for (const auto& entry : m_sinks) entry.first->OnVideoEncFrame(frame);
}

void CVideoDevice::OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) {
  if (!m_bOutputEnabled.load()) return;
  WBASELIB::WAutoLock hold(&m_sinkLock);
  for (const auto& entry : m_sinks) entry.first->OnEncBitrateRange(minimum, maximum, current);
}

void CVideoDevice::OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) {
  if (!m_bOutputEnabled.load()) return;
  WBASELIB::WAutoLock hold(&m_sinkLock);
  for (const auto& entry : m_sinks) entry.first->OnEncParamChanged(param, restricted);
}

// --- Processor callbacks (processor thread, processor lock held: never m_lock) ---

void CVideoDevice::OnProcessedFrame(void* user, VideoSampleInfo* sample) {
  auto* self = static_cast<CVideoDevice*>(user);
  if (!sample) return;
  if (self->m_keyFramePending.exchange(false)) {
    WVideo::CVideoProcessor* processor = self->m_liveProcessor.load();
    if (processor) processor->ForceKeyFrame();
  }
  const bool forbid = self->m_pDevManager && self->m_pDevManager->IsForbidRender();
  self->m_renderProxyManager.WriteFrameToAll(sample, forbid);
  if (self->m_frameCbLock.TryLock() != 0) {
    if (self->m_pfnFrameCb) self->m_pfnFrameCb(self->m_pFrameCbObj, sample);
    self->m_frameCbLock.UnLock();
  }
}

void CVideoDevice::OnParamRequest(void* user, const BITMAPINFOHEADER*, const Video_Encoder_Param* param,
                                  VideoCaptureInfo* out) {
  auto* self = static_cast<CVideoDevice*>(user);
  if (!param || !out) return;
  if (self->m_frameCbLock.TryLock() == 0) return;
  // Without m_lock: sources outlive their slot (the device manager keeps retired ones)
  // and the placeholder is a member.
  IVideoDevSource* source = self->m_requestSource.load();
  if (source) {
    const Video_Param stored = self->StoredParam();
    source->OnFormatMismatch(&stored.CapParam, param);
    source->GetCaptureInfo(out);
    self->StoreParam(out->param);
  }
  self->m_frameCbLock.UnLock();
}

}  // namespace av_device
