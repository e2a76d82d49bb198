/*
 * One thumbnail of the share switcher: a picture with a name under it, a selection frame and a
 * close button. The setters store their value and then call view(), which loads the view on first
 * use, so an item can be filled before it is shown. The subviews are owned by the view tree and
 * held weakly here, hence the lock before each use. Clicks leave through two blocks, one for
 * choosing the tab and one for closing it.
 */
#include "ui/dataarea/base/KQSwitchShareItem.h"

#include "platform/appkit/NSImage.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

namespace {

// The name strip takes y 0 to 18 and the picture y 20 to 130. The close button lies over the
// picture's top right corner, 4 points in from both edges (180 - 176 and 130 - 126).
constexpr NSRect kThumbPicture{{0, 20}, {180, 110}};
constexpr NSRect kThumbName{{10, 0}, {160, 18}};
constexpr NSRect kThumbClose{{156, 106}, {20, 20}};

// The thumbnail's view: a click anywhere but the close button chooses the tab.
class KQSwitchShareThumbnailView final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override {
    if (auto item = owner.lock()) item->clicked();
  }
  // Weak, because the item owns this view and a strong pointer back would keep both alive.
  std::weak_ptr<KQSwitchShareItem> owner;
};

}  // namespace

// The file flag matters only for the whiteboard type, which splits into document and whiteboard.
// An unknown type gives an empty name.
std::string KQSwitchShareItem::thumbnailName(int32_t dataType, bool isFile) {
  switch (dataType) {
    case kDataTypeWhiteBoard: return isFile ? "share_thumbnail_document" : "share_thumbnail_whiteboard";
    case kDataTypeDesktopShare: return "share_thumbnail_screen";
    case kDataTypeMediaShare: return "share_thumbnail_video";
    case kDataTypeVote: return "share_thumbnail_vote";
    default: return {};
  }
}

void KQSwitchShareItem::loadView() {
  auto root = std::make_shared<KQSwitchShareThumbnailView>(NSRect{{0, 0}, kSize});
  root->owner = std::static_pointer_cast<KQSwitchShareItem>(shared_from_this());
  auto picture = NSImageView::make(kThumbPicture);
  picture->setImageScaling(NSImageScaling::kAxesIndependently);
  root->addSubview(picture);
  // Added after the picture, so it is drawn over it, and hidden until setIsSelected(true).
  auto selected = NSImageView::make(NSRect{{0, 0}, kSize});
  selected->setImageScaling(NSImageScaling::kAxesIndependently);
  selected->setImage(NSImage::imageNamed("share_thumbnail_selected"));
  selected->setHidden(true);
  root->addSubview(selected);
  auto name = NSTextField::make(kThumbName);
  name->setBordered(false);
  name->setBezeled(false);
  name->setEditable(false);
  name->setSelectable(false);
  name->setDrawsBackground(false);
  name->setAlignment(NSTextAlignment::kCenter);
  name->setLineBreakMode(NSLineBreakMode::kByTruncatingTail);
  root->addSubview(name);
  auto close = KQXImageButton::make("", std::string("share_thumbnail_close"));
  close->setImageNameWithPress(std::string("share_thumbnail_close_press"), std::string("share_thumbnail_close_hot"));
  close->setFrame(kThumbClose);
  close->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  close->setAction("onCloseBtnClicked:");
  // Added last, so it lies above the picture and the selection frame.
  root->addSubview(close);
  defaultImageView = picture;
  selectedImageView = selected;
  shareNameLabel = name;
  closeBtn = close;
  // From here the item's view holds the root and with it the subviews; until then the local
  // pointers keep them alive.
  setView(root);
}

// An empty picture name clears the image, so a picture from an earlier type does not stay.
void KQSwitchShareItem::ShowPicture() {
  view();
  const std::string name = pictureName();
  if (auto picture = defaultImageView.lock()) picture->setImage(name.empty() ? nullptr : NSImage::imageNamed(name));
}

void KQSwitchShareItem::setSwitchShareType(int32_t type) {
  m_type = type;
  ShowPicture();
}

void KQSwitchShareItem::setShareName(const std::string& name) {
  m_name = name;
  view();
  if (auto label = shareNameLabel.lock()) label->setStringValue(name);
}

void KQSwitchShareItem::setIsSelected(bool selected) {
  m_selected = selected;
  view();
  if (auto frame = selectedImageView.lock()) frame->setHidden(!selected);
}

void KQSwitchShareItem::setIsCloseBtnHidden(bool hidden) {
  m_closeHidden = hidden;
  view();
  if (auto close = closeBtn.lock()) close->setHidden(hidden);
}

void KQSwitchShareItem::setIsFile(bool isFile) {
  m_isFile = isFile;
  ShowPicture();
}

// The block receives a shared pointer to the item, which keeps it alive during the call even if
// the block drops it from a list. An unset block makes the press do nothing.
void KQSwitchShareItem::onCloseBtnClicked() {
  if (closeBtnClickedBlock) closeBtnClickedBlock(std::static_pointer_cast<KQSwitchShareItem>(shared_from_this()));
}

void KQSwitchShareItem::clicked() {
  if (clickedBlock) clickedBlock(std::static_pointer_cast<KQSwitchShareItem>(shared_from_this()));
}

// The close button's press arrives here by its action name. Other names go to the base class,
// whose answer is returned.
bool KQSwitchShareItem::performAction(const std::string& action, const Id& sender) {
  if (action != "onCloseBtnClicked:") return NSCollectionViewItem::performAction(action, sender);
  onCloseBtnClicked();
  return true;
}
