#pragma once
// The home page's detail: a rounded panel whose header holds three tab buttons (cloud
// rooms, the week's meetings, instant meetings), a refresh and a search button, over a
// tab view with one list controller per tab, each shown in this page's split view.
// Exactly one tab button is selected (the cloud rooms at start); pressing another
// selects it, brings its list to the front and reloads it; pressing the selected one
// does nothing. Refresh and search send "refreshData" and "setSearchMenuDisplay" to
// the selected list; the instant meeting list has no search, so the search button
// hides on its tab. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/NSTabView.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/BLViewController.h"

extern const char kCloudMeetingRoomIdentifier[];
extern const char kWeekMeetingIdentifier[];
extern const char kImmediateMeetingIdentifier[];

class KQHomeDetailViewController : public BLViewController {
 public:
  static constexpr double kToolHeight = 40;

  void setupUI() override;
  const std::shared_ptr<NSTabView>& tabView() const { return m_tabView; }
  // The press of the tab button of `identifier`.
  void selectTab(const std::string& identifier);
  // The list of a tab (made with the view), or nil.
  std::shared_ptr<BLViewController> page(const std::string& identifier) const;
  // The tab button of a tab, or nil.
  std::shared_ptr<KQXImageButton> tabButton(const std::string& identifier) const;
  const std::shared_ptr<NSView>& panelView() const { return m_panelView; }
  const std::shared_ptr<NSView>& headerView() const { return m_headerView; }
  const std::shared_ptr<KQXImageButton>& cloudMeetingRoomBtn() const { return m_cloudMeetingRoomBtn; }
  const std::shared_ptr<KQXImageButton>& weekMeetingBtn() const { return m_weekMeetingBtn; }
  const std::shared_ptr<KQXImageButton>& immediateMeetingBtn() const { return m_immediateMeetingBtn; }
  const std::shared_ptr<KQXImageButton>& refreshBtn() const { return m_refreshBtn; }
  const std::shared_ptr<KQXImageButton>& searchBtn() const { return m_searchBtn; }
  void cloudMeetingRoomBtnAction() { selectTab(kCloudMeetingRoomIdentifier); }
  void weekMeetingBtnAction() { selectTab(kWeekMeetingIdentifier); }
  void immediateMeetingBtnAction() { selectTab(kImmediateMeetingIdentifier); }
  void refreshBtnAction();
  void searchBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  // The controller of a tab's list, made once when the view is built.
  virtual std::shared_ptr<BLViewController> makePage(const std::string& identifier);

 private:
  void SendToSelectedPage(const std::string& message);
  std::shared_ptr<KQXImageButton> MakeTabButton(const char* titleKey, const char* action);
  std::shared_ptr<KQXImageButton> MakeToolButton(const char* image, const char* action);

  std::shared_ptr<NSView> m_panelView, m_headerView;
  std::shared_ptr<NSTabView> m_tabView;
  std::map<std::string, std::shared_ptr<BLViewController>> m_pages;
  std::shared_ptr<KQXImageButton> m_cloudMeetingRoomBtn, m_weekMeetingBtn, m_immediateMeetingBtn;
  std::shared_ptr<KQXImageButton> m_refreshBtn, m_searchBtn;
};
