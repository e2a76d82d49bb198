/*
 * Puts two different video views behind one set of MacRenderView functions: MetalRenderer when
 * renderType is non-zero, CocoaRenderView when it is 0. The type is settled at construction, and
 * MacRenderView_Create builds the view, turning to the OpenGL one if the first cannot start.
 * Functions that reach the view itself cast the renderer by renderType, so the two must agree. The
 * mutex is held while the renderer is used or replaced, so a draw and a destroy cannot overlap.
 */
#include "Sonvix/WVideo/Render/ViewRenderMacWrap.h"

#include <cstdio>

#include "Sonvix/WVideo/Render/CocoaRenderView.h"
#include "Sonvix/WVideo/Render/MetalRenderer.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/iconfigcenter.h"
#include "platform/screen/MainScreen.h"

namespace wvideo {

// The view is null when its surface could not be made; Init then reports it.
VideoRenderMacMetal::VideoRenderMacMetal(std::unique_ptr<MetalRenderer> view) : m_view(std::move(view)) {
  if (m_view) m_view->setScalingMode(2);
}

VideoRenderMacMetal::~VideoRenderMacMetal() = default;

// Must succeed before pictures arrive: renderBuffer ignores them until initMetal has made the view
// ready.
int VideoRenderMacMetal::Init() {
  if (!m_view) return -1;
  return m_view->initMetal() < 0 ? -1 : 0;
}

int VideoRenderMacMetal::IncomingFrame(const uint8_t* data, uint32_t length, int width, int height) {
  if (!m_view) return -1;
  // The mode goes first, because changing it only marks the quad for rebuilding and the drawRect
  // below does the rebuild.
  if (m_view->scalingMode() != uint64_t(m_scalingMode)) m_view->setScalingMode(uint64_t(m_scalingMode));
  // renderBuffer converts the picture into the view's own texture and drawRect waits for the
  // render thread, so data is not needed after the return. A picture that renderBuffer rejects,
  // such as one shorter than width * height * 4 bytes, still gives 0.
  m_view->renderBuffer(data, length, width, height);
  m_view->drawRect();
  return 0;
}

VideoRenderNSOpenGL::VideoRenderNSOpenGL(std::unique_ptr<CocoaRenderView> view) : m_view(std::move(view)) {
  if (m_view) m_view->setScalingMode(2);
}

VideoRenderNSOpenGL::~VideoRenderNSOpenGL() {
  // Waits for a picture that IncomingFrame is still drawing before the view goes.
  std::lock_guard<std::mutex> hold(m_lock);
  m_view.reset();
}

int VideoRenderNSOpenGL::IncomingFrame(const uint8_t* data, uint32_t length, int width, int height) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!data) {
    std::printf("VideoRenderNSOpenGL::IncomingFrame data invalid videoFrame = %p.\n", static_cast<const void*>(data));
    return -1;
  }
  // Without a view the picture is accepted and nothing is drawn.
  if (!m_view) return 0;
  if (m_view->scalingMode() != m_scalingMode) m_view->setScalingMode(m_scalingMode);
  m_view->render(data, length, uint32_t(width), uint32_t(height));
  return 0;
}

MacRenderView::MacRenderView() {
  int64_t type = 0;
  IConfigCenter* config = WVideo_GetConfigCenter();
  if (!config || !config->GetInt64("sonvix.mac.render.type", &type)) type = WVideo_DefaultRenderType();
  // From here on only zero or non-zero counts: a configured -1 becomes 4294967295 and selects
  // MetalRenderer.
  renderType = uint32_t(type);
  displayMode = 2;
  WVideo_Log(__FILE__, __LINE__, "MacRenderView::MacRenderView construction renderType[%d]  displayMode[%d]  line[%d]\n",
             int(renderType), int(displayMode), __LINE__);
}

MacRenderView::~MacRenderView() {
  {
    std::lock_guard<std::mutex> hold(mutex);
    renderer.reset();
    parent = 0;
  }
  WVideo_Log(__FILE__, __LINE__, "MacRenderView::MacRenderView Deconstruction line[%d]\n", __LINE__);
}

void MacRenderView_Create(MacRenderView* view, void* parent) {
  if (!view) return;
  WVideo_Log(__FILE__, __LINE__, "MacRenderView::MacRenderView_Create line[%d]\n", __LINE__);
  const uintptr_t window = reinterpret_cast<uintptr_t>(parent);
  // Built in a local without the mutex, so that making the surface does not block other calls;
  // only the hand-over at the end is locked.
  std::unique_ptr<RenderMac> renderer;
  if (view->renderType != 0) {
    WVideo_Log(__FILE__, __LINE__, "MacRenderView::MacRenderView_Create this[%p] MetalRenderer renderType[%d],line[%d]\n",
               static_cast<void*>(view), int(view->renderType), __LINE__);
    auto metal = std::make_unique<VideoRenderMacMetal>(MetalRenderer::initWithFrame(window));
    if (metal->Init() == 0) {
      renderer = std::move(metal);
    } else {
      metal.reset();  // takes its window off the parent
      WVideo_Log(__FILE__, __LINE__,
                 "ERROR:MacRenderView::MacRenderView_Create this[%p] MetalRenderer renderType[%d],line[%d]\n",
                 static_cast<void*>(view), int(view->renderType), __LINE__);
      // Keeps the type in step with the OpenGL renderer built next; the static_casts in the other
      // functions depend on it.
      view->renderType = 0;
    }
  }
  if (!renderer) {
    WVideo_Log(__FILE__, __LINE__,
               "MacRenderView::MacRenderView_Create this[%p] CocoaRenderView renderType[%d],line[%d]\n",
               static_cast<void*>(view), int(view->renderType), __LINE__);
    renderer = std::make_unique<VideoRenderNSOpenGL>(CocoaRenderView::initWithFrame(window));
    renderer->Init();
  }
  std::lock_guard<std::mutex> hold(view->mutex);
  view->parent = window;
  // A renderer left from an earlier Create is destroyed by this assignment, under the lock.
  view->renderer = std::move(renderer);
}

void MacRenderView_SetParent(MacRenderView* view, void* parent) {
  if (!view) return;
  WVideo_Log(__FILE__, __LINE__, "MacRenderView_SetParent this[%p] line[%d]\n", static_cast<void*>(view), __LINE__);
  const uintptr_t window = reinterpret_cast<uintptr_t>(parent);
  std::lock_guard<std::mutex> hold(view->mutex);
  if (!view->renderer) return;
  // The remembered parent stays the one given at creation.
  if (view->renderType != 0) {
    // The cast is unchecked and relies on renderType alone. view() can be null, as when the
    // surface could not be made.
    if (MetalRenderer* v = static_cast<VideoRenderMacMetal*>(view->renderer.get())->view()) v->SetParent(window);
  } else if (CocoaRenderView* v = static_cast<VideoRenderNSOpenGL*>(view->renderer.get())->view()) {
    v->SetParent(window);
  }
}

// Edges become a position and a size: 10, 20, 330, 260 places a 320 x 240 surface at 10, 20.
void MacRenderView_SetPos(MacRenderView* view, int left, int top, int right, int bottom) {
  if (!view) return;
  std::lock_guard<std::mutex> hold(view->mutex);
  if (!view->renderer) return;
  if (view->renderType != 0) {
    if (MetalRenderer* v = static_cast<VideoRenderMacMetal*>(view->renderer.get())->view())
      v->Place(left, top, right - left, bottom - top);
  } else if (CocoaRenderView* v = static_cast<VideoRenderNSOpenGL*>(view->renderer.get())->view()) {
    v->Place(left, top, right - left, bottom - top);
  }
}

void MacRenderView_Show(MacRenderView* view, bool show) {
  if (!view) return;
  std::lock_guard<std::mutex> hold(view->mutex);
  if (!view->renderer) return;
  if (view->renderType != 0) {
    if (MetalRenderer* v = static_cast<VideoRenderMacMetal*>(view->renderer.get())->view()) v->SetShown(show);
  } else if (CocoaRenderView* v = static_cast<VideoRenderNSOpenGL*>(view->renderer.get())->view()) {
    v->SetShown(show);
  }
}

void MacRenderView_Draw(MacRenderView* view, const uint8_t* data, uint32_t length, int width, int height) {
  if (!view) return;
  bool drawn = false;
  bool failed = false;
  uint32_t type = 0;
  {
    // Held through the draw: a destroy waits for it, so the view and the picture outlive it.
    std::lock_guard<std::mutex> hold(view->mutex);
    type = view->renderType;
    if (length != 0 && data && view->renderer) {
      // Means the renderer was given the picture, not that it is visible: a MetalRenderer paused
      // by the screen saver keeps it and shows it on resuming.
      drawn = true;
      view->renderer->SetScalingMode(int(view->displayMode));
      // Code on the render thread must not take view->mutex: it is held here while drawRect waits
      // for that thread, and both would stall.
      failed = view->renderer->IncomingFrame(data, length, width, height) == -1;
    }
  }
  // Logged with the lock free: the log callback is the application's.
  if (!drawn) {
    std::printf("MacRenderView_Draw view is NULL.\n");
    WVideo_Log(__FILE__, __LINE__, "ERROR:MacRenderView_Draw this[%p] line[%d]\n", static_cast<void*>(view), __LINE__);
    return;
  }
  if (!failed) return;
  if (type != 0) {
    WVideo_Log(__FILE__, __LINE__, "ERROR:VideoRenderMacMetal_draw this[%p] line[%d]\n", static_cast<void*>(view),
               __LINE__);
    std::printf("VideoRenderMacMetal_draw fail.\n");
  } else {
    WVideo_Log(__FILE__, __LINE__, "ERROR:VideoRenderNSOpenGL_draw this[%p] line[%d]\n", static_cast<void*>(view),
               __LINE__);
    std::printf("VideoRenderNSOpenGL_draw fail.\n");
  }
}

void MacRenderView_SetDisplayMode(MacRenderView* view, uint32_t mode) {
  if (!view) return;
  uint32_t type = 0;
  {
    std::lock_guard<std::mutex> hold(view->mutex);
    type = view->renderType;
    // Only stored; the next MacRenderView_Draw passes it on as the scaling mode.
    view->displayMode = mode;
  }
  WVideo_Log(__FILE__, __LINE__,
             "MacRenderView::MacRenderView_SetDisplayMode this[%p] renderType[%d],displayMode[%d],line[%d]\n",
             static_cast<void*>(view), int(type), int(mode), __LINE__);
}

void MacRenderView_Destroy(MacRenderView* view) {
  if (!view) return;
  WVideo_Log(__FILE__, __LINE__, "MacRenderView::MacRenderView_Destroy this[%p] line[%d]\n", static_cast<void*>(view),
             __LINE__);
  std::lock_guard<std::mutex> hold(view->mutex);
  // The MacRenderView itself remains, with its renderType, and can be given a new renderer by
  // another Create.
  view->renderer.reset();
  view->parent = 0;
}

void MacRenderView_GetViewRect(MacRenderView* view, int* left, int* top, int* right, int* bottom) {
  if (!view) return;
  uintptr_t parent = 0;
  {
    // Only the handle is copied under the lock, so the window query does not hold up a draw.
    std::lock_guard<std::mutex> hold(view->mutex);
    parent = view->parent;
  }
  int width = 0, height = 0;
  // On failure the four outputs are not written, so callers set them beforehand.
  if (!parent || !platform::QueryWindowSize(parent, &width, &height)) return;
  *left = 0;
  *top = 0;
  *right = width;
  *bottom = height;
}

void MacRenderView_GetMonitorRect(int* left, int* top, int* right, int* bottom) {
  const platform::ScreenSize size = platform::MainScreenSize();
  *left = 0;
  *top = 0;
  *right = size.width;
  *bottom = size.height;
}

void MacRenderView_GetMonitorSize(double* width, double* height) {
  // Millimetres to inches: a width of 508 gives about 20.
  const platform::ScreenSize mm = platform::MainScreenSizeMm();
  *width = double(mm.width) / double(25.4f);
  *height = double(mm.height) / double(25.4f);
}

}  // namespace wvideo
