#pragma once
// The OpenH264 back end: each spatial layer an independent AVC stream (simulcast) with
// temporal layers; one packet per spatial layer that produced data. The hooks run under
// the engine's call lock.
#include <wels/codec_api.h>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoderEngine.h"

namespace qvt::stsvcencoder {

constexpr const char* kEngineOpenh264Name = "engine openh264";

class EngineOpenh264 final : public EngineBase {
 public:
  ~EngineOpenh264() override;
  // The parameters the encoder itself reports, through its option query; false before
  // Prepare.
  bool QueryEncoderParams(SEncParamExt* out);

 protected:
  void Log(int level, const char* text) override;
  uint32_t _Open() override;
  uint32_t _Prepare(uint16_t maxFps) override;
  uint32_t _Encode(FrameBase* frame, SvcPacketBase* svcPacket) override;
  void _Close() override;
  const char* Name() const override { return kEngineOpenh264Name; }

 private:
  void FillParams(SEncParamExt* p) const;

  ISVCEncoder* m_encoder = nullptr;
  SFrameBSInfo m_output{};
  SSourcePicture m_picture{};
  // The picture size taken at _Prepare, so that _Encode need not read the configuration.
  int m_width = 0;
  int m_height = 0;
};

}  // namespace qvt::stsvcencoder
