// Sign-in, camera devices and feedback protection. The feedback callbacks arrive on the
// audio engine's thread; they touch nothing until the feature hops them to the main queue.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::stopSignInTimer() {}
void KQWndMainFrameCtrl::handleHowlChanged(int32_t) {}
int32_t KQWndMainFrameCtrl::handleDelayDetectCallBack(uint64_t, int32_t) { return 0; }

// Another participant's settings for the local devices are refused until the feature
// applies them: the devices stay as they are.
RemoteParamAnswer KQWndMainFrameCtrl::OnSetAudioParamByRemote(Obj<AudioParamObj>) { return RemoteParamAnswer::kRefuse; }
RemoteParamAnswer KQWndMainFrameCtrl::OnSetVideoParamByRemote(Obj<VideoParamObj>) { return RemoteParamAnswer::kRefuse; }
void KQWndMainFrameCtrl::OnStartQuickRollCall(UInt, const Text&, UInt) {}
void KQWndMainFrameCtrl::OnStopQuickRollCall(UInt, const Text&) {}
