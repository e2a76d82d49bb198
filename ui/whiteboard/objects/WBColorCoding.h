#pragma once
// The whiteboard core's colours: red in bits 0-7, green in 8-15, blue in 16-23, the top
// byte ignored. A colour becomes a value by truncating each component times 255.
#include <cstdint>

#include "platform/appkit/NSColor.h"

NSColorRef WBColorFromCore(uint32_t value);
// Components outside 0-1 are clamped first, so no channel spills into another.
uint32_t WBColorToCore(const NSColor& color);
