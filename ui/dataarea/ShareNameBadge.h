#pragma once
// The name badge of the share tabs: "<nick> - <share text>", or the share text alone for a
// user without a nick name, white on "515671" in a rounded box 10 points inside the top-left
// corner of the view that holds it, as wide as the text plus 20 and 28 high.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"

struct ShareNameBadge {
  // Makes the box and its text into `container` (hidden until placed).
  void build(const std::shared_ptr<NSView>& container);
  // The badge's text for the user and the share text's key.
  static std::string textFor(uint64_t userId, const char* shareTextKey);
  // Shows the text for the user and fits the box to it.
  void place(uint64_t userId, const char* shareTextKey);

  std::shared_ptr<NSView> nameView;
  std::shared_ptr<NSTextField> nameTextField;
};
