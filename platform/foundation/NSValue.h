#pragma once
// Value objects of the platform: a number that remembers whether it was made from a
// BOOL, an integer or a double; the null object; a boxed rectangle; arrays and
// dictionaries and sets of objects (keys and members compared with isEqual, insertion
// order kept).
// Leaves out: hashing, sorting (see NSKeyValueArray.h for observable array properties).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"

class NSNumber final : public NSObject {
 public:
  enum class Kind { kBool, kInteger, kDouble };
  static std::shared_ptr<NSNumber> numberWithBool(bool v);
  static std::shared_ptr<NSNumber> numberWithInteger(long long v);
  static std::shared_ptr<NSNumber> numberWithDouble(double v);
  // An integer kept unsigned, so a value past the signed range is written as it is.
  static std::shared_ptr<NSNumber> numberWithUnsignedLongLong(unsigned long long v);
  Kind kind() const { return m_kind; }
  bool isUnsigned() const { return m_unsigned; }
  bool boolValue() const { return m_kind == Kind::kDouble ? m_double != 0 : m_integer != 0; }
  // A double beyond the integer range saturates, NaN gives 0 (a stored value can be anything).
  long long integerValue() const;
  int intValue() const { return static_cast<int>(integerValue()); }
  double doubleValue() const {
    if (m_kind == Kind::kDouble) return m_double;
    return m_unsigned ? static_cast<double>(static_cast<unsigned long long>(m_integer)) : static_cast<double>(m_integer);
  }
  unsigned long long unsignedLongLongValue() const {
    return static_cast<unsigned long long>(m_kind == Kind::kDouble ? integerValue() : m_integer);
  }
  bool isEqual(const NSObject* other) const override;
  std::string description() const override;

  NSNumber(Kind kind, long long integer, double real) : m_kind(kind), m_integer(integer), m_double(real) {}

 private:
  Kind m_kind;
  long long m_integer;
  double m_double;
  bool m_unsigned = false;
};

class NSNull final : public NSObject {
 public:
  static std::shared_ptr<NSNull> null();
  std::string description() const override { return "<null>"; }
};

class NSValue final : public NSObject {
 public:
  static std::shared_ptr<NSValue> valueWithRect(NSRect rect) { return std::make_shared<NSValue>(rect); }
  explicit NSValue(NSRect rect) : m_rect(rect) {}
  NSRect rectValue() const { return m_rect; }
  bool isEqual(const NSObject* other) const override;
  // "NSRect: {{x, y}, {width, height}}", as the platform prints a boxed rectangle.
  std::string description() const override;

 private:
  NSRect m_rect;
};

class NSArray : public NSObject {
 public:
  static std::shared_ptr<NSArray> with(std::vector<Id> items);
  explicit NSArray(std::vector<Id> items) : m_items(std::move(items)) {}
  size_t count() const { return m_items.size(); }
  const Id& objectAtIndex(size_t i) const { return m_items.at(i); }
  const std::vector<Id>& items() const { return m_items; }
  bool containsObject(const NSObject* object) const;
  std::string description() const override;

 protected:
  std::vector<Id> m_items;
};

class NSMutableArray final : public NSArray {
 public:
  static std::shared_ptr<NSMutableArray> make() { return std::make_shared<NSMutableArray>(std::vector<Id>{}); }
  using NSArray::NSArray;
  void addObject(Id object) { m_items.push_back(std::move(object)); }
  void addObjectsFromArray(const NSArray& array) { m_items.insert(m_items.end(), array.items().begin(), array.items().end()); }
  // index <= count; equal to the count appends.
  void insertObject(Id object, size_t index) { m_items.insert(m_items.begin() + index, std::move(object)); }
  void removeObjectAtIndex(size_t index) { m_items.erase(m_items.begin() + index); }
  void removeObject(const NSObject* object);
  void removeAllObjects() { m_items.clear(); }
};

// A set of objects without duplicates (isEqual), kept in insertion order.
class NSSet : public NSObject {
 public:
  size_t count() const { return m_items.size(); }
  const std::vector<Id>& allObjects() const { return m_items; }
  bool containsObject(const NSObject* object) const;
  std::string description() const override;

 protected:
  std::vector<Id> m_items;
};

class NSMutableSet final : public NSSet {
 public:
  static std::shared_ptr<NSMutableSet> make() { return std::make_shared<NSMutableSet>(); }
  // An object equal to a member is not added again; nil is not added.
  void addObject(Id object);
  void removeAllObjects() { m_items.clear(); }
};

class NSDictionary : public NSObject {
 public:
  // An XML property list whose root is a dictionary (PropertyList.h); nil otherwise.
  static std::shared_ptr<NSDictionary> dictionaryWithContentsOfFile(const std::string& path);
  size_t count() const { return m_entries.size(); }
  Id objectForKey(const NSObject& key) const;
  Id objectForKey(std::string_view key) const { return objectForKey(*NSString::from(key)); }
  const std::vector<std::pair<Id, Id>>& entries() const { return m_entries; }

 protected:
  std::vector<std::pair<Id, Id>> m_entries;
};

class NSMutableDictionary final : public NSDictionary {
 public:
  static std::shared_ptr<NSMutableDictionary> make() { return std::make_shared<NSMutableDictionary>(); }
  // Replaces the entry of an equal key, keeping its place.
  void setObject(Id object, Id key);
  // Appends without looking for an equal key: for a key the caller knows to differ from
  // every key present (filling n entries through setObject costs n² comparisons).
  void appendEntryOfNewKey(Id object, Id key) { m_entries.emplace_back(std::move(key), std::move(object)); }
  void removeObjectForKey(const NSObject& key);
  void removeAllObjects() { m_entries.clear(); }
};
