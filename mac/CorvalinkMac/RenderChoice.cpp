/*
 * Maps the answer of platform::OpenGlIsAccelerated to the default render type: true gives 0, false
 * gives 1.
 */
#include "mac/CorvalinkMac/RenderChoice.h"

#include "Sonvix/WVideo/WVideo.h"
#include "platform/videoview/VideoWindow.h"

namespace corvalinkmac {

void ChooseVideoRender() { WVideo_SetDefaultRenderType(platform::OpenGlIsAccelerated() ? 0 : 1); }

}  // namespace corvalinkmac
