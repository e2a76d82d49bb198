/*
 * Keeps one parsed layout and turns it into tile frames. A string is parsed into a fresh model,
 * which goes in force only when accepted; frames are then computed from its grid, the border and
 * splitScreenRect, so the rectangle must be current before frames are asked for.
 */
#include "ui/meeting/video/KQSplitScreenModel.h"

#include <algorithm>

void KQSplitScreenModel::setSplitScreenData(int32_t type, std::string_view splitData) {
  auto model = std::make_shared<KQVirtualSplitScreenModel>();
  if (!model->buildVirtualSplitScreenModelByString(splitData)) return;
  virtualModel = std::move(model);
  splitType = type;
}

uint64_t KQSplitScreenModel::getSplitScreenCount() const {
  return virtualModel ? virtualModel->videoItemModels.size() : 0;
}

NSRect KQSplitScreenModel::getVideoItemRect(uint64_t index) const {
  if (!virtualModel || index >= virtualModel->videoItemModels.size()) return NSRect{};
  const auto& grid = *virtualModel->areaModel;
  const auto& item = *virtualModel->videoItemModels[index];
  const int64_t R = static_cast<int64_t>(grid.rowCount), C = static_cast<int64_t>(grid.colmnCount);
  const int64_t b = static_cast<int64_t>(border);
  const double areaW = std::max(0.0, splitScreenRect.size.width);
  const double areaH = std::max(0.0, splitScreenRect.size.height);
  const int64_t W = static_cast<int64_t>(areaW), H = static_cast<int64_t>(areaH);
  // A cell never gets a negative size when the borders alone do not fit.
  const int64_t cw = std::max<int64_t>(0, (W - (C + 1) * b) / C);
  const int64_t ch = std::max<int64_t>(0, (H - (R + 1) * b) / R);

  const int64_t o = item.originIndex, rs = static_cast<int64_t>(item.rowCount), cs = static_cast<int64_t>(item.colmnCount);
  const int64_t row = o / C, col = o % C;
  // Rows under the item, because y is counted from the bottom edge.
  const int64_t below = R - row - rs;
  double x = static_cast<double>(cw * col + b * (col + 1));
  double y = static_cast<double>(ch * below + b * (below + 1));
  double width = static_cast<double>(cw * cs + b * (cs - 1));
  double height = static_cast<double>(ch * rs + b * (rs - 1));
  if (rs + below == R) height = areaH - y - static_cast<double>(b);
  // With width 800, three columns and border 1, cw is 265; the last column starts at 533 and gets
  // 266, not 265.
  if (col + cs == C) width = areaW - x - static_cast<double>(b);

  // The origin is limited first, so areaW - x cannot be negative and clamp gets ordered bounds.
  x = std::min(x, areaW);
  y = std::min(y, areaH);
  width = std::clamp(width, 0.0, areaW - x);
  height = std::clamp(height, 0.0, areaH - y);
  return NSMakeRect(x, y, width, height);
}
