#pragma once
// One camera record of the device manager, as the camera enumeration fills it; the
// device manager owns the rest of its fields.
#include <cstdint>

constexpr uint32_t kVideoCapDevTextChars = 256;

struct VideoCapDevRecord {
  int32_t nDevIndex = 0;  // position in the camera list
  wchar_t szUniqueId[kVideoCapDevTextChars] = {};
  wchar_t szName[kVideoCapDevTextChars] = {};
  wchar_t szDescription[kVideoCapDevTextChars] = {};
};
