#pragma once
// The cloud meeting rooms the signed-in user may enter, under the home page's first
// tab: loaded in full on view load, on refresh and on kNotificationRefreshScheduleMeeting,
// sorted by members (most first, equal counts in the server's order), filtered by
// the search bar's text (also after every load), entered by double-click or a row's
// join button with join type 0. A row's details open the room's detail page.
// dataSources holds the last load; the table box's rows are what the search shows.
// Main thread only.
#include <memory>

#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/home/lists/KQListPageSupport.h"

class KQCloudMeetingRoomViewController : public BLTableBoxViewController, public NSTextFieldDelegate {
 public:
  static constexpr double kRowHeight = 72;
  ~KQCloudMeetingRoomViewController() override;

  void setupUI() override;
  void setupAction() override;
  void loadMeetingRoomList();
  // A load's rooms (an array of TagRoomInfoObj): sorted, kept and shown under the search.
  void onLoaded(const Id& result);
  void refreshData();
  void setSearchMenuDisplay();
  void cancelBtnAction(const Id& sender) override;
  // The filter over the last load; nil notification: the empty text.
  void filterWithText(const std::string& text);
  void controlTextDidChange(const NSNotification& note) override;
  void enterMeetingRoom();
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification&) override {}

  bool isRefresh() const { return m_isRefresh; }
  const std::shared_ptr<NSTextField>& textField() const { return m_searchBar.textField; }
  const std::shared_ptr<NSView>& emptyView() const { return m_emptyView; }
  const std::shared_ptr<NSMutableArray>& dataSources() const { return m_dataSources; }

 protected:
  void viewDidLoad() override;

 private:
  // A refresh; `clearSearch` empties the search field first (the refresh button does).
  void reload(bool clearSearch);
  void showRowsOrEmpty();

  bool m_isRefresh = false;
  KQListSearchBar m_searchBar;
  std::shared_ptr<NSView> m_emptyView;
  std::shared_ptr<NSMutableArray> m_dataSources = NSMutableArray::make();
};
