#pragma once
// The permission check the meeting's bridges make before the local microphone opens.
// The application layer installs its check (KQMediaAuthorizationManager); without one
// the microphone counts as authorised. Main thread only.
#include <cstdint>
#include <functional>

class MediaAuthorization {
 public:
  using Check = std::function<bool()>;
  static void setAudioCheck(Check check);
  // The installed check's answer; counts the calls so that their use can be seen.
  static bool audioAuthorizationCheck();
  static uint64_t audioAuthorizationCheckCount();
};
