/*
 * Shows 32-bit pictures in a window through OpenGL. CocoaRenderView owns the window surface and
 * the renderer, and moves its public calls onto the surface's render thread, where the context is
 * used; because these calls wait, their arguments can be captured by reference.
 * NSOpenGLVideoRenderer keeps one texture and one quad: a picture updates the texture, while a new
 * size or scaling mode only marks the quad as stale. The next draw rebuilds the quad before using
 * it. The renderer borrows the surface, so it has to be destroyed first.
 */
#include "Sonvix/WVideo/Render/CocoaRenderView.h"

// Must come before the GL headers, as glext.h declares its function prototypes only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <vector>

#include "Sonvix/WVideo/Render/RenderQuad.h"
#include "Sonvix/WVideo/WVideo.h"
#include "platform/videoview/GlProgram.h"

namespace wvideo {

namespace {

// The picture's bytes A, R, G, B arrive as a BGRA texel (b = A, g = R, r = G, a = B).
const char* const kFragmentShader =
    "#version 330 core\n"
    "in vec2 TexCoord;\n"
    "out vec4 color;\n"
    "uniform sampler2D ourTexture;\n"
    "void main()\n"
    "{\n"
    "    vec4 s = texture(ourTexture, TexCoord);\n"
    "    color = vec4(s.g, s.r, s.a, s.b);\n"
    "}\n";

// Four strip corners of x, y, z, u, v. The bottom corners have v = 1 and the top ones v = 0, so
// the picture's first row appears at the top.
const float kInitialQuad[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0};

}  // namespace

void RunSyncOnRenderQueue(platform::RenderThread& queue, const std::function<void()>& block) {
  // RunSync runs the block inline when called from the queue's own thread.
  queue.RunSync(block);
}

NSOpenGLVideoRenderer::NSOpenGLVideoRenderer(uint32_t defaultFBO, platform::VideoWindow* context, float displayWidth,
                                             float displayHeight)
    : _nsOpenGLContext(context) {
  // The GL calls below act on whichever context is current on this thread.
  _nsOpenGLContext->MakeCurrent();
  std::fprintf(stderr, "%s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  vertices_changed = 0;
  _defaultFBOName = defaultFBO;
  // Sizes that no real picture has, so the first one creates the texture and marks the quad for
  // rebuilding.
  _videoWidth = _videoHeight = 0xFFFFFFFF;
  _displayWidth = uint32_t(displayWidth);
  _displayHeight = uint32_t(displayHeight);
  _characterVAOName = buildVAO(kInitialQuad, sizeof kInitialQuad);
  _characterPrgName = buildProgramWithVertexSource(platform::gl::kQuadVertexShader, kFragmentShader);
  _nsScalingMode = 2;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
}

// Run this on the render thread while the window still exists, because the GL names can only be
// deleted with their context current.
NSOpenGLVideoRenderer::~NSOpenGLVideoRenderer() {
  _nsOpenGLContext->MakeCurrent();
  glFinish();
  if (_characterVAOName) glDeleteVertexArrays(1, &_characterVAOName);
  if (m_vertexBuffer) glDeleteBuffers(1, &m_vertexBuffer);
  if (_characterTexture) glDeleteTextures(1, &_characterTexture);
  if (_characterPrgName) glDeleteProgram(_characterPrgName);
}

// Only marks the quad; the new mode shows at the next draw.
void NSOpenGLVideoRenderer::setNsScalingMode(uint64_t mode) {
  _nsScalingMode = mode;
  vertices_changed = 1;
}

// Overwrites m_vertexBuffer, so an earlier buffer must be deleted before the call, as reBuildVAO
// does.
uint32_t NSOpenGLVideoRenderer::buildVAO(const float* data, size_t bytes) {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &m_vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
  // A vertex is five floats, 20 bytes apart: the position starts at byte 0 and the texture
  // coordinates at byte 12. The array object remembers the buffer bound at this moment.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(1);
  glBindVertexArray(0);
  return vao;
}

void NSOpenGLVideoRenderer::reBuildVAO() {
  _nsOpenGLContext->MakeCurrent();
  if (_characterVAOName) glDeleteVertexArrays(1, &_characterVAOName);
  if (m_vertexBuffer) glDeleteBuffers(1, &m_vertexBuffer);
  _characterVAOName = buildVAO(vertices, sizeof vertices);
}

uint32_t NSOpenGLVideoRenderer::buildProgramWithVertexSource(const char* vertexSource, const char* fragmentSource) {
  return platform::gl::BuildProgram(vertexSource, fragmentSource,
                                    [](bool, const char* text) { std::fprintf(stderr, "%s", text); });
}

uint32_t NSOpenGLVideoRenderer::buildTextureWithBuffer(const uint8_t* data, uint32_t length, uint32_t width,
                                                       uint32_t height) {
  // Texture storage has a fixed size, so a change of picture size needs a new texture, and the
  // quad depends on the picture's proportions too.
  if (width != _videoWidth || height != _videoHeight) {
    if (_characterTexture) glDeleteTextures(1, &_characterTexture);
    _characterTexture = 0;
    _videoWidth = width;
    _videoHeight = height;
    vertices_changed = 1;
  }
  if (!_characterTexture) {
    glGenTextures(1, &_characterTexture);
    glBindTexture(GL_TEXTURE_2D, _characterTexture);
    // Reserves storage only; the pixels come with the upload below, which pictures of the same
    // size repeat without a new allocation.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    _videoWidth = width;
    _videoHeight = height;
  }
  glBindTexture(GL_TEXTURE_2D, _characterTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The default filter expects mipmaps, and a texture with level 0 alone would be incomplete and
  // not show its picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // A picture shorter than its size says is not read past its end.
  if (uint64_t(length) >= uint64_t(width) * height * 4) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // No mipmaps: the linear minification filter reads level 0 only, and building the
    // levels of every picture is as much work as the rest of the draw on a software GPU.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, data);
  }
  return _characterTexture;
}

// Needs a current context. The whole viewport is cleared to black first, which leaves bars
// wherever the quad does not reach.
void NSOpenGLVideoRenderer::DrawQuad(int unit) {
  glBindFramebuffer(GL_FRAMEBUFFER, _defaultFBOName);
  glViewport(0, 0, GLsizei(_displayWidth), GLsizei(_displayHeight));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(_characterPrgName);
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, _characterTexture);
  glUniform1i(glGetUniformLocation(_characterPrgName, "ourTexture"), unit);
  // Must come before the array is bound: the rebuild deletes the old array object and leaves none
  // bound.
  if (vertices_changed == 1) resetTexcoordCopyRight(0);
  glBindVertexArray(_characterVAOName);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  _nsOpenGLContext->SwapBuffers();
}

void NSOpenGLVideoRenderer::render(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height) {
  if (!_nsOpenGLContext->MakeCurrent()) {
    std::fprintf(stderr, "%%%%%%%%%%%%%%%%%% glcontext not exsist %p %u %u %u\n", static_cast<const void*>(data),
                 length, width, height);
    return;
  }
  buildTextureWithBuffer(data, length, width, height);
  render();
}

void NSOpenGLVideoRenderer::render() { DrawQuad(0); }

// Draws the last picture again, or nothing when none has arrived yet.
void NSOpenGLVideoRenderer::ResizeRender() {
  if (!_characterTexture) return;
  DrawQuad(1);
}

void NSOpenGLVideoRenderer::resizeWithRenderWidth(uint32_t width, uint32_t height) {
  _displayWidth = width;
  _displayHeight = height;
  vertices_changed = 1;
  ResizeRender();
}

// Fits the quad to the display and picture sizes under the current scaling mode. crop cuts a share
// off the picture's right side: 0.25 would end the texture at u = 0.75, and the 0 passed by
// DrawQuad shows the full width.
void NSOpenGLVideoRenderer::resetTexcoordCopyRight(float crop) {
  const QuadExtents e =
      ScaledHalfExtents(int(_nsScalingMode), _displayWidth, _displayHeight, _videoWidth, _videoHeight);
  const float quad[20] = {-e.x, -e.y, 0, 0, 1, e.x, -e.y, 0, 1 - crop, 1,
                          -e.x, e.y,  0, 0, 0, e.x, e.y,  0, 1 - crop, 0};
  for (int i = 0; i < 20; ++i) vertices[i] = quad[i];
  reBuildVAO();
  vertices_changed = 0;
}

// Returns null when the window, its context or the shader program cannot be made.
std::unique_ptr<CocoaRenderView> CocoaRenderView::initWithFrame(uintptr_t parent) {
  std::unique_ptr<CocoaRenderView> view(new CocoaRenderView());
  view->m_surface = platform::VideoWindow::Create(parent, platform::VideoWindow::Kind::OpenGL, kRenderQueueLabel);
  if (!view->m_surface) return nullptr;
  bool prepared = false;
  CocoaRenderView* raw = view.get();
  RunSyncOnRenderQueue(view->m_surface->thread(), [&] {
    // The renderer is prepared before the handlers are set. They hold a plain pointer to the view,
    // which is valid because the destructor removes them.
    prepared = raw->prepareOpenGL();
    platform::VideoWindow::Events events;
    events.resized = [raw](int width, int height) { raw->update(width, height); };
    events.exposed = [raw] { raw->exposed(); };
    raw->m_surface->SetEvents(std::move(events));
  });
  if (!prepared) return nullptr;
  // Replaces the renderer's starting mode of 2.
  view->setScalingMode(3);
  return view;
}

CocoaRenderView::~CocoaRenderView() {
  if (!m_surface) return;
  RunSyncOnRenderQueue(m_surface->thread(), [this] {
    // Handlers go first, so no event reaches a renderer being freed. Both steps run on the render
    // thread because the renderer's destructor makes GL calls.
    m_surface->SetEvents({});
    _render.reset();
  });
}

bool CocoaRenderView::prepareOpenGL() {
  std::fprintf(stderr, "prepareOpenGL\n");
  if (!m_surface->CreateGlContext()) return false;
  // Buffer swaps wait for the display's refresh.
  m_surface->SetSwapInterval(1);
  if (!_render) {
    int width = 0, height = 0;
    m_surface->Size(&width, &height);
    m_oldWidth = width;
    m_oldHeight = height;
    _render = std::make_unique<NSOpenGLVideoRenderer>(0, m_surface.get(), float(width), float(height));
  }
  // The program name is 0 when the shaders failed to build, which makes initWithFrame give up.
  return _render->program() != 0;
}

void CocoaRenderView::update(int width, int height) {
  if (width == m_oldWidth && height == m_oldHeight && m_screenScale == 1.0) return;
  if (!_render || !m_surface->MakeCurrent()) return;
  // Recorded only once drawing is possible; after a failure above, a later event with the same
  // size is still handled.
  m_oldWidth = width;
  m_oldHeight = height;
  _render->resizeWithRenderWidth(uint32_t(width), uint32_t(height));
}

void CocoaRenderView::exposed() {
  // The server kept nothing of the window: the last texture is drawn again.
  if (!_render || !m_surface->MakeCurrent()) return;
  _render->ResizeRender();
}

// Returns after the picture has been drawn or skipped, so data needs to stay valid only during the
// call.
void CocoaRenderView::render(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height) {
  RunSyncOnRenderQueue(m_surface->thread(), [&] {
    // The window must be able to take a drawing now, else the picture is skipped.
    if (!_render || !m_surface->MakeCurrent()) return;
    // Set only on a difference, since each call to the setter forces the quad to be rebuilt.
    if (_render->nsScalingMode() != uint64_t(_scalingMode)) _render->setNsScalingMode(uint64_t(_scalingMode));
    _render->render(data, length, width, height);
  });
}

void CocoaRenderView::setScalingMode(int64_t mode) {
  RunSyncOnRenderQueue(m_surface->thread(), [&] {
    // Written and read on the render thread, so the mode needs no lock.
    _scalingMode = mode;
    if (_render) _render->setNsScalingMode(uint64_t(mode));
  });
}

// Like Place and SetParent below, changes the window on its own thread, in turn with drawing, and
// returns once that is done.
void CocoaRenderView::SetShown(bool shown) {
  RunSyncOnRenderQueue(m_surface->thread(), [&] { m_surface->SetMapped(shown); });
}

void CocoaRenderView::Place(int x, int y, int width, int height) {
  RunSyncOnRenderQueue(m_surface->thread(), [&] { m_surface->Place(x, y, width, height); });
}

void CocoaRenderView::SetParent(uintptr_t parent) {
  RunSyncOnRenderQueue(m_surface->thread(), [&] { m_surface->SetParent(parent); });
}

}  // namespace wvideo
