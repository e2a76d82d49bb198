#pragma once
// meetingui's commands on the remote member settings window, which the member menu's
// entry 3 opens ("userpick USER 3"):
//   remoteset                 "remoteset target USER tab audio|video visible=0|1", then a line
//                             per control: "control NAME KIND value=V shown=0|1 enabled=0|1"
//                             with "items=TAG:TITLE|..." for a pop-up (V its selected tag,
//                             -1 for none), the slider's "max=M", a label's text as V
//   remoteset CONTROL VALUE   moves that control as a user does: a pop-up chooses the item of
//                             tag VALUE, a slider goes to VALUE, a check box clicks when its
//                             state is not VALUE (0/1), a mode button or a button clicks
//                             (VALUE ignored); prints "remoteset CONTROL VALUE"
// Main thread.
#include <string>

namespace meetingui {

// True when the verb is "remoteset" (it has then run).
bool RemoteSetCommand(const std::string& verb, const std::string& rest);

}  // namespace meetingui
