#include "platform/appkit/WindowActivation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/appkit/X11Properties.h"

namespace platform {
namespace {

// Xlib's default handler ends the process on any error, and a window of the client list
// may be gone by the time its properties are read. While activating, errors of our own
// connection are ignored (the window is skipped); those of other connections go to the
// handler that was there before. One activation at a time, as the handler is global.
std::mutex g_activation;
std::atomic<Display*> g_activating{nullptr};
std::atomic<XErrorHandler> g_previous{nullptr};

int IgnoreOwnError(Display* display, XErrorEvent* event) {
  if (display == g_activating.load()) return 0;
  const XErrorHandler previous = g_previous.load();
  return previous ? previous(display, event) : 0;
}

}  // namespace

int ActivateWindowsOfProcess(pid_t pid, std::string* reason) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *reason = "no X display to activate windows on";
    return 0;
  }
  std::lock_guard<std::mutex> hold(g_activation);
  g_activating = display;
  g_previous = XSetErrorHandler(IgnoreOwnError);
  const Window root = DefaultRootWindow(display);
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
  const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const std::vector<unsigned long> clients = X11LongProperty(display, root, clientList, XA_WINDOW);
  int asked = 0;
  if (clients.empty()) *reason = "the window manager lists no client windows";
  for (unsigned long client : clients) {
    const std::vector<unsigned long> owner = X11LongProperty(display, client, wmPid, XA_CARDINAL);
    if (owner.size() != 1 || static_cast<pid_t>(owner[0]) != pid) continue;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = active;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, which a window manager obeys at once
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    ++asked;
  }
  if (!asked && !clients.empty()) *reason = "no window of process " + std::to_string(pid);
  XSync(display, False);
  XSetErrorHandler(g_previous);
  g_activating = nullptr;
  XCloseDisplay(display);
  return asked;
}

}  // namespace platform
