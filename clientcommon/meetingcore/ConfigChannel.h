#pragma once
// One place for the meeting core and the user interface to reach the framework's
// configuration centre. Every operation but Init answers 0 without a centre, and passes
// the centre's answer through otherwise (1 for true). A key is UTF-8 text; an empty key
// counts as missing.
//
// Threads: no lock of its own; the centre locks its store. Init runs on the main thread
// before any other call.
#include <cstdint>

#include "gantrel/framework/iconfigcenter.h"

class CConfDataContainer;

class ConfigChannel {
 public:
  ConfigChannel() = default;
  ~ConfigChannel();
  ConfigChannel(const ConfigChannel&) = delete;
  ConfigChannel& operator=(const ConfigChannel&) = delete;

  // True when a centre is held (already, or now from the container's framework).
  bool Init(CConfDataContainer* container);
  // Lets the centre go: the framework that gave it is being stopped.
  void Uninit();
  bool HasCenter() const { return m_center != nullptr; }

  int32_t Clear();
  int32_t Set(const char* key, const char* value);
  int32_t Get(const char* key, char* buffer, uint32_t* length);
  int32_t GetBool(const char* key, bool* out);
  int32_t LocalSet(const char* key, const ConditionPair* conditions, uint32_t count, const char* value);
  int32_t LocalGet(const char* key, char* buffer, uint32_t* length);
  int32_t SetPropInquiryInterface(IGetClientProperty* inquiry);

 private:
  IConfigCenter* m_center = nullptr;
};
