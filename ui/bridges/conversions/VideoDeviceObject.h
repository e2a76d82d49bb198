#pragma once
// A local camera's media id with the adaptor over its video device. Main thread.
#include <cstdint>
#include <memory>

#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"

class VideoDeviceObject {
 public:
  // The adaptor is null when the container has no device at the index.
  VideoDeviceObject(uint64_t id, long index)
      : mediaID(id), videoAdaptor(VideoDeviceAdaptor::initWithIndex(static_cast<unsigned long>(index))) {}

  uint64_t mediaID = 0;
  std::shared_ptr<VideoDeviceAdaptor> videoAdaptor;
};
