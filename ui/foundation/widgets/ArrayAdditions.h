#pragma once
// What the UI adds to arrays: cutting one into consecutive chunks.
#include <memory>

#include "platform/foundation/NSValue.h"

// The elements in order, in chunks of n; the last chunk holds the rest. An empty array
// (or n below 1, which callers never pass) gives an empty result.
std::shared_ptr<NSMutableArray> bl_splitWithRange(const NSArray& array, long n);
