#pragma once
// The base of list models: a selection flag, an object the owner attaches, and the row
// index. Made through its maker (as init): a new model fills its own nil collection
// fields with empty ones (initNilPropertyData). Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class BLModel : public ValueObject {
 public:
  KQ_VALUE_OBJECT(BLModel)
  // init: construction, then initNilPropertyData over the class's own fields.
  template <class T = BLModel>
  static std::shared_ptr<T> make() {
    auto model = std::make_shared<T>();
    model->finishInit();
    return model;
  }
  void finishInit() override;

  int8_t isSelected = 0;
  Id userInfo;
  int64_t row = 0;
};
