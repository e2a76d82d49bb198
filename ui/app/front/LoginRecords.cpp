#include "ui/app/front/LoginRecords.h"

#include "ui/app/GlobalMethods.h"

KQ_PROPERTIES(PrivateServerObj, KQ_PROPERTY(PrivateServerObj, address), KQ_PROPERTY(PrivateServerObj, port))
KQ_PROPERTIES(AccountInfoObj, KQ_PROPERTY(AccountInfoObj, userName), KQ_SECRET_PROPERTY(AccountInfoObj, password))
KQ_PROPERTIES(LoginServiceInfo, KQ_PROPERTY(LoginServiceInfo, address), KQ_PROPERTY(LoginServiceInfo, port),
              KQ_PROPERTY(LoginServiceInfo, roomID), KQ_PROPERTY(LoginServiceInfo, nickName),
              KQ_PROPERTY(LoginServiceInfo, userName), KQ_SECRET_PROPERTY(LoginServiceInfo, password),
              KQ_PROPERTY(LoginServiceInfo, isMD5Pwd), KQ_PROPERTY(LoginServiceInfo, userID),
              KQ_PROPERTY(LoginServiceInfo, companyID), KQ_PROPERTY(LoginServiceInfo, userLoginType),
              KQ_PROPERTY(LoginServiceInfo, customService), KQ_PROPERTY(LoginServiceInfo, requestConfig))
KQ_PROPERTIES(PaasLoginParamObj, KQ_PROPERTY(PaasLoginParamObj, userId), KQ_PROPERTY(PaasLoginParamObj, companyId),
              KQ_PROPERTY(PaasLoginParamObj, isRegisterUser), KQ_PROPERTY(PaasLoginParamObj, mutexTerminal),
              KQ_PROPERTY(PaasLoginParamObj, terminalType), KQ_PROPERTY(PaasLoginParamObj, deviceId),
              KQ_PROPERTY(PaasLoginParamObj, appId), KQ_SECRET_PROPERTY(PaasLoginParamObj, token),
              KQ_PROPERTY(PaasLoginParamObj, serverAddrLink))

namespace {

std::shared_ptr<NSString> DecodedString(const NSCoder& coder, const char* key) {
  auto text = ns_cast<NSString>(coder.decodeObjectForKey(key));
  return text ? NSString::from(text->utf8()) : NSString::from("");
}

const bool kServerCoding = NSKeyedUnarchiver::registerClass(
    PrivateServerObj::kClassName, [](const NSCoder& coder) -> Id { return PrivateServerObj::initWithCoder(coder); });
const bool kAccountCoding = NSKeyedUnarchiver::registerClass(
    AccountInfoObj::kClassName, [](const NSCoder& coder) -> Id { return AccountInfoObj::initWithCoder(coder); });

std::shared_ptr<NSString> SettingOr(const char* name, const char* fallback) {
  const std::string value = GlobalMethods::buildSetting(name);
  return NSString::from(value.empty() ? fallback : value);
}

}  // namespace

std::shared_ptr<PrivateServerObj> PrivateServerObj::initWithCoder(const NSCoder& coder) {
  (void)kServerCoding;
  auto server = std::make_shared<PrivateServerObj>();
  server->address = DecodedString(coder, "address");
  server->port = DecodedString(coder, "port");
  return server;
}

void PrivateServerObj::encodeWithCoder(NSCoder& coder) const {
  coder.encodeObject(address, "address");
  coder.encodeObject(port, "port");
}

std::shared_ptr<AccountInfoObj> AccountInfoObj::initWithCoder(const NSCoder& coder) {
  (void)kAccountCoding;
  auto account = std::make_shared<AccountInfoObj>();
  account->userName = DecodedString(coder, "userName");
  return account;
}

void AccountInfoObj::encodeWithCoder(NSCoder& coder) const { coder.encodeObject(userName, "userName"); }

LoginServiceInfo::LoginServiceInfo()
    : address(SettingOr("DefaultMeetingHost", "127.0.0.1")), port(SettingOr("DefaultMeetingPort", "1089")) {}
