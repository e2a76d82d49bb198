#pragma once
// A recording's tile: the default picture with the play / share overlay over it, the
// title 16 points below and the start time at the bottom. The title and time are
// write-through: they show in the labels and are kept nowhere else. The delegate, held
// weakly, hears the overlay's buttons for the operations it says it answers.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSCollectionView.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/home/FunctionView.h"

class FileCollectionViewItem;

// Both operations are optional: a delegate that lacks one answers false in respondsTo.
class FileCollectionViewItemDelegate {
 public:
  enum class Method { kPlay, kShare };
  virtual ~FileCollectionViewItemDelegate() = default;
  virtual bool respondsTo(Method /*method*/) const { return false; }
  virtual void didClickedPlayButton(FileCollectionViewItem& /*item*/) {}
  virtual void didClickedShareButton(FileCollectionViewItem& /*item*/) {}
};

class FileCollectionViewItem : public NSCollectionViewItem {
 public:
  static constexpr NSSize kSize{160, 140};
  static constexpr double kPictureHeight = 90;

  std::shared_ptr<FileCollectionViewItemDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<FileCollectionViewItemDelegate>& delegate) { m_delegate = delegate; }
  // 0: my files (play and share), 1: shared files (play only).
  int64_t type() const { return m_type; }
  // Nothing when the type does not change.
  void setType(int64_t type);
  void setTitleStr(const std::string& title);
  void setTimeStr(const std::string& time);

  std::shared_ptr<FunctionView> functionView();
  std::shared_ptr<BLImageView> defaultImageView();
  std::shared_ptr<KQLabel> titleLabel();
  std::shared_ptr<KQLabel> timeLabel();

  void loadView() override;
  void viewDidLoad() override;

 private:
  void setupUI();
  std::weak_ptr<FileCollectionViewItemDelegate> m_delegate;
  int64_t m_type = 0;
  std::shared_ptr<FunctionView> m_functionView;
  std::shared_ptr<BLImageView> m_defaultImageView;
  std::shared_ptr<KQLabel> m_titleLabel, m_timeLabel;
};
