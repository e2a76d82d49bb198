/*
 * Builds a fixed-size tile from four subviews that are each made on first use. Because the
 * accessors create what they return, the type, title and time can be set before or after the view
 * loads: setupUI only places the same objects. Button presses in the overlay travel through its
 * callbacks to the weakly held delegate, with the tile itself as the argument.
 */
#include "ui/home/files/FileCollectionViewItem.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "ui/foundation/support/ColorConversion.h"

namespace {

constexpr double kLabelHeight = 18;

std::shared_ptr<KQLabel> MakeLabel(const char* colour) {
  auto label = KQLabel::make();
  label->setTextColor(kq_rgbByHexString(colour));
  label->setFont(NSFont::systemFontOfSize(12));
  return label;
}

}  // namespace

void FileCollectionViewItem::loadView() { setView(NSView::make(NSRect{{0, 0}, kSize})); }

void FileCollectionViewItem::viewDidLoad() {
  NSCollectionViewItem::viewDidLoad();
  setupUI();
}

// Frames count from the bottom left. The picture starts at 140 - 90 = 50 and reaches the top at
// 140; the title starts at 50 - 16 - 18 = 16 and ends at 34; the time takes 0 to 18. The overlay
// is added after the picture so that it lies on top.
void FileCollectionViewItem::setupUI() {
  auto root = view();
  const NSRect picture{{0, kSize.height - kPictureHeight}, {kSize.width, kPictureHeight}};
  auto image = defaultImageView();
  image->setFrame(picture);
  root->addSubview(image);
  auto overlay = functionView();
  overlay->setFrame(picture);
  root->addSubview(overlay);
  auto title = titleLabel();
  title->setFrame({{0, picture.origin.y - 16 - kLabelHeight}, {kSize.width, kLabelHeight}});
  root->addSubview(title);
  auto time = timeLabel();
  time->setFrame({{0, 0}, {kSize.width, kLabelHeight}});
  root->addSubview(time);
}

std::shared_ptr<BLImageView> FileCollectionViewItem::defaultImageView() {
  if (m_defaultImageView) return m_defaultImageView;
  m_defaultImageView = BLImageView::make();
  // Stretches the picture to the full 160 x 90 without keeping its proportions.
  m_defaultImageView->setImageScaling(NSImageScaling::kAxesIndependently);
  m_defaultImageView->setImage(NSImage::imageNamed("file_default"));
  m_defaultImageView->setWantsLayer(true);
  m_defaultImageView->layer().cornerRadius = 6;
  // Without the mask the picture's square corners would show past the rounded layer.
  m_defaultImageView->layer().masksToBounds = true;
  return m_defaultImageView;
}

std::shared_ptr<FunctionView> FileCollectionViewItem::functionView() {
  if (m_functionView) return m_functionView;
  m_functionView = FunctionView::make();
  m_functionView->setType(m_type);
  // The tile owns the overlay and the overlay its callbacks, so a strong capture would form a
  // cycle and the tile would never be freed.
  std::weak_ptr<FileCollectionViewItem> weak = std::static_pointer_cast<FileCollectionViewItem>(shared_from_this());
  m_functionView->setPlayCallback([weak] {
    auto self = weak.lock();
    auto delegate = self ? self->delegate() : nullptr;
    if (delegate && delegate->respondsTo(FileCollectionViewItemDelegate::Method::kPlay))
      delegate->didClickedPlayButton(*self);
  });
  m_functionView->setShareCallback([weak] {
    auto self = weak.lock();
    auto delegate = self ? self->delegate() : nullptr;
    if (delegate && delegate->respondsTo(FileCollectionViewItemDelegate::Method::kShare))
      delegate->didClickedShareButton(*self);
  });
  return m_functionView;
}

std::shared_ptr<KQLabel> FileCollectionViewItem::titleLabel() {
  if (m_titleLabel) return m_titleLabel;
  m_titleLabel = MakeLabel("414149");
  m_titleLabel->setStringValue("-");
  return m_titleLabel;
}

std::shared_ptr<KQLabel> FileCollectionViewItem::timeLabel() {
  if (m_timeLabel) return m_timeLabel;
  m_timeLabel = MakeLabel("999DA3");
  m_timeLabel->setStringValue("--");
  return m_timeLabel;
}

void FileCollectionViewItem::setType(int64_t type) {
  if (type == m_type) return;
  m_type = type;
  // Without an overlay the stored type is enough: functionView() applies it when it makes one.
  if (m_functionView) m_functionView->setType(type);
}

void FileCollectionViewItem::setTitleStr(const std::string& title) { titleLabel()->setStringValue(title); }
void FileCollectionViewItem::setTimeStr(const std::string& time) { timeLabel()->setStringValue(time); }
