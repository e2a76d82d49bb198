/*
 * Builds the choice's view in code and keeps it in step with the image name, the title key and the
 * selected flag. The setters store their value, call view() so that loadView has made the
 * subviews, then write to the subview concerned. Presses travel the other way: the view hands a
 * mouse-down to the item, which reports it through its blocks.
 */
#include "ui/dataarea/KQLocalShareItem.h"

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImage.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {

constexpr NSRect kChoicePicture{{0, 24}, {180, 106}};
constexpr NSRect kChoiceTitle{{0, 2}, {180, 20}};

// The choice's view: its mouse-downs go to the item.
class KQLocalShareItemView final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent& event) override {
    if (auto item = owner.lock()) item->mouseDown(event);
  }
  bool mouseDownCanMoveWindow() const override { return false; }
  std::weak_ptr<KQLocalShareItem> owner;
};

}  // namespace

void KQLocalShareItem::loadView() {
  auto root = std::make_shared<KQLocalShareItemView>(NSRect{{0, 0}, kSize});
  // Weak, because the item holds this view through setView; a strong pointer back would keep both
  // alive for good.
  root->owner = std::static_pointer_cast<KQLocalShareItem>(shared_from_this());
  auto picture = NSImageView::make(kChoicePicture);
  picture->setImageScaling(NSImageScaling::kAxesIndependently);
  root->addSubview(picture);
  // Added after the picture and sized to the whole 180 by 130 item, so the frame draws over the
  // picture, while the title, added last, stays on top.
  auto selected = NSImageView::make(NSRect{{0, 0}, kSize});
  selected->setImageScaling(NSImageScaling::kAxesIndependently);
  selected->setImage(NSImage::imageNamed("sharelist_selected"));
  selected->setHidden(true);
  root->addSubview(selected);
  auto title = NSTextField::make(kChoiceTitle);
  title->setBordered(false);
  title->setBezeled(false);
  title->setEditable(false);
  title->setSelectable(false);
  title->setDrawsBackground(false);
  title->setAlignment(NSTextAlignment::kCenter);
  root->addSubview(title);
  defaultImageView = picture;
  selectedImageView = selected;
  shareTypeLabel = title;
  setView(root);
}

void KQLocalShareItem::setDefaultImageName(const std::string& name) {
  m_imageName = name;
  view();
  if (auto picture = defaultImageView.lock()) picture->setImage(NSImage::imageNamed(name));
}

void KQLocalShareItem::setShareTypeStr(const std::string& key) {
  m_typeKey = key;
  view();
  if (auto label = shareTypeLabel.lock()) label->setStringValue(KQCommonString::getCommonStringByKey(key)->utf8());
}

void KQLocalShareItem::setIsSelected(bool selected) {
  m_selected = selected;
  view();
  if (auto frame = selectedImageView.lock()) frame->setHidden(!selected);
}

void KQLocalShareItem::mouseDown(const NSEvent& event) {
  auto self = std::static_pointer_cast<KQLocalShareItem>(shared_from_this());
  if (clickedBlock) clickedBlock(self);
  // A double click arrives as two mouse-downs with click counts 1 and 2: clickedBlock runs for
  // both, doubleClickedBlock once, after the second clickedBlock.
  if (event.pressure() == 1.0 && event.clickCount() == 2 && doubleClickedBlock) doubleClickedBlock(self);
}
