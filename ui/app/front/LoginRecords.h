#pragma once
// The login window's small records: a stored server and account (archivable, the
// entries of the stored lists), the front service's current login target, and the
// parameters of the presence platform's login. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSKeyedArchiver.h"
#include "ui/foundation/models/ModelText.h"
#include "ui/foundation/models/ValueObject.h"

class PrivateServerObj final : public ValueObject, public NSCoding {
 public:
  KQ_VALUE_OBJECT(PrivateServerObj)
  // Decoding starts from init, then sets "address" and "port".
  static std::shared_ptr<PrivateServerObj> initWithCoder(const NSCoder& coder);
  const char* codingClassName() const override { return kClassName; }
  void encodeWithCoder(NSCoder& coder) const override;

  std::shared_ptr<NSString> address = NSString::from("");
  std::shared_ptr<NSString> port = NSString::from("");
};

// The archive carries the user name only: the password lives in the secret store, and
// the store of stored accounts fills it when it reads an entry.
class AccountInfoObj final : public ValueObject, public NSCoding {
 public:
  KQ_VALUE_OBJECT(AccountInfoObj)
  static std::shared_ptr<AccountInfoObj> initWithCoder(const NSCoder& coder);
  const char* codingClassName() const override { return kClassName; }
  void encodeWithCoder(NSCoder& coder) const override;

  std::shared_ptr<NSString> userName = NSString::from("");
  std::shared_ptr<NSString> password = NSString::from("");
};

class LoginServiceInfo final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(LoginServiceInfo)
  // Address and port start as the build's "DefaultMeetingHost" and "DefaultMeetingPort".
  LoginServiceInfo();

  // Observers of "address" hear every change made through the setter (the join
  // history follows the selected server).
  void setAddress(std::shared_ptr<NSString> value) {
    willChangeValueForKey("address", address);
    address = std::move(value);
    didChangeValueForKey("address", address);
  }

  std::shared_ptr<NSString> address;
  std::shared_ptr<NSString> port;
  uint32_t roomID = 0;
  std::shared_ptr<NSString> nickName = NSString::from("");
  std::shared_ptr<NSString> userName = NSString::from("");
  std::shared_ptr<NSString> password = NSString::from("");
  int8_t isMD5Pwd = 0;
  uint64_t userID = 0;
  int64_t companyID = 0;
  int64_t userLoginType = 0;
  int8_t customService = 0;
  int8_t requestConfig = 0;
  bool isCustomService() const { return customService != 0; }
  bool isRequestConfig() const { return requestConfig != 0; }
};

class PaasLoginParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(PaasLoginParamObj)
  int64_t userId = 0;
  int64_t companyId = 0;
  int8_t isRegisterUser = 0;
  MutableText mutexTerminal = NSMutableString::make("1");
  int64_t terminalType = 31;
  MutableText deviceId = NewText();
  MutableText appId = NewText();
  MutableText token = NewText();
  MutableText serverAddrLink = NewText();
};
