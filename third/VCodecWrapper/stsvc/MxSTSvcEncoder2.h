#pragma once
// The "mxstsvc" codec: one camera stream into 2 to 4 spatial layers, each an independent
// H.264 stream from its own engine on its own core thread. The caller's thread scales the
// input down layer by layer and pushes one frame per engine; the core threads encode in
// parallel and hand their packets to the sink installed with SetEncoderOption kind 2, on
// the core's own thread (so the sink locks its own state). Encode must not overlap close.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/WThread.h"
#include "third/VCodecWrapper/VCodecWrapper.h"
#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoder.h"

class MxSTSvcEncoder2;

class MxSTSvcEncoder2Core : public WBASELIB::WThread {
 public:
  int ThreadProcEx() override;

  qvt::stsvcencoder::SvcParams* params = nullptr;  // owned, one spatial layer
  qvt::stsvcencoder::Engine* engine = nullptr;     // owned, "engine openh264"
  MxSTSvcEncoder2* owner = nullptr;
  qvt::stsvcencoder::Allocator* packetAllocator = nullptr;  // where taken packets go back
  std::atomic<VideoCodecPluginCallback*> sink{nullptr};
  bool started = false;
  uint8_t index = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

class MxSTSvcEncoder2 {
 public:
  static constexpr uint32_t kCores = 4;

  MxSTSvcEncoder2() = default;
  MxSTSvcEncoder2(const MxSTSvcEncoder2&) = delete;
  MxSTSvcEncoder2& operator=(const MxSTSvcEncoder2&) = delete;

  // False after logging the failure; the caller then closes.
  bool Open(const Video_Encoder_Param& param);
  bool Encode(const VideoSampleInfo& frame);
  void SetSink(VideoCodecPluginCallback* sink);
  // Closes the engines (waking cores blocked in Dispatch), joins the threads, then frees.
  void Close();

  qvt::stsvcencoder::Allocator* FrameAllocator() const { return m_frameAllocator; }
  qvt::stsvcencoder::Allocator* PacketAllocator() const { return m_packetAllocator; }

 private:
  bool OpenCore(uint32_t i, const Video_Encoder_Param& param);

  MxSTSvcEncoder2Core m_cores[kCores];
  qvt::stsvcencoder::Allocator* m_frameAllocator = nullptr;
  qvt::stsvcencoder::Allocator* m_packetAllocator = nullptr;
};

// Where the engines write their layers' bytes: "<folder>/layer<i>.h264" for every layer
// of the encoders opened afterwards; empty for none.
void MxSTSvcEncoder2_SetDumpFolder(const std::string& folder);

const VideoCodecDesc& MxStSvcCodecDesc();
