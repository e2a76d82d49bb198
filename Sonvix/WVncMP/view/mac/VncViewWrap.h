#pragma once
// The functions the renderer bridge reaches its native view through: creation by the
// configuration key "sonvix.mac.render.type" (0: the OpenGL view; otherwise the software
// view, falling back to OpenGL when it cannot start; absent: WVideo_DefaultRenderType),
// and one call each.
#include <cstdint>
#include <memory>

#include "Sonvix/WVncMP/view/mac/NSVncRender.h"

namespace vncview::mac {

// parent: an X window (0 makes a top-level window). Null when no view can be made.
std::unique_ptr<NSVncRender> VncView_Create(void* parent);
// Removes the view; its window is gone and nothing of it is called once this returns.
void VncView_Destroy(std::unique_ptr<NSVncRender> view);
void VncView_SetCallback(NSVncRender* view, KeyEventFn key, PointerEventFn pointer);
void VncView_SetVideoFormat(NSVncRender* view, int width, int height, int bitsPerPixel);
void VncView_SetDstRect(NSVncRender* view, const VncRect& rect);
void VncView_SetDstBoundsRect(NSVncRender* view, const VncRect& rect);
bool VncView_GetWindowSize(NSVncRender* view, int* width, int* height);
void VncView_RenderBuffer(NSVncRender* view, const uint8_t* pixels, uint32_t length, int width, int height);

}  // namespace vncview::mac
