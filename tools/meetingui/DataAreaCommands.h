#pragma once
// meetingui's data-area commands on the meeting window:
//   tabs SELECTED ID:TYPE:DATA:USER ...
//                  adds a tab per ID (its title) of data type TYPE (1 whiteboard, 2
//                  desktop share, 4 media share, 5 vote) with the user data DATA, owned by
//                  USER, then selects the tab titled SELECTED ("-": none)
//   tab ID         selects the tab of that tab id, as a click does
//   tabframe ID    prints "tabframe ID at X Y W H", the tab's frame in its window (from the
//                  window's bottom left)
//   close ID       that tab's close button
//   sheet 1000|1001  the close question's first (Cancel) or second (OK) button
//   layoutset standard|train|pinp|N
//                  the toolbar's layout item, then that layout's picture in the chooser;
//                  prints "layoutset MODE SPLIT" of the window state in force
//   clock          prints "clock MM:SS" of the video strip's clock
// After each of them (and after a release answer has torn a tab down) it prints "tab
// added ID TYPE DATA USER", "tab removed ID" and "tab selected ID" for what changed in
// the strip, and "sheet shown TEXT" when the close question comes up.
#include <string>

namespace meetingui {

// True when the verb is one of these commands (it has then run).
bool DataAreaCommand(const std::string& verb, const std::string& rest);
// Prints what changed in the strip since the last call. Main thread.
void PrintTabChanges();
// From now on every change of the strip prints, also those the room's events make.
void WatchTabs();

}  // namespace meetingui
