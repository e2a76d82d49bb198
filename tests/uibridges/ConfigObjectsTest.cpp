// The configuration objects: their initial values, the widths of their numbers, the
// login parameters' copy, and descriptions that hide passwords and the token.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/tagOEMInfoObj.h"

namespace configobjects {

std::string Text(const ConfigText& text) { return text ? text->utf8() : "<nil>"; }

TEST(ConfigObjects, NewObjectsStartWithTheirInitialValues) {
  ClientConfigObj client;
  EXPECT_EQ(client.edition, 1);
  ASSERT_NE(client.lsDefServer, nullptr);
  EXPECT_EQ(client.lsDefServer->count(), 0u);
  EXPECT_NE(client.config, nullptr);
  EXPECT_NE(client.ClientCapa, nullptr);
  NetworkParamObj network;
  ASSERT_NE(network.Proxy, nullptr);
  EXPECT_EQ(Text(network.Proxy->strProxyIP), "");
  EXPECT_EQ(Text(network.Proxy->strUserName), "");
  EXPECT_EQ(Text(network.Proxy->strPassword), "");
  LoginParamObj login;
  EXPECT_EQ(login.dwMeetingModel, 0u);
  EXPECT_EQ(login.nJoinType, 0);
  EXPECT_EQ(Text(login.token), "");
  VideoOSDParamObj osd;
  EXPECT_NE(osd.DateTime, nullptr);
  EXPECT_NE(osd.UserName, nullptr);
}

TEST(ConfigObjects, NumbersHoldTheirWholeWidth) {
  WaveFormatExObj wave;
  wave.nSamplesPerSec = 48000;
  wave.nAvgBytesPerSec = 192000;
  wave.nChannels = 2;
  wave.wBitsPerSample = 16;
  wave.nBlockAlign = 4;
  EXPECT_EQ(wave.nSamplesPerSec, 48000u);
  EXPECT_EQ(wave.nAvgBytesPerSec, 192000u);
  EXPECT_NE(wave.description().find("nAvgBytesPerSec = 192000"), std::string::npos) << wave.description();
  const uint64_t big = 0x1'0000'0001ULL;  // does not fit 32 bits
  HotKeyDefObj keys;
  keys.dwKeyQuit = big;
  RecordParamObj record;
  record.dwMaxFileSize = big;
  LocalRecordParamObj local;
  local.dwSaveDays = big;
  OSDSettingObj osd;
  osd.dwColor = big;
  EXPECT_EQ(keys.dwKeyQuit, big);
  EXPECT_EQ(record.dwMaxFileSize, big);
  EXPECT_EQ(local.dwSaveDays, big);
  EXPECT_EQ(osd.dwColor, big);
}

TEST(ConfigObjects, CopyFromTakesTheLoginFieldsAndLeavesTheRest) {
  auto source = std::make_shared<LoginParamObj>();
  source->lsServerAddr->addObject(NSString::from("10.0.0.1"));
  source->lsUserName->addObject(NSString::from("alice"));
  source->strLastServerAddr->setString("10.0.0.1");
  source->strLastUserName->setString("alice");
  source->strLastNickName->setString("Alice");
  source->strUserPassword->setString("pw");
  source->strRoomPassword->setString("room-pw");
  source->strLoginAddrLink->setString("TCP:10.0.0.1:1089;");
  source->strRunSeq->setString("seq");
  source->strLastLoginRoomName->setString("Blue");
  source->dwLoginRoomID = 801;
  source->dwMeetingModel = 5;
  source->bLoginWithUnRegister = 1;
  source->nUserLoginType = 2;
  source->token->setString("source-token");
  source->nJoinType = 1;
  source->bMD5Pwd = 1;
  source->bSaveUserPassword = 1;
  source->bAutoLogin = 1;

  auto target = std::make_shared<LoginParamObj>();
  target->token->setString("target-token");
  target->dwMeetingModel = 9;
  target->copyFrom(source.get());
  EXPECT_EQ(target->lsServerAddr->count(), 1u);
  EXPECT_NE(target->lsServerAddr, source->lsServerAddr);  // a new list
  EXPECT_EQ(target->lsUserName->count(), 1u);
  EXPECT_EQ(Text(target->strLastServerAddr), "10.0.0.1");
  EXPECT_EQ(Text(target->strLastUserName), "alice");
  EXPECT_NE(target->strLastUserName, source->strLastUserName);  // a copy, not the same text
  EXPECT_EQ(Text(target->strLastNickName), "Alice");
  EXPECT_EQ(Text(target->strUserPassword), "pw");
  EXPECT_EQ(Text(target->strRoomPassword), "room-pw");
  EXPECT_EQ(Text(target->strLoginAddrLink), "TCP:10.0.0.1:1089;");
  EXPECT_EQ(Text(target->strRunSeq), "seq");
  EXPECT_EQ(Text(target->strLastLoginRoomName), "Blue");
  EXPECT_EQ(target->dwLoginRoomID, 801u);
  EXPECT_EQ(target->dwMeetingModel, 0u);
  EXPECT_EQ(target->bLoginWithUnRegister, 1);
  EXPECT_EQ(target->nUserLoginType, 2);
  // Not copied.
  EXPECT_EQ(Text(target->token), "target-token");
  EXPECT_EQ(target->nJoinType, 0);
  EXPECT_EQ(target->bMD5Pwd, 0);
  EXPECT_EQ(target->bSaveUserPassword, 0);
  EXPECT_EQ(target->bAutoLogin, 0);

  // A nil text keeps the target's, except the last room name, which becomes nil.
  source->strLastUserName = nullptr;
  source->strLastLoginRoomName = nullptr;
  target->copyFrom(source.get());
  EXPECT_EQ(Text(target->strLastUserName), "alice");
  EXPECT_EQ(target->strLastLoginRoomName, nullptr);

  target->copyFrom(nullptr);
  EXPECT_EQ(Text(target->strLastServerAddr), "10.0.0.1");

  auto made = LoginParamObj::init(source.get());
  EXPECT_EQ(Text(made->strLastServerAddr), "10.0.0.1");
  EXPECT_EQ(Text(made->strLastUserName), "");
  EXPECT_EQ(Text(made->token), "");
}

TEST(ConfigObjects, DescriptionsHidePasswordsAndTheToken) {
  LoginParamObj login;
  login.strUserPassword->setString("user-secret-1");
  login.strRoomPassword->setString("room-secret-2");
  login.token->setString("token-secret-3");
  login.strLastUserName->setString("alice");
  NetworkParamObj network;
  network.Proxy->strPassword->setString("proxy-secret-4");
  network.Proxy->strUserName->setString("proxy-user");
  tagOEMInfoObj oem;
  oem.sErrUserPwd->setString("report-secret-5");
  oem.sErrUserName->setString("reporter");
  const std::string all = login.description() + network.description() + network.Proxy->description() +
                          oem.description();
  for (const char* secret : {"user-secret-1", "room-secret-2", "token-secret-3", "proxy-secret-4", "report-secret-5"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  for (const char* shown : {"alice", "proxy-user", "reporter", "<hidden>"})
    EXPECT_NE(all.find(shown), std::string::npos) << shown;
}

}  // namespace configobjects
