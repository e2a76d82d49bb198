#include "ui/app/models/UserObjects.h"

KQ_PROPERTIES(TagUserInfoObj, KQ_PROPERTY(TagUserInfoObj, rep), KQ_PROPERTY(TagUserInfoObj, userName),
              KQ_SECRET_PROPERTY(TagUserInfoObj, userPwd), KQ_PROPERTY(TagUserInfoObj, userLevel),
              KQ_PROPERTY(TagUserInfoObj, userId), KQ_PROPERTY(TagUserInfoObj, telephone),
              KQ_PROPERTY(TagUserInfoObj, mobile), KQ_PROPERTY(TagUserInfoObj, sex), KQ_PROPERTY(TagUserInfoObj, email),
              KQ_PROPERTY(TagUserInfoObj, displayName), KQ_PROPERTY(TagUserInfoObj, companyId),
              KQ_PROPERTY(TagUserInfoObj, address), KQ_PROPERTY(TagUserInfoObj, depName))
KQ_PROPERTIES(TagPaasAuthInfoObj, KQ_PROPERTY(TagPaasAuthInfoObj, rep), KQ_PROPERTY(TagPaasAuthInfoObj, appId),
              KQ_SECRET_PROPERTY(TagPaasAuthInfoObj, token), KQ_PROPERTY(TagPaasAuthInfoObj, terminalInfo))
KQ_PROPERTIES(TagMobileAvailableObj, KQ_PROPERTY(TagMobileAvailableObj, rep), KQ_PROPERTY(TagMobileAvailableObj, hadBind))
KQ_PROPERTIES(EditUserInfoObj, KQ_PROPERTY(EditUserInfoObj, userName), KQ_PROPERTY(EditUserInfoObj, sex),
              KQ_PROPERTY(EditUserInfoObj, nickName), KQ_PROPERTY(EditUserInfoObj, telephone),
              KQ_PROPERTY(EditUserInfoObj, mobile), KQ_PROPERTY(EditUserInfoObj, email),
              KQ_PROPERTY(EditUserInfoObj, address))
KQ_PROPERTIES(TagUserFunctionObj, KQ_PROPERTY(TagUserFunctionObj, rep), KQ_PROPERTY(TagUserFunctionObj, userFunction),
              KQ_PROPERTY(TagUserFunctionObj, scheduleMeeting), KQ_PROPERTY(TagUserFunctionObj, meetingNow),
              KQ_PROPERTY(TagUserFunctionObj, onlineCall), KQ_PROPERTY(TagUserFunctionObj, userFunctionDict))

bool TagUserFunctionObj::answer(const char* name, int8_t& flag) {
  auto key = NSString::from(name);
  if (!userFunctionDict->objectForKey(*key)) {
    flag = 0;
    for (const Id& item : userFunction->items())
      if (auto text = ns_cast<NSString>(item); text && text->isEqualToString(name)) flag = 1;
    userFunctionDict->setObject(NSNumber::numberWithBool(flag != 0), key);
  }
  auto stored = ns_cast<NSNumber>(userFunctionDict->objectForKey(*key));
  return stored && stored->boolValue();
}
