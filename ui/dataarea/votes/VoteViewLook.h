#pragma once
// The look the vote editor's views share: framed text boxes, plain labels and inputs of
// the 12-point system font, image buttons, and the 100-unit cut of typed texts.
// Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTextField.h"

namespace votelook {

constexpr unsigned long kMaxTextLength = 100;
constexpr const char* kBorderHex = "D8DDE5";

// Layer-backed, border 1 of D8DDE5, corner radius 4.
void FrameBox(NSView& box);
std::shared_ptr<NSTextField> Label(const std::string& text);
// A borderless input without focus ring, the delegate set by the caller.
std::shared_ptr<NSTextField> Input();
std::shared_ptr<NSButton> ImageButton(const char* imageName, const std::shared_ptr<NSResponder>& target,
                                      const std::string& action);
std::shared_ptr<NSButton> RadioButton(const std::shared_ptr<NSResponder>& target, const std::string& action);
// The field's text kept within 100 UTF-16 units, never splitting a character; answers
// the kept text.
std::string CutToLimit(NSTextField& field);
std::string Text(const char* key);

}  // namespace votelook
