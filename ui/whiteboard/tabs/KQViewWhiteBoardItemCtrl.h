#pragma once
// The whiteboard and document tab controller, as the data area reads it: its rights
// index, its conversion state and the hooks the data area sends it. The whiteboard's
// other half builds its view and drawing on it. int_UserData is the whiteboard id.
// Main thread only.
#include <cstdint>

#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

class KQViewWhiteBoardItemCtrl : public KQViewMeetingDataItemCtrl {
 public:
  KQViewWhiteBoardItemCtrl() { itemType = kItemTypeWhiteBoard; }

  void initData() override { itemType = kItemTypeWhiteBoard; }
  virtual void SetCurPage(int32_t /*page*/) {}
  // An empty stub.
  virtual void resetWBTopLeft() {}

  int32_t rightsIndex = 0;
  // A local document still being uploaded or converted.
  bool fileConverting = false;
};
