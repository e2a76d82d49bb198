#include "platform/videoview/VideoWindow.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#ifndef GLX_CONTEXT_MAJOR_VERSION_ARB
#define GLX_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define GLX_CONTEXT_MINOR_VERSION_ARB 0x2092
#define GLX_CONTEXT_PROFILE_MASK_ARB 0x9126
#define GLX_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#endif

namespace platform {

namespace {

// Errors on one of our connections (a parent closed under us, a refused shared-memory
// attach, a context version the server lacks) are counted, not fatal.
std::atomic<int> g_xErrors{0};

int CountError(Display*, XErrorEvent* event) {
  g_xErrors.fetch_add(1);
  std::fprintf(stderr, "VideoWindow: X error %d (request %d)\n", int(event->error_code), int(event->request_code));
  return 0;
}

void InstallErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(CountError); });
}

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalMesa = int (*)(unsigned);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);

}  // namespace

struct VideoWindow::State {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Window parent = 0;  // 0 for a top-level window
  Window window = 0;
  Colormap colormap = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GLXFBConfig fbConfig = nullptr;
  GLXContext context = nullptr;
  int width = 0;
  int height = 0;
  bool placed = false;  // a child at a rectangle of its own, not the parent's size
  int saverEvent = -1;
  Events events;
  // The software canvas.
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool useShm = false;
  bool shmAttached = false;

  void FreeImage() {
    if (!image) return;
    if (shmAttached) {
      XShmDetach(display, &shm);
      XSync(display, False);
      shmdt(shm.shmaddr);
      shmAttached = false;
      image->data = nullptr;
    }
    XDestroyImage(image);  // frees the data of a plain image
    image = nullptr;
  }

  bool MakeImage(int w, int h) {
    FreeImage();
    if (useShm) {
      image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(w), unsigned(h));
      if (image) {
        shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        void* address = shm.shmid >= 0 ? shmat(shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (shm.shmid >= 0) shmctl(shm.shmid, IPC_RMID, nullptr);
        if (address != reinterpret_cast<void*>(-1)) {
          shm.shmaddr = image->data = static_cast<char*>(address);
          shm.readOnly = False;
          const int before = g_xErrors.load();
          XShmAttach(display, &shm);
          XSync(display, False);
          if (g_xErrors.load() == before) {
            shmAttached = true;
            return true;
          }
          shmdt(address);
        }
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
      }
      std::fprintf(stderr, "VideoWindow: shared memory refused, putting images plainly\n");
      useShm = false;
    }
    const int stride = w * 4;
    char* data = static_cast<char*>(std::calloc(size_t(stride) * size_t(h), 1));
    if (!data) return false;
    image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, data, unsigned(w), unsigned(h), 32, stride);
    if (!image) std::free(data);
    return image != nullptr;
  }
};

VideoWindow::VideoWindow() : m_state(std::make_unique<State>()) {}

std::unique_ptr<VideoWindow> VideoWindow::Create(uintptr_t parent, Kind kind, const std::string& label, int width,
                                                 int height) {
  InstallErrorHandler();
  std::unique_ptr<VideoWindow> self(new VideoWindow());
  State& s = *self->m_state;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return nullptr;
  s.screen = DefaultScreen(s.display);
  s.root = RootWindow(s.display, s.screen);
  s.parent = Window(parent);
  if (s.parent) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(s.display, s.parent, &attributes)) return nullptr;
    width = attributes.width;
    height = attributes.height;
  }
  s.width = width > 0 ? width : 1;
  s.height = height > 0 ? height : 1;

  if (kind == Kind::OpenGL) {
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                              GLX_DEPTH_SIZE, 24, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(s.display, s.screen, attributes, &count);
    if (!configs || count == 0) {
      if (configs) XFree(configs);
      std::fprintf(stderr, "VideoWindow: no GLX frame-buffer configuration\n");
      return nullptr;
    }
    s.fbConfig = configs[0];
    XFree(configs);
    XVisualInfo* info = glXGetVisualFromFBConfig(s.display, s.fbConfig);
    if (!info) return nullptr;
    s.visual = info->visual;
    s.depth = info->depth;
    XFree(info);
  } else {
    XVisualInfo want{};
    want.screen = s.screen;
    want.depth = 24;
    want.c_class = TrueColor;
    want.red_mask = 0xFF0000;
    want.green_mask = 0xFF00;
    want.blue_mask = 0xFF;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(
        s.display, VisualScreenMask | VisualDepthMask | VisualClassMask | VisualRedMaskMask | VisualGreenMaskMask |
                       VisualBlueMaskMask, &want, &count);
    if (!info || count == 0) {
      if (info) XFree(info);
      std::fprintf(stderr, "VideoWindow: no 24-bit true-colour visual\n");
      return nullptr;
    }
    s.visual = info[0].visual;
    s.depth = info[0].depth;
    XFree(info);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    s.useShm = XShmQueryVersion(s.display, &major, &minor, &pixmaps) && !std::getenv("CORVA_VIDEOVIEW_NO_SHM");
  }

  s.colormap = XCreateColormap(s.display, s.root, s.visual, AllocNone);
  XSetWindowAttributes set{};
  set.colormap = s.colormap;
  set.background_pixel = BlackPixel(s.display, s.screen);
  set.border_pixel = 0;
  set.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                   ButtonReleaseMask | PointerMotionMask;
  s.window = XCreateWindow(s.display, s.parent ? s.parent : s.root, 0, 0, unsigned(s.width), unsigned(s.height), 0,
                           s.depth, InputOutput, s.visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
                           &set);
  if (!s.window) return nullptr;
  if (s.parent) {
    XSelectInput(s.display, s.parent, StructureNotifyMask);
  } else {
    XStoreName(s.display, s.window, label.c_str());
  }
  int saverBase = 0, saverErrors = 0;
  if (XScreenSaverQueryExtension(s.display, &saverBase, &saverErrors)) {
    s.saverEvent = saverBase + ScreenSaverNotify;
    XScreenSaverSelectInput(s.display, s.root, ScreenSaverNotifyMask);
  }
  if (kind == Kind::Software) s.gc = XCreateGC(s.display, s.window, 0, nullptr);
  XMapWindow(s.display, s.window);
  XSync(s.display, False);
  VideoWindow* raw = self.get();
  self->m_thread = std::make_unique<RenderThread>(label, ConnectionNumber(s.display), [raw] { raw->PumpEvents(); });
  return self;
}

VideoWindow::~VideoWindow() {
  State& s = *m_state;
  if (m_thread) {
    m_thread->RunSync([&s] {
      if (s.context) {
        glXMakeCurrent(s.display, None, nullptr);
        glXDestroyContext(s.display, s.context);
        s.context = nullptr;
      }
      s.FreeImage();
      if (s.gc) XFreeGC(s.display, s.gc);
      if (s.parent) XSelectInput(s.display, s.parent, NoEventMask);
      XDestroyWindow(s.display, s.window);
      XFreeColormap(s.display, s.colormap);
      XSync(s.display, False);
      s.events = Events{};
    });
    m_thread.reset();
  }
  if (s.display) XCloseDisplay(s.display);
}

uintptr_t VideoWindow::window() const { return uintptr_t(m_state->window); }

void VideoWindow::SetEvents(Events events) { m_state->events = std::move(events); }

void VideoWindow::Size(int* width, int* height) const {
  *width = m_state->width;
  *height = m_state->height;
}

bool VideoWindow::ParentSize(int* width, int* height) {
  State& s = *m_state;
  if (!s.parent) return false;
  XWindowAttributes attributes{};
  const int before = g_xErrors.load();
  if (!XGetWindowAttributes(s.display, s.parent, &attributes) || g_xErrors.load() != before) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

void VideoWindow::SetParent(uintptr_t parent) {
  State& s = *m_state;
  if (s.parent) XSelectInput(s.display, s.parent, NoEventMask);
  s.parent = Window(parent);
  XReparentWindow(s.display, s.window, s.parent ? s.parent : s.root, 0, 0);
  int w = 0, h = 0;
  if (ParentSize(&w, &h)) {
    XSelectInput(s.display, s.parent, StructureNotifyMask);
    if (!s.placed) XResizeWindow(s.display, s.window, unsigned(w), unsigned(h));
  }
  XMapWindow(s.display, s.window);
  XSync(s.display, False);
}

void VideoWindow::SetMapped(bool mapped) {
  State& s = *m_state;
  if (mapped)
    XMapWindow(s.display, s.window);
  else
    XUnmapWindow(s.display, s.window);
  XFlush(s.display);
}

void VideoWindow::Place(int x, int y, int width, int height) {
  State& s = *m_state;
  if (!s.parent || width <= 0 || height <= 0) return;
  s.placed = true;
  XMoveResizeWindow(s.display, s.window, x, y, unsigned(width), unsigned(height));
  XFlush(s.display);
}

void VideoWindow::PumpEvents() {
  State& s = *m_state;
  while (XPending(s.display) > 0) {
    XEvent event;
    XNextEvent(s.display, &event);
    if (event.type == ConfigureNotify) {
      const XConfigureEvent& c = event.xconfigure;
      if (c.window == s.window && (c.width != s.width || c.height != s.height)) {
        s.width = c.width;
        s.height = c.height;
        if (s.events.resized) s.events.resized(s.width, s.height);
      } else if (s.parent && c.window == s.parent && !s.placed) {
        XResizeWindow(s.display, s.window, unsigned(c.width), unsigned(c.height));
        XFlush(s.display);
      }
    } else if ((event.type == MapNotify || event.type == UnmapNotify) && event.xany.window == s.window) {
      if (s.events.mapped) s.events.mapped(event.type == MapNotify);
    } else if (event.type == Expose && event.xany.window == s.window) {
      if (event.xexpose.count == 0 && s.events.exposed) s.events.exposed();
    } else if (event.type == KeyPress || event.type == KeyRelease) {
      KeySym keysym = NoSymbol;
      char text[16];
      XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
      if (keysym != NoSymbol && s.events.key) s.events.key(keysym, event.type == KeyPress);
    } else if (event.type == ButtonPress || event.type == ButtonRelease) {
      const XButtonEvent& b = event.xbutton;
      const bool down = event.type == ButtonPress;
      if (b.button >= Button1 && b.button <= Button3) {
        if (s.events.button) s.events.button(b.x, b.y, int(b.button), down);
      } else if ((b.button == Button4 || b.button == Button5) && down) {
        // A notch is one press and release; the press alone stands for it.
        if (s.events.wheel) s.events.wheel(b.x, b.y, b.button == Button4 ? 1 : -1);
      }
    } else if (event.type == MotionNotify) {
      if (s.events.motion) s.events.motion(event.xmotion.x, event.xmotion.y);
    } else if (s.saverEvent >= 0 && event.type == s.saverEvent) {
      const auto& saver = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
      if (saver.state == ScreenSaverCycle) continue;
      if (s.events.screenSaver) s.events.screenSaver(saver.state == ScreenSaverOn);
    }
  }
}

void VideoWindow::SetFontCursor(unsigned shape) {
  State& s = *m_state;
  const Cursor cursor = XCreateFontCursor(s.display, shape);
  XDefineCursor(s.display, s.window, cursor);
  XFreeCursor(s.display, cursor);  // the window keeps its own reference
  XFlush(s.display);
}

bool VideoWindow::CreateGlContext() {
  State& s = *m_state;
  if (s.context) return true;
  if (!s.fbConfig) return false;
  auto create = reinterpret_cast<CreateContextAttribs>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (!create) return false;
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                            GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  const int before = g_xErrors.load();
  s.context = create(s.display, s.fbConfig, nullptr, True, attributes);
  XSync(s.display, False);
  if (!s.context || g_xErrors.load() != before) {
    std::fprintf(stderr, "VideoWindow: no OpenGL 3.3 core context\n");
    if (s.context) glXDestroyContext(s.display, s.context);
    s.context = nullptr;
    return false;
  }
  return MakeCurrent();
}

bool VideoWindow::MakeCurrent() {
  State& s = *m_state;
  return s.context && glXMakeCurrent(s.display, s.window, s.context);
}

void VideoWindow::SwapBuffers() {
  State& s = *m_state;
  glXSwapBuffers(s.display, s.window);
  // The picture is on screen once the call returns, as a flush of the drawable promises.
  XSync(s.display, False);
}

void VideoWindow::SetSwapInterval(int interval) {
  State& s = *m_state;
  const char* extensions = glXQueryExtensionsString(s.display, s.screen);
  if (!extensions) return;
  if (std::strstr(extensions, "GLX_MESA_swap_control")) {
    auto set = reinterpret_cast<SwapIntervalMesa>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    if (set) set(unsigned(interval));
  } else if (std::strstr(extensions, "GLX_EXT_swap_control")) {
    auto set = reinterpret_cast<SwapIntervalExt>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
    if (set) set(s.display, s.window, interval);
  }
}

bool VideoWindow::Canvas(uint8_t** pixels, int* stride, int* width, int* height) {
  State& s = *m_state;
  if (!s.gc) return false;
  if (!s.image || s.image->width != s.width || s.image->height != s.height) {
    if (!s.MakeImage(s.width, s.height)) return false;
  }
  *pixels = reinterpret_cast<uint8_t*>(s.image->data);
  *stride = s.image->bytes_per_line;
  *width = s.image->width;
  *height = s.image->height;
  return true;
}

void VideoWindow::Present() {
  State& s = *m_state;
  if (!s.image) return;
  if (s.shmAttached) {
    XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, unsigned(s.image->width),
                 unsigned(s.image->height), False);
  } else {
    XPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, unsigned(s.image->width), unsigned(s.image->height));
  }
  // The canvas is written again only after the server has read it.
  XSync(s.display, False);
}

bool VideoWindow::UsesShm() const { return m_state->shmAttached; }

namespace {

// The connection QueryWindowSize asks on. A render asks at every picture it draws, and a
// connection per question cost a whole handshake with the server each time; this one is
// kept while its server lives and the default display stays the one it was opened for.
struct SizeConnection {
  std::mutex lock;
  Display* display = nullptr;  // guarded by lock
  std::string name;            // guarded by lock: the DISPLAY it was opened for
  // Connections to servers that went away: never written to again, so never freed (one
  // per server that ended while the process asked it).
  std::vector<Display*> abandoned;  // guarded by lock
};

SizeConnection& Sizes() {
  static SizeConnection* const connection = new SizeConnection;  // outlives every caller
  return *connection;
}

// False when the server has closed the connection: a request on it would end the process
// in Xlib's I/O error handler.
bool ServerStillThere(Display* display) {
  pollfd ready{ConnectionNumber(display), POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return true;
  if (ready.revents & (POLLHUP | POLLERR)) return false;
  char byte = 0;
  return ::recv(ready.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

}  // namespace

bool QueryWindowSize(uintptr_t window, int* width, int* height) {
  InstallErrorHandler();
  if (!window) return false;
  SizeConnection& sizes = Sizes();
  std::lock_guard<std::mutex> hold(sizes.lock);
  const char* name = std::getenv("DISPLAY");
  const std::string wanted = name ? name : "";
  if (sizes.display) {
    const bool alive = ServerStillThere(sizes.display);
    if (!alive || sizes.name != wanted) {
      // A server that went away is not written to again, not even to close: its socket
      // is closed and the rest kept.
      if (alive) {
        XCloseDisplay(sizes.display);
      } else {
        ::close(ConnectionNumber(sizes.display));
        sizes.abandoned.push_back(sizes.display);
      }
      sizes.display = nullptr;
    }
  }
  if (!sizes.display) {
    sizes.display = XOpenDisplay(nullptr);
    sizes.name = wanted;
  }
  if (!sizes.display) return false;
  XWindowAttributes attributes{};
  const int before = g_xErrors.load();
  const Status ok = XGetWindowAttributes(sizes.display, Window(window), &attributes);
  XSync(sizes.display, False);
  if (!ok || g_xErrors.load() != before) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

bool OpenGlIsAccelerated() {
  InstallErrorHandler();
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software && *software && std::strcmp(software, "0") != 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return true;
  // Asked of the server, not of a GL driver: loading the driver to ask it would map
  // libLLVM into the process for good.
  bool direct = false;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, extension, &opcode, &event, &error)) direct = true;
  }
  XCloseDisplay(display);
  return direct;
}

}  // namespace platform
