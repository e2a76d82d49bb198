#pragma once
// The configuration centre's interfaces: network values, local values chosen by client
// properties, typed reads and shared counters; and the client-property inquiry that the
// user interface implements.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// 99DF8337-2157-4758-8C09-6C085FEF54EE
inline constexpr IID IID_IConfigCenter = {
    0x99DF8337, 0x2157, 0x4758, {0x8C, 0x09, 0x6C, 0x08, 0x5F, 0xEF, 0x54, 0xEE}};

// One condition of a local value: the client property name must have this value.
struct ConditionPair {
  const char* name;
  const char* value;
};

// Answers the client's current property values. Called with the centre's local lock held,
// on the thread that reads a local value: it may call back into the centre on that thread
// but must not wait for another thread that uses the centre's local operations.
class IGetClientProperty {
 public:
  // length: in the capacity of value, out the value's length. False for an unknown
  // property; on success the value is written with its terminating zero.
  virtual bool GetPropertyValue(const char* name, char* value, uint32_t* length) = 0;

 protected:
  ~IGetClientProperty() = default;
};

// All texts are zero-terminated byte strings. Buffers: *length is the capacity on entry
// and the value's length on return; a value needs a capacity greater than its length.
class IConfigCenter : public IUnknown {
 public:
  // Network values. While a developer override file is in force, Set, Remove and Clear
  // answer true and change nothing.
  virtual bool Set(const char* key, const char* value) = 0;
  virtual bool Get(const char* key, char* buffer, uint32_t* length) = 0;
  virtual bool Remove(const char* key) = 0;
  virtual bool Clear() = 0;
  virtual uint32_t GetCount() = 0;

  // Local values, each set under a list of conditions; a read takes the value of the
  // longest list whose conditions all hold, an unconditional value last.
  virtual bool LocalRemove(const char* key) = 0;
  virtual bool LocalClear() = 0;
  virtual uint32_t LocalGetCount() = 0;
  virtual bool LocalSet(const char* key, const ConditionPair* conditions, uint32_t count, const char* value) = 0;
  virtual bool LocalGet(const char* key, char* buffer, uint32_t* length) = 0;

  // Not reference counted: the inquiry must stay valid until it is replaced.
  virtual bool SetPropInquiryInterface(IGetClientProperty* inquiry) = 0;
  virtual bool GetPropInquiryInterface(IGetClientProperty** out) = 0;

  // Typed reads: "TRUE"/"FALSE" in any case; integers "-?([1-9][0-9]*|0)"; decimals as
  // integers with an optional "." and digits. False, out untouched, for anything else.
  virtual bool GetBool(const char* key, bool* out) = 0;
  virtual bool GetInt64(const char* key, int64_t* out) = 0;
  virtual bool GetDouble(const char* key, double* out) = 0;
  virtual bool LocalGetBool(const char* key, bool* out) = 0;
  virtual bool LocalGetInt64(const char* key, int64_t* out) = 0;
  virtual bool LocalGetDouble(const char* key, double* out) = 0;

  // Shared counters, unrelated to the values; a new key starts at 0. 0 for a null key.
  virtual int64_t IncreaseCounter(const char* key, int64_t delta) = 0;
  virtual int64_t DecreaseCounter(const char* key, int64_t delta) = 0;

 protected:
  ~IConfigCenter() = default;
};
