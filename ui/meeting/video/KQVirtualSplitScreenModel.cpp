/*
 * Turns a layout string such as "4x4|1x1;0:2x2" into an ordered list of video items. The part
 * before the bar sizes the grid, the next gives the filler item, and the optional list after the
 * semicolon places custom blocks by origin, rows and columns. Parsing must run in that order,
 * since the later parts are checked against the grid. Building then places the custom items, fills
 * free atoms, sorts by origin and numbers the result.
 */
#include "ui/meeting/video/KQVirtualSplitScreenModel.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

namespace {

// Empty input gives one empty piece, so callers can read piece 0 unchecked. The views point into s
// and own nothing.
std::vector<std::string_view> splitLayoutPart(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// Leading white space, an optional sign, then digits up to the first other character; no
// digits read as 0. Saturates instead of overflowing.
int64_t readLayoutNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int digit = s[i] - '0';
    // The bound is tested before multiplying; once value reaches kMax, further digits leave it
    // there, and negating kMax still fits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

// Both numbers of "AxB", read as unsigned as the models store them (a negative number
// becomes a huge one, which every bound then refuses).
bool readLayoutPair(std::string_view s, uint64_t& first, uint64_t& second) {
  auto pieces = splitLayoutPart(s, 'x');
  if (pieces.size() != 2) return false;
  first = static_cast<uint64_t>(readLayoutNumber(pieces[0]));
  second = static_cast<uint64_t>(readLayoutNumber(pieces[1]));
  return true;
}

}  // namespace

bool KQVirtualSplitScreenModel::buildVirtualSplitScreenModelByString(std::string_view layout) {
  auto parts = splitLayoutPart(layout, '|');
  if (parts.size() != 2) return false;
  if (!parseAreaModelByString(parts[0])) return false;
  auto rest = splitLayoutPart(parts[1], ';');
  if (rest.size() > 2) return false;
  if (!parseMinItemModelByString(rest[0])) return false;
  // The result is ignored: a malformed custom entry is dropped on its own, and its atoms stay free
  // for filler items.
  if (rest.size() == 2) parseCustomVideoByString(rest[1]);
  builItems();
  return true;
}

bool KQVirtualSplitScreenModel::parseAreaModelByString(std::string_view area) {
  if (!readLayoutPair(area, areaModel->rowCount, areaModel->colmnCount)) return false;
  // Both sides are bounded before any atom is built, which limits the allocation; "-1x4" arrives
  // as a huge row count and stops here.
  auto side = [](uint64_t n) { return n != 0 && n <= kMaxGridSide; };
  if (!side(areaModel->rowCount) || !side(areaModel->colmnCount)) return false;
  return areaModel->updateAtomCount();
}

bool KQVirtualSplitScreenModel::parseMinItemModelByString(std::string_view minItem) {
  if (!readLayoutPair(minItem, minItemModelRow, minItemModelColmn)) return false;
  if (minItemModelRow == 0 || minItemModelColmn == 0) return false;
  return minItemModelColmn <= areaModel->colmnCount && minItemModelRow <= areaModel->rowCount;
}

bool KQVirtualSplitScreenModel::parseCustomVideoByString(std::string_view customList) {
  for (auto entry : splitLayoutPart(customList, ',')) parseCustomVideoItemByString(entry);
  return true;
}

bool KQVirtualSplitScreenModel::parseCustomVideoItemByString(std::string_view entry) {
  // Overlapping entries are allowed, so only a cap keeps a long string from another
  // participant from asking for thousands of tiles: no more custom items than atoms.
  if (customVideoItemModel.size() >= areaModel->atomCount) return false;
  auto pieces = splitLayoutPart(entry, ':');
  if (pieces.size() != 2) return false;
  uint64_t origin = static_cast<uint64_t>(readLayoutNumber(pieces[0]));
  if (origin >= areaModel->atomCount) return false;
  uint64_t row = 0, colmn = 0;
  if (!readLayoutPair(pieces[1], row, colmn)) return false;
  // A block of no atoms or one that passes the grid's edge has no frame to give.
  if (row == 0 || colmn == 0) return false;
  uint64_t C = areaModel->colmnCount, R = areaModel->rowCount;
  // Subtracting keeps a huge row or colmn from wrapping past the test, and origin < atomCount
  // keeps the differences positive. In a 4x4 grid, origin 6 is row 1, column 2, leaving room for 3
  // rows and 2 columns.
  if (row > R - origin / C || colmn > C - origin % C) return false;
  customVideoItemModel.push_back(
      std::make_shared<KQVirtualVideoItemModel>(0, static_cast<int64_t>(origin), row, colmn));
  return true;
}

void KQVirtualSplitScreenModel::builItems() {
  setCustomVideoItems();
  // Runs after the custom items have marked their atoms, so fillers only take what is left. Gaps
  // too small stay empty: a 3x3 grid with 2x2 fillers gets one item, at atom 0.
  fillMinVideoItems();
  sortVideoItem("originIndex", true);
  updateVideoItemIndex();
}

void KQVirtualSplitScreenModel::setCustomVideoItems() {
  for (const auto& item : customVideoItemModel) {
    videoItemModels.push_back(item);
    areaModel->setAtomUsedFromIndex(item->originIndex, item->rowCount, item->colmnCount, true);
  }
}

void KQVirtualSplitScreenModel::fillMinVideoItems() {
  int64_t start = 0;
  for (;;) {
    int64_t found = areaModel->searchNotBeUsedAtomFromIndex(start, minItemModelRow, minItemModelColmn);
    if (found < 0) return;
    videoItemModels.push_back(std::make_shared<KQVirtualVideoItemModel>(0, found, minItemModelRow, minItemModelColmn));
    areaModel->setAtomUsedFromIndex(found, minItemModelRow, minItemModelColmn, true);
    // Atoms up to found were used or could not start a block, and marking never frees one, so the
    // search need not go back.
    start = found + 1;
  }
}

void KQVirtualSplitScreenModel::sortVideoItem(std::string_view key, bool isAsc) {
  if (key != "originIndex") return;
  // Stable, so custom items sharing an origin keep their order in the string.
  std::stable_sort(videoItemModels.begin(), videoItemModels.end(), [isAsc](const auto& a, const auto& b) {
    return isAsc ? a->originIndex < b->originIndex : a->originIndex > b->originIndex;
  });
}

void KQVirtualSplitScreenModel::updateVideoItemIndex() {
  for (size_t i = 0; i < videoItemModels.size(); ++i) videoItemModels[i]->itemIndex = static_cast<int64_t>(i);
}
