#pragma once
// The microphone permission check. This platform has no per-application microphone
// permission, so the check always answers authorised and shows nothing; it counts its
// calls so that callers' use of it can be seen. Main thread only.
#include <cstdint>

class KQMediaAuthorizationManager {
 public:
  static bool audioAuthorizationCheck();
  static uint64_t audioAuthorizationCheckCount();
};
