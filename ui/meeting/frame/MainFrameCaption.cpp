// The rolling caption banner. Filled by the caption feature.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::hideCaption() {}

void KQWndMainFrameCtrl::OnMeetingCharNotify(Int, Int, const Text&, Int, Obj<NSColor>, Int) {}
void KQWndMainFrameCtrl::OnMeetingCharClose() {}
