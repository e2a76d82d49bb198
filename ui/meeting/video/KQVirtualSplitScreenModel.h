#pragma once
// A parsed layout string: "RxC|rxc[;o:rxc,o:rxc...]" — the grid, the span of the filler
// items, then custom items by origin atom and span. Custom items are placed first (they
// may overlap, as picture in picture does); filler items then take every free block
// first-fit in row-major order; the items end sorted by origin and numbered 0, 1, ...
// Built once by buildVirtualSplitScreenModelByString and not changed afterwards.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/meeting/video/KQVirtualSplitScreenAreaModel.h"
#include "ui/meeting/video/KQVirtualVideoItemModel.h"

class KQVirtualSplitScreenModel {
 public:
  // Grids with a side above this are refused; the catalogue's largest is 8.
  static constexpr uint64_t kMaxGridSide = 16;

  // NO when the string is refused; a custom entry that does not parse, does not fit the
  // grid or comes after as many custom items as the grid has atoms is left out and the
  // string still accepted.
  bool buildVirtualSplitScreenModelByString(std::string_view layout);

  bool parseAreaModelByString(std::string_view area);
  bool parseMinItemModelByString(std::string_view minItem);
  bool parseCustomVideoByString(std::string_view customList);
  bool parseCustomVideoItemByString(std::string_view entry);
  void builItems();
  void setCustomVideoItems();
  void fillMinVideoItems();
  // Only the key "originIndex" is known; items with the same origin keep their order.
  void sortVideoItem(std::string_view key, bool isAsc);
  void updateVideoItemIndex();

  std::shared_ptr<KQVirtualSplitScreenAreaModel> areaModel = std::make_shared<KQVirtualSplitScreenAreaModel>();
  uint64_t minItemModelRow = 0;
  uint64_t minItemModelColmn = 0;
  std::vector<std::shared_ptr<KQVirtualVideoItemModel>> videoItemModels;
  std::vector<std::shared_ptr<KQVirtualVideoItemModel>> customVideoItemModel;
};
