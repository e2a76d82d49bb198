#pragma once
// A VNC view that records what reaches its key and pointer functions, with an image the
// size of the view (frame point = view point, y turned over), and a profile dictionary
// to build the filter's settings on.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/vncviewer/ConnectionView.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"

namespace vncviewer::testing {

struct InputCall {
  enum Kind { kKey, kPointer } kind;
  uint32_t keysym = 0;
  bool down = false;
  int x = 0, y = 0, mask = 0;
  bool operator==(const InputCall&) const = default;
};
inline InputCall Key(uint32_t keysym, bool down) { return {InputCall::kKey, keysym, down, 0, 0, 0}; }
inline InputCall Pointer(int x, int y, int mask) { return {InputCall::kPointer, 0, false, x, y, mask}; }
std::string Describe(const std::vector<InputCall>& calls);

class RecordingView : public ConnectionView {
 public:
  vncview::mac::PointerEventFn getPointerEventCB() override {
    return [this](int x, int y, int mask) { calls.push_back(Pointer(x, y, mask)); };
  }
  vncview::mac::KeyEventFn getKeyEventCB() override {
    return [this](uint32_t keysym, bool down) { calls.push_back(Key(keysym, down)); };
  }
  NSRect getImageRect() override { return image; }
  int getImageW() override { return frameW; }
  int getImageH() override { return frameH; }
  NSSize boundsSize() override { return bounds; }
  NSPoint currentPointerLocation() override { return pointer; }
  void setCursorTo(const char* name) override { cursor = name; }

  NSRect image = NSMakeRect(0, 0, 100, 100);
  NSSize bounds{100, 100};
  int frameW = 100, frameH = 100;
  NSPoint pointer{10, 90};
  std::string cursor;
  std::vector<InputCall> calls;
};

// A value read from JSON text (the test fails on bad text).
Id JsonValue(const std::string& text);
std::shared_ptr<NSMutableDictionary> JsonDictionary(const std::string& text);

// The default profile with the given emulation settings over it.
std::shared_ptr<const Profile> ProfileWith(const std::vector<std::pair<std::string, Id>>& values);

}  // namespace vncviewer::testing
