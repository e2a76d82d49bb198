// The meeting window's small actions: settings, meeting information, preferences, the
// online help link, the log upload item and the alert's end call.
#include "ui/foundation/support/UiLog.h"
#include "platform/open_url.h"
#include "ui/foundation/models/tagOEMInfoObj.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::onAVSettingButtonClicked() {
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->onLocalSystemSetBtn();
}

void KQWndMainFrameCtrl::onMeetingInfoButtonClicked() {
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->onShowRoomInfo();
}

void KQWndMainFrameCtrl::showPreferences() {
  if (auto* menu = MeetingServices::mainMenu()) menu->onSystemSet();
}

// The OEM texts come from a file beside the program's resources: only a web address is
// handed to the browser, never a local path or another scheme.
std::string KQWndMainFrameCtrl::helpLinkToOpen(const std::string& serviceLink) {
  std::string lower;
  for (char c : serviceLink) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t hostAt = 0;
  if (lower.rfind("http://", 0) == 0) hostAt = 7;
  else if (lower.rfind("https://", 0) == 0) hostAt = 8;
  else return "";
  if (hostAt >= serviceLink.size() || serviceLink[hostAt] == '/') return "";
  for (char c : serviceLink) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return "";
  }
  return serviceLink;
}

void KQWndMainFrameCtrl::onlineHelp() {
  tagOEMInfoObj oem;
  KQCommonString::readOemInfo(oem);
  const std::string link = oem.sServiceLink ? oem.sServiceLink->utf8() : "";
  if (link.empty()) return;
  const std::string url = helpLinkToOpen(link);
  if (url.empty()) {
    UiLogLine("onlineHelp: the service link is not an http or https address (%zu characters)", link.size());
    return;
  }
  std::string reason;
  if (!platform::OpenUrl(url, &reason)) UiLogLine("onlineHelp: %s", reason.c_str());
}

void KQWndMainFrameCtrl::onUploadLogItemClicked() { UiLogLine("onUploadLogItemClicked"); }

void KQWndMainFrameCtrl::alertDidEnd(long returnCode, const int* contextInfo) {
  if (returnCode == 1000 && contextInfo && *contextInfo == 1 && isWindowLoaded()) KQWindowController::window()->close();
}
