#pragma once
// The login manager's notify: four reports, forwarded on the calling thread to a weakly
// held delegate. Its owner never sets one, so the reports reach nobody in this client.
#include <cstdint>
#include <memory>

#include "ui/bridges/adaptors/LoginNotifyForwarding.h"

class LoginManagerDelegate {
 public:
  virtual void OnUpdateServerCompleted(uint32_t /*result*/) {}
  virtual void OnLoginCompleted(uint32_t /*result*/) {}
  virtual void OnStartupCompleted(uint32_t /*result*/) {}
  virtual void OnTaskElapsed(const std::shared_ptr<NSMutableString>& /*task*/) {}

 protected:
  ~LoginManagerDelegate() = default;
};

class OCLoginManagerNotify {
 public:
  virtual ~OCLoginManagerNotify() = default;
  virtual void OnUpdateServerCompleted(uint32_t result);
  virtual void OnLoginCompleted(uint32_t result);
  virtual void OnStartupCompleted(uint32_t result);
  // text: NUL-terminated UTF-8; null counts as empty.
  virtual void OnTaskElapsed(const char* text);

  std::weak_ptr<LoginManagerDelegate> delegate;
};
