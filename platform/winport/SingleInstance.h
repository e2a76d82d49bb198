#pragma once
// Stands in for the named event a Windows program creates to learn whether another copy
// of it runs. A claim takes an exclusive flock on "<runtime folder>/<name>.lock": the
// kernel frees it when the process ends, crashes included, so no stale claim outlives
// its holder. The descriptor is close-on-exec (a started child never holds the claim)
// and stays open until the process ends, also after the claimer's own objects are
// gone. The runtime folder is $XDG_RUNTIME_DIR when it is a private folder of this
// user, else the data folder (platform/paths.h). Safe from any thread.
#include <string>

namespace winport {

class SingleInstance {
 public:
  enum class Claim {
    kFirst,      // this process holds the claim now (or already did)
    kOtherRuns,  // another process holds it
    kFailed,     // the claim could not be tried (error says why)
  };

  static Claim Take(const std::wstring& name, std::string* error);
  // The folder the claims live in, with its trailing "/".
  static std::string RuntimeFolder();
};

}  // namespace winport
