/*
 * Packs colours into the core's integers and unpacks them; alpha is dropped when packing and
 * becomes 1 when unpacking.
 */
#include "ui/whiteboard/objects/WBColorCoding.h"

#include <algorithm>

NSColorRef WBColorFromCore(uint32_t value) {
  return NSColor::colorWithRGBA((value & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, ((value >> 16) & 0xFF) / 255.0,
                                1.0);
}

uint32_t WBColorToCore(const NSColor& color) {
  const auto byte = [](double component) {
    // 0.5 gives 127, not 128.
    return static_cast<uint32_t>(std::clamp(component, 0.0, 1.0) * 255) & 0xFF;
  };
  return byte(color.red) | byte(color.green) << 8 | byte(color.blue) << 16;
}
