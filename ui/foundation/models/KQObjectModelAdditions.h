#pragma once
// The model methods every object gets: they walk the property table of the object's own
// class (inherited fields are never visited) to fill empty collections, build objects
// from dictionaries (recursively) and arrays of them, copy like-named fields between
// classes, turn an object into a dictionary, and log field names and types for
// developers (never values). Class methods take the receiving class as T.
//
// A table entry "name" stands for the instance variable "_name"; an entry ending in "_"
// is a plain instance variable of that name (read from the key without the "_").
// Main thread only; nothing is kept between calls.
#include <memory>

#include "ui/foundation/models/ValueObject.h"

using ModelMaker = std::shared_ptr<ValueObject> (*)();

// Fills nil own fields whose declared class has an empty value: NSString, NSArray,
// NSMutableArray, NSDictionary, NSMutableDictionary (not NSMutableString).
void initNilPropertyData(ValueObject& object);
std::shared_ptr<NSMutableDictionary> modelToDictionary(const ValueObject& object);
void printIvarList(const ValueObject& object);
// A dictionary, or an array whose first element is one: logs a property declaration
// per key.
void propertyWithDict(const Id& dictionaryOrArray);

namespace modeladd {
std::shared_ptr<ValueObject> InitPropertyData(ModelMaker make);
std::shared_ptr<ValueObject> ModelWithDict(ModelMaker make, const Id& dictionary);
std::shared_ptr<NSMutableArray> DicArrToModelArr(ModelMaker make, const Id& array);
std::shared_ptr<ValueObject> InitWithObj(ModelMaker make, const Id& source);
}  // namespace modeladd

// A new T whose own collection fields hold empty values.
template <class T>
std::shared_ptr<T> initPropertyData() {
  return std::static_pointer_cast<T>(modeladd::InitPropertyData(valueobject::MakerOf<std::shared_ptr<T>>()));
}
// nil when the argument is not a dictionary.
template <class T>
std::shared_ptr<T> modelWithDict(const Id& dictionary) {
  return std::static_pointer_cast<T>(modeladd::ModelWithDict(valueobject::MakerOf<std::shared_ptr<T>>(), dictionary));
}
// nil when the argument is not an array; elements that are not dictionaries are skipped.
template <class T>
std::shared_ptr<NSMutableArray> dicArrToModelArr(const Id& array) {
  return modeladd::DicArrToModelArr(valueobject::MakerOf<std::shared_ptr<T>>(), array);
}
// A new T holding the like-named fields of the source (objects shared, not copied).
template <class T>
std::shared_ptr<T> initWithObj(const Id& source) {
  return std::static_pointer_cast<T>(modeladd::InitWithObj(valueobject::MakerOf<std::shared_ptr<T>>(), source));
}
