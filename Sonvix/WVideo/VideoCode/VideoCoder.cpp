/*
 * Opens, drives and closes codecs through the loader's descriptors, trying hardware before
 * software. A start call makes sure the loader is initialised, takes a hardware slot from
 * CHWAccController, looks up a descriptor and opens it. The handle pairs that descriptor with the
 * codec object, and later calls go through the descriptor's function pointers. A slot is given
 * back at once when the hardware open fails, otherwise by the stop call, so each opened handle
 * needs its matching stop.
 */
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"

#include <algorithm>

#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"
#include "Sonvix/WVideo/WVideo.h"

namespace {

constexpr const char* kCoderSource = "Sonvix/WVideo/VideoCode/VideoCoder";

// The first start call pays for loading the wrappers; later ones only take the loader's lock
// briefly.
WVideo::CVideoCodecLoader& Loader() {
  WVideo::CVideoCodecLoader& loader = WVideo::CVideoCodecLoader::Instance();
  loader.Init(WVideo_GetModuleHandle());
  return loader;
}

// Gives an empty record for a null descriptor or one without GetCodecInfo, so callers need no
// check of their own.
VideoCodecInfo InfoOf(const VideoCodecDesc* desc) {
  VideoCodecInfo info{};
  if (desc && desc->GetCodecInfo) desc->GetCodecInfo(&info);
  return info;
}

// The module set-up hands the configuration centre to the controller.
void SetControllerCenter(IConfigCenter* center) { CHWAccController::Instance().SetConfigCenter(center); }
void UnloadLoader() { WVideo::CVideoCodecLoader::Instance().Unload(); }

// The global's constructor registers the hook during static initialisation, without a call from
// elsewhere. The hook record is static because its address is handed over.
struct LoaderHookRegistration {
  LoaderHookRegistration() {
    static const WVideoCodecLoaderHook hook = {SetControllerCenter, UnloadLoader};
    WVideo_SetCodecLoaderHook(&hook);
  }
} g_loaderHookRegistration;

// Null covers a missing descriptor, a missing function and a failed open alike, so the caller has
// one case to handle.
void* OpenEncoderWith(const VideoCodecDesc* desc, const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  return desc && desc->OpenEncoder ? desc->OpenEncoder(param, format) : nullptr;
}

}  // namespace

// Answers from the configuration alone: it neither loads the wrappers nor looks at how many slots
// are taken.
bool VIDEO_Encode_IsHWEnabled() { return WVideo::CVideoCodecLoader::Instance().IsHWEncoderAllowed(); }

VideoCoderHandle VIDEO_Encode_StartCompress(const Video_Encoder_Param* param, const BITMAPINFOHEADER* format) {
  WVideo::CVideoCodecLoader& loader = Loader();
  VideoCoderHandle result{};
  if (!param || !format) return result;
  Video_Encoder_Param copy = *param;
  // The clamp keeps the loop inside the four-element layer arrays. Two layers with temporal counts
  // 1 and 3 give temporal 3, so both needs are set; zero layers set neither.
  const int layers = std::clamp(copy.nSpatialLayers, 0, int(kMaxSpatialLayers));
  int temporal = 1;
  for (int i = 0; i < layers; ++i) temporal = std::max(temporal, copy.svc.nTemporalLayers[i]);
  const bool needTemporal = temporal > 1;
  const bool needSpatial = layers > 1;
  const uint32_t codec = uint32_t(copy.nEncoderID);
  // Ids 6 and 7 pass this check, but the loader's table has no encoder row for them, so they end
  // in an empty handle further down.
  if (!loader.IsInitialized() || (codec != 3 && codec != 6 && codec != 7 && codec != 9)) return result;

  CHWAccController& controller = CHWAccController::Instance();
  bool disableAsync = false;
  if (controller.GetBool("sonvix.video.enc.intel.disasync", &disableAsync)) {
    WVideo_Log(kCoderSource, __LINE__, "config disableIntelAsync : %d", int(disableAsync));
  }
  const VideoCodecDesc* desc = nullptr;
  void* codecHandle = nullptr;
  // The slot is taken before the open, so two threads cannot both claim the last one.
  if (controller.IncreaseCurHWAccEncoder()) {
    // The table's hardware encoder rows have both layer flags at 0, so a stream with several
    // temporal or spatial layers finds none here.
    desc = loader.FindCodec(codec, true, true, needTemporal, needSpatial);
    codecHandle = OpenEncoderWith(desc, &copy, format);
    if (!codecHandle) {
      controller.DecreaseCurHWAccEncoder();
      // After a failed hardware attempt only H.264 goes on to software, which is also the only
      // codec with software encoder rows.
      if (codec != 3) return result;
    }
  }
  if (!codecHandle) {
    desc = loader.FindCodec(codec, true, false, needTemporal, needSpatial);
    codecHandle = OpenEncoderWith(desc, param, format);
  }
  if (!codecHandle) return result;
  result.desc = desc;
  result.codec = codecHandle;
  result.selfRendering = 0;
  WVideo_Log(kCoderSource, __LINE__, "VIDEO_Encode_StartCompress %p Final encoder is %s", codecHandle,
             loader.GetCodecName(desc));
  return result;
}

bool VIDEO_Encode_Compress(const VideoSampleInfo* frame, VideoEncodedFrame* out, VideoCoderHandle handle) {
  if (!VIDEO_Coder_IsValid(handle) || !out || !handle.desc->EncodeFrame) return false;
  // The tag is the codec id receivers pick their decoder by; a descriptor without one
  // leaves the caller's (the encoder thread's codec id).
  if (handle.desc->outputTag) out->outputTag = handle.desc->outputTag;
  // Cleared so that a record reused by the caller does not show the layers of the previous frame.
  out->layerCount = 0;
  return handle.desc->EncodeFrame(handle.codec, frame, out);
}

void VIDEO_Encode_StopCompress(VideoCoderHandle* handle) {
  if (!handle || !VIDEO_Coder_IsValid(*handle)) return;
  // Kept aside because the handle is emptied before the descriptor is asked whether it was
  // hardware.
  const VideoCodecDesc* desc = handle->desc;
  WVideo_Log(kCoderSource, __LINE__, "VIDEO_Encode_StopCompress %p", handle->codec);
  if (desc->CloseEncoder) desc->CloseEncoder(handle->codec);
  *handle = VideoCoderHandle{};
  // Given back after the close, so the next opener gets the slot once this encoder is gone. The
  // emptied handle makes a second stop on the same variable do nothing, which keeps the count from
  // dropping twice.
  if (InfoOf(desc).hardware) CHWAccController::Instance().DecreaseCurHWAccEncoder();
}

VideoCoderHandle VIDEO_Decode_StartDecompress(uint32_t codecId, const BITMAPINFOHEADER* format) {
  // Requiring temporal support leaves only the H.264 rows among the software decoders. Other
  // codecs have to be opened through VIDEO_Decode_StartDecompress3 with needTemporal false.
  return VIDEO_Decode_StartDecompress3(codecId, nullptr, format, true, false);
}

VideoCoderHandle VIDEO_Decode_StartDecompress3(uint32_t codecId, void* renderTarget, const BITMAPINFOHEADER* format,
                                               bool needTemporal, bool needSpatial) {
  WVideo::CVideoCodecLoader& loader = Loader();
  VideoCoderHandle result{};
  if (!loader.IsInitialized()) return result;
  CHWAccController& controller = CHWAccController::Instance();
  const VideoCodecDesc* desc = nullptr;
  void* codecHandle = nullptr;
  // Without a render target hardware is not tried and the count is left alone.
  if (renderTarget && controller.IncreaseCurHWAccDecoder()) {
    if (!controller.IsUnSupportedDecCodecID(codecId)) {
      desc = loader.FindCodec(codecId, false, true, needTemporal, needSpatial);
      if (desc && desc->OpenDecoder) {
        int64_t terminalType = 0;
        if (desc->SetDecoderParam && controller.GetInt("sonvix.terminal.type", &terminalType)) {
          // Set with a null codec because no decoder exists yet; it has to come before the open
          // below.
          desc->SetDecoderParam(nullptr, 6, &terminalType);
        }
        codecHandle = desc->OpenDecoder(renderTarget, format);
        if (!codecHandle) WVideo_Log(kCoderSource, __LINE__, "DllDecOpen failed,try software decode");
      }
    }
    // One release serves all the ways to fail after the slot was taken: unsupported id, no
    // descriptor, no open function or a failed open.
    if (!codecHandle) controller.DecreaseCurHWAccDecoder();
  }
  if (!codecHandle) {
    // The same layer needs apply in software: for H.264, FFmpeg wins with 50 over 40, but needing
    // spatial layers leaves only openh264.
    desc = loader.FindCodec(codecId, false, false, needTemporal, needSpatial);
    if (desc && desc->OpenDecoder) codecHandle = desc->OpenDecoder(renderTarget, format);
  }
  if (!codecHandle) return result;
  result.desc = desc;
  result.codec = codecHandle;
  result.selfRendering = InfoOf(desc).selfRendering;
  WVideo_Log(kCoderSource, __LINE__, "VIDEO_Decode_StartDecompress3 %p Final decoder is %s", codecHandle,
             loader.GetCodecName(desc));
  return result;
}

bool VIDEO_Decode_Decompress(VideoDecodeBuffer* buffer, VideoCoderHandle handle) {
  return VIDEO_Decode_DecompressEx(buffer, 1, handle);
}

bool VIDEO_Decode_DecompressEx(VideoDecodeBuffer* buffer, uint8_t copyOut, VideoCoderHandle handle) {
  if (!VIDEO_Coder_IsValid(handle) || !buffer || !handle.desc->DecodeFrame) return false;
  return handle.desc->DecodeFrame(handle.codec, buffer, copyOut);
}

bool VIDEO_Decode_SetParam(uint32_t id, void* value, VideoCoderHandle handle) {
  if (!VIDEO_Coder_IsValid(handle) || !handle.desc->SetDecoderParam) return false;
  // True tells the caller that the setter was called, not that the decoder accepted the value.
  handle.desc->SetDecoderParam(handle.codec, id, value);
  return true;
}

void VIDEO_Decode_StopDecompress(VideoCoderHandle* handle) {
  if (!handle) return;
  WVideo_Log(kCoderSource, __LINE__, "VIDEO_Decode_StopDecompress %p", handle->codec);
  // A handle already stopped has no descriptor, so a repeated call only writes the log line and
  // does not touch the count.
  if (!handle->desc) return;
  const VideoCodecDesc* desc = handle->desc;
  if (desc->CloseDecoder && handle->codec) desc->CloseDecoder(handle->codec);
  *handle = VideoCoderHandle{};
  if (InfoOf(desc).hardware) {
    WVideo_Log(kCoderSource, __LINE__, "VIDEO_Decode_StopDecompress:: decrease HW decoder count.");
    CHWAccController::Instance().DecreaseCurHWAccDecoder();
  }
}

// A start call sets both pointers or neither, and the other calls rely on this test before using
// the descriptor.
bool VIDEO_Coder_IsValid(VideoCoderHandle handle) { return handle.desc && handle.codec; }

uint8_t VIDEO_Coder_GetCodecID(VideoCoderHandle handle) {
  if (!handle.desc) return 255;
  return uint8_t(InfoOf(handle.desc).codecId);
}
