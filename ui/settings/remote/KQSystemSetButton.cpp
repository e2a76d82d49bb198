#include "ui/settings/remote/KQSystemSetButton.h"

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"

std::shared_ptr<KQSystemSetButton> KQSystemSetButton::initWithTitle(const std::string& title, NSImageRef norImage,
                                                                    NSImageRef selImage) {
  auto button = std::make_shared<KQSystemSetButton>(NSMakeRect(0, 0, 160, kHeight));
  button->setupUI();
  button->setText(title);
  button->norImage = std::move(norImage);
  button->selImage = std::move(selImage);
  return button;
}

void KQSystemSetButton::setupUI() {
  setTitle("");
  setBordered(false);
  setWantsLayer(true);
  iconImgV = NSImageView::make(bounds());
  iconImgV->setImageScaling(NSImageScaling::kAxesIndependently);
  addSubview(iconImgV);
  textField = NSTextField::make();
  textField->setFont(NSFont::systemFontOfSize(12));
  textField->setEditable(false);
  textField->setBordered(false);
  textField->setBezeled(false);
  textField->setDrawsBackground(false);
  addSubview(textField);
  setType(0);
  LayOut();
}

void KQSystemSetButton::setType(uint64_t type) {
  m_type = type;
  if (type > 1 || !iconImgV) return;
  iconImgV->setImage(type == 1 ? selImage : norImage);
  textField->setTextColor(type == 1 ? NSColor::colorWithRGBA(35 / 255.0, 145 / 255.0, 229 / 255.0, 1)
                                    : NSColor::colorWithRGBA(58 / 255.0, 69 / 255.0, 84 / 255.0, 1));
}

void KQSystemSetButton::setText(const std::string& title) {
  textField->setStringValue(title);
  LayOut();
}

void KQSystemSetButton::setFrame(NSRect frame) {
  NSButton::setFrame(frame);
  LayOut();
}

void KQSystemSetButton::LayOut() {
  if (!iconImgV || !textField) return;
  const NSRect area = bounds();
  iconImgV->setFrame(area);
  textField->sizeToFit();
  const NSSize size = textField->frame().size;
  textField->setFrame(NSMakeRect(area.size.width / 2 + kTitleOffset - size.width / 2,
                                 area.size.height / 2 - size.height / 2, size.width, size.height));
}
