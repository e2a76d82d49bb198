// Local and cloud recording controls. Filled by the recording feature.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::recordCompleteMsg() {}
void KQWndMainFrameCtrl::updateUIWithServerRecord() {}
void KQWndMainFrameCtrl::updateCloudRecordButton() {}
void KQWndMainFrameCtrl::showRecordFilePath() {}
