#pragma once
// A model as plain values, read from its property tables to any depth: a model becomes
// a dictionary of its declared properties, a list a list of converted elements; texts
// and numbers stay. What the front command and the golden files print. Main thread only.
#include <string>

#include "platform/foundation/NSValue.h"

Id ModelPropertyTree(const Id& value);
// The tree as compact JSON.
std::string ModelPropertyJson(const Id& value);
