// The library's plain functions.
#include <cstring>

#include "third/VCodecWrapper/stsvc/STSvcEncoder/src/STSvcEncoderEngineOpenh264.h"

using namespace qvt::stsvcencoder;

SvcParams* stsvc_params_new() { return new (std::nothrow) SvcParamsBase(); }

void stsvc_params_free(SvcParams* params) { delete static_cast<SvcParamsBase*>(params); }

Engine* stsvc_engine_new(const char* name) {
  if (!name || std::strcmp(name, kEngineOpenh264Name) != 0) return nullptr;
  return new (std::nothrow) EngineOpenh264();
}

void stsvc_engine_free(Engine* engine) {
  if (!engine || std::strcmp(engine->GetName(), kEngineOpenh264Name) != 0) return;
  delete static_cast<EngineOpenh264*>(engine);
}

void stsvc_frame_free(Frame* frame) { delete static_cast<FrameBase*>(frame); }

void stsvc_packet_free(Packet* packet) { delete static_cast<PacketBase*>(packet); }

Allocator* stsvc_allocator_new(const char* name, int32_t maxCount, int32_t maxBytes) {
  if (!name) return nullptr;
  if (std::strcmp(name, kFrameAllocatorName) == 0) {
    return new (std::nothrow) FrameBaseAllocator(kFrameAllocatorName, maxCount, maxBytes);
  }
  if (std::strcmp(name, kPacketAllocatorName) == 0) {
    return new (std::nothrow) PacketBaseAllocator(kPacketAllocatorName, maxCount, maxBytes);
  }
  return nullptr;
}

void stsvc_allocator_free(Allocator* allocator) {
  if (!allocator || !allocator->Name()) return;
  if (std::strcmp(allocator->Name(), kFrameAllocatorName) == 0) {
    delete static_cast<FrameBaseAllocator*>(allocator);
  } else if (std::strcmp(allocator->Name(), kPacketAllocatorName) == 0) {
    delete static_cast<PacketBaseAllocator*>(allocator);
  }
}
