#pragma once
// The collection item of the base library: a text, a detail text, an icon and a
// separator line, each made on first read and placed by constraints. Main thread only.
#include <memory>

#include "platform/appkit/NSCollectionView.h"

class BLImageView;
class BLLabel;
class BLLineView;

class BLCollectionViewItem : public NSCollectionViewItem {
 public:
  static std::shared_ptr<BLCollectionViewItem> make() { return std::make_shared<BLCollectionViewItem>(); }
  std::shared_ptr<BLLabel> textLabel();
  std::shared_ptr<BLLabel> detailTextLabel();
  std::shared_ptr<BLImageView> icoImageView();
  std::shared_ptr<BLLineView> lineView();
  bool needLine() const { return m_needLine; }
  // YES makes the line; NO takes an existing one away.
  void setNeedLine(bool need);
  // With an icon, the text keeps 10 points right of it.
  void viewDidLayout() override;

 private:
  std::shared_ptr<BLLabel> m_textLabel, m_detailTextLabel;
  std::shared_ptr<BLImageView> m_icoImageView;
  std::shared_ptr<BLLineView> m_lineView;
  bool m_needLine = false;
  bool m_textFollowsIcon = false;
};
