/*
 * Cuts an array into consecutive new arrays and leaves the source untouched.
 */
#include "ui/foundation/widgets/ArrayAdditions.h"

#include <algorithm>

std::shared_ptr<NSMutableArray> bl_splitWithRange(const NSArray& array, long n) {
  auto chunks = NSMutableArray::make();
  if (n < 1) return chunks;
  const auto& items = array.items();
  for (size_t start = 0; start < items.size();) {
    // With 7 elements and n = 3 the lengths are 3, 3 and min(3, 1) = 1.
    const size_t length = std::min(size_t(n), items.size() - start);
    chunks->addObject(NSArray::with(std::vector<Id>(items.begin() + long(start), items.begin() + long(start + length))));
    start += length;
  }
  return chunks;
}
