#pragma once
// The layout chooser: one picture button with a caption per layout (standard, training,
// 1 to 64 tiles, picture-in-picture), four to a row, and a check mark on the layout in
// force. A click on another layout turns the meeting window's state into that layout and
// hands it to the window, which applies and sends it; then the chooser closes. A room of
// the public service that allows fewer than 36 tiles shows one row less. The meeting
// window owns it (MeetingServices::makeLayoutSetWindow). Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/services/DataAreaServices.h"

class KQViewLayoutItemArea;

class KQViewLayoutItemDelegate {
 public:
  virtual ~KQViewLayoutItemDelegate() = default;
  virtual void itemChange(const std::shared_ptr<KQViewLayoutItemArea>& item) = 0;
};

// One choice: its picture button, its caption and the check mark.
class KQViewLayoutItemArea final : public NSView {
 public:
  static constexpr double kWidth = 116, kHeight = 96;
  static std::shared_ptr<KQViewLayoutItemArea> make(NSRect frame);
  using NSView::NSView;

  void bandLayout(int32_t mode, uint64_t value);
  void setIsChanged(bool changed);
  // The picture button's action: a choice, unless this is the layout in force.
  void btnAction();
  bool performAction(const std::string& action, const Id& sender) override;

  int32_t layoutMode = 1;
  uint64_t split = 0;
  bool b_IsChanged = false;
  std::weak_ptr<NSImageView> imgView;
  std::weak_ptr<KQImageStateButton> imgBtn;
  std::weak_ptr<NSTextField> label;
  std::weak_ptr<KQViewLayoutItemDelegate> itemChangeDelegate;

 private:
  void setupUI();
};

class KQWndLayoutSetCtrl final : public KQWindowController,
                                 public KQViewLayoutItemDelegate,
                                 public ILayoutSetWindow {
 public:
  static constexpr int kColumns = 4, kRows = 4;
  static constexpr double kMargin = 16;
  static std::shared_ptr<KQWndLayoutSetCtrl> make();

  // ILayoutSetWindow. The window's own itemChange only moves the mark: the window sends
  // the states of its menu entries itself.
  std::shared_ptr<NSWindow> window() override { return NSWindowController::window(); }
  void showKQWindow() override { KQWindowController::showKQWindow(); }
  void languageChanged() override;
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;
  void itemChange(int32_t layoutMode, int32_t splitCount) override;

  // A choice from an item (nil: mark the layout in force again).
  void itemChange(const std::shared_ptr<KQViewLayoutItemArea>& item) override;
  void updateItemChangeArea(const std::shared_ptr<KQViewLayoutItemArea>& item, bool send);
  // The item of a layout; nil when none matches.
  std::shared_ptr<KQViewLayoutItemArea> itemFor(int32_t layoutMode, uint64_t split) const;

  void onBeforShowWindow() override;
  void onAfterShowWindow() override;

  std::shared_ptr<NSView> view_ItemsArea;
  std::shared_ptr<KQViewLayoutItemArea> item_Standard, item_Train, item_1, item_2, item_4, item_6, item_9, item_12, item_16,
      item_25, item_36, item_49, item_64, item_PInP;
  std::map<uint64_t, std::shared_ptr<KQViewLayoutItemArea>> dic_Items;
  int64_t int_maxSplitNumber = 0;
  std::weak_ptr<KQViewLayoutItemArea> item_Changed;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void initItems();
  void rebuildUI();
  // The items in the order they stand, with their image and caption keys.
  struct ItemSpec {
    std::shared_ptr<KQViewLayoutItemArea>* item;
    int32_t mode;
    uint64_t split;
    const char* image;
    const char* caption;
  };
  std::vector<ItemSpec> Specs();
  bool m_itemsReady = false;
};
