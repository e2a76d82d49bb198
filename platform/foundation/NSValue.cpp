/*
 * Implements equality, printing and lookup for the value objects. A number uses its integer or its
 * double field according to its kind, and a flag makes the integer's bits read as unsigned. The
 * containers are vectors searched front to back with isEqual, so a lookup takes linear time;
 * addObject of a set and setObject of a dictionary search before they append, which keeps members
 * and keys distinct.
 */
#include "platform/foundation/NSValue.h"

#include <cmath>
#include <cstdio>
#include <limits>

std::shared_ptr<NSNumber> NSNumber::numberWithBool(bool v) { return std::make_shared<NSNumber>(Kind::kBool, v ? 1 : 0, 0.0); }

std::shared_ptr<NSNumber> NSNumber::numberWithInteger(long long v) {
  return std::make_shared<NSNumber>(Kind::kInteger, v, 0.0);
}

std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double v) { return std::make_shared<NSNumber>(Kind::kDouble, 0, v); }

std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedLongLong(unsigned long long v) {
  // Keeps the 64 bits as they are: 2^64 - 1 is stored as -1, and the flag tells readers to convert
  // it back.
  auto number = std::make_shared<NSNumber>(Kind::kInteger, static_cast<long long>(v), 0.0);
  number->m_unsigned = true;
  return number;
}

long long NSNumber::integerValue() const {
  if (m_kind != Kind::kDouble) {
    // An unsigned value past the signed range saturates like a double does.
    if (m_unsigned && m_integer < 0) return std::numeric_limits<long long>::max();
    return m_integer;
  }
  // Must come before the limits: NaN fails both comparisons and would reach the cast, which is
  // undefined for it.
  if (std::isnan(m_double)) return 0;
  // 2^63 is exactly representable; anything at or past it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (m_double >= kLimit) return std::numeric_limits<long long>::max();
  // Strictly less, because -2^63 itself fits.
  if (m_double < -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(m_double);
}

// The kind does not separate numbers: true, 1 and 1.0 are all equal. With a double on either side
// both are compared as doubles, so the integer 9007199254740993 equals 9007199254740992.0 after
// rounding, and NaN equals nothing, itself included.
bool NSNumber::isEqual(const NSObject* other) const {
  auto number = dynamic_cast<const NSNumber*>(other);
  if (!number) return false;
  if (m_kind == Kind::kDouble || number->m_kind == Kind::kDouble) return doubleValue() == number->doubleValue();
  // The same bits are another value when only one side is unsigned and the top bit is set.
  if (m_unsigned != number->m_unsigned && (m_integer < 0 || number->m_integer < 0)) return false;
  return m_integer == number->m_integer;
}

std::string NSNumber::description() const {
  if (m_kind != Kind::kDouble)
    return m_unsigned ? std::to_string(static_cast<unsigned long long>(m_integer)) : std::to_string(m_integer);
  char text[32];
  // Six significant digits, for reading rather than for restoring the value: 1234567.0 prints as
  // 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", m_double);
  return text;
}

std::shared_ptr<NSNull> NSNull::null() {
  static const auto one = std::make_shared<NSNull>();
  return one;
}

bool NSValue::isEqual(const NSObject* other) const {
  auto value = dynamic_cast<const NSValue*>(other);
  return value && value->m_rect == m_rect;
}

std::string NSValue::description() const {
  char text[160];
  std::snprintf(text, sizeof text, "NSRect: {{%g, %g}, {%g, %g}}", m_rect.origin.x, m_rect.origin.y, m_rect.size.width,
                m_rect.size.height);
  return text;
}

std::shared_ptr<NSArray> NSArray::with(std::vector<Id> items) { return std::make_shared<NSArray>(std::move(items)); }

namespace {

// Items that are nil are passed over and match nothing.
bool HoldsEqual(const std::vector<Id>& items, const NSObject* object) {
  for (const auto& item : items)
    if (item && item->isEqual(object)) return true;
  return false;
}

}  // namespace

bool NSArray::containsObject(const NSObject* object) const { return HoldsEqual(m_items, object); }

std::string NSArray::description() const {
  std::string text = "(";
  for (size_t i = 0; i < m_items.size(); ++i) text += (i ? ", " : "") + (m_items[i] ? m_items[i]->description() : "nil");
  return text + ")";
}

bool NSSet::containsObject(const NSObject* object) const { return HoldsEqual(m_items, object); }

std::string NSSet::description() const {
  std::string text = "{(";
  // Members need no nil check here, as addObject refuses nil.
  for (size_t i = 0; i < m_items.size(); ++i) text += (i ? ", " : "") + m_items[i]->description();
  return text + ")}";
}

void NSMutableSet::addObject(Id object) {
  if (object && !containsObject(object.get())) m_items.push_back(std::move(object));
}

// Removes every equal item, not just the first: (1, 2, 1) without 1 leaves (2).
void NSMutableArray::removeObject(const NSObject* object) {
  std::erase_if(m_items, [object](const Id& item) { return item && item->isEqual(object); });
}

// A nil result means either no such key or an entry whose object is nil.
Id NSDictionary::objectForKey(const NSObject& key) const {
  for (const auto& [k, v] : m_entries)
    if (k->isEqual(&key)) return v;
  return nullptr;
}

// On a match the old key object stays and the new one is dropped: storing under 1.0 where 1 exists
// keeps the key 1. Keys are held, not copied, so changing a mutable string used as a key changes
// what finds its entry.
void NSMutableDictionary::setObject(Id object, Id key) {
  for (auto& [k, v] : m_entries)
    if (k->isEqual(key.get())) {
      v = std::move(object);
      return;
    }
  m_entries.emplace_back(std::move(key), std::move(object));
}

void NSMutableDictionary::removeObjectForKey(const NSObject& key) {
  std::erase_if(m_entries, [&key](const auto& entry) { return entry.first->isEqual(&key); });
}
