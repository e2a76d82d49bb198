#include "ui/dataarea/votes/VoteViewLook.h"

#include "platform/appkit/CALayer.h"
#include "platform/appkit/NSImage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/TextLengthLimit.h"

namespace votelook {

void FrameBox(NSView& box) {
  box.setWantsLayer(true);
  box.layer().borderWidth = 1;
  box.layer().borderColor = kq_rgbByHexString(kBorderHex);
  box.layer().cornerRadius = 4;
}

std::shared_ptr<NSTextField> Label(const std::string& text) {
  auto label = NSTextField::make();
  label->setEditable(false);
  label->setSelectable(false);
  label->setBordered(false);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setFont(NSFont::systemFontOfSize(12));
  label->setStringValue(text);
  return label;
}

std::shared_ptr<NSTextField> Input() {
  auto input = NSTextField::make();
  input->setEditable(true);
  input->setBordered(false);
  input->setBezeled(false);
  input->setDrawsBackground(false);
  input->setFont(NSFont::systemFontOfSize(12));
  input->cell()->setShowsFocusRing(false);
  return input;
}

std::shared_ptr<NSButton> ImageButton(const char* imageName, const std::shared_ptr<NSResponder>& target,
                                      const std::string& action) {
  auto button = NSButton::make(NSMakeRect(0, 0, 20, 20));
  button->setBordered(false);
  button->setImage(NSImage::imageNamed(imageName));
  button->setImageScaling(NSImageScaling::kProportionallyDown);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

std::shared_ptr<NSButton> RadioButton(const std::shared_ptr<NSResponder>& target, const std::string& action) {
  auto button = NSButton::make(NSMakeRect(0, 0, 110, 20));
  button->setButtonType(NSButtonType::kRadio);
  button->setFont(NSFont::systemFontOfSize(12));
  button->setTarget(target);
  button->setAction(action);
  return button;
}

std::string CutToLimit(NSTextField& field) {
  const NSString& text = field.string();
  if (text.length() <= kMaxTextLength) return text.utf8();
  const std::string kept = NSString::fromUTF16(kq_textCutToLength(text, kMaxTextLength))->utf8();
  field.setStringValue(kept);
  return kept;
}

std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace votelook
