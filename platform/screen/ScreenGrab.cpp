#include "platform/screen/ScreenGrab.h"

#include "platform/screen/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>

namespace platform {

struct ScreenGrab::Session {
  Display* display = nullptr;
  Window root = 0;
  ScreenRect rect;
  int fps = 0;
  ScreenFrameCallback callback = nullptr;
  void* user = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool useShm = false;

  ~Session() {
    if (useShm) {
      XShmDetach(display, &shm);
      XSync(display, False);
    }
    if (image) XDestroyImage(image);
    if (useShm) {
      shmdt(shm.shmaddr);
      shmctl(shm.shmid, IPC_RMID, nullptr);
    }
    if (display) CloseScreenConnection(display);
  }

  bool Open(const char* name) {
    display = OpenScreenConnection(name);
    if (!display) return false;
    const int screen = DefaultScreen(display);
    root = RootWindow(display, screen);
    // In 64 bits: a far-off origin must not wrap back onto the screen (the server would
    // refuse the read, and Xlib's default handler ends the process).
    if (rect.left < 0 || rect.top < 0 || rect.width <= 0 || rect.height <= 0 ||
        int64_t{rect.left} + rect.width > DisplayWidth(display, screen) ||
        int64_t{rect.top} + rect.height > DisplayHeight(display, screen)) {
      return false;
    }
    if (DefaultDepth(display, screen) < 24) return false;
    if (XShmQueryExtension(display)) OpenShm(screen);
    return true;
  }

  void OpenShm(int screen) {
    image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                            &shm, rect.width, rect.height);
    if (!image) return;
    shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return;
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    if (shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &shm)) {
      if (shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
      shmctl(shm.shmid, IPC_RMID, nullptr);
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      return;
    }
    XSync(display, False);
    useShm = true;
  }

  // One picture into the callback; false when the server refused the read (the screen
  // shrank under the rectangle), which the callback learns as a null picture.
  bool GrabOnce(uint32_t lateMs) {
    if (!ReadOnce(lateMs)) {
      TakeScreenConnectionError(display);
      callback(nullptr, 0, 0, 0, lateMs, user);
      return false;
    }
    return true;
  }

  bool ReadOnce(uint32_t lateMs) {
    if (useShm) {
      if (!XShmGetImage(display, root, image, rect.left, rect.top, AllPlanes)) return false;
      callback(reinterpret_cast<const uint8_t*>(image->data), rect.width, rect.height, image->bytes_per_line, lateMs,
               user);
      return true;
    }
    XImage* plain = XGetImage(display, root, rect.left, rect.top, rect.width, rect.height, AllPlanes, ZPixmap);
    if (!plain) return false;
    if (plain->bits_per_pixel == 32) {
      callback(reinterpret_cast<const uint8_t*>(plain->data), rect.width, rect.height, plain->bytes_per_line, lateMs,
               user);
    }
    XDestroyImage(plain);
    return true;
  }
};

ScreenGrab::~ScreenGrab() { Stop(); }

bool ScreenGrab::Start(const char* display, const ScreenRect& rect, int fps, ScreenFrameCallback callback,
                       void* user) {
  if (m_thread.joinable() || fps <= 0 || !callback) return false;
  auto* session = new Session;
  session->rect = rect;
  session->fps = fps;
  session->callback = callback;
  session->user = user;
  if (!session->Open(display)) {
    delete session;
    return false;
  }
  m_session = session;
  m_stop = false;
  m_thread = std::thread(&ScreenGrab::Run, this, session);
  return true;
}

void ScreenGrab::Stop() {
  if (!m_thread.joinable()) return;
  m_stop = true;
  m_thread.join();
  delete m_session;
  m_session = nullptr;
}

void ScreenGrab::Run(Session* session) {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::nanoseconds(1'000'000'000LL / session->fps);
  auto due = Clock::now();
  while (!m_stop.load()) {
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due).count();
    if (session->GrabOnce(late > 0 ? static_cast<uint32_t>(late) : 0)) {
      ++m_delivered;
    } else {
      ++m_failed;
    }
    due += interval;
    const auto now = Clock::now();
    if (now >= due) {
      // Ran past the slot: wait for the next one rather than grab in a burst, so
      // pictures stay a frame interval apart.
      while (due <= now) {
        due += interval;
        ++m_late;
      }
    }
    // Sleep in short steps so Stop is answered within a few milliseconds.
    while (!m_stop.load() && Clock::now() < due) {
      const auto left = due - Clock::now();
      std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(5)));
    }
  }
}

}  // namespace platform
