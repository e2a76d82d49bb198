#pragma once
// The share switcher's thumbnails: one for each tab of the data area's strip, in the
// strip's order, read afresh at every reload through a weak reference to the data
// area: a switcher that outlives its data area shows no thumbnail. Choosing a thumbnail shows its tab
// and closing one runs the data area's close chain, each through the strip; then the
// select or close callback runs. Make it through make(); main thread only.
#include <functional>
#include <memory>

#include "ui/dataarea/base/KQSwitchShareItem.h"
#include "ui/dataarea/base/KQWidgetButtonArrayBar.h"
#include "ui/foundation/widgets/KQCollectionViewController.h"
#include "ui/meeting/services/DataAreaServices.h"

class KQSwitchShareViewController final : public KQCollectionViewController {
 public:
  static constexpr const char* kItemIdentifier = "SwitchShareCollectionViewItemIdentifier";
  static std::shared_ptr<KQSwitchShareViewController> make();

  // Takes the meeting window's data area (weakly), unless one was set.
  void setupData();
  void setDataArea(const std::shared_ptr<IMeetingDataAreaCtrl>& area) { m_area = area; }
  void setupUI() override;
  // YES hides the close button of the tab item.
  static bool itemCloseButtonIsHidden(const KQWidgetButtonArrayItem& item);
  // A click on the thumbnail at the index.
  void didSelectItemAtIndex(long index);

  long collectionViewNumberOfItemsInSection(NSCollectionView&, long) override;
  std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(NSCollectionView& view,
                                                                                          NSIndexPath indexPath) override;

  std::function<void()> switchShareSelectBlock, switchShareCloseBlock;

 protected:
  void viewDidLoad() override;

 private:
  // The strip's items now; empty once the strip is gone.
  std::vector<KQWidgetButtonArrayBar::ItemRef> Items() const;

  std::shared_ptr<IMeetingDataAreaCtrl> Area() const { return m_area.lock(); }

  std::weak_ptr<IMeetingDataAreaCtrl> m_area;
};
