#pragma once
// The millisecond tick of the render layer: the process tick, or a test's clock.
#include <cstdint>

namespace wvideo {

uint32_t RenderTickCount();
// Null restores the process tick.
using RenderClockHook = uint32_t (*)();
void SetRenderClockHook(RenderClockHook hook);

}  // namespace wvideo
