// The multi-core SVC encoder beside the same three layers encoded one after another on one
// thread by three OpenH264 encoders of the same settings, on the same 300 raw 1280 x 720
// frames of FFmpeg's test pattern: 320 x 180, 640 x 360 and 1280 x 720, all at 30 frames
// per second so that no frame-rate gate drops any. The one-thread run goes first and
// records how many packets each layer had after each frame (OpenH264's rate control skips
// the same frames on the same input); the multi-core run hands a frame over once the
// cores delivered that many, so that no frame is dropped from their one-frame queues.
// Prints the wall time and the CPU time of both and the wall-time ratio. Needs ffmpeg
// (scripts/install-deps.sh).
#include <libyuv/scale.h>
#include <wels/codec_api.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "bench/TestPattern.h"
#include "third/VCodecWrapper/stsvc/MxSTSvcEncoder2.h"

namespace {

constexpr int kFrames = 300;
constexpr int kRate = 30;
constexpr int kLayers = 3;
constexpr int kWidths[kLayers] = {320, 640, 1280};
constexpr int kHeights[kLayers] = {180, 360, 720};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Enough that the rate control, held under quantiser 32, skips no frame.
uint32_t Bitrate(int layer) { return uint32_t(16 * kWidths[layer] * kHeights[layer]); }

// Counts the packets per layer and lets the feeder wait for a frame's layers.
class CountingSink final : public VideoCodecPluginCallback {
 public:
  void OnVideoFrameEncoded(VideoEncodedFrame* frame) override {
    std::lock_guard<std::mutex> guard(m_lock);
    for (uint32_t i = 0; i < frame->layerCount; ++i) m_bytes += frame->layers[i].length;
    for (uint32_t i = 0; i < frame->layerCount; ++i) ++m_counts[frame->layers[i].spatialId % kLayers];
    m_changed.notify_all();
  }
  // Until every layer delivered its `counts`; false after a second without them.
  bool WaitFor(const std::array<int, kLayers>& counts) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(1), [&] {
      return m_counts[0] >= counts[0] && m_counts[1] >= counts[1] && m_counts[2] >= counts[2];
    });
  }
  uint64_t Bytes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytes;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_counts[kLayers] = {};  // guarded by m_lock
  uint64_t m_bytes = 0;
};

// One OpenH264 encoder set up as an engine sets up its single layer.
ISVCEncoder* OpenLayer(int layer) {
  ISVCEncoder* encoder = nullptr;
  if (WelsCreateSVCEncoder(&encoder) != 0 || !encoder) return nullptr;
  int format = videoFormatI420;
  encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
  SEncParamExt p;
  std::memset(&p, 0, sizeof p);
  encoder->GetDefaultParams(&p);
  p.iUsageType = CAMERA_VIDEO_REAL_TIME;
  p.iPicWidth = kWidths[layer];
  p.iPicHeight = kHeights[layer];
  p.iTargetBitrate = int(Bitrate(layer));
  p.iRCMode = RC_BITRATE_MODE;
  p.fMaxFrameRate = kRate;
  p.iTemporalLayerNum = 1;
  p.iSpatialLayerNum = 1;
  p.iComplexityMode = HIGH_COMPLEXITY;
  p.uiIntraPeriod = 2 * kRate;
  p.eSpsPpsIdStrategy = CONSTANT_ID;
  p.bPrefixNalAddingCtrl = false;
  p.bSimulcastAVC = true;
  p.bEnableFrameSkip = true;
  p.iMaxBitrate = 0;
  p.iMaxQp = 32;
  p.iMinQp = 10;
  p.bEnableLongTermReference = false;
  p.iMultipleThreadIdc = 0;
  p.bUseLoadBalancing = true;
  p.bEnableDenoise = false;
  p.bEnableBackgroundDetection = true;
  p.bEnableAdaptiveQuant = true;
  p.bEnableFrameCroppingFlag = true;
  p.bEnableSceneChangeDetect = true;
  SSpatialLayerConfig& l = p.sSpatialLayers[0];
  l.iVideoWidth = kWidths[layer];
  l.iVideoHeight = kHeights[layer];
  l.fFrameRate = kRate;
  l.iSpatialBitrate = int(Bitrate(layer));
  l.iMaxSpatialBitrate = int(Bitrate(layer));
  l.uiProfileIdc = PRO_HIGH;
  l.uiLevelIdc = LEVEL_UNKNOWN;
  l.iDLayerQp = 0;
  l.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  l.sSliceArgument.uiSliceNum = 1;
  if (encoder->InitializeExt(&p) != 0) {
    WelsDestroySVCEncoder(encoder);
    return nullptr;
  }
  return encoder;
}

// The same work on one thread: cascaded scaling, then each layer's encoder in turn.
bool RunSerial(const std::vector<uint8_t>& all, size_t frameBytes, uint64_t* bytes,
               std::vector<std::array<int, kLayers>>* counts) {
  std::array<int, kLayers> packets = {};
  ISVCEncoder* encoders[kLayers] = {};
  std::vector<uint8_t> pictures[kLayers];
  for (int i = 0; i < kLayers; ++i) {
    encoders[i] = OpenLayer(i);
    if (!encoders[i]) return false;
    pictures[i].resize(size_t(kWidths[i]) * kHeights[i] * 3 / 2);
  }
  for (int f = 0; f < kFrames; ++f) {
    std::memcpy(pictures[kLayers - 1].data(), all.data() + size_t(f) * frameBytes, frameBytes);
    for (int i = kLayers - 1; i >= 1; --i) {
      const int w = kWidths[i], h = kHeights[i], sw = kWidths[i - 1], sh = kHeights[i - 1];
      uint8_t* from = pictures[i].data();
      uint8_t* to = pictures[i - 1].data();
      libyuv::I420Scale(from, w, from + w * h, w / 2, from + w * h * 5 / 4, w / 2, w, h, to, sw, to + sw * sh, sw / 2,
                        to + sw * sh * 5 / 4, sw / 2, sw, sh, libyuv::kFilterNone);
    }
    for (int i = 0; i < kLayers; ++i) {
      const int w = kWidths[i], h = kHeights[i];
      SSourcePicture picture{};
      picture.iColorFormat = videoFormatI420;
      picture.iPicWidth = w;
      picture.iPicHeight = h;
      picture.iStride[0] = w;
      picture.iStride[1] = picture.iStride[2] = w / 2;
      picture.pData[0] = pictures[i].data();
      picture.pData[1] = pictures[i].data() + w * h;
      picture.pData[2] = pictures[i].data() + w * h * 5 / 4;
      SFrameBSInfo info{};
      if (encoders[i]->EncodeFrame(&picture, &info) != 0) return false;
      if (info.eFrameType != videoFrameTypeSkip) ++packets[size_t(i)];
      for (int l = 0; l < info.iLayerNum; ++l) {
        for (int n = 0; n < info.sLayerInfo[l].iNalCount; ++n) *bytes += uint64_t(info.sLayerInfo[l].pNalLengthInByte[n]);
      }
    }
    counts->push_back(packets);
  }
  for (ISVCEncoder* encoder : encoders) {
    encoder->Uninitialize();
    WelsDestroySVCEncoder(encoder);
  }
  return true;
}

}  // namespace

int main() {
  char folder[] = "/tmp/mxstsvcbenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string raw = std::string(folder) + "/in.yuv";
  if (!bench::WriteTestPattern(raw, 1280, 720, kFrames, "yuv420p")) return 1;
  std::vector<uint8_t> all = bench::ReadAll(raw);
  std::remove(raw.c_str());
  std::remove(folder);
  const size_t frameBytes = size_t(1280) * 720 * 3 / 2;
  if (all.size() < frameBytes * kFrames) return 1;

  const BITMAPINFOHEADER format = WVideo::I420Header(1280, 720);
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nSpatialLayers = kLayers;
  for (int i = 0; i < kLayers; ++i) {
    param.svc.nWidth[i] = kWidths[i];
    param.svc.nHeight[i] = kHeights[i];
    param.svc.nTemporalLayers[i] = 1;
    param.svc.nFrameRate[i] = kRate;
    param.svc.nBitrate[i][0] = Bitrate(i);
  }

  uint64_t serialBytes = 0;
  std::vector<std::array<int, kLayers>> expected;
  double wall = WallSeconds();
  double cpu = CpuSeconds();
  if (!RunSerial(all, frameBytes, &serialBytes, &expected)) return 1;
  const double serialWall = WallSeconds() - wall;
  const double serialCpu = CpuSeconds() - cpu;

  const VideoCodecDesc& desc = MxStSvcCodecDesc();
  CountingSink sink;
  wall = WallSeconds();
  cpu = CpuSeconds();
  int late = 0;
  void* codec = desc.OpenEncoder(&param, &format);
  if (!codec) return 1;
  desc.SetEncoderOption(codec, kEncoderOptionFrameCallback, &sink);
  std::vector<uint8_t> picture(frameBytes);
  for (int f = 0; f < kFrames; ++f) {
    std::memcpy(picture.data(), all.data() + size_t(f) * frameBytes, frameBytes);
    VideoSampleInfo frame{};
    frame.data = picture.data();
    frame.length = uint32_t(frameBytes);
    VideoEncodedFrame out{};
    if (!desc.EncodeFrame(codec, &frame, &out)) return 1;
    late += sink.WaitFor(expected[size_t(f)]) ? 0 : 1;
  }
  desc.CloseEncoder(codec);
  const double coreWall = WallSeconds() - wall;
  const double coreCpu = CpuSeconds() - cpu;

  std::printf("multi-core SVC encoder: %d frames, 3 layers, wall %.2f s (%.1f fps), cpu %.2f s, %llu bytes\n", kFrames,
              coreWall, kFrames / coreWall, coreCpu, static_cast<unsigned long long>(sink.Bytes()));
  std::printf("three OpenH264 encoders on one thread: wall %.2f s (%.1f fps), cpu %.2f s, %llu bytes, "
              "packets %d/%d/%d\n", serialWall, kFrames / serialWall, serialCpu,
              static_cast<unsigned long long>(serialBytes), expected.back()[0], expected.back()[1], expected.back()[2]);
  if (late) std::printf("%d frames waited a second for packets that never came\n", late);
  std::printf("wall-time ratio (one thread / multi-core): %.2f\n", serialWall / coreWall);
  return 0;
}
