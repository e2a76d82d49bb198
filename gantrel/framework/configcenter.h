#pragma once
// CConfigCenter ("ConfigCenter"): the process-wide store of feature switches and tuning
// values, aggregated into the framework object. A developer override file, read once at
// construction, freezes the network and local values at the file's contents; a WARNING
// line names the file then and whenever it makes the centre ignore a change.
//
// Threads: any thread may call anything. m_netLock guards the network table, m_localLock
// the two local tables and the inquiry pointer (a read holds it while it asks the client's
// properties), m_counterLock the counters; an operation holds at most one of them.
// m_frozen is written only during construction.
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gantrel/framework/iconfigcenter.h"

// Where the developer override file is looked for, relative to the working directory.
inline constexpr const char* kConfigOverrideFile = "./__configcentertest.json";

class CConfigCenter final : public IConfigCenter, public IGetClientProperty, public FRAMEWORKSDK::CFrameUnknown {
 public:
  // overrideFile: tests point it elsewhere.
  CConfigCenter(IUnknown* outer, IComponentFactory* factory, const char* overrideFile = kConfigOverrideFile);

  FRAME_DECLARE_IUNKNOWN()

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  bool Set(const char* key, const char* value) override;
  bool Get(const char* key, char* buffer, uint32_t* length) override;
  bool Remove(const char* key) override;
  bool Clear() override;
  uint32_t GetCount() override;
  bool LocalRemove(const char* key) override;
  bool LocalClear() override;
  uint32_t LocalGetCount() override;
  bool LocalSet(const char* key, const ConditionPair* conditions, uint32_t count, const char* value) override;
  bool LocalGet(const char* key, char* buffer, uint32_t* length) override;
  bool SetPropInquiryInterface(IGetClientProperty* inquiry) override;
  bool GetPropInquiryInterface(IGetClientProperty** out) override;
  bool GetBool(const char* key, bool* out) override;
  bool GetInt64(const char* key, int64_t* out) override;
  bool GetDouble(const char* key, double* out) override;
  bool LocalGetBool(const char* key, bool* out) override;
  bool LocalGetInt64(const char* key, int64_t* out) override;
  bool LocalGetDouble(const char* key, double* out) override;
  int64_t IncreaseCounter(const char* key, int64_t delta) override;
  int64_t DecreaseCounter(const char* key, int64_t delta) override;

  // The centre's own inquiry: knows no property.
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override;

  // True when the override file was loaded.
  bool IsFrozen() const { return m_frozen; }
  const std::string& OverrideFile() const { return m_overrideFile; }

 private:
  // Longer lists first, then by their names compared one by one.
  struct RelyPropCmp {
    bool operator()(const std::vector<std::string>& a, const std::vector<std::string>& b) const;
  };
  using PropertyLists = std::set<std::vector<std::string>, RelyPropCmp>;

  void LoadOverrideFile();
  // True (after a WARNING line) when the override file is in force and `operation` must
  // change nothing.
  bool IgnoredWhileFrozen(const char* operation) const;
  // The network value of key, or false.
  bool NetValue(const char* key, std::string* out);
  // The local value of key that fits into 512 bytes, or false.
  bool LocalValue(const char* key, std::string* out);

  const std::string m_overrideFile;
  bool m_frozen = false;

  WBASELIB::WLock m_netLock;
  std::unordered_map<std::string, std::string> m_netValues;  // guarded by m_netLock

  WBASELIB::WLock m_localLock;
  // key -> every distinct condition-name list some value of the key was set under
  std::unordered_map<std::string, PropertyLists> m_dependencies;  // guarded by m_localLock
  // key -> condition string -> value
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> m_localValues;  // m_localLock
  IGetClientProperty* m_pInquiry = nullptr;  // guarded by m_localLock; not owned

  WBASELIB::WLock m_counterLock;
  std::unordered_map<std::string, int64_t> m_counters;  // guarded by m_counterLock
};

namespace configcenter {
// The typed-read tests, exposed for tests.
bool IsIntegerText(const char* text);
bool IsDecimalText(const char* text);
// The value as it may appear in a log line: masked when the key names a secret.
const char* LoggableValue(const char* key, const char* value);
}  // namespace configcenter
