/*
 * Moves text between this program and the CLIPBOARD selection, with one never-mapped window as
 * requestor for reads and owner for writes. writeString only stores the text and claims the
 * selection; the bytes leave later, when handleEvent passes a SelectionRequest to AnswerRequest,
 * so other programs can paste only while events reach handleEvent. m_owned links the two
 * directions: a confirmed claim sets it, SelectionClear resets it, and while it holds readString
 * returns m_text without asking the server.
 */
#include "platform/appkit/X11Clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <atomic>
#include <cstdio>

namespace {

// Xlib's default error handler ends the process. While we answer a request, errors of
// our own connection are dropped; others go to the handler that was there before.
std::atomic<Display*> g_answering{nullptr};
std::atomic<XErrorHandler> g_previousHandler{nullptr};

// Xlib reports errors for requests already sent, so this runs while AnswerRequest waits in XSync.
// Errors of another connection still reach the earlier handler.
int IgnoreAnswerError(Display* display, XErrorEvent* event) {
  if (display == g_answering.load()) return 0;
  const XErrorHandler previous = g_previousHandler.load();
  return previous ? previous(display, event) : 0;
}

}  // namespace

X11Clipboard::X11Clipboard(Display* display)
    : m_display(display),
      m_window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)),
      m_clipboard(XInternAtom(display, "CLIPBOARD", False)),
      m_utf8(XInternAtom(display, "UTF8_STRING", False)),
      m_targets(XInternAtom(display, "TARGETS", False)),
      m_property(XInternAtom(display, "CORVA_CLIPBOARD", False)) {}

X11Clipboard::~X11Clipboard() { XDestroyWindow(m_display, m_window); }

std::optional<std::string> X11Clipboard::readString() {
  // Asking ourselves would only time out: the wait below takes nothing but SelectionNotify, so our
  // own SelectionRequest would stay unanswered.
  if (m_owned) return m_text;
  if (XGetSelectionOwner(m_display, m_clipboard) == None) return std::nullopt;
  // An answer that came after an earlier read gave up must not pass for this one's.
  XEvent stale;
  while (XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &stale)) {
  }
  // Clears what an earlier answer may have left, so old data cannot be read as the new text.
  XDeleteProperty(m_display, m_window, m_property);
  XConvertSelection(m_display, m_clipboard, m_utf8, m_property, m_window, CurrentTime);
  XFlush(m_display);
  XEvent ev;
  bool answered = false;
  // Asleep on the connection until something comes, the answer or other events.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
  // Takes only the answer out of the queue; other events stay there for the display's pump. Each
  // sleep is at most 20 ms, or less near the deadline: with 7 ms left, poll gets 7.
  while (!(answered = XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &ev))) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
    poll(&connection, 1, int(std::min<long long>(left.count(), 20)));
  }
  if (!answered) {
    std::fprintf(stderr, "x11: the clipboard's owner did not answer\n");
    return std::nullopt;
  }
  // An owner that cannot convert to UTF-8 answers with no property.
  if (ev.xselection.property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so 1 << 20 asks for up to 4 MiB. True deletes the property
  // once it has been read to its end.
  if (XGetWindowProperty(m_display, m_window, m_property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success)
    return std::nullopt;
  std::optional<std::string> text;
  if (data && format == 8 && (type == m_utf8 || type == XA_STRING))
    text = std::string(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return text;
}

void X11Clipboard::writeString(const std::string& text) {
  m_text = text;
  XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
  // XSetSelectionOwner reports no failure, so the server is asked who owns the selection now. If
  // it is not us, m_text is kept but not served.
  m_owned = XGetSelectionOwner(m_display, m_clipboard) == m_window;
  if (!m_owned) std::fprintf(stderr, "x11: could not take the clipboard\n");
  XFlush(m_display);
}

bool X11Clipboard::handleEvent(XEvent& event) {
  if (event.xany.window != m_window) return false;
  if (event.type == SelectionClear) {
    m_owned = false;
    return true;
  }
  if (event.type == SelectionRequest) {
    AnswerRequest(event.xselectionrequest);
    return true;
  }
  // An answer arriving after its read timed out is swallowed here.
  return event.type == SelectionNotify;
}

void X11Clipboard::AnswerRequest(const XSelectionRequestEvent& request) {
  XSelectionEvent answer{};
  answer.type = SelectionNotify;
  answer.display = request.display;
  answer.requestor = request.requestor;
  answer.selection = request.selection;
  answer.target = request.target;
  answer.time = request.time;
  // Old clients name no property: the target's name serves.
  const Atom property = request.property == None ? request.target : request.property;
  // None means refusal and stays unless a branch below writes the property, so a requestor gets a
  // reply even for an unknown target or lost ownership.
  answer.property = None;
  // Bytes one request can carry, less its header.
  long maxRequest = XExtendedMaxRequestSize(m_display);
  if (maxRequest == 0) maxRequest = XMaxRequestSize(m_display);
  // Xlib gives the limit in 4-byte units: 65535 becomes 262140, less 64, so 262076 bytes of text
  // at most.
  const size_t maxBytes = size_t(maxRequest) * 4 - 64;
  g_answering = m_display;
  g_previousHandler = XSetErrorHandler(IgnoreAnswerError);
  if (m_owned && request.selection == m_clipboard) {
    if (request.target == m_targets) {
      const Atom offered[] = {m_targets, m_utf8, XA_STRING};
      XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 3);
      answer.property = property;
    } else if ((request.target == m_utf8 || request.target == XA_STRING) && m_text.size() > maxBytes) {
      std::fprintf(stderr, "x11: clipboard text of %zu bytes is too long to hand over\n", m_text.size());
    } else if (request.target == m_utf8 || request.target == XA_STRING) {
      XChangeProperty(m_display, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(m_text.data()), int(m_text.size()));
      answer.property = property;
    }
  }
  XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
  // Waits until the server has handled the requests above, so their errors arrive while
  // IgnoreAnswerError is still installed.
  XSync(m_display, False);
  XSetErrorHandler(g_previousHandler.load());
  g_answering = nullptr;
}
