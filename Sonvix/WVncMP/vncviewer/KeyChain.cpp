#include "Sonvix/WVncMP/vncviewer/KeyChain.h"

#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/secrets/SecretStore.h"

namespace vncviewer {

std::unique_ptr<KeyChain> KeyChain::defaultKeyChain() {
  return std::make_unique<KeyChain>(platform::SecretStore::Instance());
}

bool KeyChain::setGenericPassword(const std::string& password, const std::string& service,
                                  const std::string& account) {
  if (service.empty() || account.empty()) return false;
  if (password.empty()) {
    m_store.Remove(service, account);
    return true;
  }
  if (password.size() > kLongestPassword) {
    // Cutting it would store a password the user never typed.
    ViewerLog().error("KeyChain: a password of %zu bytes for service %s is longer than %u bytes; not stored",
                      password.size(), service.c_str(), unsigned(kLongestPassword));
    return false;
  }
  if (!m_store.Store(service, account, password)) {
    ViewerLog().error("KeyChain: the password for service %s could not be stored", service.c_str());
    return false;
  }
  return true;
}

std::string KeyChain::genericPasswordForService(const std::string& service, const std::string& account) {
  if (service.empty() || account.empty()) return {};
  std::string password = m_store.Lookup(service, account);
  // Up to the whole limit: every password the store takes reads back.
  if (password.size() > m_maxPasswordLength) {
    ViewerLog().error("KeyChain: the stored password for service %s is longer than %u bytes", service.c_str(),
                      unsigned(m_maxPasswordLength));
    return {};
  }
  return password;
}

void KeyChain::removeGenericPasswordForService(const std::string& service, const std::string& account) {
  if (service.empty() || account.empty()) return;
  m_store.Remove(service, account);
}

}  // namespace vncviewer
