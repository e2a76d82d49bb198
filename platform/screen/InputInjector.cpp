#include "platform/screen/InputInjector.h"

#include "platform/screen/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace platform {

namespace {
Display* InjectorDisplay(void* p) { return static_cast<Display*>(p); }
}  // namespace

InputInjector::~InputInjector() { Close(); }

bool InputInjector::Open(const char* display) {
  Close();
  Display* dpy = OpenScreenConnection(display);
  if (!dpy) return false;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &eventBase, &errorBase, &major, &minor)) {
    CloseScreenConnection(dpy);
    return false;
  }
  m_display = dpy;
  return true;
}

void InputInjector::Close() {
  if (!m_display) return;
  ReleaseHeld();
  CloseScreenConnection(InjectorDisplay(m_display));
  m_display = nullptr;
}

void InputInjector::ReleaseHeld() {
  Display* dpy = InjectorDisplay(m_display);
  for (unsigned code = 0; code < m_heldKeys.size(); ++code) {
    if (m_heldKeys.test(code)) XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  }
  for (unsigned button = 1; button <= 5; ++button) {
    if (m_heldButtons & (1u << button)) XTestFakeButtonEvent(dpy, button, False, CurrentTime);
  }
  m_heldKeys.reset();
  m_heldButtons = 0;
  XSync(dpy, False);
}

bool InputInjector::Key(uint32_t keysym, bool down) {
  if (!m_display) return false;
  Display* dpy = InjectorDisplay(m_display);
  const KeyCode code = XKeysymToKeycode(dpy, static_cast<KeySym>(keysym));
  if (code == 0) return false;
  XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime);
  m_heldKeys.set(code, down);
  return true;
}

void InputInjector::Move(int x, int y) {
  if (!m_display) return;
  Display* dpy = InjectorDisplay(m_display);
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
}

bool InputInjector::NudgeInPlace() {
  if (!m_display) return false;
  Display* dpy = InjectorDisplay(m_display);
  Window root = 0, child = 0;
  int x = 0, y = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &winX, &winY, &mask)) return false;
  // A relative move of zero makes no event; an absolute one to where it is does.
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XFlush(dpy);
  return true;
}

void InputInjector::Button(int button, bool down) {
  if (!m_display || button < 1 || button > 5) return;
  XTestFakeButtonEvent(InjectorDisplay(m_display), static_cast<unsigned>(button), down ? True : False, CurrentTime);
  if (down) {
    m_heldButtons |= 1u << button;
  } else {
    m_heldButtons &= ~(1u << button);
  }
}

void InputInjector::Flush() {
  if (m_display) XFlush(InjectorDisplay(m_display));
}

}  // namespace platform
