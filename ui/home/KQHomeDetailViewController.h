#pragma once
// The home page's detail: the meeting lists in three tabs by identifier (cloud rooms,
// the week's meetings, instant meetings), each page a controller shown in this page's
// split view, and a refresh and a search button over them. The buttons send
// "refreshData" and "setSearchMenuDisplay" to the selected page, the two messages every
// page answers. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/NSTabView.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/windows/BLViewController.h"

extern const char kCloudMeetingRoomIdentifier[];
extern const char kWeekMeetingIdentifier[];
extern const char kImmediateMeetingIdentifier[];

class KQHomeDetailViewController : public BLViewController {
 public:
  static constexpr double kToolHeight = 40;

  void setupUI() override;
  const std::shared_ptr<NSTabView>& tabView() const { return m_tabView; }
  void selectTab(const std::string& identifier);
  // The page of a tab (made with the view), or nil.
  std::shared_ptr<BLViewController> page(const std::string& identifier) const;
  const std::shared_ptr<BLButton>& refreshBtn() const { return m_refreshBtn; }
  const std::shared_ptr<BLButton>& searchBtn() const { return m_searchBtn; }
  void refreshBtnAction();
  void searchBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  // The controller of a tab's page, made once when the view is built.
  virtual std::shared_ptr<BLViewController> makePage(const std::string& identifier);

 private:
  void SendToSelectedPage(const std::string& message);

  std::shared_ptr<NSTabView> m_tabView;
  std::map<std::string, std::shared_ptr<BLViewController>> m_pages;
  std::shared_ptr<BLButton> m_refreshBtn, m_searchBtn;
};
