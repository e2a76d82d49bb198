// The share, more and translation pop-up menus. Built with the share feature.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::initShareMenuController() {}
void KQWndMainFrameCtrl::initMoreMenuController() {}
void KQWndMainFrameCtrl::initTranslationMenuController() {}
void KQWndMainFrameCtrl::shareMenuLanguageChanged(const std::vector<std::string>& titles) { shareMenuTitles = titles; }

void KQWndMainFrameCtrl::stopVncHost(uint64_t, bool) {}
