/*
 * Uploads each frame into one GL texture and draws it as a four-vertex strip sized by the scaling
 * mode. The view makes the context and the renderer on the surface's render thread and moves its
 * later calls there. A frame goes from renderBuffer through render and buildTextureWithBuffer to
 * Draw, which ends in a buffer swap. A new frame size, view size or scaling mode just sets
 * vertices_changed; the next Draw then rebuilds the quad from the sizes current at that moment.
 */
#include "Sonvix/WVncMP/view/mac/NSOpenGLVncView.h"

// Must stand before the GL headers: glext.h declares functions such as glGenVertexArrays only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "Sonvix/WVncMP/view/mac/VncQuad.h"
#include "platform/videoview/GlProgram.h"
#include "rfb/LogWriter.h"

namespace vncview::mac {

namespace {
rfb::LogWriter glLog("NSOpenGLVncView");

constexpr const char* kGlQueueLabel = "com.vnc_opengl_corvalink.queue";

const char* const kFragmentShader =
    "#version 330 core\n"
    "in vec2 TexCoord;\n"
    "out vec4 color;\n"
    "uniform sampler2D ourTexture;\n"
    "void main()\n"
    "{\n"
    "    color = texture(ourTexture, TexCoord);\n"
    "}\n";

// glGetError hands back one recorded error a call, so the loop runs until none is left; a leftover
// would be logged by a later check under the wrong line. The line logged is the caller's.
void DrainErrors(int line) {
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
    glLog.error("GLError %s set in File:%s Line:%d\n", GlErrorName(error), __FILE__, line);
}

}  // namespace

const char* GlErrorName(uint32_t error) {
  switch (error) {
    case 0x0500: return "GL_INVALID_ENUM";
    case 0x0501: return "GL_INVALID_VALUE";
    case 0x0502: return "GL_INVALID_OPERATION";
    case 0x0505: return "GL_OUT_OF_MEMORY";
    case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "(ERROR: Unknown Error Enum)";
  }
}

// Calls GL at once without MakeCurrent, so a context must already be current on this thread.
NSOpenGLVncRenderer::NSOpenGLVncRenderer(uint32_t defaultFBO, platform::VideoWindow* context, double displayWidth,
                                         double displayHeight)
    : _nsOpenGLContext(context) {
  glLog.info("%s, %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  _defaultFBOName = defaultFBO;
  _displayWidth = uint32_t(displayWidth);
  _displayHeight = uint32_t(displayHeight);
  // Five floats a vertex: x, y, z, then the texture's u and v. The bottom left corner (-1, -1)
  // takes v = 1 and the top takes v = 0, because the frame's first row is its top one.
  const float full[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0};
  for (int i = 0; i < 20; ++i) vertices[i] = full[i];
  _characterVAOName = buildVAO();
  _characterPrgName = buildProgramWithVertexSource(platform::gl::kQuadVertexShader, kFragmentShader);
  setScalingMode(1);
  glEnable(GL_DEPTH_TEST);
  // The strip runs bottom left, bottom right, top left, top right, which is counter-clockwise and
  // so front-facing by default. Another vertex order could make the quad vanish.
  glEnable(GL_CULL_FACE);
  glClearColor(86.0f / 255, 129.0f / 255, 176.0f / 255, 1.0f);
  DrainErrors(__LINE__);
}

// Runs on the render thread. The GL names belong to this context, so it is made current before
// they are deleted.
NSOpenGLVncRenderer::~NSOpenGLVncRenderer() {
  _nsOpenGLContext->MakeCurrent();
  if (_characterVAOName) glDeleteVertexArrays(1, &_characterVAOName);
  if (m_vertexBuffer) glDeleteBuffers(1, &m_vertexBuffer);
  if (_characterTexture) glDeleteTextures(1, &_characterTexture);
  if (_characterPrgName) glDeleteProgram(_characterPrgName);
}

// Copies the vertices array to GL as it stands, so the array must be filled first. The strip uses
// the first 20 of its 25 floats.
uint32_t NSOpenGLVncRenderer::buildVAO() {
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &m_vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
  // The stride of 20 bytes is five floats; the texture coordinates start at byte 12, after the
  // three position floats. Locations 0 and 1 must agree with the vertex shader's inputs.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
  glEnableVertexAttribArray(1);
  glBindVertexArray(0);
  return vao;
}

// The old names are deleted first, since buildVAO overwrites m_vertexBuffer and the earlier buffer
// would otherwise leak.
void NSOpenGLVncRenderer::reBuildVAO() {
  _nsOpenGLContext->MakeCurrent();
  if (_characterVAOName) glDeleteVertexArrays(1, &_characterVAOName);
  if (m_vertexBuffer) glDeleteBuffers(1, &m_vertexBuffer);
  _characterVAOName = buildVAO();
  vertices_changed = false;
}

// Puts the quad at plus and minus the half-extents, where 1 reaches the surface's edge. trim cuts
// a share off the texture's right side: 0.1 would end u at 0.9. Draw passes 0, which shows the
// full width.
void NSOpenGLVncRenderer::resetTexcoordCopyRight(float trim) {
  const wvideo::QuadExtents e =
      VncHalfExtents(int(_scalingMode), _displayWidth, _displayHeight, _videoWidth, _videoHeight);
  const float quad[20] = {-e.x, -e.y, 0, 0, 1, e.x, -e.y, 0, 1 - trim, 1, -e.x, e.y, 0, 0, 0, e.x, e.y, 0, 1 - trim, 0};
  for (int i = 0; i < 20; ++i) vertices[i] = quad[i];
  reBuildVAO();
}

// Index 5 is the x of the second vertex and index 16 the y of the fourth, the two positive
// half-extents.
void NSOpenGLVncRenderer::quad(float* halfWidth, float* halfHeight) const {
  *halfWidth = vertices[5];
  *halfHeight = vertices[16];
}

// A result of 0 reaches prepareOpenGL through program() and makes initWithFrame return null.
uint32_t NSOpenGLVncRenderer::buildProgramWithVertexSource(const char* vertexSource, const char* fragmentSource) {
  const uint32_t program = platform::gl::BuildProgram(vertexSource, fragmentSource, [](bool error, const char* text) {
    if (error) {
      glLog.error("%s", text);
    } else {
      glLog.info("%s", text);
    }
  });
  if (program) DrainErrors(__LINE__);
  return program;
}

void NSOpenGLVncRenderer::buildTextureWithBuffer(const uint8_t* pixels, uint32_t length, int width, int height) {
  // New storage is made only when the size differs or no texture exists; frames of an unchanged
  // size overwrite the old one. A new size alters the aspect ratio, so the quad must be rebuilt
  // too.
  if (uint32_t(width) != _videoWidth || uint32_t(height) != _videoHeight || !_characterTexture) {
    if (_characterTexture) glDeleteTextures(1, &_characterTexture);
    glGenTextures(1, &_characterTexture);
    glBindTexture(GL_TEXTURE_2D, _characterTexture);
    // Null pixels reserve storage without filling it; glTexSubImage2D below does the filling.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    _videoWidth = uint32_t(width);
    _videoHeight = uint32_t(height);
    vertices_changed = true;
  }
  DrainErrors(__LINE__);
  glBindTexture(GL_TEXTURE_2D, _characterTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // A frame shorter than its size says is not read past its end.
  if (uint64_t(length) >= uint64_t(width) * uint64_t(height) * 4) {
    // Rows of 4-byte pixels are a multiple of four bytes long, so this alignment expects no
    // padding between them. The test above multiplies in 64 bits because 65536 x 65536 x 4 would
    // wrap to 0 in 32.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  }
  DrainErrors(__LINE__);
}

// Frames draw on texture unit 0 and resizes on unit 1. The unit stays active afterwards, so the
// next upload binds on whichever drew last; binding again here keeps texture and sampler on the
// same unit.
void NSOpenGLVncRenderer::Draw(int unit) {
  glBindFramebuffer(GL_FRAMEBUFFER, _defaultFBOName);
  glViewport(0, 0, GLsizei(_displayWidth), GLsizei(_displayHeight));
  glClearColor(86.0f / 255, 129.0f / 255, 176.0f / 255, 1.0f);
  // Depth is cleared along with colour because the quad lies at the same depth each time, and the
  // default depth test would reject it against the previous one.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(_characterPrgName);
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, _characterTexture);
  glUniform1i(glGetUniformLocation(_characterPrgName, "ourTexture"), unit);
  // Must come before the bind below: a rebuild gives the vertex array a new name and leaves none
  // bound.
  if (vertices_changed) resetTexcoordCopyRight(0);
  glBindVertexArray(_characterVAOName);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  _nsOpenGLContext->SwapBuffers();
}

void NSOpenGLVncRenderer::render(const uint8_t* pixels, uint32_t length, int width, int height) {
  if (width <= 0 || height <= 0 || !_nsOpenGLContext->MakeCurrent()) return;
  buildTextureWithBuffer(pixels, length, width, height);
  render();
}

void NSOpenGLVncRenderer::render() { Draw(0); }

// Before the first frame there is no texture to show. vertices_changed stays set, so that frame is
// drawn with the new view size.
void NSOpenGLVncRenderer::ResizeRender() {
  if (!_characterTexture) return;
  Draw(1);
}

void NSOpenGLVncRenderer::resizeWithRenderWidth(int width, int height) {
  glViewport(0, 0, width, height);
  _displayWidth = uint32_t(width);
  _displayHeight = uint32_t(height);
  vertices_changed = true;
  ResizeRender();
}

// Draws nothing itself; the new mode shows at the next frame or resize.
void NSOpenGLVncRenderer::setScalingMode(uint64_t mode) {
  _scalingMode = mode;
  vertices_changed = true;
}

NSOpenGLVncView::NSOpenGLVncView(std::unique_ptr<platform::VideoWindow> surface) : NSVncRender(std::move(surface)) {}

std::unique_ptr<NSOpenGLVncView> NSOpenGLVncView::initWithFrame(uintptr_t parent, int width, int height) {
  auto surface = platform::VideoWindow::Create(parent, platform::VideoWindow::Kind::OpenGL, kGlQueueLabel, width, height);
  if (!surface) return nullptr;
  std::unique_ptr<NSOpenGLVncView> view(new NSOpenGLVncView(std::move(surface)));
  NSOpenGLVncView* raw = view.get();
  bool prepared = false;
  view->m_surface->thread().RunSync([&] {
    prepared = raw->prepareOpenGL();
    // The handler holds a raw pointer to the view, which RemoveEvents in the destructor ends. That
    // also covers a failed preparation, where returning null below destroys the view.
    raw->InstallEvents([raw](int w, int h) { raw->update(w, h); }, nullptr, nullptr);
  });
  if (!prepared) return nullptr;
  view->setCursorTo(nullptr);
  return view;
}

NSOpenGLVncView::~NSOpenGLVncView() {
  // Events go first, so no resize can reach a renderer being torn down. m_surface belongs to the
  // base class and therefore outlives the renderer that points to it.
  m_surface->thread().RunSync([this] {
    RemoveEvents();
    _renderer.reset();
  });
}

bool NSOpenGLVncView::prepareOpenGL() {
  glLog.info("prepareOpenGL");
  if (!m_surface->CreateGlContext()) return false;
  m_surface->SetSwapInterval(1);
  if (!_renderer) {
    // The starting size is recorded so that update ignores a first notice that merely repeats it.
    m_surface->Size(&m_oldWidth, &m_oldHeight);
    _renderer = std::make_unique<NSOpenGLVncRenderer>(0, m_surface.get(), m_oldWidth, m_oldHeight);
    _renderer->setScalingMode(_scalingMode);
  }
  return _renderer->program() != 0;
}

// The new size is stored only once the context is current, so after a failure the next notice of
// the same size tries again.
void NSOpenGLVncView::update(int width, int height) {
  if (width == m_oldWidth && height == m_oldHeight) return;
  if (!_renderer || !m_surface->MakeCurrent()) return;
  m_oldWidth = width;
  m_oldHeight = height;
  _renderer->resizeWithRenderWidth(width, height);
}

void NSOpenGLVncView::renderBuffer(const uint8_t* pixels, uint32_t length, int width, int height) {
  m_surface->thread().RunSync([&] {
    if (_renderer) _renderer->render(pixels, length, width, height);
  });
}

void NSOpenGLVncView::setScalingMode(uint64_t mode) {
  m_surface->thread().RunSync([&] {
    // Kept in the view as well, because prepareOpenGL hands it to the renderer it makes.
    _scalingMode = mode;
    if (_renderer) _renderer->setScalingMode(mode);
  });
}

void NSOpenGLVncView::quad(float* halfWidth, float* halfHeight) {
  m_surface->thread().RunSync([&] {
    *halfWidth = *halfHeight = 0;
    if (_renderer) _renderer->quad(halfWidth, halfHeight);
  });
}

}  // namespace vncview::mac
