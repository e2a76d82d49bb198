#include "platform/screen/XConnection.h"

#include <atomic>
#include <mutex>

namespace platform {

namespace {

// A fixed table, so the handler (called inside Xlib, on any thread) neither locks nor
// allocates. A desktop uses four connections at a time.
constexpr int kConnections = 64;

struct ConnectionSlot {
  std::atomic<Display*> display{nullptr};
  std::atomic<int> error{0};
};

ConnectionSlot g_connections[kConnections];
std::atomic<XErrorHandler> g_previous{nullptr};

ConnectionSlot* SlotOf(Display* display) {
  for (ConnectionSlot& slot : g_connections) {
    if (slot.display.load(std::memory_order_acquire) == display) return &slot;
  }
  return nullptr;
}

int KeepScreenError(Display* display, XErrorEvent* event) {
  if (ConnectionSlot* slot = SlotOf(display)) {
    slot->error.store(event->error_code ? event->error_code : -1, std::memory_order_release);
    return 0;
  }
  const XErrorHandler previous = g_previous.load(std::memory_order_acquire);
  return previous ? previous(display, event) : 0;
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Xlib hands back its default handler when none was set; chaining to it keeps what
    // other connections of the process had.
    g_previous.store(XSetErrorHandler(KeepScreenError), std::memory_order_release);
  });
}

}  // namespace

Display* OpenScreenConnection(const char* name) {
  InstallHandler();
  Display* display = XOpenDisplay(name && *name ? name : nullptr);
  if (!display) return nullptr;
  for (ConnectionSlot& slot : g_connections) {
    Display* expected = nullptr;
    if (slot.display.compare_exchange_strong(expected, display, std::memory_order_acq_rel)) {
      slot.error.store(0, std::memory_order_release);
      return display;
    }
  }
  // No slot left: a connection whose errors would end the process is not used.
  XCloseDisplay(display);
  return nullptr;
}

void CloseScreenConnection(Display* display) {
  if (!display) return;
  // The slot is found first: once closed, the address may come back from another open.
  ConnectionSlot* slot = SlotOf(display);
  XCloseDisplay(display);
  if (slot) slot->display.store(nullptr, std::memory_order_release);
}

int TakeScreenConnectionError(Display* display) {
  ConnectionSlot* slot = SlotOf(display);
  return slot ? slot->error.exchange(0, std::memory_order_acq_rel) : 0;
}

}  // namespace platform
