#include "rdr/Exception.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rdr {

Exception::Exception(const char* message) {
  str_[0] = '\0';
  append(message && *message ? message : "Exception");
}

void Exception::append(const char* text) {
  const size_t used = std::strlen(str_);
  const size_t room = sizeof(str_) - 1 - used;
  const size_t n = std::min(room, std::strlen(text));
  std::memcpy(str_ + used, text, n);
  str_[used + n] = '\0';
}

SystemException::SystemException(const char* message, int err_) : Exception(message), err(err_) {
  char buffer[256];
  // GNU strerror_r: the text may live in the library instead of the buffer.
  const char* text = strerror_r(err_, buffer, sizeof(buffer));
  char number[32];
  std::snprintf(number, sizeof(number), " (%d)", err_);
  append(": ");
  append(text);
  append(number);
}

}  // namespace rdr
