// The CLIPBOARD selection on an Xvfb display of the test's own, against another X client
// the test drives by hand: one that never answers, one that answers late, one that sends
// requests naming a window that does not exist, and one that asks for a huge text.
#include <gtest/gtest.h>
#include <unistd.h>
// Xlib after gtest: its macros (None, Bool) clash with gtest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/appkit/X11Clipboard.h"
#include "tests/support/XvfbServer.h"

namespace {

// Waits up to ms for an event of the type on the window.
bool WaitWindowEvent(Display* display, Window window, int type, XEvent* event, int ms) {
  for (int waited = 0; waited < ms; waited += 2) {
    if (XCheckTypedWindowEvent(display, window, type, event)) return true;
    usleep(2000);
  }
  return false;
}

struct ClipboardScreen {
  testsupport::XvfbServer xvfb{"640x480x24"};
  Display* ours = nullptr;
  Display* peer = nullptr;
  Window peerWindow = 0;
  Atom clipboard = None, utf8 = None, property = None;
  ClipboardScreen() {
    if (xvfb.display().empty()) return;
    ours = XOpenDisplay(xvfb.display().c_str());
    peer = XOpenDisplay(xvfb.display().c_str());
    if (!ours || !peer) return;
    peerWindow = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(peer, "CLIPBOARD", False);
    utf8 = XInternAtom(peer, "UTF8_STRING", False);
    property = XInternAtom(peer, "PEER_PASTE", False);
  }
  ~ClipboardScreen() {
    if (peer) XCloseDisplay(peer);
    if (ours) XCloseDisplay(ours);
  }
  bool up() const { return ours && peer; }
  // Our side's event pump: hands the next event for the clipboard to it.
  bool pumpOne(X11Clipboard& board, int ms) {
    for (int waited = 0; waited < ms; waited += 2) {
      while (XPending(ours)) {
        XEvent event;
        XNextEvent(ours, &event);
        if (board.handleEvent(event)) return true;
      }
      usleep(2000);
    }
    return false;
  }
  // The peer asks for the clipboard as UTF-8; our side answers from its pump.
  std::optional<std::string> peerPastes(X11Clipboard& board) {
    XDeleteProperty(peer, peerWindow, property);
    XConvertSelection(peer, clipboard, utf8, property, peerWindow, CurrentTime);
    XFlush(peer);
    if (!pumpOne(board, 2000)) return std::nullopt;
    XEvent answer;
    if (!WaitWindowEvent(peer, peerWindow, SelectionNotify, &answer, 2000)) return std::nullopt;
    if (answer.xselection.property == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(peer, peerWindow, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                       &data);
    std::string text;
    if (data) text.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
  }
  // The peer owns the clipboard; it answers requests only when the test tells it to.
  void peerTakesClipboard() {
    XSetSelectionOwner(peer, clipboard, peerWindow, CurrentTime);
    XSync(peer, False);
  }
  void peerAnswers(const XSelectionRequestEvent& request, const std::string& text) {
    XChangeProperty(peer, request.requestor, request.property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.property = request.property;
    answer.time = request.time;
    XSendEvent(peer, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
    XFlush(peer);
  }
};

TEST(X11Clipboard, AnOwnerThatNeverAnswersLeavesTheReadEmptyAfterItsTimeOut) {
  ClipboardScreen s;
  ASSERT_TRUE(s.up());
  X11Clipboard board(s.ours);
  board.setReadTimeoutMs(100);
  s.peerTakesClipboard();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(board.readString());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(X11Clipboard, AnOwnerThatNeverAnswersCostsAPasteAtMost200Ms) {
  ClipboardScreen s;
  ASSERT_TRUE(s.up());
  X11Clipboard board(s.ours);  // the time-out as shipped
  s.peerTakesClipboard();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(board.readString());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(300));
  EXPECT_GE(took, std::chrono::milliseconds(190));
}

TEST(X11Clipboard, ALateAnswerIsNotTakenForTheNextReadsAnswer) {
  ClipboardScreen s;
  ASSERT_TRUE(s.up());
  X11Clipboard board(s.ours);
  board.setReadTimeoutMs(100);
  s.peerTakesClipboard();
  EXPECT_FALSE(board.readString());  // the peer has not answered yet
  XEvent first;
  ASSERT_TRUE(WaitWindowEvent(s.peer, s.peerWindow, SelectionRequest, &first, 2000));
  s.peerAnswers(first.xselectionrequest, "late");
  XSync(s.ours, False);  // the late answer is now queued on our side
  usleep(50000);
  // The second read's request is answered by a thread of the peer's own.
  std::thread answerer([&] {
    XEvent second;
    if (WaitWindowEvent(s.peer, s.peerWindow, SelectionRequest, &second, 2000))
      s.peerAnswers(second.xselectionrequest, "fresh");
  });
  board.setReadTimeoutMs(2000);
  const auto text = board.readString();
  answerer.join();
  EXPECT_EQ(text.value_or("-"), "fresh");
}

TEST(X11Clipboard, ARequestNamingNoWindowIsDroppedAndTheNextIsAnswered) {
  ClipboardScreen s;
  ASSERT_TRUE(s.up());
  X11Clipboard board(s.ours);
  board.writeString("abc");
  const Window owner = XGetSelectionOwner(s.peer, s.clipboard);
  ASSERT_NE(owner, Window(None));
  // Any client may send the owner a request event naming a window that is not there.
  XEvent forged{};
  forged.xselectionrequest.type = SelectionRequest;
  forged.xselectionrequest.owner = owner;
  forged.xselectionrequest.requestor = 0x3fffff0;
  forged.xselectionrequest.selection = s.clipboard;
  forged.xselectionrequest.target = s.utf8;
  forged.xselectionrequest.property = s.property;
  forged.xselectionrequest.time = CurrentTime;
  XSendEvent(s.peer, owner, False, NoEventMask, &forged);
  XFlush(s.peer);
  ASSERT_TRUE(s.pumpOne(board, 2000));
  XSync(s.ours, False);  // the errors come back here; the process goes on
  EXPECT_EQ(s.peerPastes(board).value_or("-"), "abc");
}

TEST(X11Clipboard, ATextTooLongForOneRequestIsRefusedAndAShortOneHandedOver) {
  ClipboardScreen s;
  ASSERT_TRUE(s.up());
  X11Clipboard board(s.ours);
  long units = XExtendedMaxRequestSize(s.ours);
  if (units == 0) units = XMaxRequestSize(s.ours);
  board.writeString(std::string(size_t(units) * 4 + 16, 'x'));
  EXPECT_FALSE(s.peerPastes(board));
  board.writeString("short \xF0\x9F\x98\x80");
  EXPECT_EQ(s.peerPastes(board).value_or("-"), "short \xF0\x9F\x98\x80");
}

}  // namespace
