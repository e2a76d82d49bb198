#pragma once
// XML property lists: dict, array, string, integer, real, true and false, read into the
// stand-in's value objects (NSMutableDictionary, NSMutableArray, NSString, NSNumber).
// The file reader is NSDictionary::dictionaryWithContentsOfFile.
// Leaves out: binary and old-style property lists, data and date values (a list that
// holds one is refused whole), writing.
// Nothing is fetched: the document type is never loaded and entities are not expanded.
#include <memory>
#include <string_view>

#include "platform/foundation/NSValue.h"

// The root object of the list, nil when the text is not a property list we read.
Id PropertyListFromXml(std::string_view xml);
