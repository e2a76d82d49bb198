#pragma once
// One capture device record: the camera enumeration fills the index and the texts; the
// device manager's table owns the state, kind, plug-in and source fields.
#include <cstdint>

class IVideoDevSource;

constexpr uint32_t kVideoCapDevTextChars = 256;

// nState values of the device manager's table.
constexpr int32_t kVideoCapDevFree = 0;
constexpr int32_t kVideoCapDevInUse = 1;
constexpr int32_t kVideoCapDevListed = 2;  // only while the table is rebuilt

struct VideoCapDevRecord {
  int32_t nState = kVideoCapDevFree;
  int32_t nDevIndex = 0;  // position in the camera list; in the table, the slot number
  int32_t nKind = 0;      // 1 for a source added from outside
  void* pPlugin = nullptr;
  IVideoDevSource* pSource = nullptr;
  wchar_t szUniqueId[kVideoCapDevTextChars] = {};
  wchar_t szName[kVideoCapDevTextChars] = {};
  wchar_t szDescription[kVideoCapDevTextChars] = {};
};
