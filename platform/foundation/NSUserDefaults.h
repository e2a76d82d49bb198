#pragma once
// The user's defaults: typed values under text keys (numbers that remember whether they
// are a bool, an integer or a double; strings, data, arrays and dictionaries of these),
// kept in one JSON file, "defaults.json" in the program's data folder. The file is
// replaced whole (mode 0600) on synchronize and at the end of each main-loop turn in
// which a value changed. A file that does not parse is kept beside it as
// "defaults.json.bad" and the store starts empty.
//
// Registered values (registerDefaults) answer for keys the file lacks; they live for the
// run only and are never written.
//
// Values are stored as copies: an object read back is new, and changing it changes
// nothing stored. Threads: every operation from any thread (one mutex); the flush after
// a change runs on the main loop.
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSObject.h"

class NSArray;
class NSData;
class NSNumber;
class NSString;

class NSUserDefaults final {
 public:
  // The process's store, opened from the data folder on first use.
  static NSUserDefaults& standardUserDefaults();
  // Writes what is pending and drops the process's store: the next standardUserDefaults
  // opens the file again, as a new run of the program would (tests).
  static void resetStandardUserDefaults();

  explicit NSUserDefaults(std::string path);
  ~NSUserDefaults();
  NSUserDefaults(const NSUserDefaults&) = delete;
  NSUserDefaults& operator=(const NSUserDefaults&) = delete;

  // nil for a key neither stored nor registered. A value of a kind the file cannot hold
  // is not stored.
  Id objectForKey(const std::string& key) const;
  // Adds to the registered values (a key registered again takes the new value). Keys
  // that are not text, and values the file could not hold, are skipped.
  void registerDefaults(const NSDictionary& values);
  // A copy of the registered values.
  std::shared_ptr<NSDictionary> registeredDefaults() const;
  void setObject(const Id& value, const std::string& key);
  void removeObjectForKey(const std::string& key);

  bool boolForKey(const std::string& key) const;
  long long integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  // nil unless the value is of that kind.
  std::shared_ptr<NSString> stringForKey(const std::string& key) const;
  std::shared_ptr<NSData> dataForKey(const std::string& key) const;
  std::shared_ptr<NSArray> arrayForKey(const std::string& key) const;
  std::shared_ptr<NSDictionary> dictionaryForKey(const std::string& key) const;

  void setBool(bool value, const std::string& key);
  void setInteger(long long value, const std::string& key);
  void setDouble(double value, const std::string& key);

  // Writes the file now; false when it could not be written.
  bool synchronize();
  const std::string& path() const;

 private:
  struct State;
  static void ScheduleFlush(const std::shared_ptr<State>& state);
  std::shared_ptr<State> m_state;
};
