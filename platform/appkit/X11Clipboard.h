#pragma once
// The general pasteboard on an X display: the CLIPBOARD selection, as UTF-8 text.
// Reading asks the owner to convert it (waiting up to kReadTimeoutMs for the answer,
// which a program that owns the clipboard gives at once, so a silent owner costs a paste
// no more than that); writing makes a hidden window
// of ours the owner and answers other programs' requests from the display's event
// pump (handleEvent). Used only by X11Display; main thread only.
// Any program on the display can send us requests, so errors they cause (a requestor
// window that does not exist) are dropped instead of ending the process, and a text too
// long for one request is refused rather than sent.
// Leaves out: chunked transfers (INCR), targets other than text.
#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "platform/appkit/NSPasteboard.h"

class X11Clipboard final : public PasteboardBackend {
 public:
  static constexpr int kReadTimeoutMs = 200;
  explicit X11Clipboard(Display* display);
  ~X11Clipboard() override;
  std::optional<std::string> readString() override;
  // How long a read waits for the owner's answer (tests shorten it).
  void setReadTimeoutMs(int ms) { m_timeoutMs = ms; }
  void writeString(const std::string& text) override;
  // Takes the selection requests and losses meant for the clipboard's window.
  bool handleEvent(XEvent& event);

 private:
  void AnswerRequest(const XSelectionRequestEvent& request);
  Display* m_display;
  Window m_window;
  Atom m_clipboard, m_utf8, m_targets, m_property;
  bool m_owned = false;
  int m_timeoutMs = kReadTimeoutMs;
  std::string m_text;
};
