#include "platform/appkit/WindowActivation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace platform {
namespace {

// The window's 32-bit property values (as longs, as Xlib hands them out).
std::vector<unsigned long> CardinalProperty(Display* display, Window window, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      data && actualType == type && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

int ActivateWindowsOfProcess(pid_t pid, std::string* reason) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *reason = "no X display to activate windows on";
    return 0;
  }
  const Window root = DefaultRootWindow(display);
  const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
  const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const std::vector<unsigned long> clients = CardinalProperty(display, root, clientList, XA_WINDOW);
  int asked = 0;
  if (clients.empty()) *reason = "the window manager lists no client windows";
  for (unsigned long client : clients) {
    const std::vector<unsigned long> owner = CardinalProperty(display, client, wmPid, XA_CARDINAL);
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
  XCloseDisplay(display);
  return asked;
}

}  // namespace platform
