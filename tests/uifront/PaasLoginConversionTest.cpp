// The stored presence login record to the online service's login record.
#include <gtest/gtest.h>

#include "ui/app/front/PaasLoginConversion.h"

// Fills a stored login record with a distinct value for each field, converts it, and compares the
// results one by one, so that two swapped fields would show. A null source must give false and
// leave the target record as it was.
TEST(PaasLoginConversion, CopiesEveryFieldAndRefusesNil) {
  PaasLoginParamObj object;
  object.userId = 1001;
  object.companyId = 7;
  object.isRegisterUser = 1;
  object.terminalType = 3;
  object.mutexTerminal->setString("pc");
  object.deviceId->setString("device-1");
  object.appId->setString("app");
  // The token starts with a three-byte UTF-8 character, so a conversion that narrowed or
  // re-encoded the text would fail the comparison below.
  object.token->setString("\xE4\xB8\xAD-token");
  object.serverAddrLink->setString("https://access.example");
  onlinemanager::PaasLoginParam param;
  ASSERT_TRUE(PaasLoginParamObjToPaasLoginParam(&object, param));
  EXPECT_EQ(param.userId, 1001u);
  EXPECT_EQ(param.companyId, 7u);
  EXPECT_TRUE(param.isRegisterUser);
  EXPECT_EQ(param.terminalType, 3);
  EXPECT_EQ(param.mutexTerminal, "pc");
  EXPECT_EQ(param.deviceId, "device-1");
  EXPECT_EQ(param.appId, "app");
  EXPECT_EQ(param.token, "\xE4\xB8\xAD-token");
  EXPECT_EQ(param.serverAddrLink, "https://access.example");

  // Given a value beforehand, because an empty record could not show whether the refusal had
  // cleared it.
  onlinemanager::PaasLoginParam untouched;
  untouched.appId = "kept";
  EXPECT_FALSE(PaasLoginParamObjToPaasLoginParam(nullptr, untouched));
  EXPECT_EQ(untouched.appId, "kept");
}
