// Sign-in, camera devices and feedback protection. The feedback callbacks arrive on the
// audio engine's thread; they touch nothing until the feature hops them to the main queue.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::stopSignInTimer() {}
void KQWndMainFrameCtrl::handleHowlChanged(int32_t) {}
int32_t KQWndMainFrameCtrl::handleDelayDetectCallBack(uint64_t, int32_t) { return 0; }
