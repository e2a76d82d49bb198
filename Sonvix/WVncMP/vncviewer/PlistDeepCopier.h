#pragma once
// Deep mutable copies of property-list containers: profiles are always edited on one.
// Arrays and dictionaries at every level are new and mutable; strings, numbers and data
// are shared with the original.
// Threads: any; nothing is shared between calls.
#include "platform/foundation/NSValue.h"

namespace vncviewer {

class PlistDeepCopier {
 public:
  // An array gives a mutable array; anything else a mutable dictionary (empty for a value
  // that is no dictionary).
  static Id deepMutableCopy(const Id& container);
  static std::shared_ptr<NSMutableDictionary> deepMutableCopyOfDictionary(const std::shared_ptr<NSDictionary>& dictionary);
};

}  // namespace vncviewer
