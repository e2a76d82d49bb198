#pragma once
// Drives the room's media processor: local sources, sending, receiving other users'
// media, data sinks and loss rates. The processor names media by (user id text, media
// type, media id text): ids are handed over as decimal texts. Without a processor every
// operation answers 0 and calls nothing.
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "ui/bridges/conversions/BridgeObjects.h"

class MultiAVMPAdaptor {
 public:
  // Null when the container has no media processor.
  static std::unique_ptr<MultiAVMPAdaptor> init();
  explicit MultiAVMPAdaptor(IMultiAVMP* processor) : m_processor(processor) {}

  int64_t addSource(uint8_t mediaType, int32_t mediaId, IUnknown* source);
  int64_t removeSource(uint8_t mediaType, int32_t mediaId);
  int64_t removeAllSource();
  int64_t enableAutoAdjust(uint8_t mediaType, int32_t mediaId, bool enable);
  int64_t enableSend(uint8_t mediaType, int32_t mediaId, bool enable);
  int64_t startRecvMedia(uint32_t userId, uint8_t mediaType, int32_t mediaId, uint64_t renderId);
  int64_t stopRecvMedia(uint32_t userId, uint8_t mediaType, int32_t mediaId);
  int64_t pauseRecvMedia(uint32_t userId, uint8_t mediaType, int32_t mediaId, bool pause);
  int64_t setDataSink(uint32_t userId, uint64_t userData, uint8_t mediaType, int32_t mediaId,
                      wmultiavmp::IMediaDataSink* sink);
  // The six loss rates: up maximum, minimum, average, then down.
  int64_t getQosState(MultiavQosStateObj* state);
  int64_t enableReuseUdpPort(bool enable);
  int64_t setVideoSource(int32_t, const void*) { return 0; }
  int64_t getMixerUserID(uint32_t*) { return 0; }

  IMultiAVMP* multiAVMP() const { return m_processor; }
  IMultiAVMP** getMultiAVMPPtr() { return &m_processor; }

 private:
  IMultiAVMP* m_processor;  // not owned
};
