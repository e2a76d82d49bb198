#pragma once
// meetingui's mark-tool commands, on the one mark-tool palette as a member uses it:
//   marktool press TAG [CHOICE]
//                  presses the palette's button TAG (1000 close ... 1013 rotate right); for
//                  the pen, line and shape buttons CHOICE is the variant picked in their
//                  pop-over (3/4, 1/2, 5/6/7), for the line settings "width N", "style N"
//                  or "fill N" of its pop-over
//   marktool color RRGGBB [stroke|fill|text]
//                  the colour picked in the colour panel for the stroke (the default) or
//                  the fill from the colour pop-over, or the text colour from the font panel
//   marktool picture PATH
//                  the picture button, its file panel answered with PATH
//   marktool state prints the state line
// Each prints "marktool type=CODE width=W style=S fill=F stroke=RRGGBB fillcolor=RRGGBB
// text=RRGGBB font=NAME/SIZE tag=TAG wanted=YES|NO shown=YES|NO at=X,Y" (the window's origin
// on the screen) once it has run, or a "FAIL marktool ..." line.
#include <string>

namespace meetingui {

// True when the verb is "marktool" (it has then run).
bool MarkToolCommand(const std::string& verb, const std::string& rest);

}  // namespace meetingui
