#pragma once
// The product (OEM) texts: what the strings service reads from its tables, and what the
// configuration adaptor stores. Every text property holds its own mutable string.
#include <memory>
#include <string>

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

  // The texts by name; the error-report password only says whether it is set.
  std::string description() const override {
    std::string out = "tagOEMInfoObj {";
    const auto add = [&out](const char* name, const Text& text) {
      out += std::string(" ") + name + " = " + (text ? text->utf8() : "(null)") + ";";
    };
    add("sProductName", sProductName);
    add("sCopyRight", sCopyRight);
    add("sCopyRightURL", sCopyRightURL);
    add("sMsgBoxTitle", sMsgBoxTitle);
    add("sMainTitle", sMainTitle);
    add("sHotLine", sHotLine);
    add("sServiceLink", sServiceLink);
    add("sManualFile", sManualFile);
    add("sTutorialLink", sTutorialLink);
    add("sFAQLink", sFAQLink);
    add("sErrSrvAddr", sErrSrvAddr);
    add("sErrUserName", sErrUserName);
    out += std::string(" sErrUserPwd = ") + (sErrUserPwd && sErrUserPwd->length() ? "<hidden>" : "") + ";";
    add("sErrSrvPath", sErrSrvPath);
    add("sErrReportExe", sErrReportExe);
    add("sVersion", sVersion);
    add("sAboutInfo", sAboutInfo);
    return out + " }";
  }
};
