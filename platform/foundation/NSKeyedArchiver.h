#pragma once
// Keyed archiving of objects: an object that can code itself writes its values under
// text keys into a coder, and is made again from them. The archive is our own JSON form:
// {"archive": 1, "root": value}, where a value is tagged by its kind: {"s": text},
// {"b": flag}, {"i": integer}, {"d": real}, {"x": hex data}, {"a": [values]},
// {"m": {text key: value}}, or a nested archived object {"c": class name, "v": {key: value}}.
// A class is made again through the maker it registered under its name; an unknown
// class name, a value of another class than asked for, or text that is not such an
// archive decodes to nil. Nesting deeper than 64 levels is refused whole.
// Threads: any; the class registry has its own lock.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class NSCoder;
class NSData;

// What an archivable object adds. className is the name it registered its maker under.
class NSCoding {
 public:
  virtual ~NSCoding() = default;
  virtual const char* codingClassName() const = 0;
  virtual void encodeWithCoder(NSCoder& coder) const = 0;
};

// The keyed values of one object, written when archiving and read when unarchiving.
class NSCoder final {
 public:
  NSCoder();
  ~NSCoder();
  NSCoder(const NSCoder&) = delete;
  NSCoder& operator=(const NSCoder&) = delete;

  // A nil object writes nothing under the key. An object that is neither a value of the
  // kinds above nor NSCoding is left out.
  void encodeObject(const Id& object, const std::string& key);
  void encodeInteger(long long value, const std::string& key);
  void encodeBool(bool value, const std::string& key);
  // nil, 0 and NO for a missing key or a value of another kind.
  Id decodeObjectForKey(const std::string& key) const;
  long long decodeIntegerForKey(const std::string& key) const;
  bool decodeBoolForKey(const std::string& key) const;
  bool containsValueForKey(const std::string& key) const;

  // The keyed values themselves (the archive's reader and writer).
  struct Values;
  Values& values() const { return *m_values; }

 private:
  std::unique_ptr<Values> m_values;
};

class NSKeyedArchiver final {
 public:
  // nil when the root is nil or cannot be archived, or when anything in it is nested
  // too deep (nothing is cut off silently).
  static std::shared_ptr<NSData> archivedDataWithRootObject(const Id& root);
};

class NSKeyedUnarchiver final {
 public:
  // Makes an object of the class from its decoded values (initWithCoder:); nil refuses.
  using Maker = std::function<Id(const NSCoder& coder)>;
  // Registers once per name; a second registration of a name keeps the first.
  static bool registerClass(const std::string& className, Maker maker);
  static Id unarchiveObjectWithData(const NSData& data);
  // nil unless the root is an object of T.
  template <class T>
  static std::shared_ptr<T> unarchivedObjectOfClass(const NSData& data) {
    return std::dynamic_pointer_cast<T>(unarchiveObjectWithData(data));
  }
};
