#pragma once
// The base of the cached web-data models. The lists hold their row models as these and
// touch only the plain stored properties below. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSObject.h"

class BLDBModel : public NSObject {
 public:
  static std::shared_ptr<BLDBModel> make() { return std::make_shared<BLDBModel>(); }

  bool isSelectedBkgd = false;  // the row is drawn with the selected background
  Id userInfo;                  // the default cells show it as the row's text
  bool isSelected = false;      // picked in a list
  int64_t row = 0;
};
