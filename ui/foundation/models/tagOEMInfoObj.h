#pragma once
// The product (OEM) texts: what the strings service reads from its tables, and what the
// configuration adaptor stores. Every text property holds its own mutable string.
#include <memory>

#include "platform/foundation/NSString.h"

class tagOEMInfoObj final : public NSObject {
 public:
  using Text = std::shared_ptr<NSMutableString>;
  Text sProductName = NSMutableString::make(), sCopyRight = NSMutableString::make(),
       sCopyRightURL = NSMutableString::make(), sMainTitle = NSMutableString::make(),
       sHotLine = NSMutableString::make(), sServiceLink = NSMutableString::make(),
       sManualFile = NSMutableString::make(), sVersion = NSMutableString::make(), sAboutInfo = NSMutableString::make();
  Text sMsgBoxTitle = NSMutableString::make(), sTutorialLink = NSMutableString::make(),
       sFAQLink = NSMutableString::make(), sErrSrvAddr = NSMutableString::make(),
       sErrUserName = NSMutableString::make(), sErrUserPwd = NSMutableString::make(),
       sErrSrvPath = NSMutableString::make(), sErrReportExe = NSMutableString::make();
};
