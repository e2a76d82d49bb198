#pragma once
// The company's department tree as the front server answers it. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/models/TagRespondInfoObj.h"

class TagDeptInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagDeptInfoObj)
  int64_t deptID = 0;
  MutableText name = NewText();
  int64_t parentID = 0;
};

class TagDeptNodeObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagDeptNodeObj)
  std::shared_ptr<TagDeptInfoObj> data = std::make_shared<TagDeptInfoObj>();
  MutableList children = NewList();  // of TagDeptNodeObj
};

class TagDeptListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagDeptListObj)
  RespondRef rep = NewRespond();
  int64_t totalCount = 0;
  int64_t totalUserCount = 0;
  std::shared_ptr<TagDeptNodeObj> root = std::make_shared<TagDeptNodeObj>();
};
