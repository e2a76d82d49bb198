#pragma once
// A self-rendering hardware decoder standing in for the accelerator this machine lacks:
// it opens on any render target and fails every decode, so a caller falls back to
// software. Counts its open handles and decode attempts.
#include <atomic>
#include <cstdint>

#include "third/VCodecWrapper/VCodecWrapper.h"

namespace codectest {

struct FakeHardwareDecoderState {
  std::atomic<int> open{0};
  std::atomic<int> decodes{0};
  uint32_t codecId = 3;
};

inline FakeHardwareDecoderState& FakeHardwareDecoder() {
  static FakeHardwareDecoderState state;
  return state;
}

inline VideoCodecDesc FakeHardwareDecoderDesc() {
  VideoCodecDesc desc{};
  desc.GetCodecInfo = [](VideoCodecInfo* info) {
    *info = VideoCodecInfo{};
    info->codecId = FakeHardwareDecoder().codecId;
    info->hardware = 1;
    info->selfRendering = 1;
    info->canDecode = 1;
  };
  desc.OpenDecoder = [](void* renderTarget, const BITMAPINFOHEADER*) -> void* {
    if (!renderTarget) return nullptr;
    ++FakeHardwareDecoder().open;
    return &FakeHardwareDecoder();
  };
  desc.DecodeFrame = [](void*, VideoDecodeBuffer*, uint8_t) {
    ++FakeHardwareDecoder().decodes;
    return false;
  };
  desc.CloseDecoder = [](void*) { --FakeHardwareDecoder().open; };
  return desc;
}

}  // namespace codectest
