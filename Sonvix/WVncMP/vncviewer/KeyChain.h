#pragma once
// The viewer's passwords as generic passwords by service and account, kept in the
// process's secret store (the desktop's Secret Service, else a 0600 file). A password
// is never logged.
// Threads: any; a key chain holds nothing between calls.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class SecretStore;
}

namespace vncviewer {

class KeyChain {
 public:
  // The longest password the store takes, in bytes.
  static constexpr uint32_t kLongestPassword = 127;

  // A new key chain over the process's secret store on every call.
  static std::unique_ptr<KeyChain> defaultKeyChain();
  explicit KeyChain(platform::SecretStore& store) : m_store(store) {}

  // Nothing happens with an empty service or account; an empty password removes the
  // stored one. A password longer than kLongestPassword is refused, the stored one kept.
  // False when refused or not stored.
  bool setGenericPassword(const std::string& password, const std::string& service, const std::string& account);
  // Empty when none, with an empty service or account, or when the stored one is longer
  // than maxPasswordLength.
  std::string genericPasswordForService(const std::string& service, const std::string& account);
  void removeGenericPasswordForService(const std::string& service, const std::string& account);
  void setMaxPasswordLength(uint32_t length) { m_maxPasswordLength = length; }
  uint32_t maxPasswordLength() const { return m_maxPasswordLength; }

 private:
  platform::SecretStore& m_store;
  uint32_t m_maxPasswordLength = kLongestPassword;
};

}  // namespace vncviewer
