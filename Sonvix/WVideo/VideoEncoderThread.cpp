/*
 * Carries a stream's pictures to the sink, either encoded on this object's own thread or passed on
 * at once when they arrive already coded. Raw pictures are copied into pool buffers by the writing
 * thread, and the loop started by Start drains them. SetParam makes the encoder, and until it has
 * run raw pictures are dropped. Stop frees the encoder, so after a new Start SetParam is needed
 * again. Encoded pictures also feed the statistics, which callers read through separate windows
 * that each reading restarts.
 */
#include "Sonvix/WVideo/VideoEncoderThread.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Sonvix/WVideo/EncoderBitrate.h"
#include "Sonvix/WVideo/PreProcess/VideoPreProcessBase.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"

namespace WVideo {

namespace {

constexpr const char* kEncThreadSource = "Sonvix/WVideo/VideoEncoderThread";
constexpr int32_t kEFail = int32_t(0x80004005);
constexpr uint32_t kWaitDataMs = 15;
constexpr uint32_t kCopySlack = 1024;
// The outputTag values for pictures that bypass the encode here; the others carry the configured
// encoder id. VideoFrameParser::CodecId returns the same 3 and 9.
constexpr uint8_t kCameraH264 = 3;
constexpr uint8_t kCameraH265 = 9;

}  // namespace

CVideoEncoderThread::CVideoEncoderThread(uint32_t streamId, IVideoEncDataSink* sink)
    : m_sink(sink), m_streamId(streamId) {
  m_param.nEncoderID = 0;
  m_param.nEncoderMode = 0;
  m_param.nVBRQuality = 0;
  m_param.nKeyFrameInterval = 0;
  m_param.nSpatialLayers = 1;
  m_param.svc = EncoderSvcInfo{};
  m_param.svc.nTemporalLayers[0] = 1;
  m_param.svc.nFrameRate[0] = 0;
}

CVideoEncoderThread::~CVideoEncoderThread() { Stop(); }

bool CVideoEncoderThread::Start() {
  m_pool.SetStop(false);
  return StartThread() != 0;
}

void CVideoEncoderThread::Stop() {
  m_pool.SetStop(true);
  SignalStop();
  StopThread();
  // Pictures still queued belong to the pool again, for a later Start.
  m_pool.SetStop(false);
  m_pool.FlushDataBuffers(0, false);
  // Flushed pictures never reach the loop that counts them down, so the counter is reset by hand.
  m_pending.store(0);
  m_lastKeyTime.store(0);
  WBASELIB::WAutoLock guard(&m_encLock);
  if (m_encoder) m_encoder->Close();
  m_encoder.reset();
  m_hasEncoder.store(false);
}

bool CVideoEncoderThread::SetParam(const BITMAPINFOHEADER& format, const Video_Encoder_Param& param) {
  m_hardware.store(VIDEO_Encode_IsHWEnabled() ? 1 : 0);
  bool opened = false;
  {
    WBASELIB::WAutoLock guard(&m_encLock);
    if (!m_encoder) m_encoder = std::make_unique<CVideoEncProcessor>(0);
    m_encoder->SetFrameCallback(this);
    // A failed Open shows only in the return value: the encoder object stays, and the size and
    // parameters below are stored all the same.
    opened = m_encoder->Open(format, param);
    // Kept beside the encoder so the processor thread never waits on an encode for it.
    m_hasEncoder.store(true);
    m_hardware.store(m_encoder->IsHardware() ? 1 : 0);
    m_imageSize.store(format.biSizeImage);
    m_width.store(uint32_t(format.biWidth));
    m_height.store(uint32_t(format.biHeight));
    m_param = param;
    m_spatialLayers.store(param.nSpatialLayers);
    m_encoderId.store(param.nEncoderID);
    // What GetStatistic2 reports: the codec the codec layer chose, once one is open.
    const Video_Encoder_Param& inForce = opened ? m_encoder->GetParam() : param;
    // The count indexes a fixed array, so it is clamped first. Layers with 1, 3 and 2 temporal
    // layers report 3.
    const int layers = std::clamp(inForce.nSpatialLayers, 0, int(kMaxSpatialLayers));
    int32_t temporal = 1;
    for (int i = 0; i < layers; ++i) temporal = std::max(temporal, inForce.svc.nTemporalLayers[i]);
    m_temporalLayers.store(temporal);
    m_codecInForce.store(inForce.nEncoderID);
  }
  const int rate = LargestLayerFrameRate(param);
  // No lock is taken around the limiter, so SetParam belongs on the thread that calls WriteFrame.
  m_limiter.SetFrameRate(rate);
  WVideo_Log(kEncThreadSource, __LINE__, "SetParam stmid[%d] inw[%d] inh[%d] fr[%d] totalbr[%d bps] ikey[%d]", int(m_streamId),
             format.biWidth, format.biHeight, rate, int(TotalBitrate(param)), param.nKeyFrameInterval);
  return opened;
}

bool CVideoEncoderThread::IsHardwareEncoder() { return m_hardware.load() != 0; }

void CVideoEncoderThread::WriteFrame(const VideoSampleInfo& sample, const BITMAPINFOHEADER* format) {
  const bool enabled = m_encodeEnabled.load();
  if (sample.dataType == FOURCC_H264 || sample.dataType == FOURCC_H265) {
    if (m_sink && enabled) SendCodedFrame(sample, sample.dataType == FOURCC_H264 ? kCameraH264 : kCameraH265);
    return;
  }
  if (sample.dataType == FOURCC_TEXT && sample.node) {
    // PrepareTexture gets a copy because the caller's sample is const. With a hardware encoder the
    // path ends in this block; with a software one, a prepared sample that has data goes on to the
    // pool like a raw picture.
    VideoSampleInfo texture = sample;
    const bool prepared = static_cast<CVideoPreProcessBase*>(sample.node)->PrepareTexture(&texture, format);
    const bool hardware = IsHardwareEncoder();
    if (m_sink && format && enabled && prepared && hardware) {
      VideoSampleInfo sized = sample;
      sized.width = uint32_t(format->biWidth);
      sized.height = uint32_t(format->biHeight);
      SendCodedFrame(sized, kCameraH264);
    }
    if (hardware || !prepared || !sample.data) return;
  }
  if (!m_hasEncoder.load()) return;
  // The limiter is asked only while encoding is on, and ahead of the pool, so a thinned picture
  // never takes a buffer.
  if (!enabled || !m_limiter.AcceptFrame()) return;
  WFlexVideoFrame* frame = m_pool.GetFreeBuffer(0);
  if (!frame) return;  // a full pool drops the newest picture
  // A length whose room would not fit 32 bits, or one without data, cannot be copied.
  const bool copyable = sample.length <= UINT32_MAX - kCopySlack && (sample.data || sample.length == 0);
  // Without the length test, 4294966272 plus 1024 would wrap to 0 and the copy would overrun the
  // buffer. A refused buffer goes back, or the pool would stay one short.
  if (!copyable || !frame->Resize(sample.length + kCopySlack)) {
    m_pool.PutFreeBuffer(frame);
    return;
  }
  if (sample.length) std::memcpy(frame->GetBuffer(), sample.data, sample.length);
  frame->SetDataLen(sample.length);
  VideoSampleInfo copy = sample;
  copy.data = frame->GetBuffer();
  frame->SetSampleInfo(copy);
  // Counted before it is queued: the thread could otherwise finish first and take the unsigned
  // counter from 0 to 4294967295.
  m_pending.fetch_add(1);
  m_pool.PutDataBuffer(frame);
}

// Both callers have checked m_sink. The record lives on the stack and its layer points at the
// caller's bytes, so the sink may use them only during the call. These pictures skip
// UpdateStatistics.
void CVideoEncoderThread::SendCodedFrame(const VideoSampleInfo& sample, uint8_t codec) {
  const uint32_t now = WBASELIB::WGetTickCount();
  VideoEncodedFrame out{};
  out.outputTag = codec;
  out.layerCount = 1;
  out.captureTime = now;
  VideoEncodedLayer& layer = out.layers[0];
  layer.data = sample.data;
  layer.length = sample.length;
  layer.width = uint16_t(sample.width);
  layer.height = uint16_t(sample.height);
  layer.keyFrame = sample.keyFrame;
  if (m_spatialLayers.load() == 1 && sample.keyFrame) m_lastKeyTime.store(now);
  m_sink->OnVideoEncFrame(&out);
}

// A buffer goes back whether or not its picture was encoded. The count drops last, so the picture
// being encoded still counts as pending.
int CVideoEncoderThread::ThreadProcEx() {
  while (!IsStopSignalled()) {
    WFlexVideoFrame* frame = m_pool.GetDataBuffer(kWaitDataMs);
    if (!frame) continue;
    EncodeBuffer(frame);
    m_pool.PutFreeBuffer(frame);
    m_pending.fetch_sub(1);
  }
  return 0;
}

void CVideoEncoderThread::EncodeBuffer(WFlexVideoFrame* frame) {
  // Pictures of another size come during a format change, before the node has switched.
  if (!m_encodeEnabled.load() || !m_sink || frame->GetDataLen() != m_imageSize.load()) return;
  VideoEncodedFrame out{};
  out.outputTag = uint32_t(m_encoderId.load());
  VideoSampleInfo sample = *frame->GetSampleInfo();
  WBASELIB::WAutoLock guard(&m_encLock);
  // Looked at under the lock, since SetParam may have run after the test above. The width also
  // tells apart pictures of equal byte count, such as 640x360 and 360x640.
  if (!m_encoder || sample.width != m_width.load()) return;
  if (m_statOn.load()) m_encodeStart.store(WBASELIB::WGetTickCount());
  // The request is taken only by a picture the encoder accepts; a refused one leaves it
  // for the next.
  sample.keyFrame = m_keyRequest.exchange(false) ? 1 : 0;
  if (!m_encoder->Encode(sample, &out)) {
    if (sample.keyFrame) m_keyRequest.store(true);
    return;
  }
  // m_encLock is still held, so SetParam and Stop on other threads wait until the sink returns.
  m_sink->OnVideoEncFrame(&out);
  UpdateStatistics(out);
}

void CVideoEncoderThread::OnVideoFrameEncoded(VideoEncodedFrame* frame) {
  if (!frame) return;
  frame->captureTime = WBASELIB::WGetTickCount();
  if (m_sink) m_sink->OnVideoEncFrame(frame);
  UpdateStatistics(*frame);
}

void CVideoEncoderThread::UpdateStatistics(const VideoEncodedFrame& frame) {
  WBASELIB::WAutoLock guard(&m_statLock);
  const uint32_t now = WBASELIB::WGetTickCount();
  const uint32_t layers = std::min(frame.layerCount, kVideoEncodedLayers);
  const int32_t spatial = std::clamp(m_spatialLayers.load(), 0, int32_t(kVideoEncodedLayers));
  // Only a key picture in the highest configured spatial layer moves the key time: with 3 layers
  // the frame must bring at least 3, and layers[2] must be key.
  if (spatial > 0 && layers >= uint32_t(spatial) && frame.layers[spatial - 1].keyFrame) m_lastKeyTime.store(now);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < layers; ++i) {
    const VideoEncodedLayer& layer = frame.layers[i];
    sum += layer.length;
    // An id past the counters is the codec's fault: its bytes count, the layer does not.
    if (layer.spatialId >= kVideoEncodedLayers) continue;
    m_layerBytes[layer.spatialId] += layer.length;
    ++m_layerFrames[layer.spatialId];
  }
  if (m_reportStart == 0) m_reportStart = now;
  if (m_rateStart.load() == 0) m_rateStart.store(now);
  m_rateFrames.fetch_add(1);
  m_rateBytes.fetch_add(sum);

  // Unsigned subtraction survives a wrap of the tick count: a start of 4294967196 and a now of 100
  // give 200.
  const uint32_t elapsed = now - m_reportStart;
  if (elapsed >= kReportWindowMs) {
    Corvalink::LogJson json;
    json.StartObject();
    json.AddString("title", "vencthr");
    json.AddInt("stmid", int(m_streamId));
    for (int32_t i = 0; i < spatial; ++i) {
      char key[24];
      char value[64];
      std::snprintf(key, sizeof key, "slayer_%d", int(i));
      // Bits per millisecond are kilobits per second: 1250000 bytes in 5000 ms print br=2000, and
      // 150 pictures print fr=30.
      std::snprintf(value, sizeof value, "[br=%d, fr=%d]", int(m_layerBytes[i] * 8 / elapsed),
                    int(uint64_t(m_layerFrames[i]) * 1000 / elapsed));
      json.AddString(key, value);
    }
    json.EndObject();
    WVideo_Log(kEncThreadSource, __LINE__, "%s", json.ToString());
    std::fill(std::begin(m_layerBytes), std::end(m_layerBytes), 0);
    std::fill(std::begin(m_layerFrames), std::end(m_layerFrames), 0);
    m_reportStart = now;
  }
  if (m_statOn.load()) {
    const uint32_t spent = now - m_encodeStart.load();
    m_encodeMsSum += spent;
    ++m_encodeCount;
    m_encodeMsMax = std::max(m_encodeMsMax, spent);
    m_encodedBytes += sum;
  }
}

void CVideoEncoderThread::StartStatistic(uint32_t now) {
  WBASELIB::WAutoLock guard(&m_statLock);
  m_statStart = now;
  m_statOn.store(true);
}

// Reading a window starts the next one. With no encode counted, or now not after the start, the
// outputs stay unwritten although the result is 0, so the caller has to preset them. For example,
// 100 encodes taking 500 ms and 250000 bytes over 1000 ms give an average of 5 ms and 2000 kbps.
int32_t CVideoEncoderThread::GetStatistic(uint32_t now, uint32_t* averageMs, uint32_t* maximumMs, uint32_t* kbps) {
  if (!averageMs || !maximumMs || !kbps) return kEFail;
  WBASELIB::WAutoLock guard(&m_statLock);
  const int32_t elapsed = int32_t(now - m_statStart);
  if (elapsed > 0 && m_encodeCount != 0) {
    *averageMs = m_encodeMsSum / m_encodeCount;
    *maximumMs = m_encodeMsMax;
    *kbps = uint32_t(m_encodedBytes * 8 / uint32_t(elapsed));
    m_encodeMsSum = 0;
    m_encodeMsMax = 0;
    m_encodeCount = 0;
    m_encodedBytes = 0;
    m_statStart = now;
  }
  return 0;
}

void CVideoEncoderThread::GetStatistic2(uint32_t* frameRate, uint32_t* bitRate, uint32_t* width, uint32_t* height,
                                        uint32_t* spatialLayers, uint32_t* temporalLayers, uint32_t* codecId) {
  if (!frameRate || !bitRate || !width || !height || !spatialLayers || !temporalLayers || !codecId) return;
  *width = m_width.load();
  *height = m_height.load();
  *spatialLayers = uint32_t(m_spatialLayers.load());
  *temporalLayers = uint32_t(m_temporalLayers.load());
  *codecId = uint32_t(m_codecInForce.load());
  WBASELIB::WAutoLock guard(&m_statLock);
  const uint32_t now = WBASELIB::WGetTickCount();
  // For example, 60 pictures and 250000 bytes over 2000 ms give 30 frames and 1000000 bits per
  // second. UpdateStatistics adds under the same lock, so no picture is lost between this reading
  // and the reset below.
  const uint32_t elapsed = now - m_rateStart.load();
  if (int32_t(elapsed) > 0) {
    *frameRate = uint32_t(uint64_t(m_rateFrames.load()) * 1000 / elapsed);
    *bitRate = uint32_t(m_rateBytes.load() * 8000 / elapsed);
  }
  m_rateBytes.store(0);
  m_rateFrames.store(0);
  m_rateStart.store(now);
}

}  // namespace WVideo
