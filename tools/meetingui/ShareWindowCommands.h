#pragma once
// meetingui's share-window and share-switcher commands on the meeting window:
//   sharewin desktop|whiteboard|document|local|online|start
//                  opens the share window through the toolbar's share item when it is
//                  closed, then clicks that choice of the local tab, that tab button, or
//                  Start; prints "sharewin shown=0|1 type=N tab=local|online"
//   switcher ID    the switch button of the toolbar of tab ID (one host per tab, made
//                  on first use): prints "switcher shown=0|1 N" and, per thumbnail in
//                  order, "thumb ID PICTURE close=0|1 selected=0|1 NAME" ("-" for no
//                  picture)
//   switchpick ID  clicks tab ID's thumbnail in the open switcher
//   switchclose ID that thumbnail's close button
// After switchpick and switchclose it prints "switcher shown=0|1" and the strip's
// changes as the data-area commands do.
#include <memory>
#include <string>
#include <vector>

class NSWindow;

namespace meetingui {

// True when the verb is one of these commands (it has then run).
bool ShareWindowCommand(const std::string& verb, const std::string& rest);
// The share window's and the switchers' windows, for the live display.
std::vector<std::shared_ptr<NSWindow>> ShareWindows();

}  // namespace meetingui
