#pragma once
// meetingui's whiteboard commands, on the data area's whiteboard controller:
//   board list     a line per board tab, in the order made:
//                  "board ID title=TITLE pages=N page=P scale=S color=C pointer=X,Y owner=USER
//                  tips=LEFT|RIGHT|PROGRESS" (the page view's scale, background index and pointer)
//                  then "board access MODE", the access mode last sent to the core
//   board objects ID PAGE
//                  "board objects ID PAGE OBJ:TYPE ...": the page's objects in drawing order
//   board draw ID PAGE KIND X1 Y1 X2 Y2
//                  a finished object of KIND (line, arrow, pencil, mask, rect, roundrect,
//                  ellipse, or tool: what the mark tool's tool and settings make) reported
//                  by the board's page view, as a drawing user's would be;
//                  prints "board drew ID PAGE OBJ" with the id the core gave it
//   board zoom ID TAG, board color ID TAG
//                  the board's zoom menu item TAG (0 400% ... 8 fit page) or background
//                  colour index TAG (0-5), picked as the user picks them
//   board picture PATH
//                  asks for the whiteboard share right (6), then opens the picture as a
//                  board through the data area
#include <string>

namespace meetingui {

// True when the verb is "board" (it has then run).
bool BoardCommand(const std::string& verb, const std::string& rest);

}  // namespace meetingui
