// live_field_window [--unfocused] [--text-view]: one window with a text field (or a
// multi-line text view) on $DISPLAY, on the real clock and the real text system, as a
// program shows it. Prints "window 0xID" once shown, then "text T marked L" (L: the
// marked text's length in UTF-16 units) at every change of the text. --unfocused: the
// text waits for a click to take the keys. Runs until it is ended.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"

namespace {
struct Report : NSTextFieldDelegate {
  void controlTextDidChange(const NSNotification& note) override {
    auto field = std::static_pointer_cast<NSTextField>(note.object());
    auto editor = field->currentEditor();
    std::printf("text %s marked %lu\n", field->stringValue().c_str(), editor ? editor->markedRange().length : 0ul);
    std::fflush(stdout);
  }
};

struct ViewReport : NSTextDelegate {
  void textDidChange(const NSNotification& note) override {
    auto view = std::static_pointer_cast<NSTextView>(note.object());
    std::printf("text %s marked %lu\n", view->stringValue().c_str(), view->markedRange().length);
    std::fflush(stdout);
  }
};
}  // namespace

int main(int argc, char** argv) {
  bool unfocused = false, textView = false;
  for (int i = 1; i < argc; ++i) {
    unfocused = unfocused || std::strcmp(argv[i], "--unfocused") == 0;
    textView = textView || std::strcmp(argv[i], "--text-view") == 0;
  }
  auto display = X11Display::open();
  if (!display) return 1;
  auto window = NSWindow::make(NSMakeRect(100, 100, 320, 80));
  std::shared_ptr<NSView> text;
  auto report = std::make_shared<Report>();
  auto viewReport = std::make_shared<ViewReport>();
  if (textView) {
    auto view = NSTextView::make(NSMakeRect(10, 8, 300, 64));
    view->setDelegate(viewReport);
    text = view;
  } else {
    auto field = NSTextField::make(NSMakeRect(10, 28, 300, 24));
    field->setDelegate(report);
    text = field;
  }
  window->contentView()->addSubview(text);
  window->makeKeyAndOrderFront();
  display->attach(window);
  if (!unfocused) window->makeFirstResponder(text);
  std::printf("window 0x%lx\n", display->windowId(*window));
  std::fflush(stdout);
  display->startPumping();
  platform::ProcessMainLoop().Run();  // until the process is ended
  return 0;
}
