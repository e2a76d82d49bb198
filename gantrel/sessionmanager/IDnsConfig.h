#pragma once
// The one configuration read of the name resolver: a boolean value by key, as the
// configuration centre's typed read gives it ("TRUE"/"FALSE" in any letter case).
// The session manager binds it to the configuration centre.

inline constexpr const char* kDnsAsyncKey = "gantrel.net.dns.async";

class IDnsConfig {
 public:
  // False, with *out untouched, when the key holds no boolean value.
  virtual bool GetBool(const char* key, bool* out) = 0;

 protected:
  ~IDnsConfig() = default;
};
