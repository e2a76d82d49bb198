/*
 * Holds the one shared alert list and removes alerts by object identity; an alert that is not
 * listed leaves it unchanged.
 */
#include "ui/foundation/support/BLDataSingleton.h"

#include <algorithm>

BLDataSingleton& BLDataSingleton::shared() {
  static BLDataSingleton instance;
  return instance;
}

void BLDataSingleton::removeAlert(const NSAlert* alert) {
  std::erase_if(m_allAlert, [alert](const NSAlertRef& held) { return held.get() == alert; });
}
