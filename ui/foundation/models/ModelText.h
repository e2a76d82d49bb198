#pragma once
// The initial values of the models' collection properties: each model holds a mutable
// text, list or dictionary of its own from construction on.
#include <memory>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"

using MutableText = std::shared_ptr<NSMutableString>;
using MutableList = std::shared_ptr<NSMutableArray>;
using MutableDict = std::shared_ptr<NSMutableDictionary>;
inline MutableText NewText() { return NSMutableString::make(); }
inline MutableList NewList() { return NSMutableArray::make(); }
inline MutableDict NewDict() { return NSMutableDictionary::make(); }
