// Local and cloud recording controls. Filled by the recording feature.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::recordCompleteMsg() {}
void KQWndMainFrameCtrl::updateUIWithServerRecord() {}
void KQWndMainFrameCtrl::updateCloudRecordButton() {}
void KQWndMainFrameCtrl::showRecordFilePath() {}

void KQWndMainFrameCtrl::OnSetRoomRecord(uint8_t) {}
void KQWndMainFrameCtrl::OnServerRecordNotify(UInt, UInt, UInt, UInt) {}
void KQWndMainFrameCtrl::OnServerRecordErrorNotify(Int) {}
