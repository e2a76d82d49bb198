/*
 * Keeps the nib name and lets the making continue to initData.
 */
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

#include "ui/dataarea/base/KQTabBarItemButton.h"

bool KQViewMeetingDataItemCtrl::initWithNib(const std::string& nibName, const Id&) {
  m_nibName = nibName;
  return true;
}
