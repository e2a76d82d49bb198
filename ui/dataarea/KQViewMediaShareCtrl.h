#pragma once
// The media-share tab controller, as the close chain reads it: the sharing user and the
// share's states handed to it. The media-share half of the data area builds on it.
// Main thread only.
#include <cstdint>

#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

class KQViewMediaShareCtrl : public KQViewMeetingDataItemCtrl {
 public:
  KQViewMediaShareCtrl() { itemType = kItemTypeMediaShare; }
  void initData() override { itemType = kItemTypeMediaShare; }
  virtual void OnUserMediaShare(uint64_t /*userId*/, uint8_t /*audioShareId*/, uint8_t /*videoShareId*/,
                                uint8_t /*state*/) {}

  uint64_t int_ShareUserID = 0;
};
