#pragma once
// Process-wide data of the alerts: the alerts opened as informational sheets that have
// not completed yet, oldest first, so that the same message is not stacked twice.
// Main thread only.
#include <memory>
#include <vector>

#include "platform/appkit/NSAlert.h"

class BLDataSingleton final {
 public:
  static BLDataSingleton& shared();
  std::vector<NSAlertRef>& allAlert() { return m_allAlert; }
  void removeAlert(const NSAlert* alert);

 private:
  std::vector<NSAlertRef> m_allAlert;
};
