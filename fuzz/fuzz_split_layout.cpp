// Layout strings as other participants send them in their window states: any bytes,
// parsed and laid out in a few areas. An accepted layout must stay inside its grid, and
// every frame must lie inside its area with no negative size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/meeting/video/KQSplitScreenModel.h"
#include "ui/meeting/video/KQVirtualSplitScreenModel.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  KQSplitScreenModel model;
  model.setSplitScreenData(9, text);
  if (!model.virtualModel) return 0;

  const auto& virt = *model.virtualModel;
  const auto& grid = *virt.areaModel;
  check(grid.rowCount >= 1 && grid.rowCount <= KQVirtualSplitScreenModel::kMaxGridSide);
  check(grid.colmnCount >= 1 && grid.colmnCount <= KQVirtualSplitScreenModel::kMaxGridSide);
  // Custom items and fillers each at most one per atom.
  check(virt.videoItemModels.size() <= 2 * grid.atomCount);
  for (const auto& item : virt.videoItemModels) {
    const uint64_t origin = static_cast<uint64_t>(item->originIndex);
    check(origin < grid.atomCount);
    check(item->rowCount >= 1 && origin / grid.colmnCount + item->rowCount <= grid.rowCount);
    check(item->colmnCount >= 1 && origin % grid.colmnCount + item->colmnCount <= grid.colmnCount);
  }

  static const NSRect kAreas[] = {NSMakeRect(0, 0, 800, 600), NSMakeRect(0, 0, 3, 2), NSMakeRect(0, 0, 0, 0)};
  for (const NSRect& area : kAreas) {
    model.splitScreenRect = area;
    for (uint64_t i = 0; i <= model.getSplitScreenCount(); ++i) {
      const NSRect r = model.getVideoItemRect(i);
      check(r.size.width >= 0 && r.size.height >= 0 && r.origin.x >= 0 && r.origin.y >= 0);
      check(r.origin.x + r.size.width <= area.size.width && r.origin.y + r.size.height <= area.size.height);
    }
  }
  return 0;
}
