#pragma once
// What the stand-in factory makes and destroys: each object it hands out derives from
// this, so Destroy can delete it whatever its kind.
namespace standins {

class StandinObject {
 public:
  virtual ~StandinObject() = default;
  // The address handed out for the object (the interface the caller uses).
  virtual void* Handle() = 0;
};

}  // namespace standins
