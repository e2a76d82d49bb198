#pragma once
// A failure handed back as a value: a domain, a code and a dictionary of details.
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/NSValue.h"

class NSError final : public NSObject {
 public:
  NSError(std::string domain, long code, std::shared_ptr<NSDictionary> userInfo)
      : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo)) {}
  static std::shared_ptr<NSError> errorWithDomain(std::string domain, long code, std::shared_ptr<NSDictionary> userInfo) {
    return std::make_shared<NSError>(std::move(domain), code, std::move(userInfo));
  }
  const std::string& domain() const { return m_domain; }
  long code() const { return m_code; }
  // Never nil.
  std::shared_ptr<NSDictionary> userInfo() const { return m_userInfo ? m_userInfo : NSMutableDictionary::make(); }

 private:
  std::string m_domain;
  long m_code;
  std::shared_ptr<NSDictionary> m_userInfo;
};
