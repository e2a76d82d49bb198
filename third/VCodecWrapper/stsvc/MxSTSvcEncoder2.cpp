/*
 * Codes one I420 picture into several separate H.264 streams, with an engine and a thread for each
 * layer, behind a table of codec functions. Encode fills the largest layer's frame, scales it down
 * step by step and pushes one frame to each engine; each core's thread loops over Dispatch and
 * PopPacket and passes the packets to the sink. Encoded data leaves only through that sink, not
 * through the return path of Encode. The cores share one frame pool and one packet pool, which
 * have to outlive the threads and the engines.
 */
#include "third/VCodecWrapper/stsvc/MxSTSvcEncoder2.h"

#include <libyuv/scale.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcRecords.h"

using namespace qvt::stsvcencoder;

namespace {

const char* const kSource = "third/VCodecWrapper/stsvc/MxSTSvcEncoder2";

void LogInfo(const char* text) { VCodecWrapper_Log(kSource, "INFO: MxSTSvcCodec: %s", text); }
void LogError(const char* text) { VCodecWrapper_Log(kSource, "ERROR: MxSTSvcCodec: %s", text); }

std::mutex g_dumpLock;
std::string g_dumpFolder;  // guarded by g_dumpLock

// Returns a copy made under the lock, so the caller can build paths from it while another thread
// sets a new folder.
std::string DumpFolder() {
  std::lock_guard<std::mutex> guard(g_dumpLock);
  return g_dumpFolder;
}

// SetConfig compares the size with that of the stored field, so callers spell out Value: a gop
// passed as int would be 4 bytes instead of 2 and be refused.
template <class Value>
bool Configure(Engine* engine, uint32_t id, Value value) {
  return engine->SetConfig(id, &value, sizeof value) == kOk;
}

uint32_t I420Size(uint32_t width, uint32_t height) { return width * height * 3 / 2; }

struct Planes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
};

// For 640x360 the luma takes 230400 bytes, so U starts at 230400 and V at 288000. The quarter-size
// step holds because OpenCore accepts only even widths and heights.
Planes PlanesOf(uint8_t* data, int width, int height) {
  const size_t luma = size_t(width) * size_t(height);
  return {data, data + luma, data + luma + luma / 4};
}

}  // namespace

void MxSTSvcEncoder2_SetDumpFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(g_dumpLock);
  g_dumpFolder = folder;
}

// Runs until the engine is closed. Packets taken here belong to this thread until they are
// returned to packetAllocator.
int MxSTSvcEncoder2Core::ThreadProcEx() {
  std::vector<Packet*> taken;
  for (;;) {
    // Waits without limit; closing the engine ends the wait with kInvalidState, which leaves the
    // loop. Any other failure costs one frame and the loop goes on.
    const uint32_t result = engine->Dispatch(-1);
    if (result == kInvalidState) break;
    if (result != kOk) continue;
    Packet* packet = nullptr;
    // A timeout of 0 drains what is queued and stops at kWouldBlock, so the thread never sleeps
    // here while it holds undelivered packets.
    while (engine->PopPacket(0, &packet) == kOk) {
      if (packet->GetLength() != 0 && packet->GetData()) {
        taken.push_back(packet);
      } else {
        // Free takes a void pointer to the pool's own record type, so the cast to PacketBase has
        // to come before the conversion to void.
        packetAllocator->Free(static_cast<PacketBase*>(packet));
      }
    }
    // Records hold at most kVideoEncodedLayers entries; more packets go out in several.
    for (size_t first = 0; first < taken.size(); first += kVideoEncodedLayers) {
      VideoEncodedFrame record{};
      record.outputTag = 3;
      for (size_t i = first; i < taken.size() && record.layerCount < kVideoEncodedLayers; ++i) {
        VideoEncodedLayer& layer = record.layers[record.layerCount++];
        layer.data = taken[i]->GetData();
        layer.length = taken[i]->GetLength();
        layer.width = width;
        layer.height = height;
        layer.spatialId = index;
        layer.temporalId = taken[i]->GetTemporalId();
        layer.keyFrame = taken[i]->IsKeyFrame();
      }
      // The pointer is loaded once, so the test and the call see the same sink even if SetSink
      // runs in between. The record points into packets that are freed right after this loop, so
      // the sink copies what it wants to keep. Without a sink the packets are simply freed.
      if (VideoCodecPluginCallback* target = sink.load()) target->OnVideoFrameEncoded(&record);
    }
    for (Packet* done : taken) packetAllocator->Free(static_cast<PacketBase*>(done));
    taken.clear();
  }
  char line[64];
  snprintf(line, sizeof line, "core %d enc thread exit!", int(index));
  LogInfo(line);
  return 0;
}

// On failure, whatever was created stays in the core for Close to release.
bool MxSTSvcEncoder2::OpenCore(uint32_t i, const Video_Encoder_Param& param) {
  MxSTSvcEncoder2Core& core = m_cores[i];
  core.params = stsvc_params_new();
  core.engine = stsvc_engine_new("engine openh264");
  if (!core.params || !core.engine) {
    LogError("fail create something when Open");
    return false;
  }
  const EncoderSvcInfo& svc = param.svc;
  const int temporal = svc.nTemporalLayers[i];
  uint64_t bitrate = 0;
  // Added in 64 bits so that the range check below can still see a sum above UINT32_MAX.
  for (int t = 0; t < temporal && t < int(kMaxTemporalLayers); ++t) bitrate += svc.nBitrate[i][t];
  const std::string folder = DumpFolder();
  const std::string dump = folder.empty() ? std::string() : folder + "/layer" + std::to_string(i) + ".h264";
  // Each engine codes a single layer, so the index is 0 for every core.
  SvcSpatialParams* layer = core.params->GetSpatialParams(0);
  // Chroma planes of W/2 by H/2 hold an odd-sized picture only by spilling past its I420 size.
  const bool inRange = svc.nWidth[i] > 0 && svc.nWidth[i] <= 0xFFFF && svc.nHeight[i] > 0 &&
                       svc.nHeight[i] <= 0xFFFF && svc.nWidth[i] % 2 == 0 && svc.nHeight[i] % 2 == 0 &&
                       temporal > 0 && temporal <= 255 && svc.nFrameRate[i] > 0 &&
                       svc.nFrameRate[i] <= 0xFFFF && bitrate <= UINT32_MAX;
  // inRange is tested first so that the narrowing casts run only on values that fit; a width of
  // 65536 would otherwise turn into 0.
  if (!inRange || core.params->SetSpatialLayers(1) != kOk || layer->SetWidth(uint16_t(svc.nWidth[i])) != kOk ||
      layer->SetHeight(uint16_t(svc.nHeight[i])) != kOk || layer->SetTemporalLayers(uint8_t(temporal)) != kOk ||
      layer->SetFps(uint16_t(svc.nFrameRate[i])) != kOk || layer->SetBitrate(uint32_t(bitrate)) != kOk ||
      layer->SetDumpFile(dump.c_str()) != kOk) {
    LogError("fail set svc params when open");
    return false;
  }
  Engine* engine = core.engine;
  SvcParams* params = core.params;
  // A frame queue of one with dropping on means a core that falls behind has its waiting frame
  // replaced by the newer one, so delay does not build up. The gop is twice the frame rate, 60 at
  // 30 fps. params is filled in before it is handed over as kConfigSvc.
  if (!Configure<int32_t>(engine, kConfigLogLevel, 3) || !Configure<bool>(engine, kConfigFrameQueueDrop, true) ||
      !Configure<int32_t>(engine, kConfigFrameQueueSize, 1) || !Configure<int32_t>(engine, kConfigPixelFormat, 0) ||
      !Configure<int32_t>(engine, kConfigReserved, 0) ||
      !Configure<uint16_t>(engine, kConfigGop, uint16_t(2 * svc.nFrameRate[i])) ||
      !Configure<SvcParams*>(engine, kConfigSvc, params)) {
    LogError("fail config engine when open");
    return false;
  }
  // The engine tells the two pools apart by name. They are set before any record exists, because a
  // record has to return to the pool it came from.
  engine->SetAllocator(m_frameAllocator);
  engine->SetAllocator(m_packetAllocator);
  if (engine->Open() != kOk || engine->Prepare() != kOk) {
    LogError("fail open/prepare engine when open");
    return false;
  }
  // The thread reads these fields without a lock, so they are written before it starts.
  core.owner = this;
  core.packetAllocator = m_packetAllocator;
  core.index = uint8_t(i);
  core.width = uint16_t(svc.nWidth[i]);
  core.height = uint16_t(svc.nHeight[i]);
  if (!core.StartThread()) {
    LogError("fail start thread when open");
    return false;
  }
  core.started = true;
  return true;
}

// The layer count must not exceed kCores; MxOpenEncoder checks that before calling.
bool MxSTSvcEncoder2::Open(const Video_Encoder_Param& param) {
  m_frameAllocator = stsvc_allocator_new("frame allocator", 4, 6220800);
  m_packetAllocator = stsvc_allocator_new("packet allocator", 8, 2097152);
  if (!m_frameAllocator || !m_packetAllocator) {
    LogError("fail create something when Open");
    return false;
  }
  for (uint32_t i = 0; i < uint32_t(param.nSpatialLayers); ++i) {
    if (!OpenCore(i, param)) return false;
  }
  LogInfo("encoder2 open success");
  return true;
}

bool MxSTSvcEncoder2::Encode(const VideoSampleInfo& input) {
  Frame* frames[kCores] = {};
  int top = -1;
  // Returns the frames from index from up to top. Slots already handed to an engine are null and
  // are skipped.
  auto giveBack = [&](int from) {
    for (int i = from; i <= top; ++i) {
      if (frames[i]) m_frameAllocator->Free(static_cast<FrameBase*>(frames[i]));
      frames[i] = nullptr;
    }
  };
  // Cores are opened from 0 upwards, so the first one without an engine ends the list and top is
  // the last, largest layer.
  for (uint32_t i = 0; i < kCores && m_cores[i].engine; ++i) {
    if (m_cores[i].engine->CreateFrame(&frames[i]) != kOk) {
      giveBack(0);
      return false;
    }
    top = int(i);
  }
  if (top < 0) return false;
  MxSTSvcEncoder2Core& topCore = m_cores[top];
  // A frame longer than the top layer's picture is refused, never copied past its buffer.
  if (input.length > I420Size(topCore.width, topCore.height) || frames[top]->SetLength(input.length) != kOk) {
    LogError("fail copy frame when encode");
    giveBack(0);
    return false;
  }
  std::memcpy(frames[top]->GetData(), input.data, input.length);
  frames[top]->SetKeyFrame(input.keyFrame != 0);
  // Each layer is scaled from the one above it, so the order must run downwards: 1280x720 gives
  // 640x360, which gives 320x180.
  for (int i = top; i >= 1; --i) {
    const MxSTSvcEncoder2Core& big = m_cores[i];
    const MxSTSvcEncoder2Core& small = m_cores[i - 1];
    const Planes from = PlanesOf(frames[i]->GetData(), big.width, big.height);
    const Planes to = PlanesOf(frames[i - 1]->GetData(), small.width, small.height);
    if (libyuv::I420Scale(from.y, big.width, from.u, big.width / 2, from.v, big.width / 2, big.width, big.height,
                          to.y, small.width, to.u, small.width / 2, to.v, small.width / 2, small.width,
                          small.height, libyuv::kFilterNone) != 0) {
      LogError("fail i420scale when encode");
      giveBack(0);
      return false;
    }
    // PushFrame refuses a frame of length 0, so scaled frames need their length set.
    frames[i - 1]->SetLength(I420Size(small.width, small.height));
    frames[i - 1]->SetKeyFrame(input.keyFrame != 0);
  }
  for (int i = 0; i <= top; ++i) {
    // Pushing starts only when all layers are ready, so a scaling failure sends nothing to any
    // engine. kOk also covers a frame that the engine's rate gate turned away.
    const uint32_t pushed = m_cores[i].engine->PushFrame(-1, frames[i]);
    frames[i] = nullptr;
    if (pushed != kOk) {
      LogError("fail push frame when encode");
      // Layers below i already have their frames and may still produce output although Encode
      // returns false.
      giveBack(i + 1);
      return false;
    }
  }
  return true;
}

// Storing a new sink does not wait for a callback in progress; only Close joins the threads.
void MxSTSvcEncoder2::SetSink(VideoCodecPluginCallback* sink) {
  for (MxSTSvcEncoder2Core& core : m_cores) {
    if (core.engine) core.sink.store(sink);
  }
}

void MxSTSvcEncoder2::Close() {
  for (MxSTSvcEncoder2Core& core : m_cores) {
    if (core.engine) core.engine->Close();
    if (core.started) {
      core.StopThread();
      core.started = false;
    }
  }
  // Starts once every thread has been joined. Engines go before the pools because an engine's
  // destructor still returns queued records to them.
  for (MxSTSvcEncoder2Core& core : m_cores) {
    stsvc_engine_free(core.engine);
    core.engine = nullptr;
    stsvc_params_free(core.params);
    core.params = nullptr;
  }
  stsvc_allocator_free(m_frameAllocator);
  stsvc_allocator_free(m_packetAllocator);
  m_frameAllocator = nullptr;
  m_packetAllocator = nullptr;
}

namespace {

struct MxStSvcHandle {
  uint64_t reserved = 0;
  MxSTSvcEncoder2* encoder = nullptr;
};

void MxGetCodecInfo(VideoCodecInfo* info) {
  if (!info) return;
  *info = VideoCodecInfo{};
  info->revision = 1;
  info->codecId = kCodecH264;
  info->implementationId = kImplMxStSvc;
  info->canEncode = 1;
  info->temporalScalable = 1;
  info->spatialScalable = 1;
  snprintf(info->name, sizeof info->name, "%s", "Mixer Spatial Temporal Svc Codec");
}

void MxCloseEncoder(void* handle) {
  auto* h = static_cast<MxStSvcHandle*>(handle);
  if (!h) return;
  h->encoder->Close();
  delete h->encoder;
  delete h;
}

// Only the compression is read from format; the layer sizes come from param. nothrow turns a
// failed allocation into a null handle.
void* MxOpenEncoder(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  if (!param || !format || param->nEncoderID != int32_t(kCodecH264) ||
      format->biCompression != WVideo::FOURCC_I420 || param->nSpatialLayers < 2 ||
      param->nSpatialLayers > int32_t(MxSTSvcEncoder2::kCores)) {
    return nullptr;
  }
  auto* handle = new (std::nothrow) MxStSvcHandle();
  if (!handle) return nullptr;
  handle->encoder = new (std::nothrow) MxSTSvcEncoder2();
  if (!handle->encoder) {
    delete handle;
    return nullptr;
  }
  if (!handle->encoder->Open(*param)) {
    // A failed Open can leave some cores running, so the handle takes the full close path.
    MxCloseEncoder(handle);
    return nullptr;
  }
  return handle;
}

// out must not be null but is left untouched, since the packets arrive later at the sink.
bool MxEncodeFrame(void* handle, const VideoSampleInfo* frame, VideoEncodedFrame* out) {
  if (!handle || !frame || !frame->data || frame->length == 0 || !out) return false;
  return static_cast<MxStSvcHandle*>(handle)->encoder->Encode(*frame);
}

// For the callback option, value is the sink pointer itself, not the address of one. Other kinds
// are accepted and have no effect.
bool MxSetEncoderOption(void* handle, uint32_t kind, void* value) {
  if (!handle) return false;
  if (kind == kEncoderOptionFrameCallback) {
    static_cast<MxStSvcHandle*>(handle)->encoder->SetSink(static_cast<VideoCodecPluginCallback*>(value));
  }
  return true;
}

}  // namespace

const VideoCodecDesc& MxStSvcCodecDesc() {
  static const VideoCodecDesc desc = {MxGetCodecInfo, MxOpenEncoder, MxEncodeFrame, MxSetEncoderOption,
                                      MxCloseEncoder, nullptr,       nullptr,       nullptr,
                                      {},             nullptr,       3,             0};
  return desc;
}
