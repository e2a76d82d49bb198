#pragma once
// The description of one frame an input delivers to the context's output, and a cached
// frame of coded video with its own copy of the description.
#include <cstdint>
#include <memory>

#include "base/WFlexBuffer.h"

namespace streammanager {

struct MediaDataDesc {
  uint8_t mediaType = 0;
  uint8_t codecId = 0;
  uint32_t format = 0;  // FOURCC "I420" for raw pictures
  uint32_t timeStamp = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t key = 0;
};

inline constexpr uint32_t kFourccI420 = uint32_t('I') | uint32_t('4') << 8 | uint32_t('2') << 16 | uint32_t('0') << 24;

struct CachedVideoData {
  WBASELIB::WFlexBuffer* buffer = nullptr;  // from the input's pool, back there when dropped
  std::shared_ptr<MediaDataDesc> desc;
};

}  // namespace streammanager
