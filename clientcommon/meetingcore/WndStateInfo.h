#pragma once
// The layout of one screen of the meeting window: which areas are shown full, what the
// tab (data) area and the split (video) area hold, and the block shown full. The
// presenter's layout command writes it, the layout notices read it. A plain value.
#include <cstdint>
#include <vector>

// One block of an area. Data type 6 is a video: its data id is the user, its user data
// the media id.
struct WndDataBlock {
  uint8_t bPos = 0;
  int32_t nDataType = 0;
  uint32_t dwDataID = 0;
  uint32_t dwUserData = 0;

  void Clear() { *this = WndDataBlock(); }
  bool operator==(const WndDataBlock&) const = default;
};

// Blocks order by position, read as an unsigned byte.
inline bool operator<(const WndDataBlock& a, const WndDataBlock& b) { return a.bPos < b.bPos; }

struct WndDataArea {
  uint8_t bID = 0;
  uint8_t bScreenID = 0;
  int32_t nStyle = 0;
  uint32_t dwUserData = 0;
  std::vector<WndDataBlock> lsBlock;

  bool operator==(const WndDataArea&) const = default;
};

// The areas shown full, by id.
struct WndFullArea {
  int32_t nStyle = 0;
  uint32_t dwUserData = 0;
  std::vector<uint8_t> lsID;

  bool operator==(const WndFullArea&) const = default;
};

struct WndStateInfo {
  uint8_t bScreenID = 0;
  int32_t nLayoutMode = 1;
  WndFullArea fullArea;
  WndDataArea tabArea{1, 0, 1, 0, {}};
  WndDataArea splitArea{2, 0, 2, 4, {}};
  WndDataBlock fullDataBlock{0, 6, 0, 0};

  // The old form's (mode, full) pair into the layout mode, the full area's style and its
  // ids (appended; the list is not emptied first). An unknown `full` changes nothing.
  void SetLayout(int32_t mode, int32_t full);
  // The layout mode derived from the full area's ids (the old form's Mode).
  void UpdateLayoutMode();

  bool operator==(const WndStateInfo&) const = default;
};
