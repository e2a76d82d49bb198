/*
 * Hands MeetingServices two makers, each of which builds a new controller when called, and clears
 * both again with null; no window is made at installation.
 */
#include "ui/settings/remote/InstallSystemSetWindows.h"

#include "ui/meeting/services/MeetingServices.h"
#include "ui/settings/remote/KQRemoteSystemSetCtrl.h"
#include "ui/settings/remote/KQWndSystemSetCtrl.h"

void InstallSystemSetWindows() {
  MeetingServices::setRemoteSystemSetWindowMaker([] { return KQRemoteSystemSetCtrl::make(); });
  MeetingServices::setSystemSetWindowMaker([] { return KQWndSystemSetCtrl::make(); });
}

void UninstallSystemSetWindows() {
  MeetingServices::setRemoteSystemSetWindowMaker(nullptr);
  MeetingServices::setSystemSetWindowMaker(nullptr);
}
