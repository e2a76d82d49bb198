#include "rfb/UpdateTracker.h"

namespace rfb {

void SimpleUpdateTracker::AddChanged(const Region& region) { changed.assign_union(region); }

void SimpleUpdateTracker::AddCopied(const Region& dest, const Point& delta) {
  if (!copyEnabled) {
    AddChanged(dest);
    return;
  }
  if (dest.isEmpty()) return;
  Region src = dest;
  src.translate(delta.negate());
  Region overlap = src.intersect(copied);
  if (overlap.isEmpty()) {
    // The new copy cannot continue the pending one: keep the larger of the two.
    const int64_t newArea = dest.boundingRect().area();
    const int64_t oldArea = copied.boundingRect().area();
    if (newArea < oldArea) {
      AddChanged(dest);
      return;
    }
    Region movedChanged = src.intersect(changed);
    movedChanged.translate(delta);
    AddChanged(movedChanged);
    AddChanged(copied);
    copied = dest;
    copyDelta = delta;
    return;
  }
  // Chain onto the pending copy: changed pixels it moves stay changed.
  Region movedChanged = overlap.intersect(changed);
  movedChanged.translate(delta);
  AddChanged(movedChanged);
  overlap.translate(delta);
  AddChanged(dest.unite(copied).subtract(overlap));
  copied = overlap;
  copyDelta = copyDelta.translate(delta);
}

void SimpleUpdateTracker::SetCopyRectEnabled(bool enable) {
  if (copyEnabled && !enable) {
    AddChanged(copied);
    copied.clear();
  }
  copyEnabled = enable;
}

void SimpleUpdateTracker::Subtract(const Region& region) {
  copied.assign_subtract(region);
  changed.assign_subtract(region);
}

void SimpleUpdateTracker::GetUpdateInfo(UpdateRecord* info, const Region& clip) {
  copied.assign_subtract(changed);
  info->changed = changed.intersect(clip);
  info->copied = copied.intersect(clip);
  info->copyDelta = copyDelta;
}

void SimpleUpdateTracker::CopyTo(UpdateTracker* to) const {
  if (!copied.isEmpty()) to->AddCopied(copied, copyDelta);
  if (!changed.isEmpty()) to->AddChanged(changed);
}

}  // namespace rfb
