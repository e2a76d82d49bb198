#pragma once
// Accumulates what changed on the screen and what merely moved, between two updates.
// SimpleUpdateTracker keeps one pending copy (a region and its delta); a later copy
// chains onto it or replaces it, and whatever cannot be a copy becomes changed.
// Trackers belong to the thread that drives the server.
#include "rfb/Rect.h"
#include "rfb/Region.h"

namespace rfb {

struct UpdateRecord {
  Region changed;
  // Each rectangle is filled from the same rectangle moved by -copyDelta.
  Region copied;
  Point copyDelta;
};

class UpdateTracker {
 public:
  UpdateTracker() = default;
  virtual ~UpdateTracker() = default;
  virtual void AddChanged(const Region& region) = 0;
  virtual void AddCopied(const Region& dest, const Point& delta) = 0;
};

class SimpleUpdateTracker : public UpdateTracker {
 public:
  explicit SimpleUpdateTracker(bool useCopyRect = false) : copyEnabled(useCopyRect) {}

  void AddChanged(const Region& region) override;
  void AddCopied(const Region& dest, const Point& delta) override;
  // Turning copying off makes the pending copy changed.
  virtual void SetCopyRectEnabled(bool enable);
  virtual void Subtract(const Region& region);
  // Drops changed pixels from the copy, then hands both out cut to clip.
  virtual void GetUpdateInfo(UpdateRecord* info, const Region& clip);
  virtual void CopyTo(UpdateTracker* to) const;
  virtual bool IsEmpty() const { return changed.isEmpty() && copied.isEmpty(); }
  virtual void Clear() {
    changed.clear();
    copied.clear();
  }

  const Region& getChanged() const { return changed; }
  const Region& getCopied() const { return copied; }
  const Point& getCopyDelta() const { return copyDelta; }

 protected:
  Region changed;
  Region copied;
  Point copyDelta;
  bool copyEnabled;
};

}  // namespace rfb
