#pragma once
// The home page's detail: the meeting lists in three tabs by identifier (cloud rooms,
// the week's meetings, instant meetings). The lists fill their tabs as they land.
// Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSTabView.h"
#include "ui/foundation/windows/BLViewController.h"

extern const char kCloudMeetingRoomIdentifier[];
extern const char kWeekMeetingIdentifier[];
extern const char kImmediateMeetingIdentifier[];

class KQHomeDetailViewController : public BLViewController {
 public:
  void setupUI() override;
  const std::shared_ptr<NSTabView>& tabView() const { return m_tabView; }
  void selectTab(const std::string& identifier);

 private:
  std::shared_ptr<NSTabView> m_tabView;
};
