#include "Sonvix/WVideo/VideoProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Sonvix/WVideo/EncoderBitrate.h"
#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeH264.h"
#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVideo/video_encparam_calc.h"
#include "Sonvix/avqostransfer/QosState.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

static_assert(sizeof(VideoEncLayerParam) == sizeof(Video_Encoder_Param), "the sink reads the encoder record as is");

namespace WVideo {

namespace {

constexpr const char* kSource = "Sonvix/WVideo/VideoProcessor";
constexpr HRESULT kEFail = HRESULT(0x80004005);
constexpr uint32_t kWaitDataMs = 15;
constexpr uint32_t kCopySlack = 1024;
constexpr uint32_t kWindowSettleMs = 1601;
constexpr uint32_t kRangeMin = 80000;
constexpr uint32_t kRangeMax = 10000000;
constexpr uint32_t kRangeCurrent = 1000000;
constexpr uint64_t kUnlimitedBudget = 10000000;

bool IsCameraCoded(uint32_t fourcc) { return fourcc == FOURCC_H264 || fourcc == FOURCC_H265; }

// Zero except the profile word, one spatial layer and one temporal layer in layer 0.
Video_Param InitialParam() {
  Video_Param param;
  std::memset(static_cast<void*>(&param), 0, sizeof param);
  param.profile = 1;
  param.EncParam.nSpatialLayers = 1;
  param.EncParam.svc.nTemporalLayers[0] = 1;
  return param;
}

uint32_t ImageSize(int32_t width, int32_t height, uint16_t bitCount) {
  return uint32_t(uint64_t(std::abs(width)) * uint64_t(std::abs(height)) * bitCount / 8);
}

}  // namespace

CVideoProcessor::CVideoProcessor(uint32_t streamId, IVideoEncDataSink* sink)
    : m_encThread(streamId, sink),
      m_reqParam(InitialParam()),
      m_curEncParam(InitialParam().EncParam),
      m_streamId(streamId),
      m_sink(sink),
      m_nodeType(FOURCC_TEXT) {
  CreateNode(FOURCC_I420, streamId);
  WVideo_Log(kSource, __LINE__, "CVideoProcessor stmid[%d] consturct succ", int(m_streamId));
}

CVideoProcessor::~CVideoProcessor() {
  StopProcessor();
  WVideo_Log(kSource, __LINE__, "CVideoProcessor stmid[%d] deinit", int(m_streamId));
}

bool CVideoProcessor::StartProcessor() {
  if (!m_encThread.Start()) {
    WVideo_Log(kSource, __LINE__, "ERR:Start stmid[%d] Start encode thread failed", int(m_streamId));
    return false;
  }
  m_pool.SetStop(false);
  m_adjustReason.store(kReasonNone);
  const int started = StartThread();
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (m_node) m_node->OnStart();
  }
  WVideo_Log(kSource, __LINE__, "StartProcessor success this[%p]", static_cast<void*>(this));
  return started != 0;
}

void CVideoProcessor::StopProcessor() {
  m_pool.SetStop(true);
  SignalStop();
  StopThread();
  m_encThread.Stop();
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_node.reset();
  }
  WVideo_Log(kSource, __LINE__, "StopProcessor success this[%p]", static_cast<void*>(this));
}

HRESULT CVideoProcessor::OnVideoSample(VideoSampleInfo* sample) {
  if (m_statOn.load()) m_inputFrames.fetch_add(1);
  WriteVideoSample(sample);
  return 0;
}

HRESULT CVideoProcessor::OnEncodedSample(VideoSampleInfo* sample, void* /*extra*/) {
  if (!sample) return kEFail;
  if (!IsCameraCoded(sample->dataType)) {
    // The limiter is shared with the capture path and SetParam, so it is read under the
    // intake lock; the callback below runs without it.
    WBASELIB::WAutoLock guard(&m_intakeLock);
    if (!m_capLimiter.AcceptFrame()) return kEFail;
  }
  ProcessedFrameCallback callback = nullptr;
  void* user = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_callbackLock);
    callback = m_frameCallback;
    user = m_frameCallbackUser;
  }
  if (callback && user) callback(user, sample);
  return 0;
}

void CVideoProcessor::WriteVideoSample(VideoSampleInfo* sample) {
  if (!sample) return;
  if (!sample->data && sample->length) {
    WVideo_Log(kSource, __LINE__, "WriteVideoSample stmid[%d] no data for length [%d]", int(m_streamId),
               int(sample->length));
    return;
  }
  // The capture thread hands the picture over and returns: it takes only the intake lock,
  // never the processor lock, which the processor thread holds while it converts, draws
  // the preview and reopens the encoder.
  BITMAPINFOHEADER capture{};
  bool fits = false;
  {
    WBASELIB::WAutoLock guard(&m_intakeLock);
    capture = m_intakeFormat;
    const uint32_t capType = capture.biCompression;
    const bool variableSize =
        capType == FOURCC_H264 || capType == FOURCC_H265 || capType == FOURCC_MJPG || capType == FOURCC_TEXT;
    fits = (sample->length == capture.biSizeImage || variableSize) && capType == sample->dataType;
    if (fits) sample->encode = m_capLimiter.AcceptFrame() ? 1 : 0;
  }
  const uint32_t capType = capture.biCompression;
  if (!fits) {
    WVideo_Log(kSource, __LINE__,
               "WriteVideoSample stmid[%d] Invalid input size [%d],cap size[%d] ,biCapCompression[%d],InputVideoCsp[%d]",
               int(m_streamId), int(sample->length), int(capture.biSizeImage), int(capType), int(sample->dataType));
    // Asking the source takes the processor lock: at once when it is free, else the
    // processor thread asks between two pictures.
    if (m_lock.TryLock()) {
      RequestSourceParam();
      m_lock.UnLock();
    } else {
      m_sourceParamWanted.store(true);
    }
    return;
  }
  if (IsCameraCoded(capType)) {
    if (sample->length == 0) {
      WVideo_Log(kSource, __LINE__, "WriteVideoSample, Invalid BufferSize");
      return;
    }
  } else if (capType != FOURCC_TEXT && !sample->encode) {
    return;
  }

  WFlexVideoFrame* buffer = m_pool.GetFreeBuffer(0);
  if (!buffer) {
    // Counted; logged once per run of drops, as the capture thread must not log each one.
    const uint32_t dropped = m_droppedFrames.fetch_add(1) + 1;
    if (!m_dropping.exchange(true)) {
      WVideo_Log(kSource, __LINE__, "WriteVideoSample stmid[%d] GetFreeBuffer Fail, dropped[%u]", int(m_streamId),
                 unsigned(dropped));
    }
    Count();
    return;
  }
  m_dropping.store(false);
  if (sample->length > UINT32_MAX - kCopySlack || !buffer->Resize(sample->length + kCopySlack)) {
    WVideo_Log(kSource, __LINE__, "ERR:WriteVideoSample stmid[%d] space is too small[%d>768K]", int(m_streamId),
               int(sample->length));
    m_pool.PutFreeBuffer(buffer);
    Count();
    return;
  }
  if (sample->length) std::memcpy(buffer->GetBuffer(), sample->data, sample->length);
  buffer->SetDataLen(sample->length);
  VideoSampleInfo copy = *sample;
  copy.data = buffer->GetBuffer();
  buffer->SetSampleInfo(copy);
  m_pool.PutDataBuffer(buffer);
  Count();
}

void CVideoProcessor::PublishCaptureFormat() {
  WBASELIB::WAutoLock guard(&m_intakeLock);
  m_intakeFormat = m_capFormat;
}

void CVideoProcessor::RequestSourceParam() {
  if (!m_paramRequest || !m_paramRequestUser) return;
  VideoCaptureInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  m_paramRequest(m_paramRequestUser, &m_encFormat, &m_curEncParam, &info);
  // The capture format changes only when SetParam takes the answer: taken alone it would let
  // pictures of the new size through to a node still set up for the old one, and stop asking.
  info.param.CapParam.nWidth = info.header.biWidth;
  info.param.CapParam.nHeight = std::abs(info.header.biHeight);
  SetParam(info);
}

void CVideoProcessor::WriteCodedSample(VideoSampleInfo* sample) {
  if (m_lastCodedWidth == 0 || m_lastCodedHeight == 0) {
    m_lastCodedWidth = uint32_t(m_capFormat.biWidth);
    m_lastCodedHeight = uint32_t(std::abs(m_capFormat.biHeight));
  }
  sample->width = m_lastCodedWidth;
  sample->height = m_lastCodedHeight;
  if (m_node) {
    VideoSampleInfo out{};
    sample->keyFrame = m_node->Process(sample, &out) ? 1 : 0;
    if (sample->keyFrame) {
      m_node->GetCodedSize(sample);
      m_lastCodedWidth = sample->width;
      m_lastCodedHeight = sample->height;
    }
  }
  if (sample->data && sample->length) m_encThread.WriteFrame(*sample, nullptr);
}

int CVideoProcessor::ThreadProcEx() {
  WVideo_Log(kSource, __LINE__, "ThreadProcEx,Enter Video Process stmid[%d] Thread[%d]", int(m_streamId),
             int(uintptr_t(GetThreadHandle())));
  while (!IsStopSignalled()) {
    ReportCaptureStatistics();
    if (m_sourceParamWanted.exchange(false)) {
      WBASELIB::WAutoLock guard(&m_lock);
      RequestSourceParam();
    }
    WFlexVideoFrame* buffer = m_pool.GetDataBuffer(kWaitDataMs);
    if (!buffer) continue;
    VideoSampleInfo* sample = buffer->GetSampleInfo();
    if (IsCameraCoded(sample->dataType)) {
      WBASELIB::WAutoLock guard(&m_lock);
      WriteCodedSample(sample);
    } else {
      ProcessRawData(sample);
    }
    m_pool.PutFreeBuffer(buffer);
  }
  WVideo_Log(kSource, __LINE__, "ThreadProcEx,Leave Video Process stmid[%d] Thread[%d]", int(m_streamId),
             int(uintptr_t(GetThreadHandle())));
  return 0;
}

void CVideoProcessor::ProcessRawData(VideoSampleInfo* sample) {
  WBASELIB::WAutoLock guard(&m_lock);
  const int32_t reason = m_adjustReason.load();
  const bool windowsSettled =
      reason == kReasonWindows && WBASELIB::WGetTickCount() - m_encThread.GetLastKeyFrameTime() >= kWindowSettleMs;
  if (reason == kReasonParam || reason == kReasonProbe || reason == kReasonDropLayer || windowsSettled) {
    WVideo_Log(kSource, __LINE__, "ProcessRawData stmid[%d] Do Enc param change, reason:%d", int(m_streamId),
               int(reason));
    const int32_t mode = m_encodeMode.load();
    if (mode == kModeAvc) CheckToAdjustAvcEnc();
    if (mode == kModeSvc) CheckToAdjustSvcEnc();
    m_adjustReason.store(kReasonNone);
  }

  VideoSampleInfo out{};
  if (m_node) {
    const bool timed = m_statOn.load();
    const uint32_t start = timed ? WBASELIB::WGetTickCount() : 0;
    m_node->Process(sample, &out);
    out.dataType = m_encFormat.biCompression;
    out.node = m_node.get();
    if (timed) {
      const uint32_t spent = WBASELIB::WGetTickCount() - start;
      m_processMsSum.fetch_add(spent);
      m_processCount.fetch_add(1);
      uint32_t seen = m_processMsMax.load();
      while (spent > seen && !m_processMsMax.compare_exchange_weak(seen, spent)) {
      }
    }
  }
  if (out.data && out.width) m_encThread.WriteFrame(out, &m_encFormat);
}

std::shared_ptr<CVideoPreProcessBase> CVideoProcessor::CreateNode(uint32_t type, uint32_t streamId) {
  if (m_node && type == m_nodeType) return m_node;
  if (type != FOURCC_TEXT && m_reqParam.CapParam.nWidth == 0) return nullptr;
  if (m_node && type != m_nodeType) m_node.reset();
  if (type == FOURCC_H264 || type == FOURCC_H265) {
    m_node = std::make_shared<CVideoPreProcessBaseH264>();
  } else if (type != FOURCC_TEXT) {
    m_node = std::make_shared<CVideoPreProcessBaseYuv>(streamId);
  }
  if (type != FOURCC_TEXT) m_nodeType = type;
  WVideo_Log(kSource, __LINE__, "CreateNode prevous m_enumType [%d],PreProces [%p].", int(m_nodeType),
             static_cast<void*>(m_node.get()));
  return m_node;
}

// The capture's node parameters into the node; answers the node's output format (the
// capture's own without a node).
BITMAPINFOHEADER CVideoProcessor::ApplyNodeParam(const VideoCaptureInfo& info) {
  NodeParam param{};
  param.format = info.header;
  param.rotation = info.param.EncParam.rotationAngle;
  param.denoise = info.bDenoise;
  param.deinterlace = info.bDeinterlace;
  param.vflip = info.param.CapParam.bVFlip;
  param.hflip = info.param.CapParam.bHFlip;
  param.convertMode = info.param.CapParam.nConvertMode;
  if (m_node) {
    m_node->SetPreProcessNodeParam(&param);
    WBASELIB::WAutoLock guard(&m_callbackLock);
    if (m_frameCallback && m_frameCallbackUser) m_node->SetProcessedFrameCallback(m_frameCallback, m_frameCallbackUser);
  }
  return param.format;
}

bool CVideoProcessor::SetParam(VideoCaptureInfo info) {
  WBASELIB::WAutoLock guard(&m_lock);
  // Checked before anything changes: a refused record leaves the request and the node as they were.
  if (info.header.biWidth == 0 || info.header.biHeight == 0 || info.param.CapParam.nFrameRate <= 0) {
    WVideo_Log(kSource, __LINE__, "SetParam refused, stmid[%d] w[%d] h[%d] fr[%d]", int(m_streamId),
               int(info.header.biWidth), int(info.header.biHeight), int(info.param.CapParam.nFrameRate));
    return false;
  }
  m_reqParam = info.param;
  CreateNode(info.header.biCompression, m_streamId);
  m_capFormat = info.header;
  {
    WBASELIB::WAutoLock intake(&m_intakeLock);
    m_capLimiter.SetFrameRate(info.param.CapParam.nFrameRate);
    m_intakeFormat = m_capFormat;
  }
  m_procFormat = ApplyNodeParam(info);

  m_scale.SetProfile(uint32_t(m_reqParam.profile));
  VideoScaleParam request;
  request.nWidth = uint16_t(m_procFormat.biWidth);
  request.nHeight = uint16_t(std::abs(m_procFormat.biHeight));
  request.nFrameRate = uint16_t(info.param.CapParam.nFrameRate);
  request.nBitrate = TotalBitrate(m_reqParam.EncParam);
  m_scale.SetUserEncParam(request, m_reqParam.EncParam.nEncoderID);
  m_adjustReason.store(kReasonParam);
  WVideo_Log(kSource, __LINE__, "SetParam success, stmid[%d] w[%d] h[%d] denoise[%d] deinterface[%d] vflip[%d]",
             int(m_streamId), int(info.header.biWidth), int(info.header.biHeight), int(info.bDenoise),
             int(info.bDeinterlace), int(info.param.CapParam.bVFlip));
  return true;
}

void CVideoProcessor::SetFrameCallback(ProcessedFrameCallback callback, void* user) {
  WBASELIB::WAutoLock guard(&m_lock);
  {
    WBASELIB::WAutoLock hold(&m_callbackLock);
    m_frameCallback = callback;
    m_frameCallbackUser = user;
  }
  if (m_node) m_node->SetProcessedFrameCallback(callback, user);
}

void CVideoProcessor::SetParamRequestCallback(VideoParamRequestCallback callback, void* user) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_paramRequest = callback;
  m_paramRequestUser = user;
}

void CVideoProcessor::SetRenderHwnd(void* window) {
  WBASELIB::WAutoLock guard(&m_lock);
  WVideo_Log(kSource, __LINE__, "SetRenderHwnd hWnd[%p], m_CVideoPreProcessBase[%p]", window,
             static_cast<void*>(m_node.get()));
  if (m_node) m_node->SetRenderHwnd(window);
}

void CVideoProcessor::SetRenderDisplayMode(int32_t mode) {
  WBASELIB::WAutoLock guard(&m_lock);
  WVideo_Log(kSource, __LINE__, "SetRenderDisplayMode nDisplayMode[%d], m_CVideoPreProcessBase[%p]", int(mode),
             static_cast<void*>(m_node.get()));
  if (m_node) m_node->SetRenderDisplayMode(mode);
}

void CVideoProcessor::SetSegmentBgSource(const char* source) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (source) {
    m_bgSource = source;
    WVideo_Log(kSource, __LINE__, "SetSegmentBgSource szBgSource[%s]", source);
  } else {
    m_bgSource.clear();
    WVideo_Log(kSource, __LINE__, "SetSegmentBgSource szBgSource[NULL]");
  }
  if (m_node) m_node->SetBackgroundSource(m_bgSource);
}

void CVideoProcessor::ReleaseSurfacetexture() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_node) return;
  m_node->SetSurfaceTexture(false);
  WVideo_Log(kSource, __LINE__, "ReleaseSurfacetexture false");
}

int32_t CVideoProcessor::GetProcessorState() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_node ? m_node->GetState() : 0;
}

int32_t CVideoProcessor::SetText(const wchar_t* text) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_node) m_node->SetText(text);
  return 1;
}

int32_t CVideoProcessor::SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                                  int32_t y) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_node) m_node->SetText2(text, colour, num, den, x, y);
  return 1;
}

int32_t CVideoProcessor::SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den,
                                  int32_t x, int32_t y) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_node) m_node->SetText3(index, text, colour, num, den, x, y);
  return 1;
}

void CVideoProcessor::EnableEncode(bool enable) {
  if (!enable) m_adjustReason.store(kReasonNone);
  m_encThread.EnableEncode(enable);
}

int32_t CVideoProcessor::ForceKeyFrame() {
  m_encThread.ForceKeyFrame();
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_node) m_node->OnKeyFrame();
  return 1;
}

void CVideoProcessor::ReportCaptureStatistics() {
  const uint32_t now = WBASELIB::WGetTickCount();
  if (!m_capReportStarted) {
    m_capReportStarted = true;
    m_capReportStart = now;
  }
  const uint32_t elapsed = now - m_capReportStart;
  if (elapsed < kCaptureReportMs) return;
  int32_t device = 0, width = 0, height = 0, rate = 0;
  uint32_t compression = 0;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    device = m_reqParam.CapParam.nCapDevIndex;
    width = m_capFormat.biWidth;
    height = m_capFormat.biHeight;
    compression = m_capFormat.biCompression;
    WBASELIB::WAutoLock intake(&m_intakeLock);
    rate = m_capLimiter.GetFrameRate();
  }
  const uint32_t written = m_writtenFrames.exchange(0);
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "vidcap");
  json.AddInt("stmid", int(m_streamId));
  json.AddInt("devid", device);
  json.AddInt("capw", width);
  json.AddInt("caph", height);
  json.AddInt("capcsp", int(compression));
  json.AddInt("bctlcapfr", rate);
  json.AddInt("actlcapfr", int(uint64_t(written) * 1000 / elapsed));
  json.EndObject();
  WVideo_Log(kSource, __LINE__, "%s", json.ToString());
  m_capReportStart = now;
}

void CVideoProcessor::StartStatistic() {
  const uint32_t now = WBASELIB::WGetTickCount();
  m_statStart.store(now);
  m_statOn.store(true);
  m_encThread.StartStatistic(now);
}

void CVideoProcessor::StopStatistic() {
  m_statOn.store(false);
  m_encThread.StopStatistic();
}

HRESULT CVideoProcessor::GetStatistic(int32_t* inputFps, int32_t* processMs, int32_t* encodeMs, int32_t* processMaxMs,
                                      int32_t* encodeMaxMs, int32_t* kbps) {
  if (!inputFps || !processMs || !encodeMs || !processMaxMs || !encodeMaxMs || !kbps) return kEFail;
  *inputFps = *processMs = *encodeMs = *processMaxMs = *encodeMaxMs = *kbps = 0;
  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t elapsed = now - m_statStart.load();
  const uint32_t count = m_processCount.load();
  if (int32_t(elapsed) > 0 && count != 0) {
    *inputFps = int32_t(uint64_t(m_inputFrames.exchange(0)) * 1000 / elapsed);
    *processMs = int32_t(m_processMsSum.exchange(0) / count);
    *processMaxMs = int32_t(m_processMsMax.exchange(0));
    m_processCount.store(0);
    m_statStart.store(now);
  }
  uint32_t average = 0, maximum = 0, rate = 0;
  m_encThread.GetStatistic(now, &average, &maximum, &rate);
  *encodeMs = int32_t(average);
  *encodeMaxMs = int32_t(maximum);
  *kbps = int32_t(rate);
  return 0;
}

void CVideoProcessor::GetStatistic2(int32_t* frameRate, int32_t* bitRate, int32_t* width, int32_t* height,
                                    int32_t* spatialLayers, int32_t* temporalLayers, int32_t* codecId) {
  m_encThread.GetStatistic2(reinterpret_cast<uint32_t*>(frameRate), reinterpret_cast<uint32_t*>(bitRate),
                            reinterpret_cast<uint32_t*>(width), reinterpret_cast<uint32_t*>(height),
                            reinterpret_cast<uint32_t*>(spatialLayers), reinterpret_cast<uint32_t*>(temporalLayers),
                            reinterpret_cast<uint32_t*>(codecId));
}

// --- Encoder parameter control ---

void CVideoProcessor::SetSvcMode(bool svc) {
  // Taken although the device holds its own lock: the re-plan shares every member with
  // the processor thread.
  WBASELIB::WAutoLock guard(&m_lock);
  m_lastNetBitrate = kUnlimitedBudget;
  m_encodeMode.store(svc ? kModeSvc : kModeAvc);
  if (svc) {
    CheckToAdjustSvcEnc();
  } else {
    CheckToAdjustAvcEnc();
  }
}

void CVideoProcessor::AnnounceBitrateRange() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (!m_sink) return;
  m_sink->OnEncBitrateRange(kRangeMin, kRangeMax, kRangeCurrent);
  VideoEncLayerParam layers;
  std::memcpy(static_cast<void*>(&layers), &m_curEncParam, sizeof layers);
  m_sink->OnEncParamChanged(&layers, 0);
}

bool CVideoProcessor::SetV0NetBitRate(uint32_t bitrate) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (bitrate == m_lastNetBitrate) return true;
  m_lastNetBitrate = bitrate;
  WVideo_Log(kSource, __LINE__, "SetV0NetBitRate stmid[%d] ajust video bitrate: last[%d]bps cur [%d]bps",
             int(m_streamId), int(TotalBitrate(m_curEncParam)), int(bitrate));
  CheckToAdjustAvcEnc();
  return true;
}

bool CVideoProcessor::SetV1NetBitrate(uint32_t probeKbps, int32_t times) {
  // The current record is written by the processor thread, so it is read under the lock.
  WBASELIB::WAutoLock guard(&m_lock);
  const uint64_t probe = uint64_t(probeKbps) * 1000;
  const uint32_t current = TotalBitrate(m_curEncParam);
  WVideo_Log(kSource, __LINE__, "SetV1NetBitrate, probeBitrate:%u, curr enc bitrate:%u, maxBr:%u, nTimes:%d",
             unsigned(probe), unsigned(current), unsigned(TotalBitrate(m_reqParam.EncParam)), int(times));
  if (current >= probe) return false;
  m_lastNetBitrate = probe;
  m_adjustReason.store(kReasonProbe);
  return true;
}

void CVideoProcessor::AdjustSpatialLayer() {
  WBASELIB::WAutoLock guard(&m_lock);
  const int count = m_curEncParam.nSpatialLayers;
  if (count < 2) return;
  const uint32_t lower = TotalBitrate(m_curEncParam, count - 1);
  WVideo_Log(kSource, __LINE__, "AdjustSpatialLayer, SLayer[%d->%d], bitrate[%u->%u]", count, count - 1,
             unsigned(TotalBitrate(m_curEncParam)), unsigned(lower));
  m_lastNetBitrate = lower;
  m_adjustReason.store(kReasonDropLayer);
}

void CVideoProcessor::InitWndList(VideoWndList* list, const VideoWndInfo* entries, uint32_t count) {
  if (!list) return;
  *list = VideoWndList{};
  if (count > kMaxVideoWnds) {
    WVideo_Log(kSource, __LINE__, "InitWndList %u windows, keeping the first %u", unsigned(count),
               unsigned(kMaxVideoWnds));
    count = kMaxVideoWnds;
  }
  if (!entries) count = 0;
  list->nCount = count;
  for (uint32_t i = 0; i < count; ++i) list->wnd[i] = entries[i];
}

void CVideoProcessor::AdjustVideoParamByWndSize(const VideoWndList& given) {
  VideoWndList list = given;
  if (list.nCount > kMaxVideoWnds) {
    WVideo_Log(kSource, __LINE__, "AdjustVideoParamByWndSize stmid[%d] %u windows, keeping the first %u",
               int(m_streamId), unsigned(list.nCount), unsigned(kMaxVideoWnds));
    list.nCount = kMaxVideoWnds;
  }
  {
    WBASELIB::WAutoLock guard(&m_wndLock);
    bool same = list.nCount == m_wndList.nCount;
    for (uint32_t i = 0; same && i < list.nCount; ++i) {
      same = list.wnd[i].nWidth == m_wndList.wnd[i].nWidth && list.wnd[i].nHeight == m_wndList.wnd[i].nHeight;
    }
    if (same) return;
    m_wndList = list;
  }
  m_adjustReason.store(kReasonWindows);
  std::string text = "[";
  for (uint32_t i = 0; i < list.nCount; ++i) {
    text += std::to_string(list.wnd[i].nWidth) + "x" + std::to_string(list.wnd[i].nHeight) + ":" +
            std::to_string(list.wnd[i].nValue) + ", ";
  }
  text += "]";
  WVideo_Log(kSource, __LINE__, "AdjustVideoParamByWndSize stmid[%d] changed wndInfo: %s", int(m_streamId),
             text.c_str());
}

VideoWndList CVideoProcessor::WindowList() {
  WBASELIB::WAutoLock guard(&m_wndLock);
  return m_wndList;
}

void CVideoProcessor::CheckToAdjustAvcEnc() {
  WBASELIB::WAutoLock guard(&m_lock);
  const int32_t mode = m_encodeMode.load();
  if (mode != kModeAvc) {
    WVideo_Log(kSource, __LINE__, "CheckToAdjustAvcEnc ivnalid EncMode:%d", int(mode));
    return;
  }
  Video_Encoder_Param param = m_reqParam.EncParam;
  BITMAPINFOHEADER format = m_procFormat;
  m_scale.SetNetBitrate(uint32_t(std::min<uint64_t>(m_lastNetBitrate, UINT32_MAX)));
  const VideoWndList windows = WindowList();
  m_scale.SetWndSize(windows.wnd, windows.nCount);
  VideoScaleParam result;
  m_scale.GetResult(&result);
  const bool changed = result.nBitrate != param.svc.nBitrate[0][0] || result.nFrameRate != param.svc.nFrameRate[0] ||
                       result.nWidth != param.svc.nWidth[0] || result.nHeight != param.svc.nHeight[0];
  if (changed) {
    param.svc.nBitrate[0][0] = result.nBitrate;
    param.svc.nFrameRate[0] = result.nFrameRate;
    param.svc.nWidth[0] = result.nWidth;
    param.svc.nHeight[0] = result.nHeight;
  }
  format.biWidth = result.nWidth;
  format.biHeight = result.nHeight;
  format.biSizeImage = ImageSize(result.nWidth, result.nHeight, format.biBitCount);
  param.nEncoderMode = 1;
  // A plan equal to the request still has to reach an encoder that does not run with it
  // (the first plan of a request the scaler leaves as it is).
  const bool inForce = std::memcmp(&param, &m_curEncParam, sizeof param) == 0 &&
                       std::memcmp(&format, &m_encFormat, sizeof format) == 0;
  if (!changed && inForce) return;
  SetEncoderParam(format, param, result.nBitrate, false);
}

void CVideoProcessor::CheckToAdjustSvcEnc() {
  WBASELIB::WAutoLock guard(&m_lock);
  const int32_t mode = m_encodeMode.load();
  if (mode != kModeSvc) {
    WVideo_Log(kSource, __LINE__, "CheckToAdjustSvcEnc ivnalid EncMode:%d", int(mode));
    return;
  }
  const int32_t width = m_procFormat.biWidth;
  const int32_t height = std::abs(m_procFormat.biHeight);
  if (width <= 0 || height <= 0) return;
  Video_Encoder_Param planned = m_reqParam.EncParam;
  Video_Encoder_Param unlimited = m_reqParam.EncParam;
  const int32_t codec = m_reqParam.EncParam.nEncoderID;
  int32_t rate = m_reqParam.CapParam.nFrameRate;
  VideoEncParamCalc calc;
  // The planner writes into an empty list; the stored one stays as the receivers sent it.
  auto plan = [&](int32_t frameRate, uint64_t budget, EncoderSvcInfo* out) {
    VideoWndList windows = WindowList();
    return calc.CalcEnc(codec, width, height, frameRate, windows.wnd, windows.nCount, budget, out);
  };
  int layers = plan(rate, m_lastNetBitrate, &planned.svc);
  if (layers == 0) {
    WVideo_Log(kSource, __LINE__, "CheckToAdjustEnc1 CalcEnc fail");
    return;
  }
  const int unlimitedLayers = plan(rate, kUnlimitedBudget, &unlimited.svc);
  if (rate >= 30 && layers < unlimitedLayers) {
    rate /= 2;
    layers = plan(rate, m_lastNetBitrate, &planned.svc);
    if (layers == m_curEncParam.nSpatialLayers &&
        std::memcmp(&planned.svc, &m_curEncParam.svc, sizeof planned.svc) == 0) {
      return;
    }
    if (layers == 0) {
      WVideo_Log(kSource, __LINE__, "CheckToAdjustEnc2 CalcEnc fail");
      return;
    }
  }
  const uint32_t current = TotalBitrate(m_curEncParam);
  if (m_adjustReason.load() == kReasonProbe && m_lastNetBitrate >= current && layers < m_curEncParam.nSpatialLayers) {
    WVideo_Log(kSource, __LINE__,
               "CheckToAdjustSvcEnc, stmid[%d] Larger bitrate[%ld->%u] cannot coresponeded to smaller slayer[%d->%d] !",
               int(m_streamId), long(current), unsigned(m_lastNetBitrate), int(m_curEncParam.nSpatialLayers),
               layers);
    return;
  }
  WVideo_Log(kSource, __LINE__,
             "CheckToAdjustEnc stmid[%d] slayernum:%d, capwh:%dx%d, capfr:%d, encfr:%d, encbr:%d, "
             "m_nLastNetBitrate:%d",
             int(m_streamId), layers, int(width), int(height), int(m_reqParam.CapParam.nFrameRate), int(rate),
             int(TotalBitrate(planned, m_reqParam.EncParam.nSpatialLayers)), int(m_lastNetBitrate));
  planned.nSpatialLayers = layers;
  BITMAPINFOHEADER format = m_procFormat;
  format.biWidth = planned.svc.nWidth[layers - 1];
  format.biHeight = planned.svc.nHeight[layers - 1];
  format.biSizeImage = ImageSize(format.biWidth, format.biHeight, format.biBitCount);
  const uint32_t maximum = TotalBitrate(unlimited, unlimitedLayers);
  SetEncoderParam(format, planned, maximum, maximum > TotalBitrate(planned));
}

int32_t CVideoProcessor::SetEncoderParam(const BITMAPINFOHEADER& format, const Video_Encoder_Param& param,
                                         uint32_t maxBitrate, bool limited) {
  WBASELIB::WAutoLock guard(&m_lock);
  const bool formatChanged = std::memcmp(&format, &m_encFormat, sizeof format) != 0;
  if (formatChanged) m_encFormat = format;
  const bool paramChanged = std::memcmp(&param, &m_curEncParam, sizeof param) != 0;
  if (paramChanged) m_curEncParam = param;
  if (m_sink) m_sink->OnEncBitrateRange(kRangeMin, maxBitrate, TotalBitrate(m_curEncParam));
  if (formatChanged || paramChanged) {
    m_encThread.SetParam(m_encFormat, param);
    if (m_paramRequest && m_paramRequestUser && IsCameraCoded(m_capFormat.biCompression)) {
      VideoCaptureInfo reply = DefaultCaptureInfo();
      m_paramRequest(m_paramRequestUser, &format, &param, &reply);
      m_capFormat = reply.header;
      PublishCaptureFormat();
      if (m_node) ApplyNodeParam(reply);
    }
    if (m_sink) {
      VideoEncLayerParam layers;
      std::memcpy(static_cast<void*>(&layers), &m_curEncParam, sizeof layers);
      m_sink->OnEncParamChanged(&layers, limited ? 1 : 0);
    }
  }
  if (m_node) m_node->SetEncodeFormat(&format, &param, m_encThread.IsHardwareEncoder());
  std::string text = "slnum:" + std::to_string(param.nSpatialLayers);
  const int layers = std::clamp(param.nSpatialLayers, 0, int(kMaxSpatialLayers));
  for (int i = 0; i < layers; ++i) {
    text += ", [" + std::to_string(param.svc.nWidth[i]) + "x" + std::to_string(param.svc.nHeight[i]) + ":" +
            std::to_string(param.svc.nFrameRate[i]) + ":" + std::to_string(LayerBitrate(param.svc, i)) + ":" +
            std::to_string(param.svc.nTemporalLayers[i]) + "]";
  }
  WVideo_Log(kSource, __LINE__, "SetEncoderParam stmid[%d], %s, maxBr:%d", int(m_streamId), text.c_str(),
             int(maxBitrate));
  return 1;
}

// --- State for tests and tools ---

Video_Encoder_Param CVideoProcessor::GetCurrentEncoderParam() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_curEncParam;
}

Video_Param CVideoProcessor::GetRequestedParam() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_reqParam;
}

BITMAPINFOHEADER CVideoProcessor::GetEncoderInputFormat() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_encFormat;
}

bool CVideoProcessor::HasNode() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_node != nullptr;
}

}  // namespace WVideo
