// Room events from the in-meeting adaptor, passed on to the panels that need them.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::OnUserEnter(Obj<RoomUserInfoObj> user) {
  if (viewCtrl_MeetingUser && user) viewCtrl_MeetingUser->OnUserEnter(user);
}
