/*
 * Translates between the old (mode, full) pair and the list of areas shown full, in both
 * directions.
 */
#include "clientcommon/meetingcore/WndStateInfo.h"

void WndStateInfo::SetLayout(int32_t mode, int32_t full) {
  std::vector<uint8_t>& ids = fullArea.lsID;
  switch (full) {
    case 1:
      nLayoutMode = mode;
      fullArea.nStyle = 0;
      if (mode == 1) {
        ids.push_back(tabArea.bID);
        ids.push_back(splitArea.bID);
      } else {
        // For `full` 1 the given mode picks the areas: 1 lists both, 3 the split area, other
        // values the tab area.
        ids.push_back(mode == 3 ? splitArea.bID : tabArea.bID);
      }
      return;
    case 2:
      nLayoutMode = 2;
      fullArea.nStyle = 0;
      ids.push_back(tabArea.bID);
      return;
    case 3:
      nLayoutMode = 3;
      fullArea.nStyle = 0;
      ids.push_back(splitArea.bID);
      return;
    case 4:
    case 5:
      nLayoutMode = 1;
      fullArea.nStyle = full == 4 ? 3 : 0;
      ids.push_back(tabArea.bID);
      ids.push_back(splitArea.bID);
      return;
    default:
      return;
  }
}

void WndStateInfo::UpdateLayoutMode() {
  const std::vector<uint8_t>& ids = fullArea.lsID;
  // An empty list keeps the current mode.
  if (ids.empty()) return;
  if (ids.size() == 2) {
    nLayoutMode = 1;
    splitArea.dwUserData = 3;
  } else if (ids.size() == 1 && ids[0] == tabArea.bID) {
    nLayoutMode = 2;
    splitArea.dwUserData = 3;
  } else if (ids.size() == 1 && ids[0] == splitArea.bID) {
    nLayoutMode = 3;
  } else {
    // One unknown id or more than two ids count as mode 1, which repeated SetLayout calls can
    // bring about, since they append.
    nLayoutMode = 1;
  }
}
