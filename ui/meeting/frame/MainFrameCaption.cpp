// The rolling caption banner. Filled by the caption feature.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::hideCaption() {}
