#pragma once
// Whether this machine has a usable default route. Any thread (reads the kernel's facts).
class NetworkUtils {
 public:
  static bool isNetworkAvailable();
};
