/*
 * Chooses and builds the native view, then passes each later call on through the NSVncRender
 * interface. The caller owns the view from creation until it is handed back for destruction. The
 * forwarding functions dereference the pointer they get, so they need a live view; destruction
 * alone accepts null.
 */
#include "Sonvix/WVncMP/view/mac/VncViewWrap.h"

#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVncMP/view/mac/NSMetalVncView.h"
#include "Sonvix/WVncMP/view/mac/NSOpenGLVncView.h"
#include "gantrel/framework/iconfigcenter.h"
#include "rfb/LogWriter.h"

namespace vncview::mac {

namespace {
rfb::LogWriter wrapLog("VncViewWrap");
}  // namespace

std::unique_ptr<NSVncRender> VncView_Create(void* parent) {
  int64_t type = 0;
  IConfigCenter* config = WVideo_GetConfigCenter();
  // The lookup counts only when there is a config centre and it holds the key; otherwise the
  // default type decides.
  if (!config || !config->GetInt64("sonvix.mac.render.type", &type)) type = WVideo_DefaultRenderType();
  const int renderType = int(type);
  wrapLog.info("VNC View construction renderType[%d] line[%d]\n", renderType, 39);
  const auto window = reinterpret_cast<uintptr_t>(parent);
  if (renderType != 0) {
    wrapLog.info("NSMetalVncView construction renderType[%d] line[%d]\n", renderType, 52);
    std::unique_ptr<NSMetalVncView> soft = NSMetalVncView::initWithFrame(window);
    // Null here ends creation without trying OpenGL; the fallback is for a view that was made but
    // whose initMetal returned -1.
    if (!soft) return nullptr;
    if (soft->initMetal() != -1) return soft;
    // The failed view goes before the OpenGL one is made, so the two never share the parent
    // window.
    soft.reset();
    wrapLog.error("ERROR: NSMetalVncView construction renderType[%d] line[%d]\n", renderType, 62);
  }
  wrapLog.info("NSOpenGLVncView construction renderType[%d] line[%d]\n", 0, 44);
  return NSOpenGLVncView::initWithFrame(window);
}

void VncView_Destroy(std::unique_ptr<NSVncRender> view) {
  if (!view) return;
  view.reset();
  wrapLog.info("VNCView Deconstruction line[%d]\n", 128);
}

void VncView_SetCallback(NSVncRender* view, KeyEventFn key, PointerEventFn pointer) {
  view->setCallback(std::move(key), std::move(pointer));
}

void VncView_SetVideoFormat(NSVncRender* view, int width, int height, int bitsPerPixel) {
  view->setVideoWidth(width, height, bitsPerPixel);
}

void VncView_SetDstRect(NSVncRender* view, const VncRect& rect) { view->setDstRect(rect); }

void VncView_SetDstBoundsRect(NSVncRender*, const VncRect&) {
  // Neither view draws by the bounds rectangle.
}

bool VncView_GetWindowSize(NSVncRender* view, int* width, int* height) { return view->getWindowSize(width, height); }

void VncView_RenderBuffer(NSVncRender* view, const uint8_t* pixels, uint32_t length, int width, int height) {
  view->renderBuffer(pixels, length, width, height);
}

}  // namespace vncview::mac
