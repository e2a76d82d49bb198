#pragma once
// A pre-processing node prepares each captured picture of one stream for its encoder.
// The processor owns one per stream and calls every operation under its own lock:
// Process on the processor thread, the rest on the caller's thread. The processed-frame
// callback is called on the processor thread.
#include <cstdint>
#include <string>

#include "Sonvix/WVideo/VideoDefs.h"

namespace WVideo {

// What the processor hands to SetPreProcessNodeParam.
struct NodeParam {
  BITMAPINFOHEADER format;  // the capture; on return, the node's output format
  int32_t rotation;         // degrees
  uint8_t denoise;
  uint8_t deinterlace;
  uint8_t vflip;
  uint8_t hflip;
  int32_t convertMode;
};

// (user pointer, the picture to preview).
using ProcessedFrameCallback = void (*)(void* user, VideoSampleInfo* sample);

class CVideoPreProcessBase {
 public:
  virtual ~CVideoPreProcessBase() = default;
  virtual int32_t GetState() { return 0; }
  virtual void SetRenderHwnd(void* /*window*/) {}
  virtual void SetRenderDisplayMode(int32_t /*mode*/) {}
  virtual void Reserved() {}
  // Writes the coded picture's size into the record.
  virtual bool GetCodedSize(VideoSampleInfo* sample) = 0;
  virtual bool Process(VideoSampleInfo* in, VideoSampleInfo* out) = 0;
  virtual bool PrepareTexture(VideoSampleInfo* /*sample*/, const BITMAPINFOHEADER* /*format*/) { return true; }
  virtual bool Uninit() = 0;
  virtual bool SetPreProcessNodeParam(NodeParam* param) = 0;
  virtual bool SetEncodeFormat(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param, bool hardware) = 0;
  // Item index at (x, y), colour 0xRRGGBB, scale num / den.
  virtual void SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                        int32_t y) = 0;
  virtual void SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x, int32_t y) = 0;
  virtual void SetText(const wchar_t* text) = 0;
  virtual void OnStart() {}
  virtual void OnKeyFrame() {}
  virtual void SetSurfaceTexture(bool on) { m_surfaceTexture = on ? 1 : 0; }

  void SetProcessedFrameCallback(ProcessedFrameCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
  }
  void SetBackgroundSource(const std::string& source) { m_background = source; }

 protected:
  ProcessedFrameCallback m_callback = nullptr;
  void* m_user = nullptr;
  uint8_t m_surfaceTexture = 1;
  std::string m_background;
};

}  // namespace WVideo
