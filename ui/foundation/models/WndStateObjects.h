#pragma once
// The meeting window's shared layout: which screen, the layout mode, the areas shown
// full, the data (tab) area and the split (video) area with their blocks, the block shown
// full; and the video-polling state that drives video blocks.
//
// A window prepares a change on a new RoomWndStateObj that copy()s the current state:
// the copy's scalars and id list are its own, its areas hold new arrays, but the blocks
// in them are the current state's own objects, so a block changed through the copy
// changes the current state too. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class DataBlockObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(DataBlockObj)
  // Copies pos, dataType, dataID and userData; pollStateID stays.
  void copy(const DataBlockObj& from);
  // pollStateID does not count.
  bool isEqualTo(const DataBlockObj& other) const;

  uint8_t pos = 0;
  int32_t dataType = 0;  // 1 whiteboard, 5 vote, 6 a participant's video
  uint64_t dataID = 0;   // for a video, the user id
  uint32_t userData = 0;  // for a video, the media id
  uint64_t pollStateID = 0;  // kept by the interface only, never sent to the core
};

class FullAreaObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(FullAreaObj)
  // Copies style and userData; idSet becomes a new array of the same ids.
  void copy(const FullAreaObj& from);
  bool isEqualTo(const FullAreaObj& other) const;

  int32_t style = 0;
  int32_t userData = 0;
  std::shared_ptr<NSMutableArray> idSet = NSMutableArray::make();  // numbers (u8 area ids)
};

class AreaDataObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(AreaDataObj)
  // Copies the four scalars; dataBlockList becomes a new array of the same block objects.
  void copy(const AreaDataObj& from);
  // The four scalars equal and the same block objects in the same order.
  bool isEqualTo(const AreaDataObj& other) const;
  static std::shared_ptr<AreaDataObj> newCopy(const AreaDataObj& from);

  uint8_t id = 0;  // the tab area is 1, the split area 2
  uint8_t screenID = 0;
  int32_t style = 0;
  int32_t userData = 0;  // tab area: index of the selected block; split area: its layout
  std::shared_ptr<NSMutableArray> dataBlockList = NSMutableArray::make();  // of DataBlockObj
};

class RoomWndStateObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RoomWndStateObj)
  RoomWndStateObj();
  // Copies screenID and layoutMode, then each sub-object copies its counterpart; the
  // receiver keeps its own sub-objects.
  void copy(const RoomWndStateObj& from);
  bool isEqualTo(const RoomWndStateObj& other) const;
  bool IsHaveFullArea() const;
  // Both do nothing: the out-values stay as the caller set them.
  void GetFullType(int32_t& type, int32_t& value) const;
  void FormatFullType(int32_t type, int32_t value);

  uint8_t screenID = 0;
  int32_t layoutMode = 1;  // 3: split screen
  std::shared_ptr<FullAreaObj> fullArea = std::make_shared<FullAreaObj>();
  std::shared_ptr<AreaDataObj> tabArea = std::make_shared<AreaDataObj>();
  std::shared_ptr<AreaDataObj> splitArea = std::make_shared<AreaDataObj>();
  std::shared_ptr<DataBlockObj> fullDataBlock = std::make_shared<DataBlockObj>();
};

class VideoPollingStateObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoPollingStateObj)
  uint8_t id = 0;  // matched against the blocks' pollStateID
  int32_t operate = 0;
  uint8_t screen = 0;
  uint8_t position = 0;
  int64_t interval = 0;  // milliseconds
  int64_t current_user = 0;
  int64_t next_user = 0;
  uint64_t mediaID = 0;  // set by the interface, not by the conversion
};

class RecordMediaItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RecordMediaItemObj)
  uint64_t dwUserID = 0;
  uint8_t bMediaID = 0;
};

class RoomWndStateObj1 final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RoomWndStateObj1)
  // Writes the four flags and the media item's two fields into the argument's own.
  void copyTo(RoomWndStateObj1& to) const;
  bool isEqualTo(const RoomWndStateObj1& other) const;

  uint8_t bMode = 2;
  uint8_t bFull = 0;
  uint8_t bDataActive = 1;
  uint8_t bVideoRelayID = 1;
  std::shared_ptr<RecordMediaItemObj> fullVideoMedia = std::make_shared<RecordMediaItemObj>();
};

class RecordVideoItemPosObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RecordVideoItemPosObj)
  uint64_t dwUserID = 0;
  uint8_t bMediaID = 0;
  uint8_t bPos = 0;
};
