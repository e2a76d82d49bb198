// live_field_window [--unfocused]: one window with a text field on $DISPLAY, on the real
// clock and the real text system, as a program shows it. Prints "window 0xID" once
// shown, then "text T marked L" (L: the marked text's length in UTF-16 units) at every
// change of the field's text. Runs until it is ended.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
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
}  // namespace

int main(int argc, char** argv) {
  const bool unfocused = argc > 1 && std::strcmp(argv[1], "--unfocused") == 0;
  auto display = X11Display::open();
  if (!display) return 1;
  auto window = NSWindow::make(NSMakeRect(100, 100, 320, 80));
  auto field = NSTextField::make(NSMakeRect(10, 28, 300, 24));
  auto report = std::make_shared<Report>();
  field->setDelegate(report);
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();
  display->attach(window);
  if (!unfocused) window->makeFirstResponder(field);
  std::printf("window 0x%lx\n", display->windowId(*window));
  std::fflush(stdout);
  display->startPumping();
  platform::ProcessMainLoop().Run();  // until the process is ended
  return 0;
}
