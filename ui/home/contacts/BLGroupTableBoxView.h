#pragma once
// The user's contact groups below the contacts pane's groups entry: the list of the
// front server's groups (cached rows first, then the server's), 40 points a row, each row
// with a delete and an edit hover button. Folding follows isShow:maxHeight:, applied
// again on every delivery. A deletion asks first, and a group leaves the list only when
// the server removed it; "BLNetGroupChangeNotifi" 3 is posted only then. Reloads on
// kNotificationRefreshContacts and "BLNetGroupChangeNotifi" while it lives.
// Make it through create<BLGroupTableBoxView>(); main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/models/ContactObjects.h"
#include "ui/foundation/widgets/BLTableBoxView.h"

class BLGroupTableBoxView : public BLTableBoxView {
 public:
  static constexpr double kRowHeight = 40;

  void setUp() override;
  ~BLGroupTableBoxView() override;
  void setupNotifi();
  void loadGroupListData();
  void isShow(bool show, float maxHeight);
  bool shown() const { return m_isShow; }
  float maxHeight() const { return m_maxHeight; }
  // The height the folding rule gives for a number of groups.
  static double heightFor(size_t groups, bool show, float maxHeight);
  // A hook the contacts pane subscribes to (bl_delegateForSelector "selectedGroup:").
  void selectedGroup(const std::shared_ptr<TagGroupInfoObj>& group);
  void deleteGroupAction(const Id& sender);
  void editGroupAction(const Id& sender);
  // The groups as records.
  std::vector<std::shared_ptr<TagGroupInfoObj>> groups();

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void didSelectedCellWtithRow(long row, const std::shared_ptr<BLDBModel>& model) override;

 private:
  void ApplyHeight();
  void RemoveGroup(const std::shared_ptr<TagGroupInfoObj>& group);

  bool m_isShow = false;
  float m_maxHeight = 0;
  std::vector<Id> m_tokens;
};
