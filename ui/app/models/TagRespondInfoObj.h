#pragma once
// The status envelope of every reply model (nCode -1 until a reply sets it, 1 success),
// and the transport error of a failed request. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ModelText.h"
#include "ui/foundation/models/ValueObject.h"

class TagRespondInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagRespondInfoObj)
  int64_t nCode = -1;
  MutableText strMessage = NewText();
};
using RespondRef = std::shared_ptr<TagRespondInfoObj>;
inline RespondRef NewRespond() { return std::make_shared<TagRespondInfoObj>(); }

class TagRespondErrorInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagRespondErrorInfoObj)
  int64_t curlCode = 0;
  MutableDict errInfo = NewDict();
};
