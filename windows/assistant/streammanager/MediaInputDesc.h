#pragma once
// One stream an input of a live-push context wants: whose, which media kind, which id.
// Media kinds follow the frame's type byte, except type byte 1 with media id 240 (kind 4)
// or 253 (kind 7) and type byte 2 with media id 240 (kind 5).
#include <cstdint>

namespace streammanager {

struct MediaInputDesc {
  uint32_t userId = 0;
  uint32_t reserved = 0;
  uint8_t mediaKind = 0;
  uint8_t mediaId = 0;
};

// The media kind of a frame of that type byte and media id.
uint8_t MediaKindOf(uint8_t typeByte, uint8_t mediaId);

}  // namespace streammanager
