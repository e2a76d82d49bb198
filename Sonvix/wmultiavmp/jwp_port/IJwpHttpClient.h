#pragma once
// The HTTP client the access connection borrows from its owner for the access-point
// query. Slot order is the declaration order.
#include "base/TStringBase.h"

namespace sonvix {

class IJwpHttpClient {
 public:
  // Not used by the access connection.
  virtual WBASELIB::TStringBase<char> Post(const char* url, const char* body) = 0;
  // Blocks until the reply arrives; empty on failure or cancellation.
  virtual WBASELIB::TStringBase<char> Get(const char* url) = 0;
  // Makes a Get blocked in this client return; the URL is not inspected.
  virtual void Cancel(const char* url) = 0;

 protected:
  ~IJwpHttpClient() = default;
};

}  // namespace sonvix
