#pragma once
// The connection failures of the RFB core.
#include "rdr/Exception.h"

namespace rfb {

class AuthFailureException : public rdr::Exception {
 public:
  explicit AuthFailureException(const char* message = "Authentication failure") : rdr::Exception(message) {}
};

class ConnFailedException : public rdr::Exception {
 public:
  explicit ConnFailedException(const char* message = "Connection failed") : rdr::Exception(message) {}
};

class AuthCancelledException : public rdr::Exception {
 public:
  AuthCancelledException() : rdr::Exception("Authentication cancelled") {}
};

}  // namespace rfb
